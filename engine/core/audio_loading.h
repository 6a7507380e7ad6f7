// Sounds and music from their files, made ready ahead on the loading workers
// (work_ahead) in the order start-up takes them. A sound is decoded on a
// worker into 16-bit samples at its file's own rate, and converted to the
// mixer's format when it is taken; the music's file is read whole on a
// worker, and plays from memory. A sound that would take more than
// AUDIO_SOUND_LIMIT bytes is refused from its headers, before any decoding,
// and a quit request stops a decoding at its next read.
#pragma once

#include <SDL_mixer.h>

enum {
    AUDIO_RATE = 44100, // the mixer's samples a second, each of two channels of 16 bits
    AUDIO_CHANNELS = 2,
    AUDIO_SAMPLE_BYTES = 2,
    // The most a sound may take as the mixer holds it: the game's longest,
    // 16 s, takes 2.8 MB; a sound this large is none of the game's own.
    AUDIO_SOUND_LIMIT = 64 << 20,
    // A larger music file plays from its file as it goes, not from memory.
    AUDIO_MUSIC_LIMIT = 64 << 20,
    AUDIO_AHEAD_CAPACITY = 16, // sounds and music made ready ahead and not yet taken
};

// Queues the decoding of the sound at path on a worker, for a later
// audio_load_sound of the same path. 1 when queued; 0 when that call is to
// decode it itself.
int audio_sound_ahead(const char *path);
// The sound at path as a chunk in the mixer's format: the earliest decoding
// queued for its path, waited for while the loading screen ticks, or else
// decoded now. A file that is not Ogg Vorbis goes to the mixer's own loader
// instead. Null, SDL's error saying why, when the mixer is not open, the file
// cannot be read or decoded, the sound would take more than
// AUDIO_SOUND_LIMIT bytes, or a quit has been requested.
Mix_Chunk *audio_load_sound(const char *path);
// Queues reading the music file at path on a worker, for a later
// audio_load_music of the same path. 1 when queued; 0 when that call is to
// read it itself.
int audio_music_ahead(const char *path);
// The music at path, playing from its bytes as read ahead (or read now), or
// from its file when it is larger than AUDIO_MUSIC_LIMIT. Null, SDL's error
// saying why, when the file cannot be read or is no music the mixer knows,
// or a quit has been requested.
Mix_Music *audio_load_music(const char *path);
