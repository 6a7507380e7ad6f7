#include "tools/asset_maker/music.h"

#include "tools/asset_maker/audio_dsp.h"
#include "tools/asset_maker/noise.h"
#include "tools/asset_maker/ogg_file.h"
#include "tools/asset_maker/sound_mix.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

// 24 bars of 4 beats at 80 beats a minute: 72 seconds. The piece is built in
// whole bars so its end meets its start on the beat.
constexpr int MUSIC_BARS = 24;
constexpr int BEATS_PER_BAR = 4;
constexpr int BARS_PER_CHORD = 2;
constexpr int CHORD_COUNT = MUSIC_BARS / BARS_PER_CHORD;
constexpr int MUSIC_SERIAL = 0x4D4F4B40;
static_assert(MUSIC_BARS % BARS_PER_CHORD == 0, "chords fill whole bars");
static const float BEAT = 0.75f;               // seconds
static const float BAR = BEAT * BEATS_PER_BAR; // seconds
static const float TAIL = 8.0f;                // longest ring after a note, seconds
static const float MUSIC_QUALITY = 0.35f;
static const float TWO_PI = 6.28318531f;
// The voices' levels: the tune stands out, the bass stays under the pads.
static const float PAD_GAIN = 0.12f, BASS_GAIN = 0.15f, BELL_GAIN = 0.07f, LEAD_GAIN = 0.24f;

// A slow modal round in D minor: bass note and four pad voices (MIDI numbers).
typedef struct Chord {
    int bass;
    int voices[4];
} Chord;

static const Chord CHORDS[CHORD_COUNT] = {
    {38, {53, 57, 60, 64}}, // Dm9
    {34, {50, 53, 57, 60}}, // Bbmaj7
    {31, {50, 53, 57, 58}}, // Gm9
    {33, {52, 55, 57, 62}}, // Asus
    {38, {53, 57, 60, 64}}, // Dm9
    {36, {53, 57, 60, 64}}, // Fmaj7 over C
    {34, {50, 53, 57, 64}}, // Bbmaj7 with a raised eleventh
    {36, {52, 55, 57, 62}}, // C6/9
    {31, {50, 53, 57, 58}}, // Gm9
    {34, {50, 53, 57, 60}}, // Bbmaj7
    {33, {53, 57, 62, 64}}, // Dm over A
    {33, {52, 55, 57, 62}}, // Asus, back to the top
};

// The tune's scale: D natural minor, whose notes every chord of the round
// is built from. Semitones above the tonic.
static const int SCALE[7] = {0, 2, 3, 5, 7, 8, 10};
constexpr int TONIC = 62; // D4
// The tune moves between these degrees: D4 to A5.
constexpr int TUNE_LOWEST = 0, TUNE_HIGHEST = 11;

int music_scale_note(int degree) {
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return TONIC + 12 * octave + SCALE[degree - 7 * octave];
}

// The degree of a MIDI number of the scale, or TUNE_LOWEST - 1 when it is
// not in the tune's range.
static int scale_degree(int midi) {
    for (int degree = TUNE_LOWEST; degree <= TUNE_HIGHEST; degree++)
        if (music_scale_note(degree) == midi) return degree;
    return TUNE_LOWEST - 1;
}

// Whether a tune note would rub a semitone against the pads or the bass
// written under it (from start to end). A note the harmony itself holds never
// rubs: what it meets is already in the chord.
static int rubs(const std::vector<MusicNote> &notes, int midi, float start, float end) {
    int clash = 0;
    for (const MusicNote &n : notes) {
        if (n.instrument != MUSIC_PAD && n.instrument != MUSIC_BASS) continue;
        if (n.start >= end || n.start + n.length <= start) continue;
        int interval = ((midi - n.midi) % 12 + 12) % 12;
        if (interval == 0) return 0;
        clash = clash || interval == 1 || interval == 11;
    }
    return clash;
}

// The degrees of the two tones of the chord nearest to degree, in the
// tune's octave, nearest first.
static void nearest_chord_tones(const Chord *chord, int degree, int nearest[2]) {
    nearest[0] = nearest[1] = TUNE_HIGHEST * 2;
    for (int v = 0; v < 4; v++) {
        int tone = scale_degree(chord->voices[v] + 12);
        if (abs(tone - degree) < abs(nearest[0] - degree)) {
            nearest[1] = nearest[0];
            nearest[0] = tone;
        } else if (abs(tone - degree) < abs(nearest[1] - degree)) {
            nearest[1] = tone;
        }
    }
}

static float midi_hz(int midi) {
    return 440.0f * powf(2.0f, (float)(midi - 69) / 12.0f);
}

