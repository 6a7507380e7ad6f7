// Whole sessions of the real level without a window, played by players that
// press only the four steering keys: one scripted to play as the how-to-play
// card tells (seek the cells marked as food, keep away from those marked as
// a threat, find the way round the cave's walls), and two that ignore the
// card (keys mashed at random, Down held). The session keeps the first step
// at which each candidate goal was met, so a goal can be chosen by how long
// a player who follows the card takes to meet it and whether one who does
// not meets it by accident. Shared by the goal benchmark and its test.
#pragma once

#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/texture_table.h"
#include "game/cell_placement.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Game time: the play frame steps every 33 ms.
inline constexpr double SESSION_STEPS_PER_MINUTE = 60000.0 / 33.0;

// ---------------------------------------------------------------------------
// The candidate goals and what a session records of them.

// Sizes the "grow to" goals are measured at, in the size readout's units
// (thousandths of a world unit); the player starts at 4.
inline constexpr int GOAL_SIZES[] = {10, 20, 30, 40, 50, 75, 100};
enum { GOAL_SIZE_COUNT = sizeof GOAL_SIZES / sizeof GOAL_SIZES[0] };
// Depths of the player's centre: the lower cave's roof, and the foot of the
// deep, the floor of the leader's lair.
inline constexpr float GOAL_DEPTHS[] = {-0.7f, -1.75f};
enum { GOAL_DEPTH_COUNT = sizeof GOAL_DEPTHS / sizeof GOAL_DEPTHS[0] };

enum {
    GOAL_COLOURS = 8,  // every cell's colour is 0 or 1 per channel
    GOAL_NOT_MET = -1, // the step of a goal not met yet
};

typedef struct GoalLog {
    int size_step[GOAL_SIZE_COUNT];   // first step at this size or more
    int depth_step[GOAL_DEPTH_COUNT]; // first step with the centre this deep
    // First step this deep at (at least) each size: grow, then go down.
    int depth_at_size_step[GOAL_DEPTH_COUNT][GOAL_SIZE_COUNT];
    int outgrew_leader_step;      // first step larger than the leader as it is then
    int all_colours_step;         // first step with every colour that occurs fused with
    unsigned colours_present;     // bit per colour among the other cells at birth
    unsigned colours_fused;       // bit per colour the player has fused with so far
    int colours_fused_by_minute1; // how many of them after one minute
    int breakups;
    float largest;        // the player's largest size so far
    float leader_largest; // the leader's largest size so far
} GoalLog;

// The first step at a size of GOAL_SIZES, GOAL_NOT_MET for a size not among them.
inline int goal_size_step(const GoalLog *g, int size) {
    for (int k = 0; k < GOAL_SIZE_COUNT; k++)
        if (GOAL_SIZES[k] == size) return g->size_step[k];
    return GOAL_NOT_MET;
}

// The bit of a cell's colour (channels 0 or 1).
inline unsigned goal_colour_bit(const CellRecord *cell) {
    int r = cell->red > 0.5f, g = cell->green > 0.5f, b = cell->blue > 0.5f;
    return 1u << (r * 4 + g * 2 + b);
}

inline int goal_bit_count(unsigned bits) {
    int n = 0;
    for (; bits; bits &= bits - 1)
        n++;
    return n;
}

// ---------------------------------------------------------------------------
// A session: the level, the 114 births and the steps of play.

typedef struct Session {
    int level;   // the collision mesh
    int texture; // every cell's picture: the step draws nothing
    int player, leader;
    int step; // steps played
    GoalLog log;
} Session;

// The level as start-up loads it: a 32 by 64 tile mesh over x -1..1, y -2..2
// with the collision map at 64 samples a tile. The handle, or 0.
inline int session_load_level(const char *collision_file) {
    int level = mesh_create(-1, 1, 32, 64);
    level = mesh_load_collision(level, collision_file, 64, 64, 0, 0);
    return mesh_set_rect(level, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f);
}

