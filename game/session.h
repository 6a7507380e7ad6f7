// What the game adds around the play frame's own steps, behind one update
// and one draw: the pause (its key and the window's focus), the how-to-play
// card, the goal with its result card and the records, the marks on the cells
// and the player's ring, the size readout, the moment of a break-up, the
// sound keys, the overlays' key and the zoom key. While none of them is used
// the frame runs its own steps as they are; no key of theirs changes the
// world's pace except the pause, the cards and the break-up's moment, which
// hold it whatever the overlays' key says.
#pragma once

// A new game: every addition back to its start (the texture table was
// reset, so their labels are made again).
void session_reset(void);
// After the settings are read at start-up: the card comes up unless seen, and
// records that do not check out read as none.
void session_start(void);
// 1 while an addition holds the world: the frame then draws it as it stands
// and steps nothing. Up to date from the window's state at every call.
int session_holds(void);
// Once per frame that runs, after the cells stepped (stepped 1), or in place
// of the steps while the world is held (stepped 0): the keys of the additions,
// what the step did (the player's state, its size against the goal and the
// records, a break-up), and the additions' clocks. Keeps the settings and the
// records that changed.
void session_update(int stepped);
// The additions over the frame's picture: the ring and the marks in the
// world, then the display in window pixels.
void session_draw(void);
// The game ends: the records of the game are kept.
void session_end(void);
