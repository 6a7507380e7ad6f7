#include "engine/mesh/mesh_layers.h"

#include "engine/core/engine.h"
#include "engine/core/work_ahead.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_files.h"
#include "tests/textures/image_files.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// An RGB image whose pixel (x, y) is colour(x, y), written as a PNG.
template <typename Colour> std::string rgb_png(const char *name, int w, int h, Colour colour) {
    std::vector<uint8_t> pixels((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            colour(x, y, &pixels[((size_t)y * w + x) * 3]);
    std::string path = scratch_path(name);
    EXPECT_EQ(write_png(path.c_str(), w, h, PNG_FILE_RGB, pixels.data(), nullptr), 1);
    return path;
}

int ticks;
int count_tick(int, int) {
    return ++ticks;
}

int hooks;
void count_hook(void) {
    ++hooks;
}

class MeshLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        mesh_clear_table();
        layer_texture_flags = TEX_NEAREST;
        ticks = 0;
        eng_set_loading_callback(nullptr);
    }
    void TearDown() override { eng_set_loading_callback(nullptr); }
};

const Uint8 *texel(int texture, int x, int y) {
    SDL_Surface *s = tex_record(texture)->surface;
    return (const Uint8 *)s->pixels + y * s->pitch + x * 4;
}

// Every tile entry of a mesh, to tell that nothing was written.
std::vector<float> tile_state(int h) {
    const MeshRecord *m = mesh_record(h);
    std::vector<float> out;
    int n = m->layers * m->cols * m->rows, vn = m->layers * (m->cols + 1) * (m->rows + 1);
    for (int i = 0; i < n; i++)
        out.insert(out.end(),
                   {(float)m->tiles[i], m->tex_u[i], m->tex_v[i], m->tex_du[i], m->tex_dv[i],
                    m->colour_r[i], m->colour_g[i], m->colour_b[i], m->colour_a[i]});
    out.insert(out.end(), m->vertex_x, m->vertex_x + vn);
    out.insert(out.end(), m->vertex_y, m->vertex_y + vn);
    return out;
}

// --- layers cut from images ----------------------------------------------------

TEST_F(MeshLayers, SquareImageFillsTheUpperHalfOfALevelLayer) {
    // Each 64-pixel block has its own colour; the alpha image's green byte
    // checkers the blocks.
    std::string colour = rgb_png("level.png", 2048, 2048, [](int x, int y, uint8_t *p) {
        p[0] = (uint8_t)(x / 64 * 8), p[1] = (uint8_t)(y / 64 * 8), p[2] = 77;
    });
    std::string alpha = rgb_png("level_alpha.png", 2048, 2048, [](int x, int y, uint8_t *p) {
        p[0] = 0, p[1] = (uint8_t)((x / 64 + y / 64) % 2 ? 200 : 40), p[2] = 0;
    });
    int h = mesh_create(-1, 4, 32, 64);
    eng_set_loading_callback(count_tick);
    ASSERT_EQ(mesh_load_layer(h, 1, colour.c_str(), alpha.c_str(), 64, 64, 0, 0, 0x1234), h);
    EXPECT_EQ(ticks, 3); // before and after the colour image, after the alpha image
    const MeshRecord *m = mesh_record(h);
    for (int i = 0; i < 32; i++)
        for (int j = 0; j < 64; j++) {
            SCOPED_TRACE(testing::Message() << "tile " << i << "," << j);
            int index = i + 32 * (j + 64 * 1);
            EXPECT_EQ(m->colour_r[index], 1.0f);
            EXPECT_EQ(m->colour_a[index], 1.0f);
            EXPECT_EQ(m->tex_u[index], 0.0f);
            EXPECT_EQ(m->tex_v[index], 0.0f);
            EXPECT_EQ(m->tex_du[index], 1.0f);
            EXPECT_EQ(m->tex_dv[index], 1.0f);
            if (j < 32) {
                EXPECT_EQ(m->tiles[index], 0x1234u); // below the image: the fallback
                continue;
            }
            int t = (int)m->tiles[index];
            ASSERT_NE(tex_record(t), nullptr);
            EXPECT_EQ(tex_record(t)->flags & TEX_NEAREST, (Uint32)TEX_NEAREST);
            EXPECT_EQ(tex_record(t)->surface->w, 64);
            // Mesh row 63 holds the image's top block row.
            int block_row = 63 - j;
            for (int corner : {0, 63}) {
                const Uint8 *p = texel(t, corner, corner);
                EXPECT_EQ(p[0], i * 8);
                EXPECT_EQ(p[1], block_row * 8);
                EXPECT_EQ(p[2], 77);
                EXPECT_EQ(p[3], (i + block_row) % 2 ? 200 : 40);
            }
        }
    // Only layer 1 was touched; its vertices span the unit square.
    EXPECT_EQ(m->tiles[0], 0u);
    float x, y;
    mesh_get_vertex(h, 1, 32, 64, &x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    mesh_get_vertex(h, 1, 8, 16, &x, &y);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.25f);
}

