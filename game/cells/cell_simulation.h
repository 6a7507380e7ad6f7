// One step of every cell: wandering, pursuit, herding, contact and the
// player's fusion and fragmentation, the soft-body step and drawing.
#pragma once

#include "game/cells/cell_table.h"

// What the player and a cell it touches exchange.
typedef enum CellExchange {
    CELL_FUSE_GREY = 1,    // a greyish player takes matter from any cell
    CELL_FRAGMENT = 2,     // a coloured player loses matter to a clearly different colour
    CELL_FUSE_SIMILAR = 3, // a coloured player takes matter from a similar colour
} CellExchange;

// Below this size the player is broken up and sent back to the start.
inline constexpr float CELL_RESPAWN_SIZE = 0.001f;

extern int player_touching;       // the player touched a cell this step
extern int player_touched_before; // player_touching of the previous step
extern int cue_fusion1;           // sound requests, cleared by the play frame
extern int cue_fusion2;
extern int cue_fusion3;
extern int cue_fragment;
extern int respawn_request; // the player has shrunk below the minimum

// Steps every cell, drawing each after its soft-body step when draw is
// nonzero. A player that names no cell in use (0 or less included) means no
// player. Cannot fail.
void cell_step_all(int player, int up, int down, int left, int right, int collision_mesh, int draw);
// Steps and draws every cell (cell_step_all with drawing). Cannot fail.
void cell_update_all(int player, int up, int down, int left, int right, int collision_mesh);
// 1 when the cell's colour is greyish: as the player it fuses with anything.
// 0 for a null cell.
int cell_greyish(const CellRecord *cell);
// The exchange the player would make on touching the other cell now: the one
// rule the step applies and the game's cues show. CELL_FUSE_GREY for a null cell.
CellExchange cell_exchange_rule(const CellRecord *player, const CellRecord *other);
// Draws every cell as it stands, without stepping (a still frame). Cannot fail.
void cell_draw_all(void);
