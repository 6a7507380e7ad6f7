// The game's controls and the inputs that work each one: keys, a joystick's
// stick, hat and buttons, all read from the input arrays.
#pragma once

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
    CONTROL_COUNT,
} Control;

// 1 while any input of the control is held; 0 for a control outside the table.
int controls_held(int control);
// Consumes one pending release of the control's inputs; 1 if there was one,
// 0 otherwise or for a control outside the table.
int controls_take(int control);
// Consumes every pending release of the keys and the joystick; 1 if there
// was any.
int controls_take_any(void);
