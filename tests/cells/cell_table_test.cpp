// The cell table: slots and handles, creation, bad input, and the random
// conventions. None of it draws, so no window is opened.
#include "game/cells/cell_table.h"

#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table.h"
#include "tests/cells/scripted_rand.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

namespace {

// Fixture shared by every test below: each test starts from empty mesh and cell tables, ordinary
// new-cell defaults and a fresh draw script, so the first created cell always gets handle 1.
class CellTableTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Made once for the whole suite and never freed; if creation fails, the assertion in SetUp
        // stops every test before it touches the tables.
        texture = tex_create(16, 16, 0); // kept for the whole run, like the game's pictures
    }
    void SetUp() override {
        ASSERT_GE(texture, 1);
        // Both tables are emptied, so handles and free slots begin at 1 in every test.
        mesh_clear_table();
        cell_clear_table();
        // The school defaults are reset so that cells made by a test are neither follower nor
        // leader unless it raises them itself.
        cell_new_follower = 0;
        cell_new_leader = 0;
        // An empty script restarts the draw count, so scripted_rand.taken counts only this test's
        // draws.
        script_draws({});
    }
    void TearDown() override {
        cell_new_follower = 0;
        cell_new_leader = 0;
        // Hands the generator back to the library source so that a later test is not left on a
        // script.
        rand_set_source(NULL);
    }
    static int texture;
};
int CellTableTest::texture = 0;

// Everything a failed creation must leave as it was.
struct TableSnapshot {
    // First free cell handle, 0 when the table is full.
    int free_cell;
    int free_mesh;
    // Draws taken from the scripted source so far.
    int draws;
};

TableSnapshot snapshot() {
    return {cell_find_free(), mesh_find_free(), scripted_rand.taken};
}

void expect_unchanged(const TableSnapshot &before) {
    EXPECT_EQ(cell_find_free(), before.free_cell);
    // The free slot must still hold no record, so a refused creation has not half-filled it.
    EXPECT_EQ(cell_record(before.free_cell), nullptr);
    EXPECT_EQ(mesh_find_free(), before.free_mesh);
    EXPECT_EQ(scripted_rand.taken, before.draws);
}

// --- Slots and handles -------------------------------------------------------

TEST_F(CellTableTest, HandlesAreHandedOutInOrderUntilTheTableIsFull) {
    // Capacity is 255 cells: handles 1 to 255 are handed out in order, and after the last one
    // cell_find_free reports 0.
    for (int expected = 1; expected <= 255; expected++) {
        ASSERT_EQ(cell_find_free(), expected);
        ASSERT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), expected);
    }
    EXPECT_EQ(cell_find_free(), 0);
    TableSnapshot before = snapshot();
    // A full table refuses with 0 rather than reusing a slot.
    EXPECT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 0);
    // No sprite was made and no draw taken for the refused cell.
    EXPECT_EQ(mesh_find_free(), before.free_mesh);
    EXPECT_EQ(scripted_rand.taken, before.draws);
}

TEST_F(CellTableTest, RecordLookupRefusesBadHandlesAndFreeSlots) {
    ASSERT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 1);
    EXPECT_NE(cell_record(1), nullptr);
    // Covers negatives, zero, a free slot in range (2 and 255) and handles past the table (256,
    // 1000).
    for (int handle : {-1, 0, 2, 255, 256, 1000})
        EXPECT_EQ(cell_record(handle), nullptr) << "handle " << handle;
    // A slot whose mesh is zero or negative is free again.
    cell_record(1)->mesh = -3;
    // Freedom is judged by the mesh field alone: after it is set to -3 the same slot counts as
    // free and is offered again.
    EXPECT_EQ(cell_record(1), nullptr);
    EXPECT_EQ(cell_find_free(), 1);
}

TEST_F(CellTableTest, ClearingFreesEverySlot) {
    for (int i = 0; i < 3; i++)
        ASSERT_GE(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 1);
    // Clearing reports 1 here, and afterwards every earlier handle is free.
    EXPECT_EQ(cell_clear_table(), 1);
    for (int handle = 1; handle <= 3; handle++)
        EXPECT_EQ(cell_record(handle), nullptr);
    EXPECT_EQ(cell_find_free(), 1);
}

