/*
 * Tests a fixed-size table of meshes addressed by small integer handles, where 0 means failure and
 * slot 0 is never handed out. Each test starts from a cleared table, so the first handle given is
 * 1. A mesh has layers of cols by rows tiles and a grid of (cols + 1) by (rows + 1) vertices per
 * layer, both stored flat at index col + cols * (row + rows * layer). Refused calls are checked by
 * comparing snapshots of every array taken before and after the call.
 */
#include "engine/mesh/mesh_table_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Clearing in SetUp makes each test begin with every slot free and with handle 1 as the next one
// given.
class MeshTable : public ::testing::Test {
  protected:
    void SetUp() override { mesh_clear_table(); }
};

// Every array entry of a mesh, so a test can tell that nothing changed.
struct Snapshot {
    std::vector<Uint32> tiles;
    std::vector<float> floats;
};

// Needs a handle whose record exists, since the record is used unchecked. For 1 layer of 4 by 4
// tiles it copies 16 entries from the tile array and from each of the eight per-tile float arrays,
// then 25 from each vertex array.
Snapshot snapshot(int h) {
    const MeshRecord *m = mesh_record(h);
    Snapshot s;
    int tn = m->layers * m->cols * m->rows, vn = m->layers * (m->cols + 1) * (m->rows + 1);
    s.tiles.assign(m->tiles, m->tiles + tn);
    for (const float *a : {m->tex_u, m->tex_v, m->tex_du, m->tex_dv, m->colour_r, m->colour_g,
                           m->colour_b, m->colour_a})
        s.floats.insert(s.floats.end(), a, a + tn);
    for (const float *a : {m->vertex_x, m->vertex_y})
        s.floats.insert(s.floats.end(), a, a + vn);
    return s;
}

// Equal only when the tiles and every float entry match in order, so the two snapshots must be of
// meshes of the same size.
bool same(const Snapshot &a, const Snapshot &b) {
    return a.tiles == b.tiles && a.floats == b.floats;
}

TEST_F(MeshTable, FillsToCapacityThenRefuses) {
    // Slot 0 is reserved, so MESH_CAPACITY - 1 allocations succeed, with handles 1 upward in
    // order.
    for (int i = 1; i < MESH_CAPACITY; i++)
        ASSERT_EQ(mesh_alloc(), i);
    EXPECT_EQ(mesh_find_free(), 0);
    EXPECT_EQ(mesh_alloc(), 0);
    // Handle -1 asks create for a new slot, so a full table makes it fail as well.
    EXPECT_EQ(mesh_create(-1, 1, 2, 2), 0);
    // Clearing frees every slot again; the lowest comes first.
    EXPECT_EQ(mesh_clear_table(), 1);
    EXPECT_EQ(mesh_find_free(), 1);
}

TEST_F(MeshTable, AllocResetsTheRecord) {
    int h = mesh_create(-1, 2, 3, 3);
    ASSERT_EQ(h, 1);
    mesh_set_position(h, 1, 2, 3);
    mesh_set_colour_offset(h, 0.1f, 0.2f, 0.3f, 0.4f);
    // These fields are written straight through the record because the test needs values that the
    // reset must clear.
    mesh_record(h)->level_step = 0.5f;
    mesh_record(h)->corner[2].y = 7;
    // The table is cleared at start-up; a slot taken again starts afresh and
    // its earlier arrays are released (the leak checker would see them).
    mesh_clear_table();
    EXPECT_EQ(mesh_record(h), nullptr);
    // The lowest free slot is taken first, so the cleared handle 1 is given again.
    ASSERT_EQ(mesh_alloc(), h);
    const MeshRecord *m = mesh_record(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->in_use, 1u);
    EXPECT_EQ(m->cols, 0);
    EXPECT_EQ(m->rows, 0);
    EXPECT_EQ(m->layers, 0);
    EXPECT_EQ(m->tiles, nullptr);
    EXPECT_EQ(m->vertex_x, nullptr);
    EXPECT_EQ(m->collision_map, nullptr);
    EXPECT_EQ(m->collision_width, 0);
    EXPECT_EQ(m->collision_height, 0);
    // A fresh record has a level step of 0.01, not zero; every other checked field is zero or
    // null.
    EXPECT_FLOAT_EQ(m->level_step, 0.01f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m->corner[i].x, 0.0f);
        EXPECT_EQ(m->corner[i].y, 0.0f);
        EXPECT_EQ(m->corner[i].z, 0.0f);
        EXPECT_EQ(m->colour_offset[i], 0.0f);
    }
    EXPECT_EQ(m->position.x, 0.0f);
    EXPECT_EQ(m->position.y, 0.0f);
    EXPECT_EQ(m->position.z, 0.0f);
}