// A new session of the seed: the level, then every cell born as start-up
// makes them (its order, roles and coins, the player white). 1, or 0 when
// the level or a cell could not be made.
inline int session_start(Session *s, const char *collision_file, unsigned seed) {
    if (s->texture < 1) s->texture = tex_create(16, 16, 0);
    int texture = s->texture;
    memset(s, 0, sizeof *s);
    s->texture = texture;
    mesh_clear_table();
    cell_clear_table();
    player_touching = player_touched_before = respawn_request = 0;
    s->level = session_load_level(collision_file);
    if (s->level < 1 || s->texture < 1) return 0;
    srand(seed);
    for (int n = 0; n < CELL_PLACEMENT_COUNT; n++) {
        const CellPlacement *p = &cell_placements[n];
        cell_new_follower = n >= CELL_PLACEMENT_FIRST_FOLLOWER;
        cell_new_leader = n == CELL_PLACEMENT_LEADER;
        float red = 1.0f, green = 1.0f, blue = 1.0f;
        if (n > 0) {
            blue = 1.0f - rand_coin();
            green = 1.0f - rand_coin();
            red = 1.0f - rand_coin();
        }
        int cell = cell_create(s->texture, p->x, p->y, red, green, blue, p->size);
        if (!cell) return 0;
        if (n == 0) s->player = cell;
        if (cell_new_leader) s->leader = cell;
        if (n > 0) s->log.colours_present |= goal_colour_bit(cell_record(cell));
    }
    cell_new_follower = cell_new_leader = 0;
    player_cell = s->player;

    GoalLog *g = &s->log;
    for (int k = 0; k < GOAL_SIZE_COUNT; k++)
        g->size_step[k] = GOAL_NOT_MET;
    for (int d = 0; d < GOAL_DEPTH_COUNT; d++) {
        g->depth_step[d] = GOAL_NOT_MET;
        for (int k = 0; k < GOAL_SIZE_COUNT; k++)
            g->depth_at_size_step[d][k] = GOAL_NOT_MET;
    }
    g->outgrew_leader_step = g->all_colours_step = GOAL_NOT_MET;
    g->colours_fused_by_minute1 = -1;
    g->largest = cell_placements[0].size;
    g->leader_largest = cell_placements[CELL_PLACEMENT_LEADER].size;
    return 1;
}

inline void session_centre(const CellRecord *c, float *x, float *y) {
    *x = (c->box_left + c->box_right) / 2;
    *y = (c->box_bottom + c->box_top) / 2;
}

// The step's contact test: low edges strictly inside the other span.
inline int session_spans_overlap(float p_low, float p_high, float q_low, float q_high) {
    return (p_low < q_low && q_low < p_high) || (q_low < p_low && p_low < q_high);
}

// What a break-up does in the play frame: the player is laid anew at its
// birth point, white, at its birth size.
inline void session_respawn(Session *s) {
    respawn_request = 0;
    CellRecord *p = cell_record(s->player);
    const CellPlacement *start = &cell_placements[0];
    mesh_fit(p->mesh, start->x, start->y, 0.001f, 0.001f);
    p->red = p->green = p->blue = 1.0f;
    p->size = start->size;
    s->log.breakups++;
}