// --- Creation ------------------------------------------------------------------

TEST_F(CellTableTest, CreationStoresTheRecordAndMakesADotAtTheBirthPoint) {
    const float x = 0.25f, y = -0.5f;
    int cell = cell_create(texture, x, y, 0.0f, 1.0f, 0.5f, 0.003f);
    ASSERT_EQ(cell, 1);
    const CellRecord *r = cell_record(cell);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->red, 0.0f);
    EXPECT_EQ(r->green, 1.0f);
    EXPECT_EQ(r->blue, 0.5f);
    EXPECT_EQ(r->size, 0.003f);
    EXPECT_EQ(r->vel_x, 0.0f);
    EXPECT_EQ(r->vel_y, 0.0f);
    EXPECT_EQ(r->follower, 0);
    EXPECT_EQ(r->leader, 0);

    // An 8 by 8 sprite of two layers at the cells' depth, its vertices in
    // world coordinates, squeezed onto the 0.001 square at the birth point.
    const MeshRecord *m = mesh_record(r->mesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cols, 8);
    EXPECT_EQ(m->rows, 8);
    EXPECT_EQ(m->layers, 2);
    EXPECT_FLOAT_EQ(m->position.x, 0.0f);
    EXPECT_FLOAT_EQ(m->position.y, 0.0f);
    EXPECT_FLOAT_EQ(m->position.z, -0.9f);
    // Only the low 16 bits of the tile are compared; they hold the texture handle.
    EXPECT_EQ(mesh_get_tile(r->mesh, 0, 0, 0) & 0xFFFF, (Uint32)texture);
    float vx, vy;
    mesh_get_vertex(r->mesh, 0, 0, 0, &vx, &vy);
    EXPECT_FLOAT_EQ(vx, x);
    EXPECT_FLOAT_EQ(vy, y);
    // Vertex indices run 0 to 8 on an 8 by 8 grid, so (8, 8) is the far corner: birth point plus
    // 0.001 on each axis.
    mesh_get_vertex(r->mesh, 0, 8, 8, &vx, &vy);
    EXPECT_FLOAT_EQ(vx, x + 0.001f);
    EXPECT_FLOAT_EQ(vy, y + 0.001f);

    // The contact box is the 60 percent core of that square.
    EXPECT_NEAR(r->box_left, x + 0.0002f, 1e-6);
    EXPECT_NEAR(r->box_right, x + 0.0008f, 1e-6);
    EXPECT_NEAR(r->box_bottom, y + 0.0002f, 1e-6);
    EXPECT_NEAR(r->box_top, y + 0.0008f, 1e-6);
    EXPECT_GE(r->box_left, x);
    EXPECT_LE(r->box_right, x + 0.001f);
}

TEST_F(CellTableTest, DriftTakesOneDrawPerAxisXFirst) {
    struct Case {
        int draw_x, draw_y;
    };
    // Covers both ends and the middle: draw 0 gives drift -0.00025, 32767 gives +0.00025, and
    // 16384 gives about +0.00000008.
    const Case cases[] = {{0, 32767}, {32767, 0}, {16384, 8000}, {1, 32766}};
    for (const Case &c : cases) {
        cell_clear_table();
        script_draws({c.draw_x, c.draw_y});
        int cell = cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f);
        ASSERT_GE(cell, 1);
        // Exactly two draws, taken x first and then y; the expectations below depend on that
        // order.
        EXPECT_EQ(scripted_rand.taken, 2);
        const CellRecord *r = cell_record(cell);
        EXPECT_FLOAT_EQ(r->drift_x, (float)((unit_of(c.draw_x) - 0.5) * 0.0005));
        EXPECT_FLOAT_EQ(r->drift_y, (float)((unit_of(c.draw_y) - 0.5) * 0.0005));
        EXPECT_LE(fabsf(r->drift_x), 0.00025f);
        EXPECT_LE(fabsf(r->drift_y), 0.00025f);
    }
}

