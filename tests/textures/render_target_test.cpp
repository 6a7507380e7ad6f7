#include "engine/textures/render_target.h"

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {

const int WINDOW_W = 400, WINDOW_H = 300;

// Shuts the window at the end, so the exit handler finds the engine closed.
struct CloseWindow : ::testing::Environment {
    void TearDown() override { eng_shutdown(); }
};
::testing::Environment *const close_window = ::testing::AddGlobalTestEnvironment(new CloseWindow);

struct RenderTarget : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(test_window_open(WINDOW_W, WINDOW_H)); }
};

void viewport(GLint out[4]) {
    glGetIntegerv(GL_VIEWPORT, out);
}

// Paints framebuffer rows [y0, y1) (from the bottom) in one colour.
void fill_rows(int y0, int y1, float r, float g, float b) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, y0, WINDOW_W, y1 - y0);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// A texture whose RAM surface is all one colour.
int solid_texture(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    int t = tex_create(w, h, 0);
    if (!t) return 0;
    SDL_Surface *s = tex_record(t)->surface;
    Uint8 *p = (Uint8 *)s->pixels;
    for (int i = 0; i < w * h; i++, p += 4)
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    return t;
}

// Counts the texels of rows [y0, y1) of a RAM surface that are not the colour.
int rows_not(const SDL_Surface *s, int y0, int y1, Uint8 r, Uint8 g, Uint8 b) {
    int wrong = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < s->w; x++) {
            const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * 4;
            wrong += abs(p[0] - r) > 1 || abs(p[1] - g) > 1 || abs(p[2] - b) > 1;
        }
    return wrong;
}

bool is_clear_grey(int x, int y) {
    Uint8 px[4];
    test_window_pixel(x, y, px);
    return abs(px[0] - 84) <= 1 && abs(px[1] - 84) <= 1 && abs(px[2] - 84) <= 1;
}

} // namespace

TEST_F(RenderTarget, WindowTargetClearsAndRestoresTheFullViewport) {
    glViewport(0, 0, 10, 10);
    viewport_width = viewport_height = 10;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    rtt_begin(RTT_CLEAR);
    EXPECT_EQ(rtt_target, 0);
    EXPECT_EQ(viewport_width, WINDOW_W);
    EXPECT_EQ(viewport_height, WINDOW_H);
    GLint v[4];
    viewport(v);
    EXPECT_EQ(v[2], WINDOW_W);
    EXPECT_EQ(v[3], WINDOW_H);
    EXPECT_TRUE(is_clear_grey(5, 5));
    EXPECT_TRUE(is_clear_grey(WINDOW_W - 1, WINDOW_H - 1));
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    if (alpha_bits > 0) {
        Uint8 px[4];
        test_window_pixel(5, 5, px);
        EXPECT_EQ(px[3], 0);
    }

    // rtt_end on the window copies nothing and binds nothing.
    int t = solid_texture(8, 8, 1, 2, 3);
    ASSERT_EQ(tex_upload(t), t);
    GLint bound = 0, after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    rtt_end();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, bound);
    EXPECT_EQ(rtt_target, 0);
    viewport(v);
    EXPECT_EQ(v[2], WINDOW_W);
}

TEST_F(RenderTarget, UnusableTargetsFallBackToTheWindow) {
    int free_slot = TEX_CAPACITY - 1; // slots are handed out from the bottom
    ASSERT_EQ(tex_record(free_slot), nullptr);
    // A slot in use with neither copy: its surface is gone and no GL copy made.
    int bare = tex_create(16, 16, 4);
    ASSERT_GT(bare, 0);
    TexRecord *record = tex_record(bare);
    SDL_FreeSurface(record->surface);
    record->surface = nullptr;
    record->flags &= ~(Uint32)TEX_IN_RAM;

    const int args[] = {0, free_slot, free_slot | RTT_CLEAR, bare, 0x20000};
    for (int arg : args) {
        int t = solid_texture(64, 32, 0, 0, 0);
        rtt_begin(t); // point somewhere else first
        ASSERT_EQ(viewport_width, 64);
        rtt_begin(arg);
        EXPECT_EQ(rtt_target, 0) << arg;
        EXPECT_EQ(viewport_width, WINDOW_W) << arg;
        EXPECT_EQ(viewport_height, WINDOW_H) << arg;
        rtt_end(); // a no-op
        EXPECT_EQ(rtt_target, 0) << arg;
    }
    EXPECT_EQ(tex_record(free_slot), nullptr);
}

