// The level check: distances to walls, birth points walled in, too small a
// lair, narrow passages, and the real collision map the build made.
#include "tools/asset_maker/level_check.h"

#include "game/cell_placement.h"
#include "tests/support/test_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <vector>

namespace {

const int W = 2048, H = 4096;
const float SCALE = 1024.0f; // pixels per world unit

// An open map: water everywhere inside a thin border of rock.
std::vector<uint8_t> open_map() {
    std::vector<uint8_t> map((size_t)W * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x < 16 || y < 16 || x >= W - 16 || y >= H - 16) map[(size_t)y * W + x] = 255;
    return map;
}

// Sets every pixel whose centre lies between radii inner and outer (world
// units) of world point (cx, cy) to value.
void ring(std::vector<uint8_t> &map, float cx, float cy, float inner, float outer, uint8_t value) {
    float px = (cx + 1.0f) * SCALE, py = (2.0f - cy) * SCALE;
    int r = (int)(outer * SCALE) + 2;
    for (int y = (int)py - r; y <= (int)py + r; y++)
        for (int x = (int)px - r; x <= (int)px + r; x++) {
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            float d = hypotf(x + 0.5f - px, y + 0.5f - py) / SCALE;
            if (d >= inner && d < outer) map[(size_t)y * W + x] = value;
        }
}

// Opens a horizontal slot of the given width (world units) from (cx, cy) to
// the left, through anything in its way.
void slot(std::vector<uint8_t> &map, float cx, float cy, float length, float width) {
    int x0 = (int)((cx - length + 1.0f) * SCALE), x1 = (int)((cx + 1.0f) * SCALE);
    int y0 = (int)((2.0f - cy - width * 0.5f) * SCALE),
        y1 = (int)((2.0f - cy + width * 0.5f) * SCALE);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            map[(size_t)y * W + x] = 0;
}

LevelReport check(const std::vector<uint8_t> &map) {
    return level_check(map.data(), W, H, cell_placements, CELL_PLACEMENT_COUNT);
}

// A lone birth point, far from the others, and the leader.
const int LONE = 83;
const int LEADER = CELL_PLACEMENT_LEADER;

} // namespace

TEST(LevelDistanceField, MatchesBruteForceOnARandomMap) {
    const int w = 48, h = 96;
    std::vector<uint8_t> map((size_t)w * h);
    srand(7);
    for (size_t i = 0; i < map.size(); i++)
        map[i] = rand() % 100 < 3 ? 200 : (uint8_t)(rand() % LEVEL_WALL_BYTE);
    std::vector<float> distance((size_t)w * h);
    ASSERT_EQ(level_distance_field(map.data(), w, h, distance.data()), 1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The outside counts as wall: the nearest outside pixel is straight across.
            float best = (float)std::min(std::min(x + 1, w - x), std::min(y + 1, h - y));
            for (int j = 0; j < h; j++)
                for (int i = 0; i < w; i++)
                    if (map[(size_t)j * w + i] >= LEVEL_WALL_BYTE)
                        best = std::min(best, hypotf((float)(i - x), (float)(j - y)));
            ASSERT_NEAR(distance[(size_t)y * w + x], best, 1e-3f) << x << "," << y;
        }
}

TEST(LevelDistanceField, ThresholdIsTheBrakingByte) {
    // One pixel just under the threshold is water, one at it is wall.
    const int w = 64, h = 128;
    struct Case {
        uint8_t byte;
        float expected;
    } cases[] = {{(uint8_t)(LEVEL_WALL_BYTE - 1), 32.0f}, {LEVEL_WALL_BYTE, 10.0f}};
    for (const Case &c : cases) {
        std::vector<uint8_t> map((size_t)w * h, 0);
        map[(size_t)64 * w + 21] = c.byte;
        std::vector<float> distance((size_t)w * h);
        level_distance_field(map.data(), w, h, distance.data());
        EXPECT_FLOAT_EQ(distance[(size_t)64 * w + 31], c.expected) << (int)c.byte;
    }
}

TEST(LevelCheck, RejectsMapsOfTheWrongShape) {
    std::vector<uint8_t> map((size_t)64 * 64, 0);
    EXPECT_EQ(level_check(map.data(), 64, 64, cell_placements, CELL_PLACEMENT_COUNT).verdict,
              LEVEL_BAD_MAP);
    EXPECT_EQ(level_check(0, 64, 128, cell_placements, CELL_PLACEMENT_COUNT).verdict,
              LEVEL_BAD_MAP);
    EXPECT_EQ(level_check(map.data(), 32, 64, cell_placements, 0).verdict, LEVEL_BAD_MAP);
}