TEST_F(MeshLayers, NewMeshCoversAPartlyCoveredTile) {
    std::string path = rgb_png("wide.png", 130, 64, [](int x, int y, uint8_t *p) {
        p[0] = (uint8_t)x, p[1] = (uint8_t)y, p[2] = 9;
    });
    layer_texture_flags = 0;
    eng_set_loading_callback(count_tick);
    int h = mesh_load_layer(0, 0, path.c_str(), nullptr, 64, 64, 0, 0, 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(mesh_cols(h), 3);
    EXPECT_EQ(mesh_rows(h), 1);
    EXPECT_EQ(mesh_record(h)->layers, 1);
    int third = (int)mesh_get_tile(h, 0, 2, 0);
    ASSERT_NE(tex_record(third), nullptr);
    EXPECT_EQ(tex_record(third)->flags & TEX_NEAREST, 0u);
    // The image covers two columns of it; the rest stays transparent black.
    EXPECT_EQ(texel(third, 1, 5)[0], 129);
    EXPECT_EQ(texel(third, 1, 5)[1], 5);
    EXPECT_EQ(texel(third, 1, 5)[3], 255);
    EXPECT_EQ(texel(third, 2, 5)[3], 0);
    EXPECT_EQ(texel(third, 2, 5)[0], 0);
}

TEST_F(MeshLayers, LargeTilesShowTheTopLeftOfTheirRectangle) {
    std::string path = rgb_png("hundreds.png", 200, 100, [](int x, int y, uint8_t *p) {
        p[0] = (uint8_t)x, p[1] = (uint8_t)y, p[2] = 1;
    });
    int h = mesh_load_layer(-1, 0, path.c_str(), nullptr, 100, 100, 0, 0, 0);
    ASSERT_NE(h, 0);
    int t = (int)mesh_get_tile(h, 0, 1, 0);
    ASSERT_NE(tex_record(t), nullptr);
    EXPECT_EQ(tex_record(t)->surface->w, 64);
    EXPECT_EQ(tex_record(t)->surface->h, 64);
    EXPECT_EQ(texel(t, 0, 0)[0], 100);
    EXPECT_EQ(texel(t, 63, 63)[0], 163);
    EXPECT_EQ(texel(t, 63, 63)[1], 63);
}

TEST_F(MeshLayers, OriginShiftsTheCutAndUncoveredTilesFallBack) {
    std::string path = rgb_png("shifted.png", 128, 128, [](int x, int y, uint8_t *p) {
        p[0] = (uint8_t)x, p[1] = (uint8_t)y, p[2] = 3;
    });
    int h = mesh_create(-1, 1, 2, 2);
    ASSERT_EQ(mesh_load_layer(h, 0, path.c_str(), nullptr, 64, 64, 32, 64, 0xBEEF), h);
    // Column 0, row 1 (top) starts at pixel (32, 64); row 0 would start at
    // y 128 and column 1 at x 96 still lies inside.
    int t = (int)mesh_get_tile(h, 0, 0, 1);
    ASSERT_NE(tex_record(t), nullptr);
    EXPECT_EQ(texel(t, 0, 0)[0], 32);
    EXPECT_EQ(texel(t, 0, 0)[1], 64);
    EXPECT_NE(tex_record((int)mesh_get_tile(h, 0, 1, 1)), nullptr);
    EXPECT_EQ(mesh_get_tile(h, 0, 0, 0), 0xBEEFu);
    EXPECT_EQ(mesh_get_tile(h, 0, 1, 0), 0xBEEFu);
}

TEST_F(MeshLayers, LoadLayerFailuresWriteNothing) {
    std::string good =
        rgb_png("good.png", 64, 64, [](int, int, uint8_t *p) { p[0] = p[1] = p[2] = 5; });
    std::string garbage = scratch_path("garbage.png");
    FILE *f = fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("this is not an image at all", f);
    fclose(f);
    std::string missing = scratch_path("missing.png");

    int h = mesh_create(-1, 2, 1, 1);
    int free_slot = 9;
    struct Case {
        const char *what;
        int handle;
        const char *colour, *alpha;
        int tile_w, tile_h;
    } cases[] = {
        {"missing colour", h, missing.c_str(), nullptr, 64, 64},
        {"missing colour, good alpha", h, missing.c_str(), good.c_str(), 64, 64},
        {"missing alpha", h, good.c_str(), missing.c_str(), 64, 64},
        {"undecodable colour", h, garbage.c_str(), nullptr, 64, 64},
        {"undecodable alpha", h, good.c_str(), garbage.c_str(), 64, 64},
        {"no colour file", h, nullptr, nullptr, 64, 64},
        {"tile width 0", h, good.c_str(), nullptr, 0, 64},
        {"tile height -3", h, good.c_str(), nullptr, 64, -3},
        {"tile width 0, new mesh", 0, good.c_str(), nullptr, 0, 64},
        {"handle past the table", 300, good.c_str(), nullptr, 64, 64},
        {"free slot", free_slot, good.c_str(), nullptr, 64, 64},
    };
    std::vector<float> before = tile_state(h);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int next_texture = tex_find_free(), next_mesh = mesh_find_free();
        EXPECT_EQ(mesh_load_layer(c.handle, 0, c.colour, c.alpha, c.tile_w, c.tile_h, 0, 0, 7), 0);
        EXPECT_EQ(tex_find_free(), next_texture);
        EXPECT_EQ(mesh_find_free(), next_mesh);
    }
    EXPECT_EQ(tile_state(h), before);
}

