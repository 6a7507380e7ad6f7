/*
 * Tests mesh and quad rendering at three levels: packing of tile words, the camera's quad
 * visibility test, and real drawing checked by reading back window pixels or GL feedback vertices.
 * TileWord and CullTest need no window and only touch pure functions or the cull globals.
 * MeshRender and the suites derived from it open the window and create a camera once per suite.
 * Each test then resets the mesh table, blend override, clamp flag, bound texture and blend
 * function, clears to grey 0.5 and applies the camera, so every colour expectation is measured
 * against that background.
 */
#include "engine/mesh/mesh_render.h"

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

namespace {

// Side of the square test window in pixels; pixel_at and feedback both divide by it, so it must
// match the size passed to test_window_open.
const int WINDOW = 128;

// One window serves every drawing suite; it closes when the program ends.
class WindowEnvironment : public ::testing::Environment {
  public:
    // SetUpTestSuite reruns for every suite derived from MeshRender, but the engine is shut down
    // only here, once, after all suites have finished.
    void TearDown() override { eng_shutdown(); }
};
// Registering from a namespace-scope initializer makes gtest own the environment before main runs;
// the pointer itself is never read.
const ::testing::Environment *const window_environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// --- tile words, no window needed --------------------------------------------

TEST(TileWord, LevelAndBlendFieldsArePacked) {
    // Level sits in bits 16-23 and blend in bits 24-25; e.g. 300 keeps its low byte 0x2C, -1
    // becomes 0xFF, and blend 0 on 0xFFFFFFFF clears only bits 24-25, giving 0xFC in the top byte.
    struct Case {
        Uint32 got, want;
    } cases[] = {
        {tile_set_level(0x12345678, 300), 0x122C5678}, // 300 & 0xFF = 44
        {tile_set_level(0xFFFFFFFF, 0), 0xFF00FFFF},
        {tile_set_level(0x00000007, -1), 0x00FF0007},
        {tile_set_blend(0x00AB0007, 2), 0x02AB0007},
        {tile_set_blend(0x00AB0007, BLEND_ADD), 0x02AB0007},
        {tile_set_blend(0x03000005, 1), 0x01000005},
        {tile_set_blend(0x03000005, BLEND_REPLACE), 0x01000005},
        {tile_set_blend(0xFFFFFFFF, 0), 0xFCFFFFFF},
        {tile_set_blend(0x00000001, BLEND_MULTIPLY), 0x03000001},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

// --- the visibility test, no window needed -----------------------------------

struct CullCase {
    // Label printed when a case fails.
    const char *what;
    // Four corners, each as x, y, z.
    float q[12];
    // Expected return of cam_quad_visible.
    int visible;
};

class CullTest : public ::testing::TestWithParam<CullCase> {
  protected:
    // The cull globals are shared, so each case sets them afresh rather than relying on the order
    // in which cases run.
    void SetUp() override {
        // Camera at the origin; at depth -1 the widened cone reaches +-0.75.
        cull_x = cull_y = cull_z = 0.0f;
        cull_tan_x = cull_tan_y = 0.5f;
    }
};

TEST_P(CullTest, QuadAgainstTheWidenedCone) {
    const float *q = GetParam().q;
    EXPECT_EQ(
        cam_quad_visible(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11]),
        GetParam().visible)
        << GetParam().what;
}

// At depth -1 the bound is 0.75: -0.8 lies outside, -0.7 inside, and exactly -0.75 still counts as
// visible; at depth -2 the bound doubles to 1.5, so -1.4 passes; a quad at z 0.5 lies behind the
// camera and is rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CullTest,
    ::testing::Values(
        CullCase{
            "centred", {-0.1f, -0.1f, -1, 0.1f, -0.1f, -1, 0.1f, 0.1f, -1, -0.1f, 0.1f, -1}, 1},
        CullCase{
            "wholly left", {-2, -0.1f, -1, -0.8f, -0.1f, -1, -0.8f, 0.1f, -1, -2, 0.1f, -1}, 0},
        CullCase{"wholly right", {0.8f, 0, -1, 2, 0, -1, 2, 0.1f, -1, 0.8f, 0.1f, -1}, 0},
        CullCase{"wholly below", {0, -2, -1, 0.1f, -2, -1, 0.1f, -0.8f, -1, 0, -0.8f, -1}, 0},
        CullCase{"wholly above", {0, 0.8f, -1, 0.1f, 0.8f, -1, 0.1f, 2, -1, 0, 2, -1}, 0},
        CullCase{"one corner in", {-2, -0.1f, -1, -0.7f, -0.1f, -1, -2, 0.1f, -1, -2, 0.2f, -1}, 1},
        CullCase{"corner on the bound",
                 {-2, -0.1f, -1, -0.75f, -0.1f, -1, -2, 0.1f, -1, -2, 0.2f, -1},
                 1},
        CullCase{"spanning the view", {-2, -0.1f, -1, 2, -0.1f, -1, 2, 0.1f, -1, -2, 0.1f, -1}, 1},
        CullCase{"further away, wider cone",
                 {-1.4f, 0, -2, -1.3f, 0, -2, -1.3f, 0.1f, -2, -1.4f, 0.1f, -2},
                 1},
        CullCase{"behind the camera",
                 {-0.1f, -0.1f, 0.5f, 0.1f, -0.1f, 0.5f, 0.1f, 0.1f, 0.5f, -0.1f, 0.1f, 0.5f},
                 0}));

// --- drawing in a real window -------------------------------------------------

class MeshRender : public ::testing::Test {
  protected:
    // Shared by every test of a suite; SetUp asserts it is nonzero, so a failed cam_create fails
    // each test rather than drawing with no camera.
    static int camera;