// One step of play with the given keys, then the goals' bookkeeping.
inline void session_step(Session *s, int up, int down, int left, int right) {
    CellRecord *p = cell_record(s->player);
    // The player is the first cell the step visits, so its contact box is
    // measured afresh before any cell moves while every other cell's is the
    // one stored last step: the same pairs touch here as in the step.
    float pl, pr, pb, pt;
    mesh_bounds(p->mesh, &pl, &pr, &pb, &pt);
    int touched[CELL_CAPACITY];
    float size_before[CELL_CAPACITY];
    int touches = 0;
    for (int h = 1; h < CELL_CAPACITY; h++) {
        const CellRecord *q = cell_record(h);
        if (!q || h == s->player) continue;
        if (session_spans_overlap(pl, pr, q->box_left, q->box_right) &&
            session_spans_overlap(pb, pt, q->box_bottom, q->box_top)) {
            touched[touches] = h;
            size_before[touches++] = q->size;
        }
    }

    cell_step_all(s->player, up, down, left, right, s->level, 0);
    s->step++;

    // A fragmenting contact grows the other cell; a fusing one shrinks it
    // (or leaves it at the floor).
    GoalLog *g = &s->log;
    for (int i = 0; i < touches; i++) {
        const CellRecord *q = cell_record(touched[i]);
        if (q->size <= size_before[i]) g->colours_fused |= goal_colour_bit(q);
    }
    if (respawn_request) session_respawn(s);

    const CellRecord *leader = cell_record(s->leader);
    float x, y;
    session_centre(p, &x, &y);
    if (p->size > g->largest) g->largest = p->size;
    if (leader->size > g->leader_largest) g->leader_largest = leader->size;
    for (int k = 0; k < GOAL_SIZE_COUNT; k++) {
        int at_size = p->size * 1000.0f >= (float)GOAL_SIZES[k];
        if (at_size && g->size_step[k] == GOAL_NOT_MET) g->size_step[k] = s->step;
        for (int d = 0; d < GOAL_DEPTH_COUNT; d++)
            if (at_size && y < GOAL_DEPTHS[d] && g->depth_at_size_step[d][k] == GOAL_NOT_MET)
                g->depth_at_size_step[d][k] = s->step;
    }
    for (int d = 0; d < GOAL_DEPTH_COUNT; d++)
        if (y < GOAL_DEPTHS[d] && g->depth_step[d] == GOAL_NOT_MET) g->depth_step[d] = s->step;
    if (p->size > leader->size && g->outgrew_leader_step == GOAL_NOT_MET)
        g->outgrew_leader_step = s->step;
    if ((g->colours_fused & g->colours_present) == g->colours_present &&
        g->all_colours_step == GOAL_NOT_MET)
        g->all_colours_step = s->step;
    if (s->step == (int)SESSION_STEPS_PER_MINUTE)
        g->colours_fused_by_minute1 = goal_bit_count(g->colours_fused & g->colours_present);
}

// ---------------------------------------------------------------------------
// The way round the walls: a coarse grid over the level, each square open
// water or wall, and how far each lies from the nearest wall.

enum {
    NAV_COLS = 128, // a square is 1/64 of a world unit: a newborn player is two across
    NAV_ROWS = 256,
    NAV_SQUARES = NAV_COLS * NAV_ROWS,
    NAV_STRAIGHT = 10, // path costs of a move along an axis and along a diagonal
    NAV_DIAGONAL = 14,
    NAV_FAR = 1 << 30,
};
inline constexpr float NAV_SQUARE = 1.0f / 64.0f;
inline constexpr float NAV_LEFT = -1.0f, NAV_BOTTOM = -2.0f;
inline constexpr float NAV_WALL = 0.3f; // the wall strength at which the soft body brakes

typedef struct NavGrid {
    unsigned char open[NAV_SQUARES];
    int clearance[NAV_SQUARES]; // path cost to the nearest wall square
} NavGrid;

inline int nav_square_of(float x, float y) {
    int c = (int)floorf((x - NAV_LEFT) / NAV_SQUARE),
        r = (int)floorf((y - NAV_BOTTOM) / NAV_SQUARE);
    if (c < 0) c = 0;
    if (c >= NAV_COLS) c = NAV_COLS - 1;
    if (r < 0) r = 0;
    if (r >= NAV_ROWS) r = NAV_ROWS - 1;
    return r * NAV_COLS + c;
}

inline void nav_centre_of(int square, float *x, float *y) {
    *x = NAV_LEFT + ((float)(square % NAV_COLS) + 0.5f) * NAV_SQUARE;
    *y = NAV_BOTTOM + ((float)(square / NAV_COLS) + 0.5f) * NAV_SQUARE;
}

// A binary heap of (cost, square) for the grid's searches.
typedef struct NavHeap {
    int count;
    int cost[NAV_SQUARES * 4];
    int square[NAV_SQUARES * 4];
} NavHeap;

inline void nav_heap_push(NavHeap *h, int cost, int square) {
    int i = h->count++;
    while (i > 0) {
        int up = (i - 1) / 2;
        if (h->cost[up] <= cost) break;
        h->cost[i] = h->cost[up];
        h->square[i] = h->square[up];
        i = up;
    }
    h->cost[i] = cost;
    h->square[i] = square;
}