TEST_F(CellTableTest, SchoolFlagsAreCopiedFromTheDefaultsAtCreation) {
    cell_new_follower = 1;
    int follower = cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f);
    cell_new_leader = 1;
    int leader = cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f);
    cell_new_follower = 0;
    cell_new_leader = 0;
    int ordinary = cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f);
    // A zero handle would mean a refused creation; the flags are checked only once all three
    // exist.
    ASSERT_TRUE(follower && leader && ordinary);
    EXPECT_EQ(cell_record(follower)->follower, 1);
    EXPECT_EQ(cell_record(follower)->leader, 0);
    // Lowering the defaults afterwards leaves the leader as it was made.
    EXPECT_EQ(cell_record(leader)->follower, 1);
    EXPECT_EQ(cell_record(leader)->leader, 1);
    EXPECT_EQ(cell_record(ordinary)->follower, 0);
    EXPECT_EQ(cell_record(ordinary)->leader, 0);
}

// --- Bad input -------------------------------------------------------------------

TEST_F(CellTableTest, TextureBelowOneIsRefusedWithNothingChanged) {
    ASSERT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 1);
    // Zero, negative and far-negative handles are all below one and must fail before any slot,
    // mesh or draw is used.
    for (int bad : {0, -1, -70000}) {
        TableSnapshot before = snapshot();
        EXPECT_EQ(cell_create(bad, 0.0f, 0.0f, 1, 1, 1, 0.004f), 0) << "texture " << bad;
        expect_unchanged(before);
    }
}

TEST_F(CellTableTest, SpriteThatCannotBeMadeLeavesTheSlotFree) {
    ASSERT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 1);
    // A texture slot that holds nothing cannot dress a sprite.
    int missing = tex_find_free();
    // The next free texture slot is an in-range handle with nothing behind it.
    ASSERT_GE(missing, 1);
    TableSnapshot before = snapshot();
    EXPECT_EQ(cell_create(missing, 0.0f, 0.0f, 1, 1, 1, 0.004f), 0);
    EXPECT_EQ(cell_find_free(), before.free_cell);
    EXPECT_EQ(cell_record(before.free_cell), nullptr);
    // Checks everything expect_unchanged checks except the free mesh slot.
    EXPECT_EQ(scripted_rand.taken, before.draws);

    // A full mesh table: the slot stays free and the next cell still gets it.
    while (mesh_alloc() != 0) {
    }
    // The mesh table is now full, so the snapshot's free mesh slot is 0 and must stay so.
    before = snapshot();
    EXPECT_EQ(cell_create(texture, 0.0f, 0.0f, 1, 1, 1, 0.004f), 0);
    expect_unchanged(before);
}

// --- Random conventions ------------------------------------------------------------

TEST_F(CellTableTest, UnitNumberIsTheDrawOver32767) {
    const int draws[] = {0, 1, 16383, 16384, 32766, 32767};
    for (int d : draws) {
        script_draws({d});
        // Each call takes one draw, so the script is set again before rand_unit.
        EXPECT_EQ(rand_int(), d);
        script_draws({d});
        EXPECT_FLOAT_EQ(rand_unit(), (float)d / 32767.0f) << "draw " << d;
    }
}

TEST_F(CellTableTest, CoinSplitsAtOneHalf) {
    struct Case {
        int draw;
        float coin;
    };
    // 16383/32767 is just under one half and gives 0; 16384/32767 is just over and gives 1.
    const Case cases[] = {{0, 0.0f}, {16383, 0.0f}, {16384, 1.0f}, {32767, 1.0f}};
    for (const Case &c : cases) {
        script_draws({c.draw});
        EXPECT_EQ(rand_coin(), c.coin) << "draw " << c.draw;
        EXPECT_EQ(scripted_rand.taken, 1);
    }
}

TEST_F(CellTableTest, LibrarySourceStaysInRangeAndCoinsAreExact) {
    rand_set_source(NULL);
    srand(12345);
    int heads = 0, tails = 0;
    for (int i = 0; i < 2000; i++) {
        int n = rand_int();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 32767);
        float coin = rand_coin();
        ASSERT_TRUE(coin == 0.0f || coin == 1.0f) << coin;
        (coin == 1.0f ? heads : tails)++;
    }
    // Over 2000 flips each side must come up more than 800 times, at least 40 percent.
    EXPECT_GT(heads, 800);
    EXPECT_GT(tails, 800);
}

} // namespace
