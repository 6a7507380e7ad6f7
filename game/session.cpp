#include "game/session.h"

#include "engine/core/engine.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/contact_cues.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/goal.h"
#include "game/how_to_play.h"
#include "game/hud.h"
#include "game/pause.h"
#include "game/play_frame.h"
#include "game/respawn_moment.h"
#include "game/settings.h"
#include "game/size_readout.h"
#include "game/sound_control.h"
#include "game/zoom.h"

#include <math.h>

void session_reset(void) {
    hud_reset();
    hud_shown = 1;
    pause_reset();
    how_to_play_reset();
    contact_cues_reset();
    size_readout_reset();
    respawn_moment_reset();
    sound_note = 0;
    goal_reset();
    zoom_reset();
}

void session_start(void) {
    how_to_play_start();
    goal_check_records();
}

int session_holds(void) {
    return pause_holds() || how_to_play_shown || goal_card_shown || respawn_hold > 0;
}

// What is kept is written at once; a safe-mode start, which read no
// settings, leaves the file as it found it.
static void session_keep(int changed) {
    if (changed && !safe_mode) settings_save(nullptr);
}

// The keys of the additions. While a card is up a key only puts it away;
// the pause key and the others act otherwise. 1 when a kept setting changed.
static int session_keys(void) {
    int seen = how_to_play_seen;
    // A first card waits for the world to be in view: the loading logo gone
    // and the menu closed, so it explains play as play begins.
    int card = how_to_play_step(logo_fade_count >= PLAY_LOGO_FADE_FRAMES && !menu_open);
    card = goal_card_step() || card;
    pause_update(menu_open || card);
    int changed = seen != how_to_play_seen;
    if (card) return changed;
    if (controls_take(CONTROL_OVERLAYS)) hud_shown = !hud_shown;
    if (controls_take(CONTROL_ZOOM)) {
        zoom_on = !zoom_on;
        changed = 1;
    }
    return sound_control_step() || changed;
}

// The player broke up in the step just taken: the moment shows where, and the
// goal counts it. The player goes back to the start at the end of the frame.
static void session_broken_up(const CellRecord *player) {
    float x, y, r, z;
    if (contact_cell_shape(player, &x, &y, &r, &z))
        respawn_moment_start(x, y, z, r, player->red, player->green, player->blue,
                             fmaxf(size_best, player->size));
    goal_broke_up();
}

// What the step just taken did, as the additions show it.
static int session_observe(void) {
    contact_cues_update(player_cell);
    size_readout_update(player_cell);
    int keep = goal_step(player_cell, PLAY_STEP_MS);
    if (!respawn_request) return keep;
    // The frame sends the player back at its end (a break-up, or the menu's
    // respawn): a new life, whose best and state start again.
    const CellRecord *player = cell_record(player_cell);
    if (player && player->size < CELL_RESPAWN_SIZE) session_broken_up(player);
    size_readout_reset();
    contact_cues_reset();
    return 1;
}

void session_update(int stepped) {
    // The clocks first: what starts in this frame shows for its whole length.
    contact_cues_tick();
    sound_control_tick();
    respawn_moment_tick();
    int changed = session_keys();
    if (stepped && session_observe()) changed |= goal_take_unsaved();
    session_keep(changed);
}

void session_draw(void) {
    // The menu's pages stand alone: the cues, the readout and the crossing's
    // line are for play.
    if (!menu_open) contact_cues_draw(player_cell);
    respawn_moment_draw();
    hud_begin();
    if (!menu_open) {
        size_readout_draw(player_cell);
        contact_cues_draw_hud();
    }
    sound_control_draw();
    respawn_moment_draw_hud();
    goal_draw();
    how_to_play_draw();
    pause_draw();
    hud_end();
}

void session_end(void) {
    session_keep(goal_take_unsaved());
}
