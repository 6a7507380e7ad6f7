#include "game/contact_cues.h"

#include "engine/core/screen.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_render.h"
#include "engine/textures/texture_table.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/hud.h"

#include <GL/gl.h>
#include <math.h>

static const float CONTACT_NEAR = 0.05f;   // gap between two cells' edges within which a mark shows
static const float CONTACT_CLOSE = 0.015f; // ... and within which it shows at full strength
static const float CONTACT_LIFT = 0.002f;  // cues float this far in front of their cell
static const int CIRCLE_SEGMENTS = 48;
static const float TWO_PI = 6.2831853f;

// Sizes in window pixels, whatever the camera's depth.
static const float RING_GAP = 4.0f;
static const float RING_WIDTH = 3.0f;
static const float OUTLINE = 1.5f; // the dark edge that keeps a cue visible on light and dark
static const int RING_DASHES = 8;
static const float DASH_SHARE = 0.55f; // of each dash's sector
static const int SPIKES = 10;
static const float SPIKE_LENGTH = 8.0f;
static const float SPIKE_BASE = 3.0f;
static const int FOOD_DOTS = 4;
static const float FOOD_DOT = 2.5f;

typedef struct CueColour {
    float r, g, b, a;
} CueColour;

static const CueColour CALM_RING = {0.92f, 0.95f, 1.0f, 0.95f};
static const CueColour THREAT = {1.0f, 0.45f, 0.1f, 1.0f};
static const CueColour FOOD = {0.7f, 1.0f, 0.8f, 0.8f};
static const CueColour DARK = {0.0f, 0.0f, 0.0f, 0.6f};

int contact_coloured = -1;
int contact_pulse = 0;
int contact_note = 0;

// The two lines of the crossing, rendered on first use.
static HudLabel contact_note_labels[2];
static const HudLine contact_note_lines[2] = {
    {"Greyish again: every cell you touch feeds you", 0.92f, 0.95f, 1.0f, 0},
    {"Coloured now: a clearly different colour breaks you up", 1.0f, 0.75f, 0.45f, 0},
};

typedef struct CellShape {
    float x, y, radius, z;
} CellShape;

int contact_cell_shape(const CellRecord *cell, float *x, float *y, float *radius, float *z) {
    float lx, hx, ly, hy;
    if (!cell || !mesh_bounds(cell->mesh, &lx, &hx, &ly, &hy)) return 0;
    *x = (lx + hx) / 2;
    *y = (ly + hy) / 2;
    *radius = ((hx - lx) + (hy - ly)) / 4;
    *z = CELL_DEPTH;
    return 1;
}

static int contact_shape(const CellRecord *cell, CellShape *s) {
    return contact_cell_shape(cell, &s->x, &s->y, &s->radius, &s->z);
}

// The space between two cells' edges (negative when they overlap).
static float contact_gap(const CellShape *a, const CellShape *b) {
    return hypotf(a->x - b->x, a->y - b->y) - a->radius - b->radius;
}

void contact_cues_reset(void) {
    contact_coloured = -1;
    contact_pulse = 0;
    contact_note = 0;
}

// The mark of cell q for the player p, whose shape ps is already known; q's
// shape and the gap between them are left in qs and gap for the drawing.
static ContactMark contact_mark_of(const CellRecord *p, const CellShape *ps, const CellRecord *q,
                                   CellShape *qs, float *gap) {
    if (!q || p == q || !contact_shape(q, qs)) return CONTACT_NONE;
    *gap = contact_gap(ps, qs);
    if (*gap > CONTACT_NEAR) return CONTACT_NONE;
    return cell_exchange_rule(p, q) == CELL_FRAGMENT ? CONTACT_THREAT : CONTACT_FOOD;
}

ContactMark contact_mark(int player, int other) {
    const CellRecord *p = cell_record(player);
    CellShape ps, qs;
    float gap;
    if (!p || !contact_shape(p, &ps)) return CONTACT_NONE;
    return contact_mark_of(p, &ps, cell_record(other), &qs, &gap);
}

void contact_cues_update(int player) {
    const CellRecord *p = cell_record(player);
    int coloured = p ? !cell_greyish(p) : -1;
    if (contact_coloured >= 0 && coloured >= 0 && coloured != contact_coloured) {
        contact_pulse = CONTACT_PULSE_FRAMES;
        contact_note = CONTACT_NOTE_FRAMES;
    }
    contact_coloured = coloured;
}

void contact_cues_tick(void) {
    if (contact_pulse > 0) contact_pulse -= 1;
    if (contact_note > 0) contact_note -= 1;
}

static void cue_colour(const CueColour *c, float alpha) {
    glColor4f(c->r, c->g, c->b, c->a * alpha);
}

// A band between radii r0 and r1 over angles a0..a1 about (x, y).
static void cue_arc(float x, float y, float z, float r0, float r1, float a0, float a1) {
    int segments = (int)(CIRCLE_SEGMENTS * (a1 - a0) / TWO_PI) + 1;
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k <= segments; k++) {
        float a = a0 + (a1 - a0) * k / segments;
        float c = cosf(a), s = sinf(a);
        glVertex3f(x + r0 * c, y + r0 * s, z);
        glVertex3f(x + r1 * c, y + r1 * s, z);
    }
    glEnd();
}

// A spike from radius r0 out to r1 at angle a, half as wide as half_base at its root.
static void cue_spike(float x, float y, float z, float r0, float r1, float a, float half_base) {
    float c = cosf(a), s = sinf(a);
    glBegin(GL_TRIANGLES);
    glVertex3f(x + r0 * c - half_base * s, y + r0 * s + half_base * c, z);
    glVertex3f(x + r0 * c + half_base * s, y + r0 * s - half_base * c, z);
    glVertex3f(x + r1 * c, y + r1 * s, z);
    glEnd();
}

