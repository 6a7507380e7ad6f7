// The level check: distances to walls, birth points walled in, too small a
// lair, narrow passages, algae without room to sway, a leader penned in or
// kept from most of the lower cave, and the real collision map the build made.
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

// Scenes are drawn at half the resolution of the shipped map: the check
// measures in world units, and a quarter of the pixels keeps the table quick.
const int W = 1024, H = 2048;
const float SCALE = 512.0f; // pixels per world unit
// The shipped collision map.
const int SHIPPED_W = 2048, SHIPPED_H = 4096;
const float SHIPPED_SCALE = 1024.0f;

// An open map: water everywhere inside a thin border of rock.
std::vector<uint8_t> open_map() {
    std::vector<uint8_t> map((size_t)W * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x < 8 || y < 8 || x >= W - 8 || y >= H - 8) map[(size_t)y * W + x] = 255;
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

// Fills the box from world x0..x1 and y0..y1 with value.
void box(std::vector<uint8_t> &map, float x0, float x1, float y0, float y1, uint8_t value) {
    int px0 = (int)((x0 + 1.0f) * SCALE), px1 = (int)((x1 + 1.0f) * SCALE);
    int py0 = (int)((2.0f - y1) * SCALE), py1 = (int)((2.0f - y0) * SCALE);
    for (int y = std::max(py0, 0); y < std::min(py1, H); y++)
        for (int x = std::max(px0, 0); x < std::min(px1, W); x++)
            map[(size_t)y * W + x] = value;
}

// Opens a horizontal slot of the given width (world units) from (cx, cy) to
// the left, through anything in its way.
void slot(std::vector<uint8_t> &map, float cx, float cy, float length, float width) {
    box(map, cx - length, cx, cy - width * 0.5f, cy + width * 0.5f, 0);
}

// A lone birth point, far from the others, and the leader.
const int LONE = 83;
const int LEADER = CELL_PLACEMENT_LEADER;
const CellPlacement &LEADER_BIRTH = cell_placements[LEADER];

// Only the player's start and the leader, for scenes that wall in the
// leader's lair tighter than the school's birth points allow.
const CellPlacement START_AND_LEADER[2] = {cell_placements[0], cell_placements[LEADER]};
const LevelCast LEADER_ALONE = {START_AND_LEADER, 2, 1, alga_placements, ALGA_COUNT};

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

TEST(LevelCheck, RejectsBadMapsAndCasts) {
    std::vector<uint8_t> map((size_t)64 * 128, 0);
    const LevelCast no_points = {cell_placements, 0, -1, alga_placements, ALGA_COUNT};
    const LevelCast leader_outside = {cell_placements, 1, 1, alga_placements, ALGA_COUNT};
    const LevelCast no_algae = {cell_placements, 1, -1, 0, 1};
    struct Case {
        const uint8_t *map;
        int width, height;
        const LevelCast *cast;
    } cases[] = {
        {map.data(), 64, 64, &level_game_cast},
        {0, 64, 128, &level_game_cast},
        {map.data(), 64, 128, 0},
        {map.data(), 64, 128, &no_points},
        {map.data(), 64, 128, &leader_outside},
        {map.data(), 64, 128, &no_algae},
    };
    for (const Case &c : cases)
        EXPECT_EQ(level_check(c.map, c.width, c.height, c.cast).verdict, LEVEL_BAD_MAP)
            << &c - cases;
}

// Each scene spoils an open map in one way and names the birth point the
// check must report first.
struct Scene {
    const char *name;
    void (*spoil)(std::vector<uint8_t> &map);
    LevelVerdict verdict;
    int placement;
    const LevelCast *cast = &level_game_cast;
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
// An alga stands up from its anchor and leans either side by two grid
// widths: 0.128 for the first alga, 0.096 for the second.
static void rock_by_first_alga(std::vector<uint8_t> &map) {
    ring(map, alga_placements[0].x - 0.08f, alga_placements[0].y, 0.0f, 0.01f, 255);
}
static void rock_clear_of_second_alga(std::vector<uint8_t> &map) {
    ring(map, alga_placements[1].x + 0.12f, alga_placements[1].y, 0.0f, 0.01f, 255);
}
static void rock_by_second_alga(std::vector<uint8_t> &map) {
    ring(map, alga_placements[1].x + 0.08f, alga_placements[1].y, 0.0f, 0.01f, 255);
}
// Both algae's grids meet the walls about the level's origin, whatever their
// anchors; the first alga is checked first.
static void rock_by_the_origin(std::vector<uint8_t> &map) {
    ring(map, 0.05f, 0.04f, 0.0f, 0.01f, 255);
}
static void low_ceiling_over_the_origin(std::vector<uint8_t> &map) {
    box(map, -0.2f, 0.2f, 0.04f, 0.06f, 255);
}
// The algae rise until the rock over the origin stops them: in open water the
// second alga reaches a rock high above its anchor, under a ceiling it does not.
static void rock_high_above_second_alga(std::vector<uint8_t> &map) {
    ring(map, alga_placements[1].x, 0.6f, 0.0f, 0.01f, 255);
}
static void the_same_rock_under_a_ceiling(std::vector<uint8_t> &map) {
    rock_high_above_second_alga(map);
    box(map, -0.15f, 0.15f, 0.3f, 0.32f, 255);
}
// A lair with a mouth a player swims through but the leader's body does not.
static void lair_with_a_narrow_mouth(std::vector<uint8_t> &map) {
    ring(map, LEADER_BIRTH.x, LEADER_BIRTH.y, 0.3f, 0.35f, 255);
    slot(map, LEADER_BIRTH.x, LEADER_BIRTH.y + 0.05f, 0.5f, 0.15f);
}
// A wall across the lower cave with a gap only a player fits through.
static void lower_cave_split(std::vector<uint8_t> &map) {
    box(map, -1.0f, 1.0f, -1.05f, -0.95f, 255);
    box(map, 0.5f, 0.65f, -1.05f, -0.95f, 0);
}
// A ledge over the lair, open wide at its far end: the leader, pushing
// towards prey above and to the left, slides left along it into the corner
// and never turns back to the way round.
static void ledge_over_the_lair(std::vector<uint8_t> &map) {
    box(map, -1.0f, 0.4f, -1.25f, -1.15f, 255);
}

static const Scene SCENES[] = {
    {"open water", nothing, LEVEL_OK, -1},
    {"rock on a point", rock_on_a_point, LEVEL_WALLED_IN, LONE},
    {"point sealed in", point_sealed_in, LEVEL_CUT_OFF, LONE},
    {"narrow way out", narrow_way_out, LEVEL_CUT_OFF, LONE},
    {"wide way out", wide_way_out, LEVEL_OK, -1},
    {"cramped lair", cramped_lair, LEVEL_NO_LAIR, LEADER},
    {"faint tint", faint_tint_is_water, LEVEL_OK, -1},
    {"rock by the first alga", rock_by_first_alga, LEVEL_ALGA_CRAMPED, 0},
    {"rock clear of the second alga", rock_clear_of_second_alga, LEVEL_OK, -1},
    {"rock by the second alga", rock_by_second_alga, LEVEL_ALGA_CRAMPED, 1},
    {"rock by the origin", rock_by_the_origin, LEVEL_ALGA_CRAMPED, 0},
    {"low ceiling over the origin", low_ceiling_over_the_origin, LEVEL_ALGA_CRAMPED, 0},
    {"rock high above the second alga", rock_high_above_second_alga, LEVEL_ALGA_CRAMPED, 1},
    {"the same rock under a ceiling", the_same_rock_under_a_ceiling, LEVEL_OK, -1},
    {"lair with a narrow mouth", lair_with_a_narrow_mouth, LEVEL_LEADER_PENNED, 1, &LEADER_ALONE},
    {"lower cave split", lower_cave_split, LEVEL_LEADER_SHORT, LEADER},
    {"ledge over the lair", ledge_over_the_lair, LEVEL_LEADER_SHORT, LEADER},
};

class LevelScenes : public ::testing::TestWithParam<Scene> {};

TEST_P(LevelScenes, ReportsTheFirstFailingBirthPoint) {
    std::vector<uint8_t> map = open_map();
    GetParam().spoil(map);
    LevelReport report = level_check(map.data(), W, H, GetParam().cast);
    EXPECT_EQ(report.verdict, GetParam().verdict)
        << level_verdict_name(report.verdict) << ", " << report.clearance;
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
TEST(ShippedLevel, PassesTheCheck) {
    SDL_Surface *image = IMG_Load(test_build_path("mok_datos/mapa1_colision.jpg"));
    ASSERT_NE(image, nullptr) << IMG_GetError();
    ASSERT_EQ(image->w, SHIPPED_W);
    ASSERT_EQ(image->h, SHIPPED_H);
    ASSERT_EQ(image->format->BytesPerPixel, 3);
    std::vector<uint8_t> map((size_t)SHIPPED_W * SHIPPED_H);
    for (int y = 0; y < SHIPPED_H; y++) {
        const uint8_t *row = (const uint8_t *)image->pixels + (size_t)y * image->pitch;
        for (int x = 0; x < SHIPPED_W; x++)
            map[(size_t)y * SHIPPED_W + x] =
                std::min(row[x * 3], std::min(row[x * 3 + 1], row[x * 3 + 2]));
    }
    SDL_FreeSurface(image);
    LevelReport report = level_check(map.data(), SHIPPED_W, SHIPPED_H, &level_game_cast);
    EXPECT_EQ(report.verdict, LEVEL_OK)
        << level_verdict_name(report.verdict) << " (birth point or alga " << report.placement
        << ", " << report.clearance << ")";
    // The border is rock all round, and open water is clean black.
    for (int x = 0; x < SHIPPED_W; x += 97) {
        EXPECT_GE(map[x], 200) << x;
        EXPECT_GE(map[(size_t)(SHIPPED_H - 1) * SHIPPED_W + x], 200) << x;
    }
    for (int i = 0; i < CELL_PLACEMENT_COUNT; i++) {
        int px = (int)((cell_placements[i].x + 1.0f) * SHIPPED_SCALE);
        int py = (int)((2.0f - cell_placements[i].y) * SHIPPED_SCALE);
        EXPECT_LE(map[(size_t)py * SHIPPED_W + px], 12) << "birth point " << i;
    }
}
