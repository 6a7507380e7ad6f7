// The play frame: one paced game step and its drawing, with the camera that
// follows the player, the level's animated relief and the background grain.
#pragma once

#include <SDL.h>

enum {
    PLAY_STEP_MS = 33,       // a step runs when at least this much has passed
    PLAY_IDLE_SLEEP_MS = 10, // what an early call sleeps
    PLAY_LOGO_FADE_FRAMES = 50,
    PLAY_GRAIN_PERIOD = 3, // the grain works on every third call
    PLAY_GRAIN_NOISE = 10, // noise per colour byte: 0..9 subtracted
};

extern float algae_vel_x, algae_vel_y; // velocity pair shared by both algae
extern float follow_x, follow_y;       // smoothed point the camera follows
extern float follow_vx, follow_vy;     // smoothed speed of that point
extern float view_x, view_y, view_z;   // camera position after look-ahead and clamping
extern int logo_fade_count;            // frames of play so far, up to 50
extern int grain_calls;                // calls of background_grain, modulo its period

// Puts the play state (and the menu) back to its start values.
void play_reset(void);
// The frame callback: 1 to stop the frame loop (quit or the menu's exit), else 0.
int play_frame(int, int);
// Moves the follow point towards the player's centre (cx, cy) moving at
// (vx, vy), then places and applies main_camera inside the level.
void play_follow_camera(float cx, float cy, float vx, float vy);
// Writes the level's relief bytes and the shadow layer's rippling opacity for
// the clock value t (ms). Does nothing to a failed level.
void play_animate_level(Uint32 t);
// Rewrites the destination's RAM pixels as the source's with fresh noise, on
// every third call; leaves textures without RAM surfaces or of unequal size alone.
void background_grain(int source, int destination);
