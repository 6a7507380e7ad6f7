#include "game/pause.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/hud.h"

#include <SDL_mixer.h>

int pause_key = 0;
int pause_focus = 0;

static HudLabel pause_label[2];
static const HudLine pause_lines[2][2] = {
    {{"Paused", 1.0f, 1.0f, 0.85f, 30}, {nullptr, 0, 0, 0, 0}},
    {{"Paused", 1.0f, 1.0f, 0.85f, 30}, {"P to play on", 0.75f, 0.9f, 1.0f, 0}},
};

void pause_reset(void) {
    pause_key = 0;
    pause_focus = 0;
}

// Read from the window's state as it is now, so that a frame after the
// focus went holds at once.
int pause_holds(void) {
    return pause_key || input_down[INPUT_NO_FOCUS] || input_down[INPUT_ICONIFIED];
}

int pause_update(int menu_open) {
    int was = pause_key || pause_focus;
    pause_focus = input_down[INPUT_NO_FOCUS] || input_down[INPUT_ICONIFIED];
    // The menu keeps the world running: the key is left to it there.
    if (!menu_open && controls_take(CONTROL_PAUSE)) pause_key = !pause_key;
    // Escape from a key pause plays on; the frame's own step then opens the menu.
    if (pause_key && controls_pending(CONTROL_MENU)) pause_key = 0;
    int paused = pause_holds();
    if (paused != was && audio_opened && !safe_mode) {
        // The music and the ambient loop hold their place rather than play on.
        if (paused) {
            Mix_Pause(-1);
            Mix_PauseMusic();
        } else {
            Mix_Resume(-1);
            Mix_ResumeMusic();
        }
    }
    return paused;
}

void pause_draw(void) {
    if (!pause_holds()) return;
    // The key's pause says how it ends; focus coming back ends the other.
    int k = pause_key ? 1 : 0;
    if (!pause_label[k].canvas) hud_label_render(&pause_label[k], 200, 80, pause_lines[k], k + 1);
    // High in the window, clear of the player's cell, which the camera centres.
    hud_label_card(&pause_label[k], hud_px(14), viewport_height / 4);
}