inline void nav_heap_pop(NavHeap *h, int *cost, int *square) {
    *cost = h->cost[0];
    *square = h->square[0];
    int last_cost = h->cost[--h->count], last_square = h->square[h->count];
    int i = 0;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= h->count) break;
        if (child + 1 < h->count && h->cost[child + 1] < h->cost[child]) child++;
        if (h->cost[child] >= last_cost) break;
        h->cost[i] = h->cost[child];
        h->square[i] = h->square[child];
        i = child;
    }
    h->cost[i] = last_cost;
    h->square[i] = last_square;
}

inline const int NAV_STEP_COL[8] = {1, -1, 0, 0, 1, 1, -1, -1};
inline const int NAV_STEP_ROW[8] = {0, 0, 1, -1, 1, -1, 1, -1};

// The neighbour of a square in one of eight directions, or -1 off the grid.
inline int nav_neighbour(int square, int k) {
    int c = square % NAV_COLS + NAV_STEP_COL[k], r = square / NAV_COLS + NAV_STEP_ROW[k];
    if (c < 0 || c >= NAV_COLS || r < 0 || r >= NAV_ROWS) return -1;
    return r * NAV_COLS + c;
}

inline int nav_move_cost(int k) {
    return k < 4 ? NAV_STRAIGHT : NAV_DIAGONAL;
}

// Samples the level's collision map at every square's centre, then spreads
// the distance from the walls.
inline void nav_build(NavGrid *g, NavHeap *heap, int level) {
    heap->count = 0;
    for (int i = 0; i < NAV_SQUARES; i++) {
        float x, y;
        nav_centre_of(i, &x, &y);
        g->open[i] = mesh_sample(level, x, y, 1.0f) < NAV_WALL;
        g->clearance[i] = g->open[i] ? NAV_FAR : 0;
        if (!g->open[i]) nav_heap_push(heap, 0, i);
    }
    while (heap->count > 0) {
        int cost, square;
        nav_heap_pop(heap, &cost, &square);
        if (cost > g->clearance[square]) continue;
        for (int k = 0; k < 8; k++) {
            int n = nav_neighbour(square, k);
            if (n < 0 || cost + nav_move_cost(k) >= g->clearance[n]) continue;
            g->clearance[n] = cost + nav_move_cost(k);
            nav_heap_push(heap, g->clearance[n], n);
        }
    }
}

// ---------------------------------------------------------------------------
// The players. Each gives the keys of the next step.

typedef enum PlayerKind {
    PLAYER_FEEDS,              // the card: food, no threats, and grows
    PLAYER_DESCENDS,           // the card, with a goal line "reach the deep"
    PLAYER_COLLECTS,           // the card, with a goal line "fuse with every colour"
    PLAYER_GROWS_THEN_DESCENDS // the card, with "grow to a size, then reach the deep"
} PlayerKind;

typedef enum IgnoringKind {
    IGNORING_MASHES, // a random arrow held for one to two seconds at a time
    IGNORING_DOWN,   // Down held throughout
} IgnoringKind;

typedef struct Keys {
    int up, down, left, right;
} Keys;

