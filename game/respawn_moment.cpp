#include "game/respawn_moment.h"

#include "engine/camera/camera.h"
#include "engine/core/screen.h"
#include "engine/mesh/mesh_render.h"
#include "engine/textures/texture_table.h"
#include "game/hud.h"
#include "game/size_units.h"

#include <GL/gl.h>
#include <math.h>
#include <stdio.h>

static const int BURST_PIECES = 14;
// In window pixels, so that a cell broken down to a speck still bursts visibly.
static const float BURST_SPREAD = 70.0f; // how far the shards fly
static const float BURST_SHARD = 7.0f;   // a shard's size as it starts
static const float BURST_RING = 3.0f;    // width of the ring that runs out
static const int BURST_RING_FRAMES = 14;
static const float TWO_PI = 6.2831853f;

int respawn_hold = 0;
int respawn_line = 0;
float respawn_best = 0.0f;

// Where and in what colour the player broke up.
static float burst_x, burst_y, burst_z, burst_r;
static float burst_colour[3];

// The line and, under it, the life's best; made again for each moment.
static HudLabel respawn_label;
static int respawn_label_stale = 1;
static char respawn_best_text[48];
static const HudLine respawn_text[2] = {
    {"Your cell broke apart - back to the start", 1.0f, 0.85f, 0.6f, 20},
    {respawn_best_text, 0.92f, 0.97f, 1.0f, 0},
};

void respawn_moment_reset(void) {
    respawn_hold = 0;
    respawn_line = 0;
}

void respawn_moment_start(float x, float y, float z, float r, float red, float green, float blue,
                          float best) {
    respawn_best = best;
    int tenths = size_tenths(best);
    snprintf(respawn_best_text, sizeof respawn_best_text, "Largest size this life %d.%d",
             tenths / 10, tenths % 10);
    respawn_label_stale = 1;
    burst_x = x;
    burst_y = y;
    burst_z = z;
    burst_r = r;
    // The fragments show the colour at full brightness, as the ring does.
    float top = fmaxf(red, fmaxf(green, blue));
    if (top <= 0.0f) top = red = green = blue = 1.0f;
    burst_colour[0] = red / top;
    burst_colour[1] = green / top;
    burst_colour[2] = blue / top;
    respawn_hold = RESPAWN_HOLD_FRAMES;
    respawn_line = RESPAWN_LINE_FRAMES;
}

void respawn_moment_tick(void) {
    if (respawn_hold > 0) respawn_hold -= 1;
    if (respawn_line > 0) respawn_line -= 1;
}

static void burst_piece(float x, float y, float z, float r, float a) {
    // A shard: a small triangle pointing along its flight.
    float c = cosf(a), s = sinf(a);
    glBegin(GL_TRIANGLES);
    glVertex3f(x + r * c, y + r * s, z);
    glVertex3f(x - r * 0.6f * c - r * 0.7f * s, y - r * 0.6f * s + r * 0.7f * c, z);
    glVertex3f(x - r * 0.6f * c + r * 0.7f * s, y - r * 0.6f * s - r * 0.7f * c, z);
    glEnd();
}

// A band between radii r0 and r1 about (x, y).
static void burst_ring(float x, float y, float z, float r0, float r1) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k <= 40; k++) {
        float c = cosf(TWO_PI * k / 40), s = sinf(TWO_PI * k / 40);
        glVertex3f(x + r0 * c, y + r0 * s, z);
        glVertex3f(x + r1 * c, y + r1 * s, z);
    }
    glEnd();
}

void respawn_moment_draw(void) {
    if (respawn_hold <= 0) return;
    float px = hud_world_pixel(burst_z);
    if (px <= 0.0f) return;
    int frame = RESPAWN_HOLD_FRAMES - respawn_hold;
    float t = (float)frame / (float)RESPAWN_HOLD_FRAMES; // 0 at the break, towards 1
    float fly = 1.0f - (1.0f - t) * (1.0f - t);          // fast at first, then slowing
    float alpha = 1.0f - t * 0.8f;
    tile_apply_blend(BLEND_ALPHA);
    tex_bind(0);
    glDisable(GL_DEPTH_TEST); // over the scene, as the contact cues are
    float z = burst_z + 0.002f;
    if (frame < BURST_RING_FRAMES) {
        // The shock of the break: a ring that runs out and fades.
        float u = (float)frame / (float)BURST_RING_FRAMES;
        float r = burst_r + BURST_SPREAD * 1.3f * u * px;
        glColor4f(burst_colour[0], burst_colour[1], burst_colour[2], 1.0f - u);
        burst_ring(burst_x, burst_y, z, r, r + BURST_RING * px);
    }
    for (int pass = 0; pass < 2; pass++) {
        float grow = pass == 0 ? 1.5f : 1.0f; // a dark edge under each shard
        if (pass == 0)
            glColor4f(0.0f, 0.0f, 0.0f, 0.6f * alpha);
        else
            glColor4f(burst_colour[0], burst_colour[1], burst_colour[2], alpha);
        for (int k = 0; k < BURST_PIECES; k++) {
            float a = TWO_PI * k / BURST_PIECES + 0.3f * (float)(k % 3);
            float d = burst_r + BURST_SPREAD * px * fly * (0.7f + 0.3f * (float)(k % 2));
            float size = BURST_SHARD * px * (1.0f - 0.5f * t) * grow;
            burst_piece(burst_x + d * cosf(a), burst_y + d * sinf(a), z, size, a);
        }
    }
    glEnable(GL_DEPTH_TEST);
}

void respawn_moment_draw_hud(void) {
    if (!hud_shown) return;
    int flash = RESPAWN_HOLD_FRAMES - respawn_hold;
    if (respawn_hold > 0 && flash < RESPAWN_FLASH_FRAMES) {
        float a = 0.45f * (1.0f - (float)flash / (float)RESPAWN_FLASH_FRAMES);
        hud_panel(0, 0, viewport_width, viewport_height, 1.0f, 0.55f, 0.45f, a);
    }
    if (respawn_line <= 0) return;
    if (respawn_label_stale || !respawn_label.canvas) {
        hud_label_render(&respawn_label, 600, 60, respawn_text, 2);
        respawn_label_stale = 0;
    }
    float alpha = respawn_line < 30 ? respawn_line / 30.0f : 1.0f;
    hud_label_boxed(&respawn_label, (viewport_width - respawn_label.width) / 2,
                    viewport_height / 2 + hud_px(70), hud_px(8), 0.1f, 0.02f, 0.02f, 0.75f, alpha);
}
