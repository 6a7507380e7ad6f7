/*
 * Tests for the mesh geometry calls: setting a rectangle or quad, fitting, translating and pinning
 * layer 0's vertices, and reading its bounds and extent. Each test starts from an empty table, so
 * the first mesh_create returns handle 1 and the handles probed as bad are known to be free. A
 * mesh from mesh_alloc has no grid, which is what separates the calls that need vertices from
 * those that only store the quad.
 */
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

class MeshGeometry : public ::testing::Test {
  protected:
    void SetUp() override { mesh_clear_table(); }
};

// The outputs start as NAN, so a read that writes nothing fails the near-checks. ASSERT_EQ in this
// void helper ends only the helper, not the calling test.
void expect_vertex(int h, int layer, int col, int row, float x, float y) {
    float vx = NAN, vy = NAN;
    ASSERT_EQ(mesh_get_vertex(h, layer, col, row, &vx, &vy), h);
    EXPECT_NEAR(vx, x, 1e-6f) << "vertex " << col << "," << row;
    EXPECT_NEAR(vy, y, 1e-6f) << "vertex " << col << "," << row;
}

TEST_F(MeshGeometry, LevelRectSetsQuadAndStartShape) {
    int h = mesh_create(-1, 4, 32, 64);
    ASSERT_EQ(mesh_set_rect(h, -1, -2, 1, 2, -1), h);
    const MeshRecord *m = mesh_record(h);
    EXPECT_FLOAT_EQ(m->position.x, 0.0f);
    EXPECT_FLOAT_EQ(m->position.y, 0.0f);
    EXPECT_FLOAT_EQ(m->position.z, -1.0f);
    const float corners[4][3] = {{-1, -2, 0}, {1, -2, 0}, {1, 2, 0}, {-1, 2, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(m->corner[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(m->corner[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(m->corner[i].z, corners[i][2]);
    }
    // The start shape spans 1/33 across and 1/65 down, centred on 0. With 32 columns, column 16 is
    // the midpoint at 0.
    expect_vertex(h, 0, 0, 0, -0.5f / 33, -0.5f / 65);
    expect_vertex(h, 0, 32, 64, 0.5f / 33, 0.5f / 65);
    expect_vertex(h, 0, 16, 32, 0.0f, 0.0f);
    // Spacing is 1 / (cols (cols + 1)) across and 1 / (rows (rows + 1)) down.
    expect_vertex(h, 0, 1, 1, -0.5f / 33 + 1.0f / (32 * 33), -0.5f / 65 + 1.0f / (64 * 65));
}

TEST_F(MeshGeometry, SpriteRectIsASmallSquareAboutTheOrigin) {
    int h = mesh_create(-1, 2, 8, 8);
    mesh_set_vertex(h, 1, 0, 0, 5.0f, 5.0f);
    ASSERT_EQ(mesh_set_rect(h, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), h);
    const MeshRecord *m = mesh_record(h);
    EXPECT_FLOAT_EQ(m->position.x, 0.0f);
    EXPECT_FLOAT_EQ(m->position.y, 0.0f);
    EXPECT_FLOAT_EQ(m->position.z, 0.5f);
    // For 8 columns the half-width is 0.5/9 = 1/18 and the spacing is 1/(8*9) = 1/72. So column 8
    // lands at -1/18 + 8/72 = 1/18.
    for (int c = 0; c <= 8; c++)
        for (int r = 0; r <= 8; r++)
            expect_vertex(h, 0, c, r, -1.0f / 18 + c / 72.0f, -1.0f / 18 + r / 72.0f);
    expect_vertex(h, 1, 0, 0, 5.0f, 5.0f); // only layer 0 is reset
}

TEST_F(MeshGeometry, QuadPositionIsTheMeanOfItsCorners) {
    // The corners (0,0,1), (4,0,2), (4,2,3) and (0,2,6) average to (2,1,3). Each corner is then
    // stored relative to that mean: corner 0 x is 0-2 = -2, corner 2 y is 2-1 = 1, and corner 3 z
    // is 6-3 = 3.
    int h = mesh_alloc(); // no size yet: only the quad is stored
    ASSERT_EQ(mesh_set_quad(h, 0, 0, 1, 4, 0, 2, 4, 2, 3, 0, 2, 6), h);
    const MeshRecord *m = mesh_record(h);
    EXPECT_FLOAT_EQ(m->position.x, 2.0f);
    EXPECT_FLOAT_EQ(m->position.y, 1.0f);
    EXPECT_FLOAT_EQ(m->position.z, 3.0f);
    EXPECT_FLOAT_EQ(m->corner[0].x, -2.0f);
    EXPECT_FLOAT_EQ(m->corner[2].y, 1.0f);
    EXPECT_FLOAT_EQ(m->corner[3].z, 3.0f);
    EXPECT_EQ(m->vertex_x, nullptr);
}

TEST_F(MeshGeometry, BoundsAreTheSixtyPercentCore) {
    int h = mesh_create(-1, 1, 4, 4);
    // Bounds keep the centre and scale each half-span by 0.6. The x range 0..1 has centre 0.5 and
    // half-span 0.5, giving 0.2..0.8. The y range 0..2 gives 0.4..1.6.
    mesh_fit(h, 0, 0, 1, 2);
    float lx = 0, hx = 0, ly = 0, hy = 0;
    ASSERT_EQ(mesh_bounds(h, &lx, &hx, &ly, &hy), 1);
    EXPECT_FLOAT_EQ(lx, 0.2f);
    EXPECT_FLOAT_EQ(hx, 0.8f);
    EXPECT_FLOAT_EQ(ly, 0.4f);
    EXPECT_FLOAT_EQ(hy, 1.6f);
    // The whole extent, unshrunk.
    ASSERT_EQ(mesh_extent(h, &lx, &hx, &ly, &hy), 1);
    EXPECT_FLOAT_EQ(lx, 0.0f);
    EXPECT_FLOAT_EQ(hx, 1.0f);
    EXPECT_FLOAT_EQ(ly, 0.0f);
    EXPECT_FLOAT_EQ(hy, 2.0f);
}

TEST_F(MeshGeometry, BoundsReadOnlyLayerZero) {
    int h = mesh_create(-1, 2, 2, 2);
    mesh_fit(h, -1, -1, 2, 2);
    // Layer 1's far-off vertex must not enter the bounds.
    mesh_set_vertex(h, 1, 2, 2, 50.0f, 50.0f);
    mesh_set_vertex(h, 0, 1, 1, 3.0f, -5.0f); // widens the box
    float lx, hx, ly, hy;
    ASSERT_EQ(mesh_bounds(h, &lx, &hx, &ly, &hy), 1);
    // x spans -1..3 (centre 1), y spans -5..1 (centre -2).
    EXPECT_FLOAT_EQ(lx, 1.0f - 2.0f * 0.6f);
    EXPECT_FLOAT_EQ(hx, 1.0f + 2.0f * 0.6f);
    EXPECT_FLOAT_EQ(ly, -2.0f - 3.0f * 0.6f);
    EXPECT_FLOAT_EQ(hy, -2.0f + 3.0f * 0.6f);
}

TEST_F(MeshGeometry, BoundsFailWithoutALiveGrid) {
    mesh_create(-1, 1, 2, 2);
    int sizeless = mesh_alloc();
    // The probes are handle 0, a negative handle, 256, the free slot 9 and a mesh with no grid.
    // Each must fail and leave every output at 7.
    for (int h : {0, -3, 256, 9, sizeless}) {
        SCOPED_TRACE(h);
        float lx = 7, hx = 7, ly = 7, hy = 7;
        EXPECT_EQ(mesh_bounds(h, &lx, &hx, &ly, &hy), 0);
        EXPECT_EQ(mesh_extent(h, &lx, &hx, &ly, &hy), 0);
        EXPECT_EQ(lx, 7.0f);
        EXPECT_EQ(hx, 7.0f);
        EXPECT_EQ(ly, 7.0f);
        EXPECT_EQ(hy, 7.0f);
    }
}

struct PinCase {
    int col, row;
    float x, y;
    int relative;
    int want_col, want_row;
    float want_x, want_y;
};

class MeshPin : public MeshGeometry, public ::testing::WithParamInterface<PinCase> {};

TEST_P(MeshPin, MovesTheNamedVertexOnly) {
    const PinCase &c = GetParam();
    int h = mesh_create(-1, 1, 8, 8);
    // Grid over 0..8 by 0..4: bounds centre (4, 2).
    mesh_fit(h, 0, 0, 8, 4);
    ASSERT_EQ(mesh_pin_vertex(h, c.col, c.row, c.x, c.y, c.relative), h);
    for (int col = 0; col <= 8; col++)
        for (int row = 0; row <= 8; row++) {
            if (col == c.want_col && row == c.want_row)
                expect_vertex(h, 0, col, row, c.want_x, c.want_y);
            else
                expect_vertex(h, 0, col, row, float(col), row * 0.5f);
        }
}

// Each case lists the vertex asked for, its offset, whether it is relative, then the vertex
// expected to move and where. In the relative case the offset (0.5, -1) is added to the bounds
// centre (4, 2), giving (4.5, 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshPin,
    ::testing::Values(PinCase{-1, -1, 0, 0, 0, 7, 7, 0, 0}, // counts from the right: not 8
                      PinCase{20, 3, 0.5f, 0.25f, 0, 8, 3, 0.5f, 0.25f}, // clamped to 8
                      PinCase{-20, -30, 1, 1, 0, 0, 0, 1, 1},            // clamped to 0
                      PinCase{1, 1, 0, 0, 0, 1, 1, 0, 0},
                      PinCase{2, 5, 0.5f, -1.0f, 1, 2, 5, 4.5f, 1.0f})); // from the centre

TEST_F(MeshGeometry, PinRefusesBadHandles) {
    int sizeless = mesh_alloc();
    EXPECT_EQ(mesh_pin_vertex(0, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(mesh_pin_vertex(256, 1, 1, 0, 0, 1), 0);
    // Relative pinning needs bounds, which a mesh without a grid lacks.
    EXPECT_EQ(mesh_pin_vertex(sizeless, 0, 0, 0, 0, 1), 0);
}

TEST_F(MeshGeometry, FitLaysTheGridOverARectangle) {
    int h = mesh_create(-1, 2, 8, 8);
    mesh_set_vertex(h, 1, 8, 8, 3.0f, 3.0f);
    // The fit returns 8 here, the column count. Vertex (4,2) lands at 0.2 + 4/8*0.001 = 0.2005 and
    // 0.3 + 2/8*0.001 = 0.30025.
    EXPECT_EQ(mesh_fit(h, 0.2f, 0.3f, 0.001f, 0.001f), 8);
    expect_vertex(h, 0, 8, 8, 0.201f, 0.301f);
    expect_vertex(h, 0, 0, 0, 0.2f, 0.3f);
    expect_vertex(h, 0, 4, 2, 0.2005f, 0.30025f);
    expect_vertex(h, 1, 8, 8, 3.0f, 3.0f);
}

TEST_F(MeshGeometry, FitOfAWideMeshReturnsItsColumns) {
    int h = mesh_create(-1, 1, 5, 2);
    // The 10-by-4 box over 5 columns and 2 rows spaces vertices 2 apart each way. So vertex (5,2)
    // is (-1+10, -1+4) = (9, 3).
    EXPECT_EQ(mesh_fit(h, -1, -1, 10, 4), 5);
    expect_vertex(h, 0, 5, 2, 9.0f, 3.0f);
    expect_vertex(h, 0, 1, 1, 1.0f, 1.0f);
}

TEST_F(MeshGeometry, TranslateMovesEveryLayerZeroVertex) {
    int h = mesh_create(-1, 2, 3, 2);
    mesh_fit(h, 0, 0, 3, 2);
    mesh_set_vertex(h, 1, 0, 0, 7.0f, 7.0f);
    // The translate call returns the column count, 3.
    EXPECT_EQ(mesh_translate(h, 0.5f, -0.25f), 3);
    for (int c = 0; c <= 3; c++)
        for (int r = 0; r <= 2; r++)
            expect_vertex(h, 0, c, r, c + 0.5f, r - 0.25f);
    expect_vertex(h, 1, 0, 0, 7.0f, 7.0f);
}

TEST_F(MeshGeometry, BadHandlesMoveNothing) {
    int h = mesh_create(-1, 1, 2, 2);
    mesh_fit(h, 0, 0, 2, 2);
    // Handle 2 is free because only handle 1 was created. The loop below checks that none of these
    // calls moved mesh 1.
    for (int bad : {0, -1, 2, 256}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(mesh_translate(bad, 1, 1), 0);
        EXPECT_EQ(mesh_fit(bad, 5, 5, 1, 1), 0);
        EXPECT_EQ(mesh_set_rect(bad, -1, -1, 1, 1, 0), 0);
        EXPECT_EQ(mesh_set_quad(bad, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0), 0);
    }
    for (int c = 0; c <= 2; c++)
        for (int r = 0; r <= 2; r++)
            expect_vertex(h, 0, c, r, float(c), float(r));
}

} // namespace
