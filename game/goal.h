// The goal of a game and the records kept from one game to the next. The goal
// is to grow to size GOAL_SIZE on the size readout, a size the rules allow and
// a player who follows the how-to-play card reaches in a few minutes of play.
// Its clock counts the time of the steps the world has taken since the game
// began: time the world waits (a pause, a card) does not count. Reaching it shows a result card
// (the time, the largest size, the break-ups) over a world that waits for a key; then play goes on.
// The records, the best time to the goal and the largest size ever, are kept in the settings file
// with a seal, so a damaged or hand-edited value reads as no record.
#pragma once

enum {
    GOAL_SIZE = 100,             // readout units
    GOAL_CARD_MIN_FRAMES = 24,   // a key ends the result card only after this long
    GOAL_NEW_RECORD_FRAMES = 90, // the new-record line stays this long
};

extern int goal_ms;         // the time played this game: the goal's clock
extern int goal_met_ms;     // the clock when the goal was reached; 0 until then
extern int goal_breakups;   // times the player broke up this game
extern float goal_largest;  // the largest size this game (world units)
extern int goal_card_shown; // the result card is up and the world waits
extern int goal_new_record; // frames the new-record line still shows

// Kept in the settings file; 0 is no record. A game's bests become records
// when they are kept: at the end of a life, at the goal, at the end of the
// game. A size is a record only past the size every life starts at.
extern int record_goal_tenths; // the best time to the goal, tenths of a second of play
extern int record_size_tenths; // the largest size ever, tenths of the readout
extern int record_seal;        // the check of the two
// The size record as earlier games left it, which this game sets out to beat.
extern int record_size_before;

// A new game: the clock, the break-ups and the largest size start again.
void goal_reset(void);
// After the settings are read: records whose seal does not match their
// values read as none.
void goal_check_records(void);
// One step of the world, step_ms long: the clock, the player's size against
// the goal and the records. 1 when the goal was reached in this step.
int goal_step(int player, int step_ms);
// The player broke up.
void goal_broke_up(void);
// When this game beat a record since the last call: makes its bests the
// records (for the settings file to keep) and returns 1; else 0.
int goal_take_unsaved(void);
// One frame's keys and clocks of the result card and the new-record line.
// 1 while the card is up (the world waits).
int goal_card_step(void);
// Game time as minutes and seconds, "5:43", into text (size bytes).
void goal_time_text(int tenths, char *text, int size);
// The result card, centred (between hud_begin and hud_end), and the
// new-record line. Nothing when neither shows.
void goal_draw(void);
