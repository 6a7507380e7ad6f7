// The game's music: a calm underwater piece that loops without a seam.
#pragma once

#include <vector>

typedef enum MusicInstrument { MUSIC_PAD, MUSIC_BASS, MUSIC_BELL, MUSIC_LEAD } MusicInstrument;

// One note of the piece as composed.
typedef struct MusicNote {
    MusicInstrument instrument;
    float start, length; // seconds; a note rings on past its length as it fades
    int midi;
    float gain, pan;
} MusicNote;

// The MIDI number of a degree of the tune's scale, D natural minor counted
// from D4 (degree 0); negative degrees lie below it.
int music_scale_note(int degree);

// Composes the piece: every note it plays, the harmony (pads and bass) first.
std::vector<MusicNote> music_compose(void);

// Composes, renders and writes musica.ogg into folder. Returns 0 when the
// file cannot be written.
int music_write(const char *folder);