// Band-limited sawtooth: the step is smoothed over one sample each side (polyBLEP).
static float saw(float phase, float step) {
    float value = 2.0f * phase - 1.0f;
    if (phase < step) {
        float t = phase / step;
        value -= t + t - t * t - 1.0f;
    } else if (phase > 1.0f - step) {
        float t = (phase - 1.0f) / step;
        value -= t * t + t + t + 1.0f;
    }
    return value;
}

// Attack, full level, then an exponential release after the note's length.
static float envelope(float t, float length, float attack, float release) {
    float rise = t < attack ? t / attack : 1.0f;
    float fall = t > length ? expf(-(t - length) / (release * 0.3f)) : 1.0f;
    return rise * rise * fall;
}

static void render_note(float *buffer, long frames, const MusicNote *n) {
    float hz = midi_hz(n->midi);
    float left = cosf((n->pan + 1.0f) * 0.785398f), right = sinf((n->pan + 1.0f) * 0.785398f);
    float release = n->instrument == MUSIC_PAD ? 2.5f : n->instrument == MUSIC_BELL ? 3.5f : 1.2f;
    long first = (long)(n->start * AUDIO_RATE);
    long count = (long)((n->length + release * 2.0f) * AUDIO_RATE);
    float phase[3] = {0.0f, 0.37f, 0.71f};
    DspFilter filter = {0.0f, 0.0f};
    float tuning = 0.0f;
    for (long i = 0; i < count && first + i < frames; i++) {
        float t = (float)i / AUDIO_RATE;
        float s = 0.0f;
        switch (n->instrument) {
        case MUSIC_PAD: {
            // Two saws a few cents apart, darkened by a filter that breathes
            // with the piece's own clock (24 s period, three times a loop).
            static const float detune[2] = {0.9965f, 1.0035f};
            for (int k = 0; k < 2; k++) {
                float step = hz * detune[k] / AUDIO_RATE;
                phase[k] += step;
                phase[k] -= floorf(phase[k]);
                s += saw(phase[k], step);
            }
            // Retuned every 64 samples: the sweep is far slower than that.
            if (i % 64 == 0) {
                float clock = n->start + t;
                tuning = dsp_tuning(650.0f + 450.0f * sinf(TWO_PI * clock / 24.0f));
            }
            s = dsp_filter(&filter, s * 0.5f, tuning, 1.1f, 0);
            s *= envelope(t, n->length, 1.6f, release);
            break;
        }
        case MUSIC_BASS: {
            phase[0] += hz / AUDIO_RATE;
            phase[0] -= floorf(phase[0]);
            s = sinf(TWO_PI * phase[0]) + 0.25f * sinf(2.0f * TWO_PI * phase[0]);
            s *= envelope(t, n->length, 0.25f, release) * (0.75f + 0.25f * expf(-t / 0.8f));
            break;
        }
        case MUSIC_BELL: {
            // Two-operator FM, the modulation fading faster than the tone.
            float index = 1.6f * expf(-t / 0.35f);
            float modulator = sinf(TWO_PI * hz * 2.0f * t);
            s = sinf(TWO_PI * hz * t + index * modulator) * expf(-t / 1.1f);
            s *= fminf(1.0f, t / 0.004f);
            break;
        }
        case MUSIC_LEAD: {
            // A soft flute-like voice: sine and a little third harmonic, with
            // vibrato that grows as the note is held.
            float vibrato = 1.0f + 0.004f * fminf(1.0f, t / 0.6f) * sinf(TWO_PI * 5.0f * t);
            phase[0] += hz * vibrato / AUDIO_RATE;
            phase[0] -= floorf(phase[0]);
            s = sinf(TWO_PI * phase[0]) + 0.12f * sinf(3.0f * TWO_PI * phase[0]);
            s *= envelope(t, n->length, 0.09f, release);
            break;
        }
        }
        buffer[(first + i) * 2] += s * n->gain * left;
        buffer[(first + i) * 2 + 1] += s * n->gain * right;
    }
}

