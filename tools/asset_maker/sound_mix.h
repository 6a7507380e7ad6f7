// The game's mix, planned by loudness. The game plays the ambience on a
// channel of its own and every effect at full volume, and the music at a
// quarter of full volume; the mixer adds them all and clips. The levels below
// keep the bed (ambience and music) under the effects, and leave room for
// three effects that start together over the bed without clipping.
#pragma once

#include "tools/asset_maker/audio_dsp.h"

// Effects are weighed over their loudest 400 ms, as a loudness meter's
// momentary reading does.
constexpr long MIX_WINDOW = AUDIO_RATE * 4 / 10;
constexpr float MIX_FUSION_LUFS = -25.0f;
// The break-up is a warning: a little louder than any merge.
constexpr float MIX_FRAGMENT_LUFS = -24.5f;
// The ambience, over its whole loop: a bed under everything.
constexpr float MIX_AMBIENT_LUFS = -33.5f;
// The music as heard: the file is made this much louder, since the game
// plays it at a quarter of full volume (-12 dB).
constexpr float MIX_MUSIC_LUFS = -28.5f;
constexpr float MIX_MUSIC_GAIN_DB = -12.04f;
