// Pause on focus loss: while the game's window has lost keyboard focus or is
// iconified the world stands still, no sound starts, the mixer holds what it
// plays, and "Paused" shows. Focus coming back resumes it all.
#pragma once

extern int focus_paused; // the world waits for the window's focus

// Resumes without touching the mixer (a reset of play).
void focus_pause_reset(void);
// Takes the window's state from the input arrays and pauses or resumes the
// mixer when it changed. 1 while paused.
int focus_pause_update(void);
// The "Paused" label, centred (between hud_begin and hud_end). Nothing
// while not paused.
void focus_pause_draw(void);