TEST_F(MeshTable, CreateGivesFreshTilesAndVertices) {
    int h = mesh_create(-1, 2, 8, 8);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(mesh_cols(h), 8);
    EXPECT_EQ(mesh_rows(h), 8);
    const MeshRecord *m = mesh_record(h);
    EXPECT_EQ(m->layers, 2);
    // All 128 tiles start at zero, with texture sizes of 1 and every other per-tile value at 0.
    for (int t = 0; t < 2 * 8 * 8; t++) {
        EXPECT_EQ(m->tiles[t], 0u);
        EXPECT_EQ(m->tex_u[t], 0.0f);
        EXPECT_EQ(m->tex_v[t], 0.0f);
        EXPECT_EQ(m->tex_du[t], 1.0f);
        EXPECT_EQ(m->tex_dv[t], 1.0f);
        EXPECT_EQ(m->colour_r[t], 0.0f);
        EXPECT_EQ(m->colour_g[t], 0.0f);
        EXPECT_EQ(m->colour_b[t], 0.0f);
        EXPECT_EQ(m->colour_a[t], 0.0f);
    }
    // 2 x 9 x 9 vertices: the last one of layer 1 is reachable, one more is not.
    EXPECT_EQ(mesh_set_vertex(h, 1, 8, 8, 4.0f, 5.0f), h);
    // Index 161 is 8 + 9 * (8 + 9 * 1): column 8, row 8 of layer 1, the last of the 162 vertices.
    EXPECT_EQ(m->vertex_x[2 * 9 * 9 - 1], 4.0f);
    EXPECT_EQ(m->vertex_y[2 * 9 * 9 - 1], 5.0f);
}

TEST_F(MeshTable, CreateRefusesBadArguments) {
    int h = mesh_alloc();
    // Passing an existing handle makes create resize that mesh in place instead of taking a new
    // slot.
    ASSERT_EQ(mesh_create(h, 1, 4, 4), h);
    Snapshot before = snapshot(h);
    struct Case {
        int handle, layers, cols, rows;
    } cases[] = {
        {h, 0, 4, 4},
        {h, 1, 0, 4},
        {h, 1, 4, 0},
        {h, -2, 4, 4},
        {0, 1, 4, 4},
        {256, 1, 4, 4},
        {7, 1, 4, 4},             // 7 is free
        {h, 1, 1 << 20, 1 << 20}, // more entries than an index can address
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.handle << " " << c.layers << " " << c.cols << " " << c.rows);
        // Every case must fail with 0; the trace names the failing case.
        EXPECT_EQ(mesh_create(c.handle, c.layers, c.cols, c.rows), 0);
    }
    // The mesh is as it was.
    EXPECT_EQ(mesh_cols(h), 4);
    EXPECT_EQ(mesh_record(h)->layers, 1);
    EXPECT_TRUE(same(before, snapshot(h)));
}

TEST_F(MeshTable, CreateOfNewSlotWithBadSizeKeepsTheSlot) {
    // The slot is taken before the size is checked, so the failing create still uses up handle 1.
    EXPECT_EQ(mesh_create(-1, 1, 0, 3), 0);
    // The slot it took stays in use, with no size.
    ASSERT_NE(mesh_record(1), nullptr);
    EXPECT_EQ(mesh_cols(1), 0);
    EXPECT_EQ(mesh_find_free(), 2);
}

