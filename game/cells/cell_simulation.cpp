#include "game/cells/cell_simulation.h"

#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_render.h"
#include "engine/mesh/mesh_table.h"
#include "game/cells/cell_table.h"

#include <math.h>
#include <stddef.h>

// Every amount below is per game step (about 30 a second).
static const float WANDER_CHANCE = 0.005f;  // a cell picks a new drift now and then
static const float LEADER_PUSH = 0.0005f;   // the leader's drift towards the player
static const float HERD_CHANCE = 0.03f;     // per leader-follower pair and step
static const double HERD_PUSH = 0.003;      // a follower's drift towards the leader
static const double HERD_JITTER = 0.001;    // full span of the jitter added to it
static const float SHOVE_PARTS = 30.0f;     // a shove moves each cell 1/30 of the centre distance
static const float PLAYER_SINK = -0.0001f;  // the player's drift when unsteered
static const float STIFFNESS = 0.2f;        // of every cell's relaxation
static const float GREY_LIMIT = 0.27f;      // below: the player counts as grey
static const float CONTRAST_LIMIT = 0.6f;   // above: the other colour is clearly different
static const double FUSION_GAIN = 0.00003;  // matter moved per fusing contact
static const double FRAGMENT_LOSS = 0.0002; // matter lost per fragmenting contact
static const float MIN_SIZE = CELL_RESPAWN_SIZE; // floor of a fused cell; respawn limit
static const double TINT = 0.007;                // share of the touched colour the player takes
static const float FUSION1_CHANCE = 0.03f;       // random sounds while contact lasts
static const float FUSION2_CHANCE = 0.01f;
static const float FUSION3_CHANCE = 0.04f;
static const float FRAGMENT_CHANCE = 0.05f;

int player_touching = 0;
int player_touched_before = 0;
int cue_fusion1 = 0;
int cue_fusion2 = 0;
int cue_fusion3 = 0;
int cue_fragment = 0;
int respawn_request = 0;

// The cells in use this step, in ascending handle order, so the pair loop
// never visits free slots.
static CellRecord *live_cells[CELL_CAPACITY];

static inline float sign_of(float d) {
    return d / fabsf(d);
}

// Low edges strictly inside the other span; equal low edges never overlap.
static inline int spans_overlap(float p_low, float p_high, float q_low, float q_high) {
    return (p_low < q_low && q_low < p_high) || (q_low < p_low && p_low < q_high);
}

static void pursue(CellRecord *leader, const CellRecord *player, float cx, float cy) {
    float px = (player->box_left + player->box_right) / 2;
    float py = (player->box_bottom + player->box_top) / 2;
    if (fabsf(px - cx) > 0) leader->drift_x = sign_of(px - cx) * LEADER_PUSH;
    if (fabsf(py - cy) > 0) leader->drift_y = sign_of(py - cy) * LEADER_PUSH;
}

// Now and then sends a follower towards the leader's centre (cx, cy).
static void herd(CellRecord *follower, float cx, float cy) {
    if (rand_unit() >= HERD_CHANCE) return;
    float qx = (follower->box_left + follower->box_right) / 2;
    float qy = (follower->box_bottom + follower->box_top) / 2;
    // The jitter is drawn only once the axis is known to need a push.
    if (fabsf(cx - qx) > 0)
        follower->drift_x =
            (float)(sign_of(cx - qx) * HERD_PUSH + (rand_unit() - 0.5) * HERD_JITTER);
    if (fabsf(cy - qy) > 0)
        follower->drift_y =
            (float)(sign_of(cy - qy) * HERD_PUSH + (rand_unit() - 0.5) * HERD_JITTER);
}

static void fuse(CellRecord *player, CellRecord *other, int *first_touch_cue) {
    if (!player_touched_before) *first_touch_cue = 1;
    player_touching = 1;
    if (rand_unit() < FUSION1_CHANCE) cue_fusion1 = 1;
    if (rand_unit() < FUSION2_CHANCE) cue_fusion2 = 1;
    if (rand_unit() < FUSION3_CHANCE) cue_fusion3 = 1;
    player->size = (float)(player->size + FUSION_GAIN);
    other->size = (float)(other->size - FUSION_GAIN);
    if (other->size < MIN_SIZE) other->size = MIN_SIZE;
}

static void fragment(CellRecord *player, CellRecord *other) {
    if (!player_touched_before) cue_fragment = 1;
    player_touching = 1;
    if (rand_unit() < FRAGMENT_CHANCE) cue_fragment = 1;
    player->size = (float)(player->size - FRAGMENT_LOSS);
    other->size = (float)(other->size + FRAGMENT_LOSS);
    if (player->size < MIN_SIZE) respawn_request = 1;
}

static inline double squared(double d) {
    return d * d;
}

// The player's distance from grey, computed and then stored in single
// precision, as the rule's threshold is.
static float cell_saturation(const CellRecord *cell) {
    return (float)(squared(cell->red - cell->green) + squared(cell->green - cell->blue) +
                   squared(cell->blue - cell->red));
}

int cell_greyish(const CellRecord *cell) {
    return cell && cell_saturation(cell) < GREY_LIMIT;
}