    static void SetUpTestSuite() {
        ASSERT_EQ(test_window_open(WINDOW, WINDOW), 1);
        camera = cam_create(0, 0, 0);
        // Aspect 1 matches the square window, which pixel_at relies on to use the same scale for x
        // and y.
        cam_set_aspect(camera, 1.0f);
    }

    // Resets everything a previous test may have changed; the blend function is put back to alpha
    // blending so tests that check GL_BLEND_DST can tell whether a draw touched it.
    void SetUp() override {
        ASSERT_NE(camera, 0);
        mesh_clear_table();
        blend_override = 0;
        tex_clamp = 0;
        tex_unbind();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        clear(0.5f, 0.5f, 0.5f);
        ASSERT_EQ(cam_apply(camera), 1);
    }

    // Clears the override even when a test fails midway.
    void TearDown() override { blend_override = 0; }

    // Alpha 0 is never checked; the depth buffer is cleared too, so earlier draws cannot hide new
    // ones.
    static void clear(float r, float g, float b) {
        glClearColor(r, g, b, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};
int MeshRender::camera;

// A 64 by 64 texture with four coloured quarters as the image shows them:
// red top-left, green top-right, blue bottom-left, white bottom-right
// (surface row 0 is the image's top row).
const Uint8 QUARTERS[4][4] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// Writes 4 bytes per pixel straight into the surface's RAM at its row pitch; q picks 0 or 1 in the
// top half and 2 or 3 in the bottom, so (x 40, y 10) gets green.
int quarter_texture() {
    int t = tex_create(64, 64, TEX_NEAREST);
    SDL_Surface *s = tex_record(t)->surface;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int q = (y < 32 ? 0 : 2) + (x < 32 ? 0 : 1);
            memcpy((Uint8 *)s->pixels + y * s->pitch + x * 4, QUARTERS[q], 4);
        }
    return t;
}

// Same fill as quarter_texture, with one colour for every pixel.
int plain_texture(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    int t = tex_create(64, 64, TEX_NEAREST);
    SDL_Surface *s = tex_record(t)->surface;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return t;
}

// The window pixel showing world point (x, y) at depth -1 for the camera at
// the origin (fov 45, aspect 1).
void pixel_at(float x, float y, Uint8 rgba[4]) {
    const float half = tanf(22.5f * 3.14159265f / 180.0f);
    int px = (int)(WINDOW / 2 + x / half * WINDOW / 2);
    int py = (int)(WINDOW / 2 + y / half * WINDOW / 2);
    test_window_pixel(px, py, rgba);
}

// A tolerance of 3 out of 255 absorbs rounding in blending; alpha is not compared.
void expect_colour(float x, float y, float r, float g, float b, const char *what) {
    Uint8 p[4];
    pixel_at(x, y, p);
    EXPECT_NEAR(p[0], r * 255, 3) << what << " red at " << x << "," << y;
    EXPECT_NEAR(p[1], g * 255, 3) << what << " green at " << x << "," << y;
    EXPECT_NEAR(p[2], b * 255, 3) << what << " blue at " << x << "," << y;
}

// Probes one point inside each quarter at distance d from the centre; positive y is up, matching
// QUARTERS with surface row 0 at the image top.
void expect_quarters(float cx, float cy, float d, const char *what) {
    expect_colour(cx - d, cy + d, 1, 0, 0, what);
    expect_colour(cx + d, cy + d, 0, 1, 0, what);
    expect_colour(cx - d, cy - d, 0, 0, 1, what);
    expect_colour(cx + d, cy - d, 1, 1, 1, what);
}

// One opaque-white 1 by 1 mesh over x, y -0.2..0.2 at depth -1 showing texture t.
int single_tile(Uint32 word) {
    int h = mesh_create(-1, 1, 1, 1);
    mesh_set_rect(h, -0.2f, -0.2f, 0.2f, 0.2f, -1.0f);
    mesh_set_tile(h, 0, 0, 0, word);
    mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1);
    return h;
}

// x 0.3 lies outside the -0.2..0.2 tile, so it must keep the grey clear colour.
TEST_F(MeshRender, FlatTileShowsItsTextureUpright) {
    int h = single_tile(quarter_texture());
    EXPECT_NE(mesh_draw(h, 0), 0);
    expect_quarters(0, 0, 0.1f, "flat patch");
    expect_colour(0.3f, 0.0f, 0.5f, 0.5f, 0.5f, "outside the tile");
}

TEST_F(MeshRender, DeformedSpriteShowsTheWholeImageUpright) {
    int t = quarter_texture();
    // The expected quarters are centred on (0.1, -0.05), the position passed here.
    int h = sprite_create(t, nullptr, nullptr, 2, 8, 0.1f, -0.05f, -1.0f);
    ASSERT_NE(h, 0);
    mesh_fit(h, -0.2f, -0.2f, 0.4f, 0.4f); // relative to the position
    EXPECT_EQ(mesh_draw_deformed(h, 0), 2);
    expect_quarters(0.1f, -0.05f, 0.1f, "deformed grid");
}

// mode is ORed into the tile word, override_word goes to blend_override, and r, g, b are the
// expected result.
struct BlendCase {
    Uint32 mode, override_word;
    float r, g, b;
};

class MeshBlend : public MeshRender, public ::testing::WithParamInterface<BlendCase> {};

// Source (0.8, 0.4, 0.2) at alpha 0.5 over a grey 0.5 background.
TEST_P(MeshBlend, ModesAndOverrideGiveTheirColours) {
    const BlendCase &c = GetParam();
    int h = single_tile((Uint32)plain_texture(255, 255, 255, 255) | c.mode);
    mesh_set_tile_colour(h, 0, 0, 0, 0.8f, 0.4f, 0.2f, 0.5f);
    blend_override = c.override_word;
    ASSERT_NE(mesh_draw(h, -1), 0);
    expect_colour(0, 0, c.r, c.g, c.b, "blend");
}

// Multiply ORed with add stays multiply because both blend bits are already set.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBlend,
    ::testing::Values(BlendCase{BLEND_ALPHA, 0, 0.65f, 0.45f, 0.35f},
                      BlendCase{BLEND_REPLACE, 0, 0.8f, 0.4f, 0.2f},
                      BlendCase{BLEND_ADD, 0, 0.9f, 0.7f, 0.6f},
                      BlendCase{BLEND_MULTIPLY, 0, 0.4f, 0.2f, 0.1f},
                      // The override is ORed in: alpha becomes add, replace multiply.
                      BlendCase{BLEND_ALPHA, BLEND_ADD, 0.9f, 0.7f, 0.6f},
                      BlendCase{BLEND_REPLACE, BLEND_ADD, 0.4f, 0.2f, 0.1f},
                      BlendCase{BLEND_MULTIPLY, BLEND_ADD, 0.4f, 0.2f, 0.1f}));