// A tile whose every pixel fails the engine's alpha test (alpha at most 25
// once both images are composed) takes no texture and draws nothing; one
// pixel above it keeps the tile. Its rows still count as composed.
TEST_F(MeshLayers, TilesThatCannotShowGetNoTexture) {
    // Tiles of 32 pixels, their alpha from the green byte by quadrant:
    // top-left 0, top-right 25, bottom-left 25 but for one pixel of 26,
    // bottom-right 255.
    std::string colour = rgb_png("hidden_colour.png", 64, 64, [](int x, int y, uint8_t *p) {
        p[0] = (uint8_t)(x * 4), p[1] = (uint8_t)(y * 4), p[2] = 99;
    });
    std::string alpha = rgb_png("hidden_alpha.png", 64, 64, [](int x, int y, uint8_t *p) {
        static const uint8_t quadrant[2][2] = {{0, 25}, {25, 255}};
        p[0] = p[2] = 255; // only the green byte is alpha
        p[1] = quadrant[y / 32][x / 32];
        if (x == 5 && y == 40) p[1] = 26;
    });
    const struct {
        const char *what;
        int col, row; // mesh row 1 is the picture's top
        bool shows;
    } cases[] = {
        {"alpha 0 everywhere", 0, 1, false},
        {"alpha 25 everywhere", 1, 1, false},
        {"alpha 25 but one pixel of 26", 0, 0, true},
        {"alpha 255", 1, 0, true},
    };
    int h = mesh_create(-1, 1, 2, 2);
    hooks = 0;
    progress_function = count_hook;
    int first = tex_find_free();
    ASSERT_EQ(mesh_load_layer(h, 0, colour.c_str(), alpha.c_str(), 32, 32, 0, 0, 0x777), h);
    progress_function = nullptr;
    EXPECT_EQ(hooks, 4 * (32 + 32)); // every tile composed, colour then alpha
    EXPECT_EQ(tex_find_free(), first + 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int t = (int)mesh_get_tile(h, 0, c.col, c.row);
        if (!c.shows) {
            EXPECT_EQ(t, 0);
            continue;
        }
        ASSERT_NE(tex_record(t), nullptr);
        int x0 = c.col * 32, y0 = (1 - c.row) * 32;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const Uint8 *p = texel(t, x, y);
                ASSERT_EQ(p[0], (x0 + x) * 4);
                ASSERT_EQ(p[1], (y0 + y) * 4);
                ASSERT_EQ(p[2], 99);
                ASSERT_EQ(p[3], x0 + x == 5 && y0 + y == 40 ? 26 : c.col ? 255 : 25);
            }
    }
    // Without the alpha picture every tile is opaque, and every one shows.
    int opaque = mesh_create(-1, 1, 2, 2);
    ASSERT_EQ(mesh_load_layer(opaque, 0, colour.c_str(), nullptr, 32, 32, 0, 0, 0), opaque);
    for (const auto &c : cases)
        EXPECT_NE(tex_record((int)mesh_get_tile(opaque, 0, c.col, c.row)), nullptr) << c.what;
}

TEST_F(MeshLayers, LayerOutsideTheMeshReturnsTheHandleUnchanged) {
    std::string good =
        rgb_png("good2.png", 64, 64, [](int, int, uint8_t *p) { p[0] = p[1] = p[2] = 5; });
    int h = mesh_create(-1, 4, 2, 2);
    std::vector<float> before = tile_state(h);
    int next_texture = tex_find_free();
    EXPECT_EQ(mesh_load_layer(h, 4, good.c_str(), nullptr, 64, 64, 0, 0, 0), h);
    EXPECT_EQ(mesh_load_layer(h, -1, good.c_str(), nullptr, 64, 64, 0, 0, 0), h);
    EXPECT_EQ(tile_state(h), before);
    EXPECT_EQ(tex_find_free(), next_texture);
}

// --- the collision map -----------------------------------------------------------