static void cue_disc(float x, float y, float z, float r) {
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(x, y, z);
    for (int k = 0; k <= 12; k++)
        glVertex3f(x + r * cosf(TWO_PI * k / 12), y + r * sinf(TWO_PI * k / 12), z);
    glEnd();
}

// The player's ring: smooth and silver while greyish; broken into dashes in
// the player's own colour, brightened, once coloured. A pulse widens it.
static void contact_draw_ring(const CellRecord *player, const CellShape *s, float px) {
    float pulse = (float)contact_pulse / (float)CONTACT_PULSE_FRAMES;
    float z = s->z + CONTACT_LIFT;
    float r0 = s->radius + RING_GAP * px;
    float width = RING_WIDTH * px * (1.0f + pulse);
    CueColour colour = CALM_RING;
    if (contact_coloured == 1) {
        float top = fmaxf(player->red, fmaxf(player->green, player->blue));
        if (top > 0.0f) colour = {player->red / top, player->green / top, player->blue / top, 1.0f};
    }
    int pieces = contact_coloured == 1 ? RING_DASHES : 1;
    float share = contact_coloured == 1 ? DASH_SHARE : 1.0f;
    for (int pass = 0; pass < 2; pass++) {
        float edge = pass == 0 ? OUTLINE * px : 0.0f;
        cue_colour(pass == 0 ? &DARK : &colour, 1.0f);
        for (int k = 0; k < pieces; k++) {
            float a0 = TWO_PI * k / pieces;
            cue_arc(s->x, s->y, z, r0 - edge, r0 + width + edge, a0, a0 + TWO_PI / pieces * share);
        }
    }
    if (contact_pulse > 0) {
        // A ring that runs outwards and fades as the pulse ends.
        float r = r0 + (1.0f - pulse) * s->radius * 1.5f;
        cue_colour(&colour, pulse);
        cue_arc(s->x, s->y, z, r, r + RING_WIDTH * px, 0.0f, TWO_PI);
    }
}

static void contact_draw_threat(const CellShape *s, float px, float alpha) {
    float z = s->z + CONTACT_LIFT;
    float r0 = s->radius + px;
    for (int pass = 0; pass < 2; pass++) {
        float edge = pass == 0 ? OUTLINE * px : 0.0f;
        cue_colour(pass == 0 ? &DARK : &THREAT, alpha);
        cue_arc(s->x, s->y, z, r0 - edge, r0 + 2.0f * px + edge, 0.0f, TWO_PI);
        for (int k = 0; k < SPIKES; k++)
            cue_spike(s->x, s->y, z, r0, r0 + SPIKE_LENGTH * px + 2.0f * edge, TWO_PI * k / SPIKES,
                      SPIKE_BASE * px + edge);
    }
}

static void contact_draw_food(const CellShape *s, float px, float alpha) {
    float z = s->z + CONTACT_LIFT;
    float r = s->radius + RING_GAP * px;
    for (int pass = 0; pass < 2; pass++) {
        float edge = pass == 0 ? OUTLINE * px : 0.0f;
        cue_colour(pass == 0 ? &DARK : &FOOD, alpha);
        for (int k = 0; k < FOOD_DOTS; k++) {
            float a = TWO_PI * (k + 0.5f) / FOOD_DOTS;
            cue_disc(s->x + r * cosf(a), s->y + r * sinf(a), z, FOOD_DOT * px + edge);
        }
    }
}

void contact_cues_draw(int player) {
    const CellRecord *p = cell_record(player);
    CellShape ps;
    if (!hud_shown || !p || !contact_shape(p, &ps)) return;
    float px = hud_world_pixel(ps.z);
    if (px <= 0.0f) return;
    tile_apply_blend(BLEND_ALPHA);
    tex_bind(0);
    // The cues lie over the cells and the level behind them; a cue's colour
    // over its own dark edge at the same depth must not lose a depth test.
    glDisable(GL_DEPTH_TEST);
    // The player's shape is taken once, and each cell's once, for its mark and its cue.
    for (int h = 1; h < CELL_CAPACITY; h++) {
        CellShape qs;
        float gap;
        ContactMark mark = contact_mark_of(p, &ps, cell_record(h), &qs, &gap);
        if (mark == CONTACT_NONE) continue;
        float alpha = gap <= CONTACT_CLOSE
                          ? 1.0f
                          : 1.0f - 0.6f * (gap - CONTACT_CLOSE) / (CONTACT_NEAR - CONTACT_CLOSE);
        if (mark == CONTACT_THREAT)
            contact_draw_threat(&qs, px, alpha);
        else
            contact_draw_food(&qs, px, alpha);
    }
    contact_draw_ring(p, &ps, px);
    glEnable(GL_DEPTH_TEST);
}

void contact_cues_draw_hud(void) {
    if (!hud_shown || contact_note <= 0 || contact_coloured < 0) return;
    int k = contact_coloured;
    if (!contact_note_labels[k].canvas)
        hud_label_render(&contact_note_labels[k], 560, 24, &contact_note_lines[k], 1);
    const HudLabel *label = &contact_note_labels[k];
    float alpha = contact_note < 30 ? contact_note / 30.0f : 1.0f;
    hud_label_boxed(label, (viewport_width - label->width) / 2, hud_px(60), hud_px(6), 0.02f, 0.05f,
                    0.1f, 0.7f, alpha);
}
