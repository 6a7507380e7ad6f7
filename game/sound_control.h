// Sound control: a key turns music and effects off and on, two keys step the
// volume down and up; the state shows briefly and is kept in the settings file.
#pragma once

enum {
    SOUND_VOLUME_STEPS = 10, // the top step plays the game's own mix
    SOUND_STEP_DB = 3,       // each step down is this much quieter
    SOUND_MUSIC_VOLUME = 32, // the music's mixer volume at the top step: a quarter of full
    SOUND_EFFECTS_VOLUME = 128,
    SOUND_NOTE_FRAMES = 60, // the state shows this long after a change
};

extern int sound_muted;  // music and effects are off; kept in the settings file
extern int sound_volume; // 0..SOUND_VOLUME_STEPS; kept in the settings file
extern int sound_note;   // frames the state still shows

// The mixer's volume (0..128) for one of the two full volumes at the
// current state: 0 when muted or at step 0.
int sound_mixer_volume(int full);
// Gives the mixer the volumes of the current state. Nothing without audio.
void sound_control_apply(void);
// One frame's keys: mute and the two volume steps. 1 when the state changed.
int sound_control_step(void);
void sound_control_tick(void);
// The state in the top-right corner while it shows (between hud_begin and
// hud_end).
void sound_control_draw(void);