// The script's own random numbers, apart from the game's one generator so
// that playing does not change what the cells draw.
inline unsigned script_random(unsigned *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// What the script does with each step, tuned by hand on a few seeds.
inline constexpr int SCRIPT_REPLAN_STEPS = 10;    // a new look at the cave every third of a second
inline constexpr float SCRIPT_SEEN = 0.6f;        // threats farther than this cost the path nothing
inline constexpr float SCRIPT_THREAT_GAP = 0.03f; // threats this near in their path cost a lot
inline constexpr int SCRIPT_THREAT_COST = 40;     // times the cost of a square near a threat
inline constexpr int SCRIPT_TIGHT_COST = 6;      // times the cost of a square tighter than the body
inline constexpr float SCRIPT_REPEL_GAP = 0.03f; // a threat this near pushes the steering away
inline constexpr float SCRIPT_REPEL = 3.0f;      // how hard, at contact
inline constexpr int SCRIPT_LOOK_AHEAD = 4;      // squares along the path to steer at
inline constexpr float SCRIPT_KEY_SHARE = 0.38f; // a key is held when its axis has this share
inline constexpr int SCRIPT_STUCK_STEPS = 90;    // three seconds with less movement than this...
inline constexpr float SCRIPT_STUCK_MOVE = 0.01f;
inline constexpr int SCRIPT_WIGGLE_STEPS = 20; // ...and random keys for two thirds of a second
inline constexpr float SCRIPT_SWITCH = 0.7f;   // another target must be this much nearer
// A cell chased this long close by without a touch is out of reach (tucked
// into a nook the body does not fit, or pushed along): it is left alone for a while.
inline constexpr int SCRIPT_GIVE_UP_STEPS = 150;
inline constexpr float SCRIPT_CLOSE = 0.05f;
inline constexpr int SCRIPT_SHUN_STEPS = 900;
// The player who keeps greyish looks this far ahead on a food's colour (the
// share a second and a half of contact gives), and weighs it this much.
inline constexpr float SCRIPT_TINT_SHARE = 0.27f;
inline constexpr float SCRIPT_TINT_WEIGHT = 4.0f;
inline constexpr float SCRIPT_GREY_LIMIT = 0.27f; // the exchange rule's greyish limit
// Where the scripted player heads for the deep: the floor of the leader's lair.
inline constexpr float SCRIPT_DEEP_X = -0.05f, SCRIPT_DEEP_Y = -1.85f;

typedef struct ScriptedPlayer {
    PlayerKind kind;
    // The card also says that cells of many colours keep a cell greyish: food
    // that would leave it greyer is taken before food that would colour it.
    int keeps_grey;
    int grow_to;     // readout units: the size at which PLAYER_GROWS_THEN_DESCENDS turns downwards
    int target;      // the cell it chases, 0 for none
    int chase_steps; // steps close to the target since it was last touched
    int shunned_until[CELL_CAPACITY]; // step until which a cell given up on is left alone
    int replan;                       // steps until the next look
    float way_x, way_y;
    int has_way;
    float still_x, still_y; // where it stood when the stuck clock started
    int still_steps;
    int wiggle_steps;
    Keys wiggle;
    unsigned random;
    int cost[NAV_SQUARES];
    int from[NAV_SQUARES];
    int penalty[NAV_SQUARES]; // cost factor of entering the square, this look
    NavGrid grid;
    NavHeap heap;
} ScriptedPlayer;

// Once per session, after session_start.
inline void script_start(ScriptedPlayer *sp, const Session *s, PlayerKind kind, int grow_to,
                         int keeps_grey, unsigned seed) {
    sp->kind = kind;
    sp->keeps_grey = keeps_grey;
    sp->grow_to = grow_to;
    sp->target = 0;
    sp->chase_steps = 0;
    memset(sp->shunned_until, 0, sizeof sp->shunned_until);
    sp->replan = 0;
    sp->has_way = 0;
    sp->still_steps = sp->wiggle_steps = 0;
    sp->still_x = sp->still_y = 0.0f;
    sp->random = seed * 2654435761u + 1u;
    nav_build(&sp->grid, &sp->heap, s->level);
}

// Half the side of a cell's contact core: two cells touch when their cores
// meet, and the cues draw the membrane about there.
inline float script_radius(const CellRecord *c) {
    return (c->box_right - c->box_left) / 2.0f;
}

// The step's contact: the two contact boxes overlap on both axes.
inline int script_touching(const CellRecord *a, const CellRecord *b) {
    return session_spans_overlap(a->box_left, a->box_right, b->box_left, b->box_right) &&
           session_spans_overlap(a->box_bottom, a->box_top, b->box_bottom, b->box_top);
}

inline float script_gap(const CellRecord *a, const CellRecord *b) {
    float ax, ay, bx, by;
    session_centre(a, &ax, &ay);
    session_centre(b, &bx, &by);
    return hypotf(ax - bx, ay - by) - script_radius(a) - script_radius(b);
}

// Squares within reach of a threat cost more to enter, and squares tighter
// than the player's body too: the search goes round both where it can.
inline void script_penalties(ScriptedPlayer *sp, const Session *s, const CellRecord *p) {
    float body = script_radius(p);
    int tight = (int)(body / NAV_SQUARE * (float)NAV_STRAIGHT);
    for (int i = 0; i < NAV_SQUARES; i++)
        sp->penalty[i] = sp->grid.clearance[i] < tight ? SCRIPT_TIGHT_COST : 1;
    float px, py;
    session_centre(p, &px, &py);
    for (int h = 1; h < CELL_CAPACITY; h++) {
        const CellRecord *q = cell_record(h);
        if (!q || h == s->player || cell_exchange_rule(p, q) != CELL_FRAGMENT) continue;
        float qx, qy;
        session_centre(q, &qx, &qy);
        float reach = script_radius(q) + body + SCRIPT_THREAT_GAP;
        if (hypotf(qx - px, qy - py) > SCRIPT_SEEN + reach) continue;
        int c0 = (int)floorf((qx - reach - NAV_LEFT) / NAV_SQUARE);
        int c1 = (int)floorf((qx + reach - NAV_LEFT) / NAV_SQUARE);
        int r0 = (int)floorf((qy - reach - NAV_BOTTOM) / NAV_SQUARE);
        int r1 = (int)floorf((qy + reach - NAV_BOTTOM) / NAV_SQUARE);
        for (int r = r0 < 0 ? 0 : r0; r <= r1 && r < NAV_ROWS; r++)
            for (int c = c0 < 0 ? 0 : c0; c <= c1 && c < NAV_COLS; c++) {
                float x, y;
                nav_centre_of(r * NAV_COLS + c, &x, &y);
                if (hypotf(x - qx, y - qy) < reach)
                    sp->penalty[r * NAV_COLS + c] = SCRIPT_THREAT_COST;
            }
    }
}

// Path costs from the player's square over open water, within sight.
inline void script_search(ScriptedPlayer *sp, int start) {
    for (int i = 0; i < NAV_SQUARES; i++) {
        sp->cost[i] = NAV_FAR;
        sp->from[i] = -1;
    }
    sp->heap.count = 0;
    sp->cost[start] = 0;
    nav_heap_push(&sp->heap, 0, start);
    while (sp->heap.count > 0) {
        int cost, square;
        nav_heap_pop(&sp->heap, &cost, &square);
        if (cost > sp->cost[square]) continue;
        for (int k = 0; k < 8; k++) {
            int n = nav_neighbour(square, k);
            if (n < 0 || !sp->grid.open[n]) continue;
            int next = cost + nav_move_cost(k) * sp->penalty[n];
            if (next >= sp->cost[n]) continue;
            sp->cost[n] = next;
            sp->from[n] = square;
            nav_heap_push(&sp->heap, next, n);
        }
    }
}

// The nearest square of open water to (x, y), spiralling out a little: a
// cell pressed against a wall may have its centre over the wall's edge.
inline int script_open_square(const ScriptedPlayer *sp, float x, float y) {
    int centre = nav_square_of(x, y);
    if (sp->grid.open[centre]) return centre;
    int cc = centre % NAV_COLS, cr = centre / NAV_COLS;
    for (int ring = 1; ring <= 4; ring++)
        for (int r = cr - ring; r <= cr + ring; r++)
            for (int c = cc - ring; c <= cc + ring; c++) {
                if (r < 0 || r >= NAV_ROWS || c < 0 || c >= NAV_COLS) continue;
                if (sp->grid.open[r * NAV_COLS + c]) return r * NAV_COLS + c;
            }
    return centre;
}

// Whether the card's goal line sends this player after food now.
inline int script_wants_food(const ScriptedPlayer *sp, const CellRecord *p) {
    if (sp->kind == PLAYER_DESCENDS) return 0;
    if (sp->kind == PLAYER_GROWS_THEN_DESCENDS) return p->size * 1000.0f < (float)sp->grow_to;
    return 1;
}

// A cell's distance from grey, as the exchange rule measures the player's.
inline float script_saturation(float r, float g, float b) {
    return (r - g) * (r - g) + (g - b) * (g - b) + (b - r) * (b - r);
}

// How much dearer food is for the player who keeps greyish: by the player's
// distance from grey after a second or so on that food, against the limit.
inline float script_tint_factor(const CellRecord *p, const CellRecord *q) {
    float r = p->red + SCRIPT_TINT_SHARE * (q->red - p->red);
    float g = p->green + SCRIPT_TINT_SHARE * (q->green - p->green);
    float b = p->blue + SCRIPT_TINT_SHARE * (q->blue - p->blue);
    return 1.0f + SCRIPT_TINT_WEIGHT * script_saturation(r, g, b) / SCRIPT_GREY_LIMIT;
}

// The food cell with the cheapest way to it, keeping the one it chases
// unless another is clearly nearer. The collector takes a colour it lacks
// over any other. 0 when no food is in reach.
inline int script_choose_food(ScriptedPlayer *sp, const Session *s, const CellRecord *p) {
    int best = 0;
    long best_cost = NAV_FAR;
    long kept_cost = NAV_FAR;
    float px, py;
    session_centre(p, &px, &py);
    for (int h = 1; h < CELL_CAPACITY; h++) {
        const CellRecord *q = cell_record(h);
        if (!q || h == s->player || cell_exchange_rule(p, q) == CELL_FRAGMENT) continue;
        if (sp->shunned_until[h] > s->step) continue;
        float qx, qy;
        session_centre(q, &qx, &qy);
        int square = script_open_square(sp, qx, qy);
        long cost = sp->cost[square];
        if (cost >= NAV_FAR) continue;
        if (sp->keeps_grey) cost = (long)((float)cost * script_tint_factor(p, q));
        if (sp->kind == PLAYER_COLLECTS && !(s->log.colours_fused & goal_colour_bit(q)))
            cost /= 4; // a new colour is worth a longer swim
        if (h == sp->target) kept_cost = cost;
        if (cost < best_cost) {
            best_cost = cost;
            best = h;
        }
    }
    if (kept_cost < NAV_FAR && best_cost > kept_cost * SCRIPT_SWITCH) return sp->target;
    if (best != sp->target) sp->chase_steps = 0;
    return best;
}

// Sets the waypoint: a few squares along the cheapest path to the goal square.
inline void script_way_to(ScriptedPlayer *sp, int start, int goal) {
    if (sp->cost[goal] >= NAV_FAR) {
        sp->has_way = 0;
        return;
    }
    // Walk back from the goal; keep the square SCRIPT_LOOK_AHEAD from the start.
    int path[NAV_SQUARES / 4];
    int n = 0;
    for (int sq = goal; sq >= 0 && sq != start && n < NAV_SQUARES / 4; sq = sp->from[sq])
        path[n++] = sq;
    int pick = n - SCRIPT_LOOK_AHEAD;
    if (pick < 0) pick = 0;
    if (n == 0) {
        nav_centre_of(goal, &sp->way_x, &sp->way_y);
    } else {
        nav_centre_of(path[pick], &sp->way_x, &sp->way_y);
    }
    sp->has_way = 1;
}

inline Keys script_keys_towards(float dx, float dy) {
    Keys k = {0, 0, 0, 0};
    float len = hypotf(dx, dy);
    if (len <= 0.0f) return k;
    k.right = dx > SCRIPT_KEY_SHARE * len;
    k.left = dx < -SCRIPT_KEY_SHARE * len;
    k.up = dy > SCRIPT_KEY_SHARE * len;
    k.down = dy < -SCRIPT_KEY_SHARE * len;
    return k;
}

inline Keys script_random_keys(unsigned *state) {
    Keys k = {0, 0, 0, 0};
    switch (script_random(state) % 4) {
    case 0:
        k.up = 1;
        break;
    case 1:
        k.down = 1;
        break;
    case 2:
        k.left = 1;
        break;
    default:
        k.right = 1;
        break;
    }
    return k;
}

// The keys the card-following player holds for the next step.
inline Keys script_keys(ScriptedPlayer *sp, const Session *s) {
    const CellRecord *p = cell_record(s->player);
    float px, py;
    session_centre(p, &px, &py);

    // Held against a wall or a crowd: a few random presses, as a player would.
    if (sp->wiggle_steps > 0) {
        sp->wiggle_steps--;
        return sp->wiggle;
    }
    if (++sp->still_steps >= SCRIPT_STUCK_STEPS) {
        int stuck = hypotf(px - sp->still_x, py - sp->still_y) < SCRIPT_STUCK_MOVE;
        sp->still_steps = 0;
        sp->still_x = px;
        sp->still_y = py;
        if (stuck && !player_touching) {
            sp->wiggle_steps = SCRIPT_WIGGLE_STEPS;
            sp->wiggle = script_random_keys(&sp->random);
            sp->replan = 0;
            return sp->wiggle;
        }
    }

    if (sp->target && !cell_record(sp->target)) sp->target = 0;
    const CellRecord *t = sp->target ? cell_record(sp->target) : NULL;
    if (t && script_touching(p, t)) sp->chase_steps = 0;
    if (t && script_gap(p, t) < SCRIPT_CLOSE && ++sp->chase_steps > SCRIPT_GIVE_UP_STEPS) {
        sp->shunned_until[sp->target] = s->step + SCRIPT_SHUN_STEPS;
        sp->target = 0;
        sp->replan = 0;
    }
    if (sp->target && cell_exchange_rule(p, cell_record(sp->target)) == CELL_FRAGMENT) {
        sp->target = 0; // its mark turned to a threat: leave it at once
        sp->replan = 0;
    }
    if (--sp->replan <= 0) {
        sp->replan = SCRIPT_REPLAN_STEPS;
        int start = script_open_square(sp, px, py);
        script_penalties(sp, s, p);
        sp->penalty[start] = 1;
        script_search(sp, start);
        int goal = -1;
        if (script_wants_food(sp, p)) {
            sp->target = script_choose_food(sp, s, p);
            if (sp->target) {
                float tx, ty;
                session_centre(cell_record(sp->target), &tx, &ty);
                goal = script_open_square(sp, tx, ty);
            }
        } else {
            sp->target = 0;
            goal = script_open_square(sp, SCRIPT_DEEP_X, SCRIPT_DEEP_Y);
        }
        if (goal >= 0)
            script_way_to(sp, start, goal);
        else
            sp->has_way = 0;
    }

    float dx = 0.0f, dy = 0.0f;
    if (sp->target) {
        // Near its food it steers at the cell itself, which moves.
        const CellRecord *t = cell_record(sp->target);
        float tx, ty;
        session_centre(t, &tx, &ty);
        if (script_gap(p, t) < 2.0f * script_radius(p) || !sp->has_way) {
            dx = tx - px;
            dy = ty - py;
        } else {
            dx = sp->way_x - px;
            dy = sp->way_y - py;
        }
    } else if (sp->has_way) {
        dx = sp->way_x - px;
        dy = sp->way_y - py;
    }
    float len = hypotf(dx, dy);
    if (len > 0.0f) {
        dx /= len;
        dy /= len;
    }
    // Threats close by push the steering away from them.
    for (int h = 1; h < CELL_CAPACITY; h++) {
        const CellRecord *q = cell_record(h);
        if (!q || h == s->player || cell_exchange_rule(p, q) != CELL_FRAGMENT) continue;
        float gap = script_gap(p, q);
        if (gap > SCRIPT_REPEL_GAP) continue;
        float qx, qy;
        session_centre(q, &qx, &qy);
        float away_x = px - qx, away_y = py - qy, d = hypotf(away_x, away_y);
        if (d <= 0.0f) continue;
        float w = SCRIPT_REPEL * (SCRIPT_REPEL_GAP - (gap > 0.0f ? gap : 0.0f)) / SCRIPT_REPEL_GAP;
        dx += w * away_x / d;
        dy += w * away_y / d;
    }
    return script_keys_towards(dx, dy);
}

// A player who ignores the card.
typedef struct IgnoringPlayer {
    IgnoringKind kind;
    Keys held;
    int hold_steps;
    unsigned random;
} IgnoringPlayer;

inline constexpr int MASH_HOLD_MIN = 30; // one to two seconds per arrow
inline constexpr int MASH_HOLD_SPAN = 31;

inline void ignoring_start(IgnoringPlayer *ip, IgnoringKind kind, unsigned seed) {
    ip->kind = kind;
    ip->hold_steps = 0;
    ip->random = seed * 2246822519u + 7u;
}

inline Keys ignoring_keys(IgnoringPlayer *ip) {
    if (ip->kind == IGNORING_DOWN) return Keys{0, 1, 0, 0};
    if (ip->hold_steps <= 0) {
        ip->held = script_random_keys(&ip->random);
        ip->hold_steps = MASH_HOLD_MIN + (int)(script_random(&ip->random) % MASH_HOLD_SPAN);
    }
    ip->hold_steps--;
    return ip->held;
}
