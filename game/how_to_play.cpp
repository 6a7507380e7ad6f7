/*
 * Shows the how-to-play card over a waiting world. how_to_play_start, at a new game, marks the
 * card pending until it has once been put away by a key; how_to_play_step, called each frame,
 * raises it on the help control or, when the caller allows, for a pending start, and while it is
 * up puts it away at the first key or joystick release and marks it seen. how_to_play_draw draws
 * it while shown; how_to_play_reset drops it without marking it seen.
 */
#include "game/how_to_play.h"

#include "engine/core/screen.h"
#include "game/controls.h"
#include "game/hud.h"

int how_to_play_seen = 0;
int how_to_play_pending = 0;
int how_to_play_shown = 0;

static HudLabel card_label;

// The card's text: the keys, then the rule as the cell step applies it.
static const HudLine card_lines[] = {
    {"How to play", 1.0f, 0.9f, 0.6f, 24},
    {"", 0, 0, 0, 6},
    {"Goal: grow your cell to size 100. The readout shows how far.", 1.0f, 1.0f, 0.6f, 0},
    {"", 0, 0, 0, 6},
    {"Steer your cell with the arrow keys, W A S D or a gamepad.", 0.9f, 0.95f, 1.0f, 0},
    {"While your cell is greyish, it grows on every cell it touches;", 0.9f, 0.95f, 1.0f, 0},
    {"cells of many colours keep it greyish. Once it is coloured,", 0.9f, 0.95f, 1.0f, 0},
    {"cells of a similar colour still feed it, but a clearly different", 0.9f, 0.95f, 1.0f, 0},
    {"colour breaks it up. Broken down too far, it goes back to the start.", 0.9f, 0.95f, 1.0f, 0},
    {"", 0, 0, 0, 6},
    {"Your ring is whole while you are greyish, broken once coloured.", 0.75f, 0.9f, 1.0f, 0},
    {"A triangle with ! marks a cell that would break you; + marks food.", 0.75f, 0.9f, 1.0f, 0},
    {"", 0, 0, 0, 6},
    {"Esc menu   P pause   F1 this card   H hide marks   Z zoom with size", 0.75f, 0.9f, 1.0f, 14},
    {"M sound   - + volume", 0.75f, 0.9f, 1.0f, 14},
    {"", 0, 0, 0, 6},
    {"Press any key to play", 1.0f, 1.0f, 0.6f, 0},
};
static const int CARD_LINES = (int)(sizeof card_lines / sizeof card_lines[0]);

void how_to_play_start(void) {
    how_to_play_pending = !how_to_play_seen;
}

void how_to_play_reset(void) {
    how_to_play_shown = 0;
}

// The card comes up only with its text: without the font it would be an
// empty panel over a world that waits.
static void how_to_play_show(void) {
    if (!card_label.canvas) hud_label_render(&card_label, 600, 440, card_lines, CARD_LINES);
    // Without the font the label's width stays 0, so the card stays hidden, and the pending
    // request is already spent.
    how_to_play_shown = card_label.width > 0;
}

int how_to_play_step(int may_come) {
    if (how_to_play_shown) {
        // Every pending release is consumed here, so the release that puts the card away does not
        // also act in play.
        if (controls_take_any()) {
            how_to_play_shown = 0;
            how_to_play_seen = 1;
        }
    } else if (controls_take(CONTROL_HELP) || (how_to_play_pending && may_come)) {
        how_to_play_pending = 0;
        how_to_play_show();
    }
    return how_to_play_shown;
}

void how_to_play_draw(void) {
    if (how_to_play_shown) hud_label_card(&card_label, hud_px(18), viewport_height / 2);
}
