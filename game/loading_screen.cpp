#include "game/loading_screen.h"

#include "engine/camera/camera.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table.h"
#include "game/game_state.h"

#include <GL/gl.h>

// The logo's rectangle at z = -1.1, a tenth of a unit in front of the eye at -1.
static const float LOGO_HALF_W = 0.0624f;
static const float LOGO_HALF_H = 0.0468f;
static const float LOGO_Z = -1.1f;
static const float BACKDROP_Z = -1.2f;
static const float PROGRESS_PER_TICK = 0.00000125f; // full after 800,000 calls
static const Uint32 LOADING_PACE_MS = 30;           // draw only when more has passed

int loading_ticks = 0;
float loading_fade = 0.0f;

float loading_progress(int ticks) {
    float progress = ticks * PROGRESS_PER_TICK;
    return progress > 1.0f ? 1.0f : progress;
}

// One strip from the logo's left edge to x1, showing the texture's left part
// up to s1 (cut, not squeezed).
static void loading_logo_strip(float x1, float s1, float alpha) {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-LOGO_HALF_W, -LOGO_HALF_H, LOGO_Z);
    glTexCoord2f(s1, 1.0f);
    glVertex3f(x1, -LOGO_HALF_H, LOGO_Z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-LOGO_HALF_W, LOGO_HALF_H, LOGO_Z);
    glTexCoord2f(s1, 0.0f);
    glVertex3f(x1, LOGO_HALF_H, LOGO_Z);
    glEnd();
}

int loading_screen_draw(int, int) {
    loading_ticks += 1;
    // Loaders call once per image row: the exact clock is read only when
    // the cheap bound says a frame may be due.
    if (eng_ticks_at_most() - frame_time <= LOADING_PACE_MS) return 0;
    if (eng_ticks() - frame_time <= LOADING_PACE_MS) return 0;
    float progress = loading_progress(loading_ticks);
    if (loading_fade < 1.0f) loading_fade += 0.1f;

    rtt_begin(RTT_CLEAR);
    cam_set_position(main_camera, 0.0f, 0.0f, -1.0f);
    cam_apply(main_camera);

    tex_bind(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-0.5f, -0.5f, BACKDROP_Z);
    glVertex3f(0.5f, -0.5f, BACKDROP_Z);
    glVertex3f(-0.5f, 0.5f, BACKDROP_Z);
    glVertex3f(0.5f, 0.5f, BACKDROP_Z);
    glEnd();

    tex_bind(loading_logo_texture);
    loading_logo_strip(LOGO_HALF_W, 1.0f, 0.3f * loading_fade);
    tex_bind(loading_logo_texture);
    loading_logo_strip(-LOGO_HALF_W + 2.0f * LOGO_HALF_W * progress, progress, loading_fade);

    rtt_end();
    eng_swap_buffers();
    frame_time = eng_ticks();
    return 0;
}
