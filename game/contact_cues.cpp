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
static const int SHOWN_HOLD_FRAMES = 30; // the ring's state changes at most once a second

// Sizes in window pixels at the 640 by 480 window (scaled with it like the
// display's text), whatever the camera's depth.
static const float RING_GAP = 3.0f;       // between the body's membrane and the ring
static const float RING_LIGHT = 3.0f;     // the ring's light band
static const float RING_DARK = 1.75f;     // the dark band on either side of it
static const float RING_SMALLEST = 13.0f; // the ring's least radius: a speck is still found
static const int RING_DASHES = 8;
static const float DASH_SHARE = 0.55f; // of each dash's sector
static const float MARK_SIZE = 9.0f;   // a mark's half-size
static const float MARK_EDGE = 1.75f;  // a mark's dark outline
// The cell pictures' membrane lies at this share of the sprite's half side.
static const float MEMBRANE = 0.72f;

typedef struct CueColour {
    float r, g, b, a;
} CueColour;

// Light and dark: one of the two stands out on any water, rock or cell.
static const CueColour LIGHT = {1.0f, 1.0f, 1.0f, 0.95f};
static const CueColour DARK = {0.0f, 0.0f, 0.0f, 0.85f};
// A mark's fill: bright enough to read small, on any ground and in grey too,
// in its dark outline (the threat's orange reads darker than the food's pale
// green; their shapes tell them apart).
static const CueColour THREAT = {1.0f, 0.5f, 0.12f, 1.0f};
static const CueColour FOOD = {0.55f, 1.0f, 0.6f, 1.0f};

int contact_coloured = -1;
int contact_pulse = 0;
int contact_note = 0;

static int contact_since_change = SHOWN_HOLD_FRAMES; // frames since the shown state changed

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
    contact_since_change = SHOWN_HOLD_FRAMES;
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

// The state shown follows the rule's, but changes at most once a second: a
// player on the border between greyish and coloured sees one change, not a
// flicker. The rule itself is the step's, every step.
void contact_cues_update(int player) {
    const CellRecord *p = cell_record(player);
    int coloured = p ? !cell_greyish(p) : -1;
    if (contact_since_change < SHOWN_HOLD_FRAMES) contact_since_change += 1;
    if (coloured < 0 || contact_coloured < 0) {
        contact_coloured = coloured; // a life's first state shows at once
        return;
    }
    if (coloured == contact_coloured || contact_since_change < SHOWN_HOLD_FRAMES) return;
    contact_coloured = coloured;
    contact_since_change = 0;
    contact_pulse = CONTACT_PULSE_FRAMES;
    contact_note = CONTACT_NOTE_FRAMES;
}

void contact_cues_tick(void) {
    if (contact_pulse > 0) contact_pulse -= 1;
    if (contact_note > 0) contact_note -= 1;
}

static void cue_colour(const CueColour *c, float alpha) {
    glColor4f(c->r, c->g, c->b, c->a * alpha);
}

// A band between two ellipses about (x, y), the inner of radii rx0, ry0 and
// the outer of rx1, ry1, over angles a0..a1.
static void cue_band(float x, float y, float z, float rx0, float ry0, float rx1, float ry1,
                     float a0, float a1) {
    int segments = (int)(CIRCLE_SEGMENTS * (a1 - a0) / TWO_PI) + 1;
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k <= segments; k++) {
        float a = a0 + (a1 - a0) * k / segments;
        float c = cosf(a), s = sinf(a);
        glVertex3f(x + rx0 * c, y + ry0 * s, z);
        glVertex3f(x + rx1 * c, y + ry1 * s, z);
    }
    glEnd();
}

static void cue_disc(float x, float y, float z, float r) {
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(x, y, z);
    for (int k = 0; k <= CIRCLE_SEGMENTS / 2; k++) {
        float a = TWO_PI * k / (CIRCLE_SEGMENTS / 2);
        glVertex3f(x + r * cosf(a), y + r * sinf(a), z);
    }
    glEnd();
}

// An upright rectangle about (x, y), half w by half h.
static void cue_box(float x, float y, float z, float w, float h) {
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(x - w, y - h, z);
    glVertex3f(x + w, y - h, z);
    glVertex3f(x - w, y + h, z);
    glVertex3f(x + w, y + h, z);
    glEnd();
}

// A triangle standing on its base, its corners at r from (x, y).
static void cue_triangle(float x, float y, float z, float r) {
    glBegin(GL_TRIANGLES);
    glVertex3f(x, y + r, z);
    glVertex3f(x - 0.866f * r, y - 0.5f * r, z);
    glVertex3f(x + 0.866f * r, y - 0.5f * r, z);
    glEnd();
}