TEST_F(RenderTarget, DrawingLandsInTheGlCopyOnly) {
    int t = solid_texture(256, 128, 0, 0, 255);
    ASSERT_GT(t, 0);
    tex_record(t)->idle_frames = -5;
    int current = tex_current;
    GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);

    // Bits above the handle other than the clear bit are ignored.
    rtt_begin(t | RTT_CLEAR | 0x40000);
    EXPECT_EQ(rtt_target, t);
    EXPECT_EQ(viewport_width, 256);
    EXPECT_EQ(viewport_height, 128);
    GLint v[4];
    viewport(v);
    EXPECT_EQ(v[2], 256);
    EXPECT_EQ(v[3], 128);
    EXPECT_TRUE(tex_record(t)->flags & TEX_IN_GL); // made from the RAM surface
    EXPECT_EQ(tex_record(t)->idle_frames, tex_idle_reset);
    EXPECT_EQ(tex_current, current);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), texturing);
    // The clear came before the viewport change: the whole window is grey.
    EXPECT_TRUE(is_clear_grey(WINDOW_W - 1, WINDOW_H - 1));

    fill_rows(0, 64, 1, 0, 0);
    fill_rows(64, 128, 0, 1, 0);
    tex_record(t)->idle_frames = -5;
    rtt_end();
    EXPECT_EQ(tex_record(t)->idle_frames, tex_idle_reset);
    EXPECT_EQ(rtt_target, t); // kept until the next rtt_begin
    viewport(v);
    EXPECT_EQ(v[2], 256); // not restored by rtt_end

    SDL_Surface *s = tex_record(t)->surface;
    EXPECT_EQ(rows_not(s, 0, 128, 0, 0, 255), 0); // the RAM surface keeps its pixels
    ASSERT_EQ(tex_download(t), t);
    // Texture row 0 holds the framebuffer's bottom row.
    EXPECT_EQ(rows_not(s, 0, 64, 255, 0, 0), 0);
    EXPECT_EQ(rows_not(s, 64, 128, 0, 255, 0), 0);

    rtt_begin(0);
    EXPECT_EQ(rtt_target, 0);
    EXPECT_EQ(viewport_width, WINDOW_W);
}

TEST_F(RenderTarget, CamerasMadeWhileDrawingIntoATextureTakeItsShape) {
    const struct {
        int w, h;
        float aspect;
    } cases[] = {{256, 256, 1.0f}, {256, 128, 2.0f}, {64, 256, 0.25f}};
    for (const auto &c : cases) {
        int t = tex_create(c.w, c.h, 0);
        ASSERT_GT(t, 0);
        rtt_begin(t);
        int cam = cam_create(0, 0, 0);
        ASSERT_GT(cam, 0);
        EXPECT_FLOAT_EQ(cam_record(cam)->aspect, c.aspect) << c.w << "x" << c.h;
        rtt_begin(0);
    }
}

TEST_F(RenderTarget, EndRebuildsALostGlCopyBeforeCopying) {
    int t = solid_texture(128, 128, 0, 0, 255);
    ASSERT_GT(t, 0);
    rtt_begin(t);
    fill_rows(0, 128, 1, 1, 0);
    ASSERT_EQ(tex_release_gl(t), t);
    rtt_end();
    EXPECT_EQ(rtt_target, t);
    ASSERT_TRUE(tex_record(t)->flags & TEX_IN_GL);
    ASSERT_EQ(tex_download(t), t);
    EXPECT_EQ(rows_not(tex_record(t)->surface, 0, 128, 255, 255, 0), 0);
    rtt_begin(0);
}
