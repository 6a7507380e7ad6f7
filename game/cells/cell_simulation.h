// One step of every cell: wandering, pursuit, herding, contact and the
// player's fusion and fragmentation, the soft-body step and drawing.
#pragma once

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
