/*
 * Holds the mute and volume state that the settings table reads and writes. Each frame,
 * sound_control_step takes the three keys, changes that state and passes any change to the mixer.
 * It also starts sound_note, which sound_control_tick counts down and which keeps the top-right
 * label showing. The label is rendered again only when the state it shows changes.
 */
#include "game/sound_control.h"

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/hud.h"

#include <SDL_mixer.h>
#include <math.h>
#include <stdio.h>

int sound_muted = 0;
int sound_volume = SOUND_VOLUME_STEPS;
int sound_note = 0;

static HudLabel sound_label;
static int sound_label_state = -1; // the state the label shows: volume, or -1 for muted

int sound_mixer_volume(int full) {
    // Step 0 gives silence rather than the -30 dB the step formula would give.
    if (sound_muted || sound_volume <= 0) return 0;
    // Worked example: volume 7 gives 3 steps, which is -9 dB and a gain of about 0.355, so a full
    // volume of 128 becomes 45.
    int steps = sound_volume < SOUND_VOLUME_STEPS ? SOUND_VOLUME_STEPS - sound_volume : 0;
    // Equal steps in decibels sound like equal steps to the ear.
    double gain = pow(10.0, -(double)(steps * SOUND_STEP_DB) / 20.0);
    return (int)(full * gain + 0.5);
}

void sound_control_apply(void) {
    if (!audio_opened || safe_mode) return;
    // The -1 channel sets every effects channel at once.
    Mix_VolumeMusic(sound_mixer_volume(SOUND_MUSIC_VOLUME));
    Mix_Volume(-1, sound_mixer_volume(SOUND_EFFECTS_VOLUME));
}

int sound_control_step(void) {
    int mute = controls_take(CONTROL_MUTE);
    int down = controls_take(CONTROL_VOLUME_DOWN);
    int up = controls_take(CONTROL_VOLUME_UP);
    // The note starts even in safe mode, so the keys show the safe-mode message.
    if (mute || down || up) sound_note = SOUND_NOTE_FRAMES;
    // Safe mode has no sound to control: the keys only say so.
    if (safe_mode) return 0;
    // These hold the state before the keys, so the return value reports only a real change.
    int muted = sound_muted, volume = sound_volume;
    if (mute) sound_muted = !sound_muted;
    if (down && sound_volume > 0) sound_volume -= 1;
    if (up && sound_volume < SOUND_VOLUME_STEPS) sound_volume += 1;
    if (down || up) sound_muted = 0; // stepping the volume means wanting to hear it
    int changed = muted != sound_muted || volume != sound_volume;
    if (changed) sound_control_apply();
    return changed;
}

void sound_control_tick(void) {
    if (sound_note > 0) sound_note -= 1;
}

void sound_control_draw(void) {
    if (!hud_shown || sound_note <= 0) return;
    int state = sound_muted ? -1 : sound_volume;
    // A lost canvas, as after a new window, also forces a new render.
    if (state != sound_label_state || !sound_label.canvas) {
        char text[48];
        if (safe_mode)
            snprintf(text, sizeof text, "No sound in safe mode");
        else if (sound_muted)
            snprintf(text, sizeof text, "Sound off (M turns it on)");
        else
            snprintf(text, sizeof text, "Volume %d of %d", sound_volume, SOUND_VOLUME_STEPS);
        const HudLine line = {text, 0.92f, 0.97f, 1.0f, 0};
        hud_label_render(&sound_label, 280, 24, &line, 1);
        sound_label_state = state;
    }
    // Fades out over the last 20 frames: at sound_note 10, alpha is 0.5.
    float alpha = sound_note < 20 ? sound_note / 20.0f : 1.0f;
    int pad = hud_px(6), margin = hud_px(10);
    int bar_h = hud_px(6), gap = hud_px(3);
    int w = sound_label.width;
    int x = viewport_width - margin - pad - w, y = margin + pad;
    hud_panel(x - pad, y - pad, w + 2 * pad, sound_label.height + gap + bar_h + 2 * pad, 0.02f,
              0.05f, 0.1f, 0.7f * alpha);
    hud_label_draw(&sound_label, x, y, alpha);
    // One block per step, lit up to the volume (none while muted).
    int by = y + sound_label.height + gap;
    // Worked example: a 200-pixel label with a 3-pixel gap gives blocks of (200 - 27) / 10 = 17
    // pixels.
    int block = (w - (SOUND_VOLUME_STEPS - 1) * gap) / SOUND_VOLUME_STEPS;
    for (int k = 0; k < SOUND_VOLUME_STEPS; k++) {
        int lit = !sound_muted && k < sound_volume;
        hud_panel(x + k * (block + gap), by, block, bar_h, lit ? 0.5f : 0.2f, lit ? 0.9f : 0.25f,
                  lit ? 0.6f : 0.3f, alpha);
    }
}