// tile_apply_blend returns its word unchanged; the level byte in 0x01FF0005 and the texture bits
// do not affect the blend function.
TEST_F(MeshRender, TileBlendApplySetsTheBlendFunction) {
    struct Case {
        Uint32 word;
        GLint src, dst;
    } cases[] = {
        {0x00000005, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {0x01FF0005, GL_ONE, GL_ZERO},
        {0x02000000, GL_SRC_ALPHA, GL_ONE},
        {0xFF000000, GL_ZERO, GL_SRC_COLOR}, // only bits 24-25 count
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tile_apply_blend(c.word), c.word);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, c.src) << std::hex << c.word;
        EXPECT_EQ(dst, c.dst) << std::hex << c.word;
    }
}

// 0x02000000 carries the add blend, so if it had been applied before the skip the destination
// factor would read GL_ONE instead.
TEST_F(MeshRender, TileWithoutTextureIsSkipped) {
    int h = single_tile(0x02000000); // a blend mode but texture 0
    mesh_set_tile_colour(h, 0, 0, 0, 1, 0, 0, 1);
    const float p0[3] = {-0.2f, -0.2f, -1}, p1[3] = {0.2f, -0.2f, -1}, p2[3] = {0.2f, 0.2f, -1},
                p3[3] = {-0.2f, 0.2f, -1};
    EXPECT_EQ(mesh_draw_tile(h, 0, 0, 0, p0, p1, p2, p3), 0);
    EXPECT_NE(mesh_draw(h, -1), 0);
    expect_colour(0, 0, 0.5f, 0.5f, 0.5f, "no texture");
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA); // skipped before the blend mode
}