// Each scene spoils an open map in one way and names the birth point the
// check must report first.
struct Scene {
    const char *name;
    void (*spoil)(std::vector<uint8_t> &map);
    LevelVerdict verdict;
    int placement;
};

static void nothing(std::vector<uint8_t> &) {}
static void rock_on_a_point(std::vector<uint8_t> &map) {
    ring(map, cell_placements[LONE].x + 0.02f, cell_placements[LONE].y, 0.0f, 0.015f, 255);
}
static void point_sealed_in(std::vector<uint8_t> &map) {
    ring(map, cell_placements[LONE].x, cell_placements[LONE].y, 0.1f, 0.13f, 255);
}
static void narrow_way_out(std::vector<uint8_t> &map) {
    point_sealed_in(map);
    slot(map, cell_placements[LONE].x, cell_placements[LONE].y, 0.2f, 0.07f);
}
static void wide_way_out(std::vector<uint8_t> &map) {
    point_sealed_in(map);
    slot(map, cell_placements[LONE].x, cell_placements[LONE].y, 0.2f, 0.14f);
}
static void cramped_lair(std::vector<uint8_t> &map) {
    const CellPlacement &leader = cell_placements[LEADER];
    ring(map, leader.x, leader.y, 0.07f, 0.09f, 255);
    slot(map, leader.x, leader.y, 0.3f, 0.2f);
}
static void faint_tint_is_water(std::vector<uint8_t> &map) {
    // A grey just under the braking threshold all round a point is still water.
    ring(map, cell_placements[LONE].x, cell_placements[LONE].y, 0.0f, 0.2f, LEVEL_WALL_BYTE - 1);
}

static const Scene SCENES[] = {
    {"open water", nothing, LEVEL_OK, -1},
    {"rock on a point", rock_on_a_point, LEVEL_WALLED_IN, LONE},
    {"point sealed in", point_sealed_in, LEVEL_CUT_OFF, LONE},
    {"narrow way out", narrow_way_out, LEVEL_CUT_OFF, LONE},
    {"wide way out", wide_way_out, LEVEL_OK, -1},
    {"cramped lair", cramped_lair, LEVEL_NO_LAIR, LEADER},
    {"faint tint", faint_tint_is_water, LEVEL_OK, -1},
};

class LevelScenes : public ::testing::TestWithParam<Scene> {};

TEST_P(LevelScenes, ReportsTheFirstFailingBirthPoint) {
    std::vector<uint8_t> map = open_map();
    GetParam().spoil(map);
    LevelReport report = check(map);
    EXPECT_EQ(report.verdict, GetParam().verdict) << level_verdict_name(report.verdict);
    EXPECT_EQ(report.placement, GetParam().placement);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LevelScenes, ::testing::ValuesIn(SCENES),
                         [](const ::testing::TestParamInfo<Scene> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// The collision map the build wrote, decoded as the game decodes it: the
// smallest of R, G, B is the wall strength.
TEST(ShippedLevel, EveryBirthPointIsOpenAndReachable) {
    SDL_Surface *image = IMG_Load(test_build_path("mok_datos/mapa1_colision.jpg"));
    ASSERT_NE(image, nullptr) << IMG_GetError();
    ASSERT_EQ(image->w, W);
    ASSERT_EQ(image->h, H);
    ASSERT_EQ(image->format->BytesPerPixel, 3);
    std::vector<uint8_t> map((size_t)W * H);
    for (int y = 0; y < H; y++) {
        const uint8_t *row = (const uint8_t *)image->pixels + (size_t)y * image->pitch;
        for (int x = 0; x < W; x++)
            map[(size_t)y * W + x] = std::min(row[x * 3], std::min(row[x * 3 + 1], row[x * 3 + 2]));
    }
    SDL_FreeSurface(image);
    LevelReport report = check(map);
    EXPECT_EQ(report.verdict, LEVEL_OK)
        << "birth point " << report.placement << ": " << level_verdict_name(report.verdict)
        << ", clearance " << report.clearance;
    // The border is rock all round, and open water is clean black.
    for (int x = 0; x < W; x += 97) {
        EXPECT_GE(map[x], 200) << x;
        EXPECT_GE(map[(size_t)(H - 1) * W + x], 200) << x;
    }
    for (int i = 0; i < CELL_PLACEMENT_COUNT; i++) {
        int px = (int)((cell_placements[i].x + 1.0f) * SCALE);
        int py = (int)((2.0f - cell_placements[i].y) * SCALE);
        EXPECT_LE(map[(size_t)py * W + px], 12) << "birth point " << i;
    }
}