TEST_F(MeshLayers, CollisionStoresTheDarkestChannel) {
    std::string path = rgb_png("walls.png", 64, 64, [](int x, int y, uint8_t *p) {
        if (x == 3 && y == 4)
            p[0] = 200, p[1] = 40, p[2] = 90;
        else if (x == 10 && y == 0)
            p[0] = p[1] = p[2] = 255;
        else
            p[0] = 0, p[1] = (uint8_t)x, p[2] = (uint8_t)y;
    });
    int h = mesh_create(-1, 4, 1, 1);
    eng_set_loading_callback(count_tick);
    ASSERT_EQ(mesh_load_collision(h, path.c_str(), 64, 64, 0, 0), h);
    EXPECT_EQ(ticks, 2);
    const MeshRecord *m = mesh_record(h);
    ASSERT_NE(m->collision_map, nullptr);
    EXPECT_EQ(m->collision_width, 64);
    EXPECT_EQ(m->collision_height, 64);
    EXPECT_EQ(m->collision_map[3 + 64 * 4], 40);   // (200, 40, 90)
    EXPECT_EQ(m->collision_map[10 + 64 * 0], 255); // white is solid wall
    EXPECT_EQ(m->collision_map[20 + 64 * 30], 0);  // black red channel
}

// Any pixel size the decoder produces reads exactly as surface_get_pixel
// packs it: the map holds the smallest of its four bytes.
TEST_F(MeshLayers, CollisionAgreesWithThePixelReaderForEveryPixelSize) {
    const int W = 64, H = 64;
    std::vector<uint8_t> pixels((size_t)W * H * 4);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (uint8_t)((i * 37 + i / 251) & 0xFF);
    const uint8_t palette_rgb[12] = {10, 200, 30, 250, 240, 230, 90, 80, 70, 0, 255, 255};
    const uint8_t palette_alpha[1] = {0}; // index 0 transparent
    std::vector<uint8_t> indices((size_t)W * H);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = (uint8_t)(i % 4);
    PngPalette palette = {palette_rgb, 4, palette_alpha, 1};
    struct Case {
        const char *name;
        int kind;
        const uint8_t *data;
        const PngPalette *palette;
    } cases[] = {
        {"grey.png", PNG_FILE_GREY, pixels.data(), nullptr},
        {"rgb.png", PNG_FILE_RGB, pixels.data(), nullptr},
        {"rgba.png", PNG_FILE_RGBA, pixels.data(), nullptr},
        {"indexed.png", PNG_FILE_INDEXED, indices.data(), &palette},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch_path(c.name);
        ASSERT_EQ(write_png(path.c_str(), W, H, c.kind, c.data, c.palette), 1);
        int h = mesh_create(-1, 1, 1, 1);
        ASSERT_EQ(mesh_load_collision(h, path.c_str(), 64, 64, 0, 0), h);
        SDL_Surface *image = IMG_Load(path.c_str());
        ASSERT_NE(image, nullptr);
        const Uint8 *map = mesh_record(h)->collision_map;
        int differ = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                Uint32 p = surface_get_pixel(image, x, y, 0);
                Uint8 want = 255;
                for (int b = 0; b < 4; b++)
                    want = (Uint8)((p >> (8 * b) & 0xFF) < want ? (p >> (8 * b) & 0xFF) : want);
                differ += map[x + W * y] != want;
            }
        EXPECT_EQ(differ, 0);
        SDL_FreeSurface(image);
    }
}

TEST_F(MeshLayers, CollisionReusesAMapOfTheRightSize) {
    std::string full =
        rgb_png("full.png", 128, 128, [](int, int, uint8_t *p) { p[0] = p[1] = p[2] = 50; });
    std::string patch =
        rgb_png("patch.png", 32, 32, [](int, int, uint8_t *p) { p[0] = p[1] = p[2] = 200; });
    int h = mesh_create(-1, 1, 2, 2);
    ASSERT_EQ(mesh_load_collision(h, full.c_str(), 64, 64, 0, 0), h);
    const Uint8 *map = mesh_record(h)->collision_map;
    // The patch lands at (10, 20) and, clipped, at (-16, 112).
    ASSERT_EQ(mesh_load_collision(h, patch.c_str(), 64, 64, 10, 20), h);
    ASSERT_EQ(mesh_load_collision(h, patch.c_str(), 64, 64, -16, 112), h);
    EXPECT_EQ(mesh_record(h)->collision_map, map); // the same block
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            bool first = x >= 10 && x < 42 && y >= 20 && y < 52;
            bool second = x < 16 && y >= 112;
            ASSERT_EQ(map[x + 128 * y], first || second ? 200 : 50) << x << "," << y;
        }
}

