// The pause: the world stands still, no sound starts, the mixer holds what
// it plays and "Paused" shows, while the window has lost keyboard focus or
// is iconified, and from a press of the pause key (P, or a gamepad's start
// button) to the next. Escape during a key pause plays on and opens the menu,
// which keeps the world running as it always does.
#pragma once

extern int pause_key;   // the pause key holds the world
extern int pause_focus; // the window has lost focus or is iconified

// Plays on without touching the mixer (a reset of play).
void pause_reset(void);
// One frame's pause key and window state, the mixer paused or resumed when
// they change; menu_open says whether the menu is up, where the key does
// nothing. 1 while paused.
int pause_update(int menu_open);
// 1 while paused: by the key, or by the window's state as it is now.
int pause_holds(void);
// The "Paused" card, high in the middle (between hud_begin and hud_end).
// Nothing while not paused.
void pause_draw(void);
