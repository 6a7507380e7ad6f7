// The moment of being broken up: the world holds still for about a second on
// the place where it happened, with a burst of fragments, a flash and a short
// line, before the camera flies back to the start.
#pragma once

enum {
    RESPAWN_HOLD_FRAMES = 36,  // the world waits this many frames
    RESPAWN_LINE_FRAMES = 105, // the line stays this long, the flight back included
    RESPAWN_FLASH_FRAMES = 10,
};

extern int respawn_hold;   // frames the world still waits
extern int respawn_line;   // frames the line still shows
extern float respawn_best; // the largest size of the life that ended, told under the line

void respawn_moment_reset(void);
// The player broke up at (x, y, z) with radius r and this colour, its largest
// size of that life best: starts the moment. The world waits through it
// whether or not the overlays show it.
void respawn_moment_start(float x, float y, float z, float r, float red, float green, float blue,
                          float best);
// Counts the moment down by one frame.
void respawn_moment_tick(void);
// The burst, in the view of the last applied camera.
void respawn_moment_draw(void);
// The flash and the line, in window pixels (between hud_begin and hud_end).
void respawn_moment_draw_hud(void);