// SetUp unbinds textures, so tex_current stays 0 only if the culled tile never bound one, and the
// missing TEX_IN_GL flag shows no upload took place.
TEST_F(MeshRender, CulledTileDrawsNothingAndBindsNothing) {
    int t = plain_texture(255, 0, 0, 255);
    int h = mesh_create(-1, 1, 1, 1);
    mesh_set_rect(h, -5.0f, -0.2f, -4.0f, 0.2f, -1.0f); // far to the left
    mesh_set_tile(h, 0, 0, 0, (Uint32)t | BLEND_ADD);
    mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_NE(mesh_draw(h, 0), 0);
    EXPECT_EQ(tex_current, 0);
    EXPECT_FALSE(tex_record(t)->flags & TEX_IN_GL);
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE); // the blend mode is applied before the test

    // The same tile moved into view is bound and drawn.
    mesh_set_rect(h, -0.2f, -0.2f, 0.2f, 0.2f, -1.0f);
    EXPECT_NE(mesh_draw(h, 0), 0);
    EXPECT_EQ(tex_current, t);
    EXPECT_TRUE(tex_record(t)->flags & TEX_IN_GL);
    // Adding opaque red to grey 0.5 saturates red at 1 and leaves green and blue at 0.5.
    expect_colour(0, 0, 1.0f, 0.5f, 0.5f, "added red");
}

// Layer numbers outside 0..2 other than -1 draw nothing yet still return nonzero for a valid
// handle, while -1 draws layers 0, 1 and 2 in order.
TEST_F(MeshRender, LayerSelectionAndBadHandles) {
    int h = mesh_create(-1, 3, 1, 1);
    mesh_set_rect(h, -0.2f, -0.2f, 0.2f, 0.2f, -1.0f);
    int red = plain_texture(255, 0, 0, 255), green = plain_texture(0, 255, 0, 255);
    mesh_set_tile(h, 0, 0, 0, (Uint32)red);
    mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1);
    mesh_set_tile(h, 2, 0, 0, (Uint32)green);
    mesh_set_tile_colour(h, 2, 0, 0, 1, 1, 1, 1);

    EXPECT_NE(mesh_draw(h, 5), 0);
    EXPECT_NE(mesh_draw(h, -2), 0);
    expect_colour(0, 0, 0.5f, 0.5f, 0.5f, "no such layer");
    EXPECT_NE(mesh_draw(h, 0), 0);
    expect_colour(0, 0, 1, 0, 0, "layer 0");
    EXPECT_NE(mesh_draw(h, -1), 0); // all layers in order: green lands last
    expect_colour(0, 0, 0, 1, 0, "all layers");

    // mesh_clear_table ran in SetUp and only one mesh has been created, so each of these handles
    // must be refused by both draw calls.
    for (int bad : {0, -1, 2, 256}) {
        EXPECT_EQ(mesh_draw(bad, -1), 0);
        EXPECT_EQ(mesh_draw_deformed(bad, -1), 0);
    }
    const float p[3] = {0, 0, -1};
    // Layers -1 and 3 fall outside the mesh's three layers; -1 means all layers only for
    // mesh_draw.
    for (int l : {-1, 3})
        EXPECT_EQ(mesh_draw_tile(h, l, 0, 0, p, p, p, p), 0);
    // Column 1 and row -1 lie outside the 1 by 1 grid, and a null corner pointer is refused too.
    EXPECT_EQ(mesh_draw_tile(h, 0, 1, 0, p, p, p, p), 0);
    EXPECT_EQ(mesh_draw_tile(h, 0, 0, -1, p, p, p, p), 0);
    EXPECT_EQ(mesh_draw_tile(h, 0, 0, 0, p, nullptr, p, p), 0);
}

