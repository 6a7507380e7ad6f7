#include "game/focus_pause.h"

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/core/input.h"
#include "game/game_state.h"
#include "game/hud.h"

#include <SDL_mixer.h>

int focus_paused = 0;

static HudLabel pause_label;
static const HudLine pause_line = {"Paused", 1.0f, 1.0f, 0.85f, 30};

void focus_pause_reset(void) {
    focus_paused = 0;
}

int focus_pause_update(void) {
    int paused = input_down[INPUT_NO_FOCUS] || input_down[INPUT_ICONIFIED];
    if (paused != focus_paused && audio_opened && !safe_mode) {
        // The music and the ambient loop hold their place rather than play on.
        if (paused) {
            Mix_Pause(-1);
            Mix_PauseMusic();
        } else {
            Mix_Resume(-1);
            Mix_ResumeMusic();
        }
    }
    focus_paused = paused;
    return paused;
}

void focus_pause_draw(void) {
    if (!focus_paused) return;
    if (!pause_label.canvas) hud_label_render(&pause_label, 200, 48, &pause_line, 1);
    // High in the window, clear of the player's cell, which the camera centres.
    hud_label_card(&pause_label, hud_px(14), viewport_height / 4);
}