TEST_F(MeshLayers, CollisionMakesAMeshAndSizesTheMapByTiles) {
    std::string path = rgb_png("coll_wide.png", 130, 64,
                               [](int x, int, uint8_t *p) { p[0] = p[1] = p[2] = (uint8_t)x; });
    int h = mesh_load_collision(0, path.c_str(), 64, 64, 0, 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(mesh_cols(h), 3);
    EXPECT_EQ(mesh_rows(h), 1);
    const MeshRecord *m = mesh_record(h);
    EXPECT_EQ(m->collision_width, 192);
    EXPECT_EQ(m->collision_height, 64);
    EXPECT_EQ(m->collision_map[129 + 192 * 63], 129);
    for (int y = 0; y < 64; y++) // samples no pixel reaches are open water
        for (int x = 130; x < 192; x++)
            ASSERT_EQ(m->collision_map[x + 192 * y], 0) << x << "," << y;
    // A different tile size gives the map a new size.
    ASSERT_EQ(mesh_load_collision(h, path.c_str(), 32, 16, 0, 0), h);
    EXPECT_EQ(m->collision_width, 96);
    EXPECT_EQ(m->collision_height, 16);
    EXPECT_EQ(m->collision_map[95 + 96 * 15], 95);
}

TEST_F(MeshLayers, CollisionFailuresWriteNothing) {
    std::string good =
        rgb_png("coll_good.png", 64, 64, [](int, int, uint8_t *p) { p[0] = p[1] = p[2] = 9; });
    std::string missing = scratch_path("coll_missing.png");
    int h = mesh_create(-1, 1, 1, 1);
    int sizeless = mesh_alloc();
    struct Case {
        const char *what;
        int handle;
        const char *file;
        int tile_w, tile_h;
    } cases[] = {
        {"missing file", h, missing.c_str(), 64, 64},
        {"tile width 0", h, good.c_str(), 0, 64},
        {"tile height 0", 0, good.c_str(), 64, 0},
        {"mesh without tiles", sizeless, good.c_str(), 64, 64},
        {"handle past the table", 256, good.c_str(), 64, 64},
        {"free slot", 40, good.c_str(), 64, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int next_mesh = mesh_find_free();
        EXPECT_EQ(mesh_load_collision(c.handle, c.file, c.tile_w, c.tile_h, 0, 0), 0);
        EXPECT_EQ(mesh_find_free(), next_mesh);
    }
    EXPECT_EQ(mesh_record(h)->collision_map, nullptr);
    EXPECT_EQ(mesh_record(sizeless)->collision_map, nullptr);
}

// --- windows into one texture, sprites ----------------------------------------------

TEST_F(MeshLayers, SpriteShowsOneEighthOfTheImagePerTile) {
    int t = tex_create(128, 128, 0);
    int h = sprite_create(t, nullptr, nullptr, 2, 8, 0, 0, -0.9f);
    ASSERT_NE(h, 0);
    EXPECT_EQ(mesh_cols(h), 8);
    EXPECT_EQ(mesh_rows(h), 8);
    const MeshRecord *m = mesh_record(h);
    EXPECT_EQ(m->layers, 2);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            int k = i + 8 * j;
            EXPECT_EQ(m->tiles[k], (Uint32)t);
            EXPECT_FLOAT_EQ(m->tex_u[k], i / 8.0f);
            EXPECT_FLOAT_EQ(m->tex_u[k] + m->tex_du[k], (i + 1) / 8.0f);
            EXPECT_FLOAT_EQ(m->tex_v[k], (7 - j) / 8.0f);
            EXPECT_FLOAT_EQ(m->tex_v[k] + m->tex_dv[k], (8 - j) / 8.0f);
            EXPECT_EQ(m->colour_g[k], 1.0f);
            // Layer 1 keeps the defaults until its owner fills it.
            EXPECT_EQ(m->tiles[k + 64], 0u);
            EXPECT_EQ(m->colour_a[k + 64], 0.0f);
        }
    EXPECT_FLOAT_EQ(m->position.x, 0.0f);
    EXPECT_FLOAT_EQ(m->position.y, 0.0f);
    EXPECT_FLOAT_EQ(m->position.z, -0.9f);
    EXPECT_FLOAT_EQ(m->corner[0].x, -0.5f);
    EXPECT_FLOAT_EQ(m->corner[2].y, 0.5f);
    // The start shape of the grid, not the unit square.
    float x, y;
    mesh_get_vertex(h, 0, 8, 8, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f / 18);
    EXPECT_FLOAT_EQ(y, 1.0f / 18);
}

TEST_F(MeshLayers, SpriteFromAFileLoadsItsTexture) {
    std::string path = rgb_png(
        "alga.png", 64, 32, [](int x, int, uint8_t *p) { p[0] = (uint8_t)x, p[1] = 2, p[2] = 3; });
    int h = sprite_create(-1, path.c_str(), nullptr, 2, 16, -0.3f, -0.2f, -0.94f);
    ASSERT_NE(h, 0);
    int t = (int)mesh_get_tile(h, 0, 0, 0);
    ASSERT_NE(tex_record(t), nullptr);
    EXPECT_EQ(tex_record(t)->surface->w, 64);
    EXPECT_EQ(tex_record(t)->surface->h, 32);
    const MeshRecord *m = mesh_record(h);
    EXPECT_FLOAT_EQ(m->tex_du[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(m->tex_dv[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(m->position.x, -0.3f);
    EXPECT_FLOAT_EQ(m->position.z, -0.94f);
}

TEST_F(MeshLayers, SpriteFailuresMakeNothing) {
    int t = tex_create(128, 128, 0);
    std::string missing = scratch_path("no_alga.png");
    int next_mesh = mesh_find_free(), next_texture = tex_find_free();
    EXPECT_EQ(sprite_create(-1, missing.c_str(), nullptr, 2, 16, 0, 0, 0), 0);
    EXPECT_EQ(sprite_create(0, nullptr, nullptr, 2, 8, 0, 0, 0), 0);
    EXPECT_EQ(sprite_create(next_texture, nullptr, nullptr, 2, 8, 0, 0, 0), 0); // a free slot
    EXPECT_EQ(sprite_create(t, nullptr, nullptr, 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(sprite_create(t, nullptr, nullptr, 2, 256, 0, 0, 0), 0); // under a pixel a tile
    EXPECT_EQ(mesh_find_free(), next_mesh);
    EXPECT_EQ(tex_find_free(), next_texture);
}

TEST_F(MeshLayers, TileTextureMakesAMeshAndKeepsTilesOutsideTheTexture) {
    int t = tex_create(128, 64, 0);
    int h = mesh_tile_texture(0, 0, t, 48, 32, 0, 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(mesh_cols(h), 3); // ceil(128 / 48)
    EXPECT_EQ(mesh_rows(h), 2);
    // Two whole tiles across: column 2 keeps the defaults.
    EXPECT_EQ(mesh_get_tile(h, 0, 1, 0), (Uint32)t);
    EXPECT_EQ(mesh_get_tile(h, 0, 2, 0), 0u);
    const MeshRecord *m = mesh_record(h);
    EXPECT_FLOAT_EQ(m->tex_u[1], 48.0f / 128);
    EXPECT_FLOAT_EQ(m->tex_v[1], 0.5f); // row 0 is the image's lower half
    EXPECT_FLOAT_EQ(m->tex_v[1 + 3], 0.0f);
    EXPECT_FLOAT_EQ(m->tex_du[1], 48.0f / 128);
    EXPECT_FLOAT_EQ(m->tex_dv[1], 0.5f);
    float x, y;
    mesh_get_vertex(h, 0, 3, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(MeshLayers, TileTextureRefusesBadInput) {
    int t = tex_create(64, 64, 0);
    int h = mesh_create(-1, 1, 2, 2);
    std::vector<float> before = tile_state(h);
    int next_mesh = mesh_find_free();
    EXPECT_EQ(mesh_tile_texture(h, 0, 0, 32, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(h, 0, tex_find_free(), 32, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(h, 0, 70000, 32, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(-1, 0, -1, 32, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(h, 0, t, 0, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(-1, 0, t, 32, -1, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(256, 0, t, 32, 32, 0, 0), 0);
    EXPECT_EQ(mesh_tile_texture(h, 1, t, 32, 32, 0, 0), h); // no such layer: nothing written
    EXPECT_EQ(tile_state(h), before);
    EXPECT_EQ(mesh_find_free(), next_mesh);
}

// --- loading ahead on worker threads ---------------------------------------------

// The bytes as a file of that name in the scratch folder.
std::string file_of(const char *name, const std::vector<uint8_t> &bytes) {
    std::string path = scratch_path(name);
    EXPECT_TRUE(write_bytes(path, bytes)) << path;
    return path;
}

// A copy of a file under another name.
std::string copy_of(const std::string &path, const char *name) {
    return file_of(name, file_bytes(path));
}

// A JPEG of smooth shapes, one or three bytes per pixel.
std::string shapes_jpeg(const char *name, int w, int h, int components, int seed) {
    std::vector<uint8_t> px((size_t)w * h * components);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < components; c++)
                px[((size_t)y * w + x) * components + c] =
                    (uint8_t)(x * (c + 2) + y * (seed + c) + seed * 50);
    std::string path = scratch_path(name);
    EXPECT_EQ(write_jpeg(path.c_str(), w, h, components, px.data(), 90), 1);
    return path;
}

// The files of a small start-up.
struct WorldFiles {
    std::string picture, colour, shadow, alpha, collision;
};

// What a load leaves behind: its results, every texture's record and
// pixels, the mesh's tiles, vertices and collision map, and the calls of the
// progress hook and of the loading tick.
struct WorldState {
    std::vector<int> results;
    std::vector<uint8_t> textures;
    std::vector<float> tiles;
    std::vector<uint8_t> map;
    int hooks = 0, ticks = 0;
};

template <typename T> void append(std::vector<uint8_t> *out, const T &value) {
    const uint8_t *p = (const uint8_t *)&value;
    out->insert(out->end(), p, p + sizeof value);
}

// Frees every texture's surface and empties the table, so that each load
// starts from handle 1.
void drop_textures(void) {
    for (int t = 1; t < TEX_CAPACITY; t++)
        if (tex_record(t)) SDL_FreeSurface(tex_record(t)->surface);
    tex_reset_table();
}

// How the loads of a small start-up are queued ahead.
enum {
    LOAD_IN_LINE = 0,
    LOAD_AHEAD_EACH = 1,   // each layer on its own, the collision map as a picture
    LOAD_AHEAD_SHARED = 2, // both layers in one cut, the collision map read ahead
};

// Holds both workers until both are in: once it has run, every job queued
// before it has run too.
std::atomic<int> barrier_in{0};
void barrier_job(void *) {
    barrier_in += 1;
    while (barrier_in.load() < 2)
        SDL_Delay(1);
}

void wait_for_queued_jobs(void) {
    barrier_in = 0;
    int first = work_queue(barrier_job, nullptr, nullptr);
    int second = work_queue(barrier_job, nullptr, nullptr);
    EXPECT_EQ(work_wait(first), 1);
    EXPECT_EQ(work_wait(second), 1);
}

// The loads of a small start-up, each queued ahead first unless in line:
// one picture twice, two layers sharing an alpha image, the collision map.
// A shared load removes the level's files once the workers are done, so its
// loads can only succeed from what the workers read.
WorldState load_world(const WorldFiles &f, int mode) {
    bool ahead = mode != LOAD_IN_LINE;
    const int COLS = 6, ROWS = 5, TILE = 32; // the images cover 5 by 4 tiles, in part
    const Uint32 FALLBACK = 0x00AB0000;
    drop_textures();
    hooks = ticks = 0;
    progress_function = count_hook;
    eng_set_loading_callback(count_tick);
    if (ahead) {
        EXPECT_EQ(surface_load_ahead(f.picture.c_str()), 1);
        EXPECT_EQ(surface_load_ahead(f.picture.c_str()), 1);
    }
    if (mode == LOAD_AHEAD_EACH) {
        for (const std::string *colour : {&f.colour, &f.shadow})
            EXPECT_EQ(mesh_load_layer_ahead(colour->c_str(), f.alpha.c_str(), TILE, TILE, 0, 0,
                                            COLS, ROWS),
                      1);
        EXPECT_EQ(surface_load_ahead(f.collision.c_str()), 1);
    }
    if (mode == LOAD_AHEAD_SHARED) {
        const char *colours[] = {f.colour.c_str(), f.shadow.c_str()};
        EXPECT_EQ(mesh_load_layers_ahead(colours, 2, f.alpha.c_str(), TILE, TILE, 0, 0, COLS, ROWS),
                  1);
        EXPECT_EQ(mesh_load_collision_ahead(f.collision.c_str(), TILE, TILE, 0, 0, COLS, ROWS), 1);
        wait_for_queued_jobs();
        for (const std::string *file : {&f.colour, &f.shadow, &f.alpha, &f.collision})
            unlink(file->c_str());
    }
    WorldState s;
    int h = mesh_create(-1, 3, COLS, ROWS);
    s.results = {
        tex_load(-1, f.picture.c_str(), nullptr, 0, 0, 0),
        tex_load(-1, f.picture.c_str(), nullptr, 0, 0, 0),
        mesh_load_layer(h, 0, f.colour.c_str(), f.alpha.c_str(), TILE, TILE, 0, 0, FALLBACK) == h,
        mesh_load_layer(h, 1, f.shadow.c_str(), f.alpha.c_str(), TILE, TILE, 0, 0, FALLBACK) == h,
        mesh_load_collision(h, f.collision.c_str(), TILE, TILE, 0, 0) == h,
    };
    work_finish();
    s.hooks = hooks;
    s.ticks = ticks;
    progress_function = nullptr;
    for (int t = 1; tex_record(t); t++) {
        const TexRecord *r = tex_record(t);
        const SDL_Surface *surface = r->surface;
        for (int field : {(int)r->flags, (int)r->gl_name, r->idle_frames, surface->w, surface->h,
                          (int)surface->pitch})
            append(&s.textures, field);
        append(&s.textures, r->half_texel);
        const Uint8 *pixels = (const Uint8 *)surface->pixels;
        s.textures.insert(s.textures.end(), pixels, pixels + (size_t)surface->pitch * surface->h);
    }
    s.tiles = tile_state(h);
    const MeshRecord *m = mesh_record(h);
    if (m->collision_map)
        s.map.assign(m->collision_map, m->collision_map + m->collision_width * m->collision_height);
    return s;
}

// Loading with the work done ahead on worker threads leaves exactly what
// loading in line leaves, for good files and for each way a file can fail;
// only the loading screen may be ticked more, while the loaders wait.
TEST_F(MeshLayers, LoadingAheadLeavesWhatLoadingInLineLeaves) {
    std::vector<uint8_t> picture_pixels(24 * 12 * 4);
    for (size_t i = 0; i < picture_pixels.size(); i++)
        picture_pixels[i] = (uint8_t)(i * 7);
    WorldFiles good = {scratch_path("picture.png"), shapes_jpeg("colour.jpg", 150, 100, 3, 1),
                       shapes_jpeg("shadow.jpg", 150, 100, 3, 2),
                       shapes_jpeg("alpha.jpg", 150, 100, 1, 3),
                       rgb_png("collision.png", 192, 160, [](int x, int y, uint8_t *p) {
                           p[0] = (uint8_t)x, p[1] = (uint8_t)(x ^ y), p[2] = (uint8_t)y;
                       })};
    ASSERT_EQ(
        write_png(good.picture.c_str(), 24, 12, PNG_FILE_RGBA, picture_pixels.data(), nullptr), 1);
    std::vector<uint8_t> colour = file_bytes(good.colour);
    ASSERT_GT(colour.size(), 1000u);
    std::string missing = scratch_path("nowhere.jpg");
    std::string empty = file_of("empty.jpg", {});
    std::string header_cut = file_of("header_cut.jpg", file_bytes(good.colour, 100));
    std::string cut_short =
        file_of("cut_short.jpg", file_bytes(good.colour, colour.size() * 3 / 5));

    const struct {
        const char *what;
        std::string colour, alpha;
        int layers_load[2]; // 1 for a layer that loads, 0 for one that fails
    } cases[] = {
        {"every file good", good.colour, good.alpha, {1, 1}},
        {"colour image missing", missing, good.alpha, {0, 1}},
        {"colour image empty", empty, good.alpha, {0, 1}},
        {"colour image cut in its header", header_cut, good.alpha, {0, 1}},
        {"colour image cut short, decoded in part", cut_short, good.alpha, {1, 1}},
        {"alpha image damaged (both layers use it)", good.colour, header_cut, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorldFiles files = good;
        files.colour = c.colour;
        files.alpha = c.alpha;
        WorldState in_line = load_world(files, false), ahead = load_world(files, true);
        ASSERT_EQ(in_line.results.size(), 5u);
        EXPECT_GT(in_line.results[0], 0);
        EXPECT_EQ(in_line.results[2], c.layers_load[0]);
        EXPECT_EQ(in_line.results[3], c.layers_load[1]);
        EXPECT_EQ(in_line.results[4], 1);
        EXPECT_EQ(ahead.results, in_line.results);
        EXPECT_TRUE(ahead.textures == in_line.textures) << "texture records or pixels differ";
        EXPECT_EQ(ahead.tiles, in_line.tiles);
        EXPECT_EQ(ahead.map, in_line.map);
        EXPECT_GT(in_line.hooks, 0);
        EXPECT_EQ(ahead.hooks, in_line.hooks);
        EXPECT_GE(ahead.ticks, in_line.ticks);
    }
}

// Two layers sharing an alpha picture are cut by one job that reads each
// picture once, row by row, and the collision map is read ahead the same
// way: with the files gone once the workers are done, the loads leave what
// loading in line leaves, tiles that cannot show included.
TEST_F(MeshLayers, LayersSharingAnAlphaPictureAndTheMapAreReadOnceAhead) {
    const int W = 150, H = 100;
    std::vector<uint8_t> picture_pixels(24 * 12 * 4, 200);
    std::vector<uint8_t> grey((size_t)W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) // the left half blank, the right half in steps
            grey[(size_t)y * W + x] = (uint8_t)(x < 64 ? 0 : 30 + (x / 8) * 12 + y);
    std::vector<uint8_t> map_grey(grey.rbegin(), grey.rend());
    WorldFiles good = {scratch_path("shared_picture.png"),
                       shapes_jpeg("shared_colour.jpg", W, H, 3, 4),
                       shapes_jpeg("shared_shadow.jpg", W, H, 3, 5),
                       scratch_path("shared_alpha.jpg"), scratch_path("shared_map.jpg")};
    ASSERT_EQ(
        write_png(good.picture.c_str(), 24, 12, PNG_FILE_RGBA, picture_pixels.data(), nullptr), 1);
    ASSERT_EQ(write_jpeg(good.alpha.c_str(), W, H, 1, grey.data(), 95), 1);
    ASSERT_EQ(write_jpeg(good.collision.c_str(), W, H, 1, map_grey.data(), 95), 1);
    std::string rgb_map = shapes_jpeg("shared_rgb_map.jpg", 170, 90, 3, 6);
    const struct {
        const char *what;
        std::string alpha, collision;
    } cases[] = {
        {"grey alpha and map", good.alpha, good.collision},
        {"colour alpha and map", good.shadow, rgb_map},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorldFiles files = good;
        files.alpha = c.alpha;
        files.collision = c.collision;
        WorldState in_line = load_world(files, LOAD_IN_LINE);
        WorldFiles copies = {files.picture, copy_of(files.colour, "copy_colour.jpg"),
                             copy_of(files.shadow, "copy_shadow.jpg"),
                             copy_of(files.alpha, "copy_alpha.jpg"),
                             copy_of(files.collision, "copy_map.jpg")};
        WorldState ahead = load_world(copies, LOAD_AHEAD_SHARED);
        EXPECT_EQ(in_line.results, std::vector<int>({1, 2, 1, 1, 1}));
        EXPECT_EQ(ahead.results, in_line.results);
        EXPECT_TRUE(ahead.textures == in_line.textures) << "texture records or pixels differ";
        EXPECT_EQ(ahead.tiles, in_line.tiles);
        EXPECT_EQ(ahead.map, in_line.map);
        EXPECT_EQ(ahead.hooks, in_line.hooks);
        EXPECT_GE(ahead.ticks, in_line.ticks);
    }
}

} // namespace
