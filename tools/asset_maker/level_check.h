// The playability check of a level's collision map: every cell of the birth
// table is born in open water with room to grow, and one stretch of water,
// wide enough for a grown player, joins the player's start to every birth
// point; every alga has room to stand and sway; the leader can leave its lair
// and hunt the player across most of the lower cave.
// The map covers world x -1..1 and y -2..2 with square pixels; world point
// (x, y) is pixel ((x + 1) * width / 2, (2 - y) * height / 4), row 0 at the top.
#pragma once

#include "game/cell_placement.h"

#include <stdint.h>

// A probe brakes on a sample above 0.3, that is a byte of 77 or more.
enum { LEVEL_WALL_BYTE = 77 };

// Distances in world units.
#define LEVEL_MIN_CLEARANCE 0.03f // every birth point this far from any wall
#define LEVEL_PASSAGE_WIDTH 0.1f  // a grown player passes through this
#define LEVEL_CELL_TILES 8.0f     // a cell's grid is this many rest spacings across
#define LEVEL_HUNT_SHARE 0.6f     // of the lower cave's open water the leader must reach

// What the game puts into the level.
typedef struct LevelCast {
    const CellPlacement *points; // birth points; points[0] is the player's start
    int count;
    int leader; // index of the cell that hunts the player, -1 for none
    const AlgaPlacement *algae;
    int alga_count;
} LevelCast;

typedef enum LevelVerdict {
    LEVEL_OK = 0,
    LEVEL_BAD_MAP,       // not 2:1 pixels tall to wide, no buffer or no birth point
    LEVEL_WALLED_IN,     // a birth point lies in a wall or too close to one
    LEVEL_NO_LAIR,       // no open disc of the cell's grown size holds its birth point
    LEVEL_CUT_OFF,       // a birth point cannot be reached from the start by a grown player
    LEVEL_ALGA_CRAMPED,  // an alga has no room to stand and sway where it collides or is drawn
    LEVEL_LEADER_PENNED, // the leader cannot leave its lair
    LEVEL_LEADER_SHORT,  // the leader reaches too little of the lower cave
} LevelVerdict;

typedef struct LevelReport {
    LevelVerdict verdict;
    int placement; // index of the failing birth point or alga, -1 when none
    // A birth point's distance to the nearest wall, world units; for an alga,
    // how far the water reaches straight up from the level's origin; for the
    // leader's hunt, the share of the lower cave it reaches.
    float clearance;
} LevelReport;

// The game's own cast: the birth table, its leader and the two algae.
extern const LevelCast level_game_cast;

// Fills distance (width * height floats) with each pixel's distance in pixels
// to the nearest wall pixel (byte >= LEVEL_WALL_BYTE) or to the outside of the
// map, which counts as wall. Returns 0 for a bad size or null buffers.
int level_distance_field(const uint8_t *wall, int width, int height, float *distance);
// Checks the map (one byte of wall strength per pixel) against the cast, in
// this order: birth points, algae, the leader's hunt. Reports the first fault;
// LEVEL_BAD_MAP on bad input.
LevelReport level_check(const uint8_t *wall, int width, int height, const LevelCast *cast);
// A short English name of the verdict, for messages.
const char *level_verdict_name(LevelVerdict verdict);
