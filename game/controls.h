// The game's controls and the inputs that work each one: keys, a joystick's
// stick, hat and buttons, all read from the input arrays.
#pragma once

#include "engine/core/input.h"

typedef enum Control {
    CONTROL_UP, // the four steer the player's cell
    CONTROL_DOWN,
    CONTROL_LEFT,
    CONTROL_RIGHT,
    CONTROL_MENU,     // opens and closes the menu
    CONTROL_HELP,     // shows the how-to-play card
    CONTROL_OVERLAYS, // hides and shows the play overlays
    CONTROL_MUTE,     // turns all sound off and on
    CONTROL_VOLUME_DOWN,
    CONTROL_VOLUME_UP,
    CONTROL_PAUSE, // holds the world until pressed again
    CONTROL_ZOOM,  // lets the camera pull back as the player grows
    CONTROL_COUNT,
} Control;

// 1 while any input of the control is held; 0 for a control outside the table.
int controls_held(int control);
// Consumes one pending release of the control's inputs; 1 if there was one,
// 0 otherwise or for a control outside the table.
int controls_take(int control);
// 1 when a release of any of the control's inputs is pending, which stays
// pending; 0 otherwise or for a control outside the table.
int controls_pending(int control);
// Consumes every pending release of the keys and the joystick; 1 if there
// was any.
int controls_take_any(void);

// The keys and joystick inputs held at a moment.
typedef struct ControlsHeld {
    unsigned char down[INPUT_COUNT];
} ControlsHeld;

// Notes which keys and joystick inputs are held now.
void controls_note_held(ControlsHeld *held);
// Consumes every pending release of the keys and the joystick, as
// controls_take_any does; 1 if one of them was of an input pressed after the
// note was taken. The release of an input held at the note ends its place in
// the note: pressed again, it counts.
int controls_take_any_since(ControlsHeld *held);