TEST_F(MeshTable, ResizeCarriesOverlappingEntries) {
    int h = mesh_create(-1, 1, 4, 4);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            // Each tile value records its own column and row, for example column 3, row 2 stores
            // 132, so carried entries can be told from fresh ones.
            mesh_set_tile(h, 0, c, r, 100 + c * 10 + r);
            mesh_set_tile_colour(h, 0, c, r, 0.5f, c, r, 1.0f);
        }
    for (int c = 0; c <= 4; c++)
        for (int r = 0; r <= 4; r++)
            mesh_set_vertex(h, 0, c, r, c * 1.5f, r * 2.5f);

    // Resizes from 1 layer of 4 by 4 to 2 layers of 2 by 6.
    ASSERT_EQ(mesh_create(h, 2, 2, 6), h);
    const MeshRecord *m = mesh_record(h);
    EXPECT_EQ(m->layers, 2);
    EXPECT_EQ(m->cols, 2);
    EXPECT_EQ(m->rows, 6);
    for (int l = 0; l < 2; l++)
        for (int c = 0; c < 2; c++)
            for (int r = 0; r < 6; r++) {
                SCOPED_TRACE(testing::Message() << l << " " << c << " " << r);
                // With the new sizes, layer 1, column 1, row 5 lands at 1 + 2 * (5 + 6 * 1) = 23.
                int i = c + 2 * (r + 6 * l);
                // Only positions that exist in both sizes keep their values: layer 0 with row
                // below 4. Every column fits, because the new width of 2 is within the old 4. All
                // other entries take fresh values, including a texture width of 1.
                bool kept = l == 0 && r < 4;
                EXPECT_EQ(m->tiles[i], kept ? Uint32(100 + c * 10 + r) : 0u);
                EXPECT_EQ(m->colour_g[i], kept ? float(c) : 0.0f);
                EXPECT_EQ(m->colour_b[i], kept ? float(r) : 0.0f);
                EXPECT_EQ(m->colour_a[i], kept ? 1.0f : 0.0f);
                EXPECT_EQ(m->tex_du[i], 1.0f);
            }
    // Vertex columns 0 to 2 and rows 0 to 4 lie in both the old 5 by 5 grid and the new 3 by 7
    // grid.
    for (int c = 0; c <= 2; c++)
        for (int r = 0; r <= 4; r++) {
            float x = -1, y = -1;
            mesh_get_vertex(h, 0, c, r, &x, &y);
            EXPECT_EQ(x, c * 1.5f);
            EXPECT_EQ(y, r * 2.5f);
        }
}

TEST_F(MeshTable, BadHandlesAreRefusedEverywhere) {
    mesh_create(-1, 1, 2, 2);
    // Only handle 1 exists here, so 2 is a free slot, and the other values are zero, negative or
    // large.
    for (int h : {0, -1, -5, 2, 255, 256, 300}) {
        SCOPED_TRACE(h);
        float x = 9, y = 9;
        EXPECT_EQ(mesh_record(h), nullptr);
        EXPECT_EQ(mesh_cols(h), 0);
        EXPECT_EQ(mesh_rows(h), 0);
        EXPECT_EQ(mesh_set_position(h, 1, 2, 3), 0);
        EXPECT_EQ(mesh_set_colour_offset(h, 1, 2, 3, 4), 0);
        EXPECT_EQ(mesh_set_level_step(h, 0.5f), 0);
        EXPECT_EQ(mesh_set_tile(h, 0, 0, 0, 5), 0);
        EXPECT_EQ(mesh_get_tile(h, 0, 0, 0), 0u);
        EXPECT_EQ(mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1), 0);
        EXPECT_EQ(mesh_set_vertex(h, 0, 0, 0, 1, 1), 0);
        EXPECT_EQ(mesh_get_vertex(h, 0, 0, 0, &x, &y), 0);
        // A refused vertex read leaves its output variables unchanged.
        EXPECT_EQ(x, 9.0f);
        EXPECT_EQ(y, 9.0f);
    }
}

TEST_F(MeshTable, PositionColourOffsetAndLevelStepAreStored) {
    int h = mesh_alloc();
    EXPECT_EQ(mesh_set_position(h, 0.5f, -2.0f, -0.9f), h);
    EXPECT_EQ(mesh_set_colour_offset(h, -0.5f, 0.25f, 0.0f, 1.0f), h);
    EXPECT_EQ(mesh_set_level_step(h, 0.001f), h);
    const MeshRecord *m = mesh_record(h);
    EXPECT_EQ(m->level_step, 0.001f);
    EXPECT_EQ(m->position.x, 0.5f);
    EXPECT_EQ(m->position.y, -2.0f);
    EXPECT_EQ(m->position.z, -0.9f);
    EXPECT_EQ(m->colour_offset[0], -0.5f);
    EXPECT_EQ(m->colour_offset[1], 0.25f);
    EXPECT_EQ(m->colour_offset[2], 0.0f);
    EXPECT_EQ(m->colour_offset[3], 1.0f);
}

// Index checks of the tile accessors on a 2-layer 32 by 64 mesh: a negative
// index fails, an index past the end succeeds and does nothing.
struct TileIndexCase {
    int layer, col, row;
    int result; // 0: failure, 1: the handle
    bool stores;
};

// Deriving from MeshTable keeps the table clearing for each parameter.
class MeshTileIndex : public MeshTable, public ::testing::WithParamInterface<TileIndexCase> {};

