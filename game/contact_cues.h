// Contact cues: the ring that finds the player's cell and shows its state
// (light and dark whatever its colour; whole while the cell is greyish, in
// dashes once it is coloured, with a pulse and a short line when it crosses,
// at most once a second) and the marks on nearby cells that say what touching
// them would do now, by shape as well as colour. Every cue comes from the
// exchange rule of the cell step.
#pragma once

#include "game/cells/cell_table.h"

typedef enum ContactMark {
    CONTACT_NONE = 0,   // too far away to matter, or no player
    CONTACT_FOOD = 1,   // touching it would feed the player: a disc with a plus
    CONTACT_THREAT = 2, // touching it would break the player up: a triangle with "!"
} ContactMark;

enum {
    CONTACT_PULSE_FRAMES = 18, // the ring's pulse when the state crosses
    CONTACT_NOTE_FRAMES = 120, // the crossing's line stays this long
};

extern int contact_coloured; // the state the ring shows: 1 coloured, 0 greyish, -1 none
extern int contact_pulse;    // frames of the crossing pulse still to show
extern int contact_note;     // frames the crossing's line still shows

// Where a cell is drawn: the centre and mean half-side of its contact box as
// it stands now (the picture's membrane lies about there), and its depth. 1, or 0 (outputs
// untouched) for a null cell or a bad mesh.
int contact_cell_shape(const CellRecord *cell, float *x, float *y, float *radius, float *z);
// Forgets the state: the next update sets it without a pulse (a new life).
void contact_cues_reset(void);
// The mark the other cell carries now: by the exchange rule the step applies,
// for a cell near the player; CONTACT_NONE for a far cell or a bad handle.
ContactMark contact_mark(int player, int other);
// After a step: takes the player's state, and starts the pulse and the line
// when it crossed; the state shown changes at most once a second.
void contact_cues_update(int player);
// Counts the pulse and the line down by one frame.
void contact_cues_tick(void);
// The ring and the marks, in the view of the last applied camera.
void contact_cues_draw(int player);
// The crossing's line, in window pixels (between hud_begin and hud_end).
void contact_cues_draw_hud(void);