std::vector<MusicNote> music_compose(void) {
    std::vector<MusicNote> notes;
    NoiseRng rng = noise_rng(0x5EAu);
    for (int c = 0; c < CHORD_COUNT; c++) {
        float start = (float)c * BARS_PER_CHORD * BAR, length = BARS_PER_CHORD * BAR;
        for (int v = 0; v < 4; v++) {
            MusicNote pad = {MUSIC_PAD,           start,    length - 0.5f,
                             CHORDS[c].voices[v], PAD_GAIN, -0.6f + 0.4f * v};
            notes.push_back(pad);
        }
        MusicNote bass = {MUSIC_BASS, start, BAR * 1.4f, CHORDS[c].bass + 12, BASS_GAIN, 0.0f};
        notes.push_back(bass);
        MusicNote fifth = {MUSIC_BASS,          start + BAR * 1.5f, BAR * 0.4f,
                           CHORDS[c].bass + 19, BASS_GAIN * 0.6f,   0.0f};
        notes.push_back(fifth);
    }
    // Bells: a wandering arpeggio over the chord tones in eighth notes, sparse
    // at the ends of the loop and busier in the middle.
    int walk = 1;
    for (int slot = 0; slot < MUSIC_BARS * BEATS_PER_BAR * 2; slot++) {
        int bar = slot / (BEATS_PER_BAR * 2);
        float density = bar < 4 || bar >= 20 ? 0.3f : 0.55f;
        if (noise_unit(&rng) >= density) continue;
        const Chord *chord = &CHORDS[bar / BARS_PER_CHORD];
        walk += noise_unit(&rng) < 0.5f ? 1 : -1;
        walk = walk < 0 ? 1 : (walk > 7 ? 6 : walk);
        int midi = chord->voices[walk % 4] + 12 * (1 + walk / 4);
        MusicNote bell = {MUSIC_BELL, slot * BEAT * 0.5f, 0.3f,
                          midi,       BELL_GAIN,          noise_range(&rng, -0.7f, 0.7f)};
        notes.push_back(bell);
    }
    // The tune: bars 8 to 19, notes of one to three beats that never cross a
    // bar line, landing on one of the two chord tones nearest to it at each
    // bar's start and stepping through the scale between. A step that would
    // rub against the harmony skips on a degree or turns back; if every way
    // rubs, the tune takes the nearest chord tone.
    float at = 8.0f * BAR;
    int degree = 4; // starts near A4, the middle of its range
    while (at < 20.0f * BAR - BEAT) {
        int bar = (int)(at / BAR + 0.001f);
        const Chord *chord = &CHORDS[bar / BARS_PER_CHORD];
        int beat = (int)((at - (float)bar * BAR) / BEAT + 0.5f);
        int beats = 1 + (int)(noise_unit(&rng) * 3.0f);
        beats = beats < BEATS_PER_BAR - beat ? beats : BEATS_PER_BAR - beat;
        float length = beats * BEAT * 0.9f;
        int nearest[2];
        nearest_chord_tones(chord, degree, nearest);
        if (beat == 0) {
            degree = nearest[noise_unit(&rng) < 0.6f ? 0 : 1];
        } else {
            int step = noise_unit(&rng) < 0.5f ? 1 : -1;
            const int tries[3] = {degree + step, degree + 2 * step, degree - step};
            int chosen = nearest[0];
            for (int t = 0; t < 3; t++)
                if (tries[t] >= TUNE_LOWEST && tries[t] <= TUNE_HIGHEST &&
                    !rubs(notes, music_scale_note(tries[t]), at, at + length)) {
                    chosen = tries[t];
                    break;
                }
            degree = chosen;
        }
        if (noise_unit(&rng) < 0.85f) {
            MusicNote lead = {MUSIC_LEAD, at, length, music_scale_note(degree), LEAD_GAIN, 0.15f};
            notes.push_back(lead);
        }
        at += beats * BEAT;
    }
    return notes;
}

int music_write(const char *folder) {
    const long loop = (long)(MUSIC_BARS * BAR * AUDIO_RATE);
    const long tail = (long)(TAIL * AUDIO_RATE);
    std::vector<float> buffer((size_t)(loop + tail) * 2, 0.0f);
    std::vector<MusicNote> notes = music_compose();
    for (size_t i = 0; i < notes.size(); i++)
        render_note(buffer.data(), loop + tail, &notes[i]);
    // Whatever rings past the last bar sounds again over the first ones, as it
    // does when the music loops.
    dsp_fold_tail(buffer.data(), loop, tail);
    dsp_reverb_loop(buffer.data(), loop, 0.4f, 4.0f);
    dsp_highpass(buffer.data(), loop, 30.0f, 1);
    dsp_normalise_loudness(buffer.data(), loop, loop, MIX_MUSIC_LUFS - MIX_MUSIC_GAIN_DB);
    std::string path = std::string(folder) + "/musica.ogg";
    if (oggfile_write(path.c_str(), buffer.data(), loop, AUDIO_CHANNELS, AUDIO_RATE, MUSIC_QUALITY,
                      MUSIC_SERIAL))
        return 1;
    fprintf(stderr, "asset maker: cannot write musica.ogg\n");
    return 0;
}