TEST_P(MeshTileIndex, SetTileAndColourFollowTheCheckOrder) {
    const TileIndexCase &c = GetParam();
    int h = mesh_create(-1, 2, 32, 64);
    Snapshot before = snapshot(h);
    // A result of 1 means the call should return the handle itself.
    int expected = c.result ? h : 0;
    EXPECT_EQ(mesh_set_tile(h, c.layer, c.col, c.row, 0xABCD), expected);
    EXPECT_EQ(mesh_set_tile_colour(h, c.layer, c.col, c.row, 0.1f, 0.2f, 0.3f, 0.4f), expected);
    const MeshRecord *m = mesh_record(h);
    if (c.stores) {
        // Case {1, 31, 63} gives 31 + 32 * (63 + 64) = 4095, the last of 2 * 32 * 64 tiles.
        int i = c.col + 32 * (c.row + 64 * c.layer);
        EXPECT_EQ(m->tiles[i], 0xABCDu);
        EXPECT_EQ(mesh_get_tile(h, c.layer, c.col, c.row), 0xABCDu);
        EXPECT_EQ(m->colour_r[i], 0.1f);
        EXPECT_EQ(m->colour_g[i], 0.2f);
        EXPECT_EQ(m->colour_b[i], 0.3f);
        EXPECT_EQ(m->colour_a[i], 0.4f);
    } else {
        // Cases that store nothing must leave every array unchanged, and reading the tile back
        // gives 0.
        EXPECT_TRUE(same(before, snapshot(h)));
        EXPECT_EQ(mesh_get_tile(h, c.layer, c.col, c.row), 0u);
    }
}

// Indices past the end (column 32, row 64, layer 2) still return the handle but store nothing;
// negative indices return 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshTileIndex,
    ::testing::Values(TileIndexCase{0, 0, 0, 1, true}, TileIndexCase{1, 31, 63, 1, true},
                      TileIndexCase{0, 32, 0, 1, false}, TileIndexCase{0, 0, 64, 1, false},
                      TileIndexCase{2, 0, 0, 1, false}, TileIndexCase{0, -1, 0, 0, false},
                      TileIndexCase{0, 0, -1, 0, false}, TileIndexCase{-1, 0, 0, 0, false}));

class MeshVertexIndex : public MeshTable, public ::testing::WithParamInterface<TileIndexCase> {};

TEST_P(MeshVertexIndex, SetAndGetVertexFollowTheCheckOrder) {
    const TileIndexCase &c = GetParam();
    int h = mesh_create(-1, 2, 32, 64);
    Snapshot before = snapshot(h);
    int expected = c.result ? h : 0;
    EXPECT_EQ(mesh_set_vertex(h, c.layer, c.col, c.row, 0.25f, -0.75f), expected);
    float x = 9, y = 9;
    EXPECT_EQ(mesh_get_vertex(h, c.layer, c.col, c.row, &x, &y), expected);
    if (c.stores) {
        // The vertex grid is 33 by 65 per layer, so case {0, 32, 64} gives 32 + 33 * 64 = 2144,
        // the last vertex of layer 0.
        int i = c.col + 33 * (c.row + 65 * c.layer);
        EXPECT_EQ(mesh_record(h)->vertex_x[i], 0.25f);
        EXPECT_EQ(mesh_record(h)->vertex_y[i], -0.75f);
        EXPECT_EQ(x, 0.25f);
        EXPECT_EQ(y, -0.75f);
    } else {
        EXPECT_TRUE(same(before, snapshot(h)));
        EXPECT_EQ(x, 9.0f); // outputs untouched
        EXPECT_EQ(y, 9.0f);
    }
}

// Column 32 and row 64 are in range for vertices; 33 and 65 are one past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshVertexIndex,
    ::testing::Values(TileIndexCase{0, 32, 64, 1, true}, TileIndexCase{1, 0, 0, 1, true},
                      TileIndexCase{0, 33, 0, 1, false}, TileIndexCase{0, 0, 65, 1, false},
                      TileIndexCase{2, 0, 0, 1, false}, TileIndexCase{0, -1, 0, 0, false},
                      TileIndexCase{-1, 0, 0, 0, false}));

TEST_F(MeshTable, AccessorsOnAMeshWithoutSizeDoNothing) {
    // A mesh from mesh_alloc alone has no size and null arrays. The accessors still return the
    // handle but neither store nor read anything.
    int h = mesh_alloc();
    float x = 9, y = 9;
    EXPECT_EQ(mesh_set_tile(h, 0, 0, 0, 1), h);
    EXPECT_EQ(mesh_get_tile(h, 0, 0, 0), 0u);
    EXPECT_EQ(mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1), h);
    EXPECT_EQ(mesh_set_vertex(h, 0, 0, 0, 1, 1), h);
    EXPECT_EQ(mesh_get_vertex(h, 0, 0, 0, &x, &y), h);
    EXPECT_EQ(x, 9.0f);
    // The earlier set tile call did not allocate a tile array.
    EXPECT_EQ(mesh_record(h)->tiles, nullptr);
}

} // namespace
