#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_table_internal.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

class MeshDeform : public ::testing::Test {
  protected:
    void SetUp() override { mesh_clear_table(); }
};

// A collision mesh placed like the level (x -1..1, y -2..2 at depth -1) with
// a map of the given size, every byte set to fill. The record owns the map.
int make_level(int width, int height, Uint8 fill, float x0 = -1, float y0 = -2, float x1 = 1,
               float y1 = 2) {
    int h = mesh_create(-1, 1, 1, 1);
    mesh_set_rect(h, x0, y0, x1, y1, -1);
    MeshRecord *m = mesh_record(h);
    m->collision_map = (Uint8 *)malloc((size_t)width * height);
    memset(m->collision_map, fill, (size_t)width * height);
    m->collision_width = width;
    m->collision_height = height;
    return h;
}

// Sets the map samples whose centres lie inside the rectangle (level frame).
void paint(int level, float x0, float y0, float x1, float y1, Uint8 value) {
    MeshRecord *m = mesh_record(level);
    float w = m->corner[1].x - m->corner[0].x, h = m->corner[3].y - m->corner[0].y;
    for (int row = 0; row < m->collision_height; row++)
        for (int col = 0; col < m->collision_width; col++) {
            float x = m->corner[0].x + (col + 0.5f) * w / m->collision_width;
            float y =
                m->corner[0].y + (m->collision_height - 1 - row + 0.5f) * h / m->collision_height;
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                m->collision_map[col + m->collision_width * row] = value;
        }
}

// Lays the grid of one layer as a square lattice rotated by angle (radians).
void set_lattice(int h, int layer, float cx, float cy, float spacing, float angle) {
    int cols = mesh_cols(h), rows = mesh_rows(h);
    float cs = cosf(angle), sn = sinf(angle);
    for (int c = 0; c <= cols; c++)
        for (int r = 0; r <= rows; r++) {
            float u = (c - cols * 0.5f) * spacing, v = (r - rows * 0.5f) * spacing;
            mesh_set_vertex(h, layer, c, r, cx + cs * u - sn * v, cy + sn * u + cs * v);
        }
}

std::vector<float> layer_xy(int h, int layer) {
    std::vector<float> out;
    for (int c = 0; c <= mesh_cols(h); c++)
        for (int r = 0; r <= mesh_rows(h); r++) {
            float x, y;
            mesh_get_vertex(h, layer, c, r, &x, &y);
            out.push_back(x);
            out.push_back(y);
        }
    return out;
}

void expect_vertex(int h, int layer, int col, int row, float x, float y, float tol) {
    float vx = NAN, vy = NAN;
    ASSERT_EQ(mesh_get_vertex(h, layer, col, row, &vx, &vy), h);
    EXPECT_NEAR(vx, x, tol) << "vertex " << col << "," << row;
    EXPECT_NEAR(vy, y, tol) << "vertex " << col << "," << row;
}

// --- sampling the collision map -------------------------------------------

