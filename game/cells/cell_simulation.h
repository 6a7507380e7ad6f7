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

// Steps and draws every cell; player <= 0 means no player.
void cell_update_all(int player, int up, int down, int left, int right, int collision_mesh);