// The player's ring, on the body as it is drawn: an ellipse round the
// membrane of the deformed grid, never smaller than RING_SMALLEST pixels;
// a light band between two dark ones, whatever the cell's colour, so that it
// stands out on water, rock and cells alike. Whole while the cell shows
// greyish, in dashes once it shows coloured; a pulse widens it on a change.
static void contact_draw_ring(const CellRecord *player, float px) {
    float lx, hx, ly, hy;
    if (!mesh_extent(player->mesh, &lx, &hx, &ly, &hy)) return;
    float x = (lx + hx) / 2, y = (ly + hy) / 2, z = CELL_DEPTH + CONTACT_LIFT;
    float smallest = RING_SMALLEST * px;
    float rx = fmaxf(MEMBRANE * (hx - lx) / 2 + RING_GAP * px, smallest);
    float ry = fmaxf(MEMBRANE * (hy - ly) / 2 + RING_GAP * px, smallest);
    float pulse = (float)contact_pulse / (float)CONTACT_PULSE_FRAMES;
    float light = RING_LIGHT * px * (1.0f + pulse), dark = RING_DARK * px;
    int pieces = contact_coloured == 1 ? RING_DASHES : 1;
    float share = contact_coloured == 1 ? DASH_SHARE : 1.0f;
    for (int k = 0; k < pieces; k++) {
        float a0 = TWO_PI * k / pieces, a1 = a0 + TWO_PI / pieces * share;
        cue_colour(&DARK, 1.0f);
        cue_band(x, y, z, rx - dark, ry - dark, rx + light + dark, ry + light + dark, a0, a1);
        cue_colour(&LIGHT, 1.0f);
        cue_band(x, y, z, rx, ry, rx + light, ry + light, a0, a1);
    }
    if (contact_pulse > 0) {
        // A ring that runs outwards and fades as the pulse ends.
        float out = (1.0f - pulse) * fmaxf(rx, ry) * 1.5f;
        cue_colour(&LIGHT, pulse);
        cue_band(x, y, z, rx + out, ry + out, rx + out + RING_LIGHT * px,
                 ry + out + RING_LIGHT * px, 0.0f, TWO_PI);
    }
}

// A cell's mark: a badge of a fixed size on the cell's edge where it faces
// the player, so that even the leader, far larger than the view, carries it
// where the player meets it. A cell that would break the player up carries a
// triangle with an exclamation mark, one that would feed it a disc with a
// plus: no cell picture has either shape, and both read in grey.
static void contact_draw_mark(ContactMark mark, const CellShape *player, const CellShape *cell,
                              float px, float alpha) {
    float dx = player->x - cell->x, dy = player->y - cell->y;
    float distance = hypotf(dx, dy);
    float reach = fminf(cell->radius, distance);
    float x = cell->x + (distance > 0.0f ? dx / distance * reach : 0.0f);
    float y = cell->y + (distance > 0.0f ? dy / distance * reach : 0.0f);
    float z = CELL_DEPTH + CONTACT_LIFT, r = MARK_SIZE * px, edge = MARK_EDGE * px;
    if (mark == CONTACT_THREAT) {
        y += 0.15f * r; // the triangle's weight sits low: centre it by eye
        cue_colour(&DARK, alpha);
        cue_triangle(x, y, z, r * 1.25f + 2.0f * edge);
        cue_colour(&THREAT, alpha);
        cue_triangle(x, y, z, r * 1.25f);
        cue_colour(&DARK, alpha);
        cue_box(x, y + 0.3f * r, z, 0.15f * r, 0.3f * r);
        cue_box(x, y - 0.35f * r, z, 0.15f * r, 0.13f * r);
    } else {
        cue_colour(&DARK, alpha);
        cue_disc(x, y, z, r + edge);
        cue_colour(&FOOD, alpha);
        cue_disc(x, y, z, r);
        cue_colour(&DARK, alpha);
        cue_box(x, y, z, 0.6f * r, 0.14f * r);
        cue_box(x, y, z, 0.14f * r, 0.6f * r);
    }
}

void contact_cues_draw(int player) {
    const CellRecord *p = cell_record(player);
    CellShape ps;
    if (!hud_shown || !p || !contact_shape(p, &ps)) return;
    // World units per window pixel at the cells' depth, grown with the window
    // as the display's text is.
    float px = hud_world_pixel(ps.z) * hud_scale();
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
        // Fainter farther off, but never too faint to read.
        float alpha = gap <= CONTACT_CLOSE
                          ? 1.0f
                          : 1.0f - 0.35f * (gap - CONTACT_CLOSE) / (CONTACT_NEAR - CONTACT_CLOSE);
        contact_draw_mark(mark, &ps, &qs, px, alpha);
    }
    contact_draw_ring(p, px);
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