TEST_F(MeshDeform, SampleReadsTheNearestMapByteWithRowZeroAtTheTop) {
    int level = make_level(2048, 4096, 0);
    Uint8 *map = mesh_record(level)->collision_map;
    map[0 + 2048 * 4095] = 11;    // bottom-left sample: the image's last row
    map[0 + 2048 * 2047] = 22;    // column 0, iy 2048
    map[1536 + 2048 * 1023] = 33; // ix 1536, iy 3072
    map[2047 + 2048 * 0] = 255;   // top-right sample
    struct Case {
        float x, y, want;
    } cases[] = {
        {-1.0f, -2.0f, 11 / 256.0f}, {-1.0f, 0.0f, 22 / 256.0f},
        {0.5f, 1.0f, 33 / 256.0f},   {0.9999f, 1.9999f, 0.99609375f},
        {0.0f, -1.0f, 0.0f},         {1.0f, 0.0f, -7.0f}, // right edge: default
        {0.0f, 2.0f, -7.0f},         {-1.001f, 0.0f, -7.0f},
        {0.0f, -2.5f, -7.0f},        {1.5f, 0.0f, -7.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_FLOAT_EQ(mesh_sample(level, c.x, c.y, -7.0f), c.want);
    }
}

TEST_F(MeshDeform, SampleFallsBackWithoutALiveMap) {
    int no_map = mesh_create(-1, 1, 2, 2);
    mesh_set_rect(no_map, -1, -1, 1, 1, 0);
    int flat = make_level(4, 4, 200, 0, 0, 0, 0); // a quad of no area
    for (int h : {0, -1, 256, 77, no_map, flat}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(mesh_sample(h, 0.0f, 0.0f, 0.625f), 0.625f);
    }
}

// --- relaxation --------------------------------------------------------------

struct LatticeCase {
    int cols, rows;
    float spacing, degrees;
};

class MeshRelaxLattice : public MeshDeform, public ::testing::WithParamInterface<LatticeCase> {};

TEST_P(MeshRelaxLattice, RestLatticeStaysPut) {
    const LatticeCase &c = GetParam();
    int h = mesh_create(-1, 2, c.cols, c.rows);
    set_lattice(h, 0, 0.1f, -0.2f, c.spacing, c.degrees * 3.14159265f / 180);
    set_lattice(h, 1, -0.3f, 0.4f, c.spacing, c.degrees * 3.14159265f / 180);
    std::vector<float> l0 = layer_xy(h, 0), l1 = layer_xy(h, 1);
    EXPECT_NE(mesh_relax(h, -1, 0.2f, c.spacing), 0);
    std::vector<float> a0 = layer_xy(h, 0), a1 = layer_xy(h, 1);
    for (size_t i = 0; i < l0.size(); i++) {
        EXPECT_NEAR(a0[i], l0[i], 1e-6f);
        EXPECT_NEAR(a1[i], l1[i], 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshRelaxLattice,
                         ::testing::Values(LatticeCase{8, 8, 0.004f, 0},
                                           LatticeCase{8, 8, 0.004f, 30},
                                           LatticeCase{16, 16, 0.003f, 90},
                                           LatticeCase{5, 3, 0.05f, 137},
                                           LatticeCase{2, 2, 1.0f, -45}));

// A 2 by 2 grid has one interior vertex (1, 1). With g at the origin, rest 1
// and the left neighbour stretched to (-2, 0), the local axes are p = (-1, 0)
// and q = (0, -1): every other neighbour already sits on its target.
void stretched_cross(int h, int layer) {
    for (int c = 0; c <= mesh_cols(h); c++)
        for (int r = 0; r <= mesh_rows(h); r++)
            mesh_set_vertex(h, layer, c, r, c - 1.0f, r - 1.0f);
    mesh_set_vertex(h, layer, 0, 1, -2.0f, 0.0f);
}

TEST_F(MeshDeform, RelaxFirstVisitPullsByOneMinusStiffness) {
    int h = mesh_create(-1, 1, 2, 2);
    stretched_cross(h, 0);
    mesh_set_vertex(h, 0, 2, 2, 2.0f, 3.0f); // diagonal UR, target (1, 1)
    mesh_relax(h, 0, 0.2f, 1.0f);
    // Edge neighbours move 0.8 of the way, diagonals 0.8 / 1.9 of it.
    expect_vertex(h, 0, 0, 1, -1.2f, 0.0f, 1e-6f);
    expect_vertex(h, 0, 2, 2, 2.0f - 0.8f / 1.9f, 3.0f - 2 * 0.8f / 1.9f, 1e-6f);
    expect_vertex(h, 0, 2, 1, 1.0f, 0.0f, 1e-6f);
    expect_vertex(h, 0, 1, 1, 0.0f, 0.0f, 0.0f); // the visited vertex stays
}

TEST_F(MeshDeform, RelaxStateRunsAcrossRows) {
    // 2 by 3: visits (1, 1) front with 1 - s, then its mirror (2 - 1, 3 - 2),
    // the same vertex, from the back with s.
    int h = mesh_create(-1, 1, 2, 3);
    stretched_cross(h, 0);
    mesh_relax(h, 0, 0.2f, 1.0f);
    // -2 -> -1.2 (weight 0.8) -> 0.8 * -1.2 + 0.2 * -1 = -1.16 (weight 0.2).
    expect_vertex(h, 0, 0, 1, -1.16f, 0.0f, 1e-6f);
}

TEST_F(MeshDeform, RelaxStateRunsAcrossLayers) {
    int h = mesh_create(-1, 2, 2, 2);
    stretched_cross(h, 0);
    stretched_cross(h, 1);
    mesh_relax(h, -1, 0.2f, 1.0f);
    expect_vertex(h, 0, 0, 1, -1.2f, 0.0f, 1e-6f); // front visit, 1 - s
    expect_vertex(h, 1, 0, 1, -1.8f, 0.0f, 1e-6f); // back visit, s
}

TEST_F(MeshDeform, RelaxOfOneLayerStartsAFreshPass) {
    int h = mesh_create(-1, 2, 2, 2);
    stretched_cross(h, 0);
    stretched_cross(h, 1);
    std::vector<float> l0 = layer_xy(h, 0);
    mesh_relax(h, 1, 0.2f, 1.0f);
    EXPECT_EQ(layer_xy(h, 0), l0);
    expect_vertex(h, 1, 0, 1, -1.2f, 0.0f, 1e-6f);
}

TEST_F(MeshDeform, RelaxMinusTwoCopiesLayerZeroIntoTheOthers) {
    int h = mesh_create(-1, 3, 4, 4);
    set_lattice(h, 0, 0, 0, 0.01f, 0.3f);
    mesh_set_vertex(h, 0, 2, 2, 0.005f, 0.002f);
    set_lattice(h, 1, 5, 5, 0.02f, 0);
    set_lattice(h, 2, -5, 5, 0.02f, 0);
    std::vector<float> before = layer_xy(h, 0);
    mesh_relax(h, -2, 0.2f, 0.01f);
    std::vector<float> l0 = layer_xy(h, 0);
    EXPECT_NE(l0, before); // layer 0 was relaxed first
    EXPECT_EQ(layer_xy(h, 1), l0);
    EXPECT_EQ(layer_xy(h, 2), l0);
}

TEST_F(MeshDeform, RelaxOfThinMeshesChangesNothing) {
    for (int shape : {0, 1}) {
        int h = shape ? mesh_create(-1, 1, 8, 1) : mesh_create(-1, 1, 1, 8);
        for (int c = 0; c <= mesh_cols(h); c++)
            for (int r = 0; r <= mesh_rows(h); r++)
                mesh_set_vertex(h, 0, c, r, c * 0.3f + r * r * 0.01f, r * 0.7f - c * c * 0.02f);
        std::vector<float> before = layer_xy(h, 0);
        EXPECT_NE(mesh_relax(h, -1, 0.2f, 0.01f), 0);
        EXPECT_EQ(layer_xy(h, 0), before);
    }
}

TEST_F(MeshDeform, RelaxRefusesBadHandles) {
    mesh_create(-1, 1, 2, 2);
    for (int h : {0, -2, 2, 256})
        EXPECT_EQ(mesh_relax(h, -1, 0.2f, 0.01f), 0);
}

// --- the soft-body step --------------------------------------------------------

TEST_F(MeshDeform, RestingBodyInOpenWaterStaysPut) {
    int level = make_level(512, 1024, 0);
    int h = mesh_create(-1, 2, 8, 8);
    set_lattice(h, 0, 0.2f, 0.3f, 0.004f, 0.4f);
    std::vector<float> before = layer_xy(h, 0);
    float vx = 0, vy = 0;
    EXPECT_EQ(mesh_deform(h, level, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.004f), 1);
    std::vector<float> after = layer_xy(h, 0);
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_NEAR(after[i], before[i], 1e-7f);
    EXPECT_EQ(vx, 0.0f);
    EXPECT_EQ(vy, 0.0f);
    EXPECT_EQ(layer_xy(h, 1), after); // the other layer follows layer 0
}

TEST_F(MeshDeform, VelocityIsDampedThenClampedAtTheFirstVertex) {
    int level = make_level(512, 1024, 0);
    int h = mesh_create(-1, 1, 8, 8);
    set_lattice(h, 0, 0.0f, 0.0f, 0.01f, 0);
    std::vector<float> before = layer_xy(h, 0);
    float vx = 0.01f, vy = 0;
    EXPECT_EQ(mesh_deform(h, level, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.01f), 1);
    EXPECT_FLOAT_EQ(vx, 0.00001f);
    EXPECT_EQ(vy, 0.0f);
    std::vector<float> after = layer_xy(h, 0);
    for (size_t i = 0; i < before.size(); i += 2) {
        EXPECT_NEAR(after[i], before[i] + 0.00001f, 2e-8f);
        EXPECT_NEAR(after[i + 1], before[i + 1], 2e-8f);
    }
}

TEST_F(MeshDeform, DriftIsAddedAfterTheClampAtEveryVertex) {
    // A 1 by 1 body: the relaxation has no interior vertex to visit, so the
    // moves of the step show as they are. Vertices go (0,0), (0,1), (1,0), (1,1).
    int level = make_level(512, 1024, 0);
    int h = mesh_create(-1, 1, 1, 1);
    set_lattice(h, 0, 0.0f, 0.0f, 0.25f, 0);
    float vx = 0, vy = 0;
    mesh_deform(h, level, 0, 0, 0, 0, &vx, &vy, 0.002f, 0, 0.2f, 0.25f);
    // The first vertex sees 0 + drift, every later one the clamped 0.00001 + drift.
    expect_vertex(h, 0, 0, 0, -0.125f + 0.002f, -0.125f, 1e-7f);
    expect_vertex(h, 0, 0, 1, -0.125f + 0.00201f, 0.125f, 1e-7f);
    expect_vertex(h, 0, 1, 0, 0.125f + 0.00201f, -0.125f, 1e-7f);
    expect_vertex(h, 0, 1, 1, 0.125f + 0.00201f, 0.125f, 1e-7f);
    EXPECT_FLOAT_EQ(vx, 0.00201f);
}

// Steering squash on a 2 by 1 body (no interior vertex, so nothing relaxes)
// with vertices at x -0.25, 0, 0.25 and y -0.125, 0.125 about the origin.
// Expected moves per vertex in the order (0,0) (1,0) (2,0) (0,1) (1,1) (2,1):
// (0,0) and (2,0) are lower sides, (1,0) is lower bottom and left half (rx 0).
struct SquashCase {
    int up, down, left, right;
    float dx[6], dy[6];
};

class MeshSquash : public MeshDeform, public ::testing::WithParamInterface<SquashCase> {};

TEST_P(MeshSquash, SteeringSquashesAlongTheDirectionOfTravel) {
    const SquashCase &c = GetParam();
    int level = make_level(512, 1024, 0);
    int h = mesh_create(-1, 1, 2, 1);
    const float xs[3] = {-0.25f, 0.0f, 0.25f}, ys[2] = {-0.125f, 0.125f};
    for (int col = 0; col < 3; col++)
        for (int r = 0; r < 2; r++)
            mesh_set_vertex(h, 0, col, r, xs[col], ys[r]);
    float vx = 0, vy = 0;
    ASSERT_EQ(mesh_deform(h, level, c.up, c.down, c.left, c.right, &vx, &vy, 0, 0, 0.2f, 0.1f), 1);
    for (int r = 0; r < 2; r++)
        for (int col = 0; col < 3; col++) {
            int k = col + 3 * r;
            expect_vertex(h, 0, col, r, xs[col] + c.dx[k], ys[r] + c.dy[k], 1e-7f);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshSquash,
    ::testing::Values(SquashCase{1,
                                 0,
                                 0,
                                 0,
                                 {0, 0, 0, 0, 0, 0},
                                 {0.00251f, 0.00251f, 0.00251f, 0.00131f, 0.00131f, 0.00131f}},
                      SquashCase{
                          0,
                          1,
                          0,
                          0,
                          {0, 0, 0, 0, 0, 0},
                          {-0.00201f, -0.00131f, -0.00201f, -0.00251f, -0.00251f, -0.00251f}},
                      SquashCase{0,
                                 0,
                                 1,
                                 0,
                                 {-0.00131f, -0.00131f, -0.00251f, -0.00131f, -0.00131f, -0.00251f},
                                 {0, 0, 0, 0, 0, 0}},
                      SquashCase{0,
                                 0,
                                 0,
                                 1,
                                 {0.00251f, 0.00251f, 0.00131f, 0.00251f, 0.00251f, 0.00131f},
                                 {0, 0, 0, 0, 0, 0}},
                      SquashCase{1,
                                 0,
                                 0,
                                 1,
                                 {0.00251f, 0.00251f, 0.00131f, 0.00251f, 0.00251f, 0.00131f},
                                 {0.00251f, 0.00251f, 0.00251f, 0.00131f, 0.00131f, 0.00131f}},
                      // Opposite keys cancel in the velocity but both squash.
                      SquashCase{1,
                                 1,
                                 0,
                                 0,
                                 {0, 0, 0, 0, 0, 0},
                                 {0.0005f, 0.0012f, 0.0005f, -0.0012f, -0.0012f, -0.0012f}}));

// One wall patch at an edge midpoint of a 1 by 1 body with corners at
// (+-0.1, +-0.1): the probe there brakes its axis when above 0.3 and pushes the
// centre away; the corners stay in open water and follow the pushed centre.
struct WallCase {
    float x0, y0, x1, y1;
    Uint8 strength;
    float brake_x, brake_y; // factor on the clamped 0.00001
    float push_x, push_y;   // in units of 0.005 * strength / 256
};

class MeshWall : public MeshDeform, public ::testing::WithParamInterface<WallCase> {};

TEST_P(MeshWall, ProbesBrakeAndPushTheCentre) {
    const WallCase &c = GetParam();
    int level = make_level(400, 800, 0);
    paint(level, c.x0, c.y0, c.x1, c.y1, c.strength);
    int h = mesh_create(-1, 1, 1, 1);
    set_lattice(h, 0, 0, 0, 0.2f, 0);
    float vx = 0.01f, vy = 0.01f;
    ASSERT_EQ(mesh_deform(h, level, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.2f), 1);
    EXPECT_FLOAT_EQ(vx, 0.00001f * c.brake_x);
    EXPECT_FLOAT_EQ(vy, 0.00001f * c.brake_y);
    float push = 0.005f * c.strength / 256.0f;
    for (int col = 0; col <= 1; col++)
        for (int r = 0; r <= 1; r++)
            expect_vertex(h, 0, col, r, col * 0.2f - 0.1f + 0.00001f + c.push_x * push,
                          r * 0.2f - 0.1f + 0.00001f + c.push_y * push, 1e-7f);
}

const float BRAKE = 1.0f / 1.4f;
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshWall,
    ::testing::Values(WallCase{-0.15f, -0.02f, -0.05f, 0.02f, 255, BRAKE, 1, 1, 0},  // left
                      WallCase{0.05f, -0.02f, 0.15f, 0.02f, 255, BRAKE, 1, -1, 0},   // right
                      WallCase{-0.02f, -0.15f, 0.02f, -0.05f, 255, 1, BRAKE, 0, 1},  // below
                      WallCase{-0.02f, 0.05f, 0.02f, 0.15f, 255, 1, BRAKE, 0, -1},   // above
                      WallCase{-0.15f, -0.02f, -0.05f, 0.02f, 76, 1, 1, 1, 0},       // 0.297
                      WallCase{-0.15f, -0.02f, -0.05f, 0.02f, 77, BRAKE, 1, 1, 0})); // 0.301

TEST_F(MeshDeform, VertexInAWallIsPulledTowardsTheCentre) {
    // Only the top-right corner of a 1 by 1 body stands in the wall.
    int level = make_level(400, 800, 0);
    paint(level, 0.05f, 0.05f, 0.15f, 0.15f, 128);
    int h = mesh_create(-1, 1, 1, 1);
    set_lattice(h, 0, 0, 0, 0.2f, 0);
    float vx = 0, vy = 0;
    mesh_deform(h, level, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.2f);
    expect_vertex(h, 0, 1, 1, 0.1f * 0.75f, 0.1f * 0.75f, 1e-7f);
    expect_vertex(h, 0, 0, 0, -0.1f, -0.1f, 1e-7f);
    expect_vertex(h, 0, 1, 0, 0.1f, -0.1f, 1e-7f);
}

TEST_F(MeshDeform, BodyOutsideTheMapIsPulledHalfwayToItsCentre) {
    // A small level that the body lies wholly beside (points are taken in the
    // level's own frame), a map-less mesh and bad handles all read as wall
    // everywhere: every probe brakes, the pushes cancel.
    int far_level = make_level(64, 64, 0, -0.1f, -0.1f, 0.1f, 0.1f);
    int no_map = mesh_create(-1, 1, 4, 4);
    mesh_set_rect(no_map, -1, -2, 1, 2, -1);
    for (int collision : {far_level, no_map, 0, 300}) {
        SCOPED_TRACE(collision);
        int h = mesh_create(-1, 2, 8, 8);
        // Spacing 0.02 halves to the rest length 0.01, so relaxing keeps it.
        set_lattice(h, 0, 0.3f, -0.1f, 0.02f, 0);
        float vx = 0.01f, vy = -0.01f;
        ASSERT_EQ(mesh_deform(h, collision, 0, 0, 0, 0, &vx, &vy, 0, 0, 0.2f, 0.01f), 1);
        EXPECT_FLOAT_EQ(vx, 0.00001f * BRAKE * BRAKE);
        EXPECT_FLOAT_EQ(vy, -0.00001f * BRAKE * BRAKE);
        for (int c = 0; c <= 8; c++)
            for (int r = 0; r <= 8; r++) {
                float x = 0.3f + (c - 4) * 0.02f + 0.00001f, y = -0.1f + (r - 4) * 0.02f - 0.00001f;
                expect_vertex(h, 0, c, r, (x - 0.3f) * 0.5f + 0.3f, (y + 0.1f) * 0.5f - 0.1f,
                              2e-7f);
            }
    }
}

TEST_F(MeshDeform, BadBodiesAreRefusedUntouched) {
    int level = make_level(64, 128, 0);
    int sizeless = mesh_alloc();
    for (int h : {0, -1, 256, 99, sizeless}) {
        SCOPED_TRACE(h);
        float vx = 0.5f, vy = -0.5f;
        EXPECT_EQ(mesh_deform(h, level, 1, 0, 1, 0, &vx, &vy, 0.1f, 0.1f, 0.2f, 0.01f), 0);
        EXPECT_EQ(vx, 0.5f);
        EXPECT_EQ(vy, -0.5f);
    }
}

} // namespace