TEST_F(MeshRender, QuadIgnoresTheOverrideAndShowsUpright) {
    int t = quarter_texture();
    blend_override = BLEND_MULTIPLY;
    // Replace shows the texture at full strength despite colour alpha 0.5 and the multiply
    // override; multiplying would darken it against the grey.
    EXPECT_EQ(tex_draw_quad((Uint32)t | BLEND_REPLACE, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 0.5f), 1);
    expect_quarters(0, 0, 0.1f, "quad");
    EXPECT_EQ(tex_draw_quad(0, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 0);
}

TEST_F(MeshRender, PlainQuadShowsRamChangesAtOnce) {
    int t = plain_texture(255, 0, 0, 255);
    ASSERT_EQ(tex_draw_quad((Uint32)t, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 1);
    expect_colour(0, 0, 1, 0, 0, "first draw");
    SDL_Surface *s = tex_record(t)->surface;
    // Steps 4 bytes per pixel without the pitch, so this relies on the surface's rows being packed
    // at 64 * 4 bytes; alpha is left at 255.
    for (int i = 0; i < 64 * 64; i++) {
        Uint8 *p = (Uint8 *)s->pixels + i * 4;
        p[0] = 0, p[1] = 0, p[2] = 255;
    }
    // A word with a blend mode leaves the GL copy alone: the old pixels show.
    ASSERT_EQ(tex_draw_quad((Uint32)t | BLEND_REPLACE, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 1);
    expect_colour(0, 0, 1, 0, 0, "copy kept");
    // So does the kept quad, even for the bare handle.
    ASSERT_EQ(tex_draw_quad_kept((Uint32)t, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 1);
    expect_colour(0, 0, 1, 0, 0, "kept quad");
    EXPECT_EQ(tex_draw_quad_kept(0, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 0);
    // The bare handle drops the GL copy, and the bind rebuilds it from RAM.
    ASSERT_EQ(tex_draw_quad((Uint32)t, 0, 0, -1, 0.2f, 0.2f, 1, 1, 1, 1), 1);
    expect_colour(0, 0, 0, 0, 1, "copy rebuilt");
}

// --- emitted vertices, read back through GL feedback -------------------------

struct FedVertex {
    float x, y, z; // object space, recovered from window coordinates
    float rgba[4];
    float s, t;
};

// One inner vector per polygon token in the feedback stream.
typedef std::vector<std::vector<FedVertex>> FedPolygons;

// Runs draw with identity matrices under feedback and returns its polygons.
// Window coordinates map back to object space exactly: x = 2 wx / W - 1.
template <typename Draw> FedPolygons feedback(Draw draw) {
    // Static so the 64K floats stay off the stack; in feedback mode nothing reaches the
    // framebuffer.
    static GLfloat buffer[1 << 16];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With identity matrices, clip space -1..1 maps onto a 128-pixel viewport and depth 0..1,
    // which the recovery below inverts.
    glFeedbackBuffer(sizeof buffer / sizeof buffer[0], GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // glRenderMode returns the number of values written, or a negative count if the buffer
    // overflowed, in which case the loop below reads nothing.
    int n = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    FedPolygons out;
    for (int i = 0; i < n;) {
        // The draws emit only triangles, so any other token stops parsing instead of misreading
        // the stream.
        if (buffer[i] != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[i];
            break;
        }
        int count = (int)buffer[i + 1];
        i += 2;
        std::vector<FedVertex> polygon;
        // Each vertex takes 11 floats: 3 window coordinates, 4 colour, 4 texture.
        for (int v = 0; v < count; v++, i += 11) {
            const GLfloat *f = buffer + i;
            FedVertex fv = {2 * f[0] / WINDOW - 1,
                            2 * f[1] / WINDOW - 1,
                            2 * f[2] - 1,
                            {f[3], f[4], f[5], f[6]},
                            f[7],
                            f[8]};
            polygon.push_back(fv);
        }
        out.push_back(polygon);
    }
    return out;
}

// Matches on x and y only, within 1e-4, and returns the first hit; the pointer refers into
// polygons and is invalid once that vector is reassigned.
const FedVertex *find_vertex(const FedPolygons &polygons, float x, float y) {
    for (const auto &polygon : polygons)
        for (const FedVertex &v : polygon)
            if (fabsf(v.x - x) < 1e-4f && fabsf(v.y - y) < 1e-4f) return &v;
    return nullptr;
}

// Every tile is visible to the feedback draws.
void cull_nothing() {
    cull_x = cull_y = 0;
    cull_z = 5;
    cull_tan_x = cull_tan_y = 10;
}

// A 4 by 3 layer whose tile (c, r) has colour (c / 4, r / 4, 0.5, 0.5) and
// level 10 c + 3 r, each tile a window (u 0.25, v 0.5, du 0.25, dv 0.125) of a
// 64 by 64 texture.
int attribute_grid() {
    int t = plain_texture(255, 255, 255, 255);
    int h = mesh_create(-1, 1, 4, 3);
    MeshRecord *m = mesh_record(h);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) {
            mesh_set_tile(h, 0, c, r, tile_set_level((Uint32)t, 10 * c + 3 * r));
            mesh_set_tile_colour(h, 0, c, r, c / 4.0f, r / 4.0f, 0.5f, 0.5f);
            int i = c + 4 * r;
            m->tex_u[i] = 0.25f;
            m->tex_v[i] = 0.5f;
            m->tex_du[i] = 0.25f;
            m->tex_dv[i] = 0.125f;
        }
    // The offset is added to each vertex colour, so tile (c, r) yields (c / 4 + 0.1, r / 4 + 0.05,
    // 0.25, 0.75).
    mesh_set_colour_offset(h, 0.1f, 0.05f, -0.25f, 0.25f);
    return h;
}

// Each corner takes its attributes from the tile at that corner, wrapping past the last column or
// row to 0.
struct CornerCase {
    int col, row;
    int from[4][2]; // tiles giving the attributes of BL, BR, TR, TL
};

class MeshCorners : public MeshRender, public ::testing::WithParamInterface<CornerCase> {};

// For tile (1, 1) the BL level is 13, so z is -0.5 + 0.13 = -0.37; the bottom edge gets t = v +
// dv, here 0.625 minus half a texel.
TEST_P(MeshCorners, AttributesComeFromWrappedCornerTiles) {
    const CornerCase &c = GetParam();
    int h = attribute_grid();
    cull_nothing();
    const float pos[4][3] = {
        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    // 64 by 64 texture: half a texel is 1/128.
    const float inset = 1.0f / 128;
    const float st[4][2] = {{0.25f + inset, 0.625f - inset},
                            {0.5f - inset, 0.625f - inset},
                            {0.5f - inset, 0.5f + inset},
                            {0.25f + inset, 0.5f + inset}};
    FedPolygons polygons = feedback(
        [&] { EXPECT_EQ(mesh_draw_tile(h, 0, c.col, c.row, pos[0], pos[1], pos[2], pos[3]), 1); });
    // A strip of four vertices yields two triangles.
    ASSERT_EQ(polygons.size(), 2u);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const FedVertex *v = find_vertex(polygons, pos[k][0], pos[k][1]);
        ASSERT_NE(v, nullptr);
        int tc = c.from[k][0], tr = c.from[k][1];
        EXPECT_NEAR(v->rgba[0], tc / 4.0f + 0.1f, 1e-5f);
        EXPECT_NEAR(v->rgba[1], tr / 4.0f + 0.05f, 1e-5f);
        EXPECT_NEAR(v->rgba[2], 0.25f, 1e-5f);
        EXPECT_NEAR(v->rgba[3], 0.75f, 1e-5f);
        EXPECT_NEAR(v->z, -0.5f + (10 * tc + 3 * tr) * 0.01f, 1e-4f);
        EXPECT_NEAR(v->s, st[k][0], 1e-6f);
        EXPECT_NEAR(v->t, st[k][1], 1e-6f);
    }
    // The strip runs BL, BR, TL, TR: its first triangle is BL, BR, TL.
    const std::vector<FedVertex> &first = polygons[0];
    ASSERT_EQ(first.size(), 3u);
    for (int k : {0, 1, 3}) {
        bool found = false;
        for (const FedVertex &v : first)
            found |= fabsf(v.x - pos[k][0]) < 1e-4f && fabsf(v.y - pos[k][1]) < 1e-4f;
        EXPECT_TRUE(found) << "corner " << k;
    }
}

// For column 3 of 4 the right corners wrap to column 0; for row 2 of 3 the top corners wrap to row
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshCorners,
    ::testing::Values(CornerCase{1, 1, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
                      CornerCase{3, 1, {{3, 1}, {0, 1}, {0, 2}, {3, 2}}},   // last column
                      CornerCase{1, 2, {{1, 2}, {2, 2}, {2, 0}, {1, 0}}},   // top row
                      CornerCase{3, 2, {{3, 2}, {0, 2}, {0, 0}, {3, 0}}})); // top-right

// With no UV window written, the tile spans s and t 0..1, with the bottom edge at t 1.
TEST_F(MeshRender, LevelLiftsByLevelStepAndClampDropsTheInset) {
    int t = plain_texture(255, 255, 255, 255);
    int h = mesh_create(-1, 1, 1, 1);
    mesh_set_tile(h, 0, 0, 0, tile_set_level((Uint32)t, 100));
    mesh_set_tile_colour(h, 0, 0, 0, 1, 1, 1, 1);
    cull_nothing();
    const float p0[3] = {-0.5f, -0.5f, -0.5f}, p1[3] = {0.5f, -0.5f, -0.5f},
                p2[3] = {0.5f, 0.5f, -0.5f}, p3[3] = {-0.5f, 0.5f, -0.5f};
    // Clamping removes the half-texel inset, so corners land exactly on 0 and 1.
    tex_clamp = 1;
    FedPolygons polygons =
        feedback([&] { EXPECT_EQ(mesh_draw_tile(h, 0, 0, 0, p0, p1, p2, p3), 1); });
    const FedVertex *bl = find_vertex(polygons, -0.5f, -0.5f);
    const FedVertex *tr = find_vertex(polygons, 0.5f, 0.5f);
    ASSERT_TRUE(bl && tr);
    EXPECT_NEAR(bl->z, 0.5f, 1e-4f); // level 100 x 0.01 lifts by 1.0
    EXPECT_NEAR(bl->s, 0.0f, 1e-6f);
    EXPECT_NEAR(bl->t, 1.0f, 1e-6f);
    EXPECT_NEAR(tr->s, 1.0f, 1e-6f);
    EXPECT_NEAR(tr->t, 0.0f, 1e-6f);

    tex_clamp = 0;
    mesh_set_tile(h, 0, 0, 0, (Uint32)t); // level 0
    polygons = feedback([&] { mesh_draw_tile(h, 0, 0, 0, p0, p1, p2, p3); });
    bl = find_vertex(polygons, -0.5f, -0.5f);
    tr = find_vertex(polygons, 0.5f, 0.5f);
    ASSERT_TRUE(bl && tr);
    EXPECT_NEAR(bl->z, -0.5f, 1e-4f);
    // Unclamped, a 64-texel texture is inset by 1/128 = 0.0078125 from every edge.
    EXPECT_NEAR(bl->s, 0.0078125f, 1e-6f);
    EXPECT_NEAR(bl->t, 0.9921875f, 1e-6f);
    EXPECT_NEAR(tr->s, 0.9921875f, 1e-6f);
    EXPECT_NEAR(tr->t, 0.0078125f, 1e-6f);
}

// The 4 by 3 grid of tiles is laid over the quad by interpolating its four corners.
TEST_F(MeshRender, FlatPatchSpreadsTilesOverThePlacementQuad) {
    int t = plain_texture(255, 255, 255, 255);
    int h = mesh_create(-1, 1, 4, 3);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++) {
            mesh_set_tile(h, 0, c, r, (Uint32)t);
            mesh_set_tile_colour(h, 0, c, r, 1, 1, 1, 1);
        }
    // A trapezoid, narrower and nearer at the top, centred on (0.1, 0, -0.7).
    mesh_set_quad(h, -0.7f, -0.6f, -0.9f, 0.9f, -0.6f, -0.9f, 0.5f, 0.6f, -0.5f, -0.3f, 0.6f,
                  -0.5f);
    cull_nothing();
    FedPolygons polygons = feedback([&] { EXPECT_NE(mesh_draw(h, 0), 0); });
    EXPECT_EQ(polygons.size(), 24u); // two triangles for each of the 12 tiles
    struct Point {
        float x, y, z;
    } points[] = {
        {-0.7f, -0.6f, -0.9f},           // V(0, 0) = corner 0
        {0.9f, -0.6f, -0.9f},            // V(4, 0) = corner 1
        {0.5f, 0.6f, -0.5f},             // V(4, 3) = corner 2
        {0.1f, -0.2f, -0.9f + 0.4f / 3}, // V(2, 1): a third of the way up the middle
        {-0.1f, 0.6f, -0.5f},            // V(1, 3) on the top edge
    };
    for (const Point &p : points) {
        const FedVertex *v = find_vertex(polygons, p.x, p.y);
        ASSERT_NE(v, nullptr) << p.x << "," << p.y;
        EXPECT_NEAR(v->z, p.z, 1e-4f);
    }
}

TEST_F(MeshRender, DeformedGridUsesVerticesAtTheMeshDepth) {
    int t = plain_texture(255, 255, 255, 255);
    // Two layers of 2 by 2 tiles; only layer 1 gets textures.
    int h = mesh_create(-1, 2, 2, 2);
    for (int c = 0; c < 2; c++)
        for (int r = 0; r < 2; r++) {
            mesh_set_tile(h, 1, c, r, (Uint32)t);
            mesh_set_tile_colour(h, 1, c, r, 1, 1, 1, 1);
        }
    mesh_fit(h, -0.4f, -0.4f, 0.6f, 0.6f);
    // A 3 by 3 vertex grid spaced 0.3 from -0.4, so corners reach 0.2.
    for (int c = 0; c <= 2; c++)
        for (int r = 0; r <= 2; r++)
            mesh_set_vertex(h, 1, c, r, -0.4f + 0.3f * c, -0.4f + 0.3f * r);
    mesh_set_vertex(h, 1, 1, 1, 0.05f, -0.2f); // a dent in the middle
    mesh_set_position(h, 0.1f, 0.2f, -0.3f);
    cull_nothing();
    FedPolygons polygons = feedback([&] { EXPECT_EQ(mesh_draw_deformed(h, 1), 2); });
    // Four tiles, two triangles each.
    EXPECT_EQ(polygons.size(), 8u);
    // The vertices are offset by the position: the dent (0.05, -0.2) appears at (0.15, 0.0) and
    // corner (0.2, 0.2) at (0.3, 0.4), both at the mesh's depth of -0.3.
    const FedVertex *dent = find_vertex(polygons, 0.15f, 0.0f);
    const FedVertex *corner = find_vertex(polygons, 0.3f, 0.4f);
    ASSERT_TRUE(dent && corner);
    EXPECT_NEAR(dent->z, -0.3f, 1e-4f);
    EXPECT_NEAR(corner->z, -0.3f, 1e-4f);
    // Layer 0 has no textures: drawing it emits nothing.
    polygons = feedback([&] { EXPECT_EQ(mesh_draw_deformed(h, 0), 2); });
    EXPECT_TRUE(polygons.empty());
}

} // namespace
