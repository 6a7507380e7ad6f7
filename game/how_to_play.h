// The how-to-play card: the keys and the rule in plain English, over a world
// that waits. It comes up by itself on the first start, when play first shows
// (the loading logo faded, the menu closed), and whenever the player asks for
// it; any key puts it away.
#pragma once

extern int how_to_play_seen;    // put away once; kept in the settings file
extern int how_to_play_pending; // comes up by itself as soon as it may
extern int how_to_play_shown;   // the card is up and the world waits

// At start-up, after the settings are read: the card will come up unless seen.
void how_to_play_start(void);
// Puts the card away (a reset of play); a card still to come by itself stays so.
void how_to_play_reset(void);
// One frame's keys: while the card is up any key puts it away (and does
// nothing else); otherwise the help key brings it up. may_come says whether
// a pending card may come up now. 1 while the card is up after the step.
int how_to_play_step(int may_come);
// The card, centred (between hud_begin and hud_end). Nothing while put away.
void how_to_play_draw(void);