CellExchange cell_exchange_rule(const CellRecord *player, const CellRecord *other) {
    if (!player || !other || cell_greyish(player)) return CELL_FUSE_GREY;
    float dist = (float)(squared(player->red - other->red) + squared(player->green - other->green) +
                         squared(player->blue - other->blue));
    return dist > CONTRAST_LIMIT ? CELL_FRAGMENT : CELL_FUSE_SIMILAR;
}

// The player touching another cell: matter moves one way or the other, and
// the player takes on a little of the other's colour.
static void exchange(CellRecord *player, CellRecord *other) {
    switch (cell_exchange_rule(player, other)) {
    case CELL_FUSE_GREY:
        fuse(player, other, &cue_fusion1);
        break;
    case CELL_FRAGMENT:
        fragment(player, other);
        break;
    case CELL_FUSE_SIMILAR:
        fuse(player, other, &cue_fusion2);
        break;
    }
    player->red = (float)(other->red * TINT + player->red * (1.0 - TINT));
    player->green = (float)(other->green * TINT + player->green * (1.0 - TINT));
    player->blue = (float)(other->blue * TINT + player->blue * (1.0 - TINT));
}

// Pushes P (centre cx, cy, half sizes pw, ph) and Q apart along each axis
// where their cores reach into each other. The stored boxes stay as they are.
static void shove(CellRecord *p, CellRecord *q, float cx, float cy, float pw, float ph) {
    float qx = (q->box_left + q->box_right) / 2;
    float qy = (q->box_bottom + q->box_top) / 2;
    float qw = (q->box_right - q->box_left) / 2;
    float qh = (q->box_top - q->box_bottom) / 2;
    float move_x = 0.0f, move_y = 0.0f; // P's move; Q moves the opposite way
    if (qx < cx) {
        if (cx - pw < qx + qw) move_x = (cx - qx) / SHOVE_PARTS;
    } else if (qx - qw < cx + pw) {
        move_x = -((qx - cx) / SHOVE_PARTS);
    }
    if (qy < cy) {
        if (cy - ph < qy + qh) move_y = (cy - qy) / SHOVE_PARTS;
    } else if (qy - qh < cy + ph) {
        move_y = -((qy - cy) / SHOVE_PARTS);
    }
    mesh_translate(p->mesh, move_x, move_y);
    mesh_translate(q->mesh, -move_x, -move_y);
}

// The sprite is white: the offset turns it into the cell's colour.
static void cell_set_colour(const CellRecord *cell) {
    mesh_set_colour_offset(cell->mesh, cell->red - 1, cell->green - 1, cell->blue - 1, 0);
}

void cell_step_all(int player, int up, int down, int left, int right, int collision_mesh,
                   int draw) {
    player_touched_before = player_touching;
    player_touching = 0;
    // A handle that names no cell in use means no player, like 0.
    CellRecord *hero = player >= 1 ? cell_record(player) : NULL;

    int count = 0;
    for (int h = 1; h < CELL_CAPACITY; h++) {
        CellRecord *cell = cell_record(h);
        if (cell) live_cells[count++] = cell;
    }

    for (int a = 0; a < count; a++) {
        CellRecord *p = live_cells[a];
        mesh_bounds(p->mesh, &p->box_left, &p->box_right, &p->box_bottom, &p->box_top);
        if (rand_unit() < WANDER_CHANCE) {
            p->drift_x = cell_random_drift();
            p->drift_y = cell_random_drift();
        }
        float cx = (p->box_left + p->box_right) / 2;
        float cy = (p->box_bottom + p->box_top) / 2;
        float pw = (p->box_right - p->box_left) / 2;
        float ph = (p->box_top - p->box_bottom) / 2;
        if (p->leader && hero) pursue(p, hero, cx, cy);

        // Both sides of every pair, in ascending handle order: the outcome of
        // several contacts depends on it.
        int school = p->follower && !p->leader;
        for (int b = 0; b < count; b++) {
            CellRecord *q = live_cells[b];
            if (b == a || (school && q->follower)) continue;
            if (p->leader && q->follower) {
                herd(q, cx, cy);
                continue;
            }
            if (!spans_overlap(p->box_left, p->box_right, q->box_left, q->box_right) ||
                !spans_overlap(p->box_bottom, p->box_top, q->box_bottom, q->box_top))
                continue;
            if (p == hero) exchange(p, q);
            shove(p, q, cx, cy, pw, ph);
        }

        if (p == hero)
            mesh_deform(p->mesh, collision_mesh, up, down, left, right, &p->vel_x, &p->vel_y, 0.0f,
                        PLAYER_SINK, STIFFNESS, p->size);
        else
            mesh_deform(p->mesh, collision_mesh, 0, 0, 0, 0, &p->vel_x, &p->vel_y, p->drift_x,
                        p->drift_y, STIFFNESS, p->size);
        cell_set_colour(p);
        if (draw) mesh_draw_deformed(p->mesh, 0);
    }
}

void cell_draw_all(void) {
    for (int h = 1; h < CELL_CAPACITY; h++) {
        CellRecord *cell = cell_record(h);
        if (!cell) continue;
        cell_set_colour(cell);
        mesh_draw_deformed(cell->mesh, 0);
    }
}

void cell_update_all(int player, int up, int down, int left, int right, int collision_mesh) {
    cell_step_all(player, up, down, left, right, collision_mesh, 1);
}
