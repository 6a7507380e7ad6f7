#include "tools/asset_maker/sound_effects.h"

#include "tools/asset_maker/audio_dsp.h"
#include "tools/asset_maker/noise.h"
#include "tools/asset_maker/ogg_file.h"
#include "tools/asset_maker/sound_mix.h"

#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>

// Fixed stream serial numbers, one per file, so the files never change.
enum {
    SERIAL_FUSION = 0x4D4F4B10,
    SERIAL_FRAGMENT = 0x4D4F4B20,
    SERIAL_AMBIENT = 0x4D4F4B30,
};

static const float EFFECT_QUALITY = 0.5f;
static const float TWO_PI = 6.28318531f;
// The effects are rounded off a little: fuller, and with lower peaks for their
// loudness, which leaves the mix room for several at once.
static const float SATURATION = 2.0f;

static int write_ogg(const char *folder, const char *name, const std::vector<float> &samples,
                     long frames, int serial) {
    std::string path = std::string(folder) + "/" + name;
    if (oggfile_write(path.c_str(), samples.data(), frames, AUDIO_CHANNELS, AUDIO_RATE,
                      EFFECT_QUALITY, serial))
        return 1;
    fprintf(stderr, "asset maker: cannot write %s\n", name);
    return 0;
}

static long seconds_to_frames(float seconds) {
    return (long)(seconds * AUDIO_RATE);
}

// Rounds an effect off, takes away the slow offset that rounding leaves on an
// uneven wave, and sets its loudness.
static void finish_effect(float *s, long frames, float lufs) {
    dsp_saturate(s, frames, SATURATION);
    dsp_highpass(s, frames, 10.0f, 0);
    dsp_normalise_loudness(s, frames, MIX_WINDOW, lufs);
}

// One plop: the ring of the new, bigger bubble, rising a semitone and a half
// as it settles, over a thud an octave down that gives it body, with a touch
// of the second partial for definition. All three start at full strength, so
// the sound is there the moment the cells touch.
static void add_plop(float *s, long frames, float at, float hz, float gain, float pan) {
    const float rise = 1.5f;
    dsp_add_bubble(s, frames, at, hz, rise, 0.07f, gain, pan - 0.15f);
    dsp_add_bubble(s, frames, at, hz * 0.5f, rise, 0.08f, gain * 0.6f, pan + 0.15f);
    dsp_add_bubble(s, frames, at, hz * 2.0f, rise, 0.025f, gain * 0.2f, pan);
}

// A fizz: a quick scatter of tiny bubbles over a breath of bright noise,
// thinning out over length seconds.
static void add_fizz(float *s, long frames, NoiseRng *rng, float at, float length, float gain) {
    dsp_add_swish(s, frames, rng, at, length, 5200.0f, length * 0.3f, gain * 0.35f, 0.0f);
    for (int i = 0; i < 22; i++) {
        float u = noise_unit(rng);
        dsp_add_bubble(s, frames, at + length * 0.8f * u * u, noise_range(rng, 2400.0f, 5600.0f),
                       noise_range(rng, 2.0f, 5.0f), noise_range(rng, 0.002f, 0.005f),
                       gain * noise_range(rng, 0.4f, 1.0f) * (1.0f - 0.6f * u),
                       noise_range(rng, -0.6f, 0.6f));
    }
}

// The three merges differ in gesture as well as size: one plop, two plops
// (the second a whole tone lower, as the merged bubble swells), and a plop
// that breaks into a fizz.
typedef enum FusionGesture { FUSION_SINGLE, FUSION_DOUBLE, FUSION_FIZZ } FusionGesture;

static std::vector<float> fusion(FusionGesture gesture, float hz, uint32_t seed, long *frames) {
    *frames = seconds_to_frames(0.3f);
    std::vector<float> s((size_t)*frames * 2, 0.0f);
    NoiseRng rng = noise_rng(seed);
    add_plop(s.data(), *frames, 0.0f, hz, 1.0f, 0.0f);
    if (gesture == FUSION_DOUBLE) add_plop(s.data(), *frames, 0.1f, hz * 0.8909f, 0.9f, 0.15f);
    if (gesture == FUSION_FIZZ) add_fizz(s.data(), *frames, &rng, 0.03f, 0.2f, 1.0f);
    dsp_fade(s.data(), *frames, 0, seconds_to_frames(0.06f));
    finish_effect(s.data(), *frames, MIX_FUSION_LUFS);
    return s;
}

// A wet split: a squelch sweeping down, a low blorp that sinks, and a crackle
// of tiny bubbles that thins out.
static std::vector<float> fragment(long *frames) {
    *frames = seconds_to_frames(0.56f);
    std::vector<float> s((size_t)*frames * 2, 0.0f);
    NoiseRng rng = noise_rng(0xF4A6u);
    DspFilter left = {0.0f, 0.0f}, right = {0.0f, 0.0f};
    long squelch = seconds_to_frames(0.32f);
    for (long i = 0; i < squelch; i++) {
        float t = (float)i / AUDIO_RATE;
        float cutoff = 250.0f + 1800.0f * expf(-t / 0.07f);
        float envelope = fminf(1.0f, t / 0.004f) * expf(-t / 0.07f);
        float bl, br;
        dsp_filter(&left, noise_range(&rng, -1.0f, 1.0f), dsp_tuning(cutoff), 0.18f, &bl);
        dsp_filter(&right, noise_range(&rng, -1.0f, 1.0f), dsp_tuning(cutoff * 1.07f), 0.18f, &br);
        s[(size_t)i * 2] += 0.5f * envelope * bl;
        s[(size_t)i * 2 + 1] += 0.5f * envelope * br;
    }
    dsp_add_bubble(s.data(), *frames, 0.01f, 260.0f, -4.0f, 0.07f, 0.7f, 0.0f);
    // The crackle is over by 0.5 s, so the file ends soon after the last sound.
    for (int i = 0; i < 46; i++) {
        float u = noise_unit(&rng);
        dsp_add_bubble(
            s.data(), *frames, 0.02f + 0.48f * u * u, noise_range(&rng, 1300.0f, 4200.0f),
            noise_range(&rng, 2.0f, 8.0f), noise_range(&rng, 0.003f, 0.01f),
            noise_range(&rng, 0.1f, 0.45f) * (1.0f - 0.7f * u), noise_range(&rng, -0.8f, 0.8f));
    }
    dsp_fade(s.data(), *frames, 0, seconds_to_frames(0.05f));
    finish_effect(s.data(), *frames, MIX_FRAGMENT_LUFS);
    return s;
}

// A loop-periodic wave: cycles whole periods per loop, so it wraps seamlessly.
static float loop_wave(long i, long loop, int cycles, float phase) {
    return sinf(TWO_PI * (float)cycles * (float)i / (float)loop + phase);
}

// The current: noise through a resonant band whose centre drifts through the
// low mids (centre hz, swinging by swing octaves), so the water seems to move.
static void add_current(float *s, long frames, long loop, NoiseRng *rng, float hz, float swing,
                        int cycles, float phase, float gain, int channel) {
    DspFilter f = {0.0f, 0.0f};
    float tuning = 0.0f;
    for (long i = 0; i < frames; i++) {
        if (i % 64 == 0) {
            float drift = loop_wave(i, loop, cycles, phase) +
                          0.4f * loop_wave(i, loop, cycles * 3 + 1, phase * 2.0f);
            tuning = dsp_tuning(hz * powf(2.0f, swing * drift / 1.4f));
        }
        float band;
        dsp_filter(&f, noise_range(rng, -1.0f, 1.0f), tuning, 0.7f, &band);
        s[i * 2 + channel] += gain * band;
    }
}

// Water all around: two currents that drift through the low mids, one on
// each side, a soft hiss above them, and streams of bubbles that rise every
// second or two. Nothing lies under the hearing range to eat the headroom.
// It repeats for ever without a seam: the noise is crossfaded over its end,
// the drifts and swells are periodic in the loop and bubbles that ring past
// the end wrap to the start.
static std::vector<float> ambience(long *frames) {
    const float seconds = 16.0f;
    const long loop = (long)seconds * AUDIO_RATE, fade = AUDIO_RATE;
    *frames = loop;
    std::vector<float> s((size_t)(loop + fade) * 2, 0.0f);
    NoiseRng rng = noise_rng(0xA3B1u);
    add_current(s.data(), loop + fade, loop, &rng, 260.0f, 0.8f, 2, 0.0f, 1.0f, 0);
    add_current(s.data(), loop + fade, loop, &rng, 300.0f, 0.8f, 3, 2.1f, 1.0f, 1);
    DspFilter hiss[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    const float hiss_tuning = dsp_tuning(3800.0f);
    for (long i = 0; i < loop + fade; i++)
        for (int c = 0; c < 2; c++) {
            float band;
            dsp_filter(&hiss[c], noise_range(&rng, -1.0f, 1.0f), hiss_tuning, 1.4f, &band);
            s[(size_t)i * 2 + c] += 0.05f * band;
        }
    dsp_crossfade_loop(s.data(), loop, fade);
    s.resize((size_t)loop * 2);
    // Swells with periods that divide the loop, one side leading the other.
    for (long i = 0; i < loop; i++)
        for (int c = 0; c < 2; c++)
            s[(size_t)i * 2 + c] *= 0.75f + 0.18f * loop_wave(i, loop, 2, c * 1.9f) +
                                    0.07f * loop_wave(i, loop, 5, 1.0f + c);
    // Streams of bubbles, about one every one and a half seconds, each from
    // its own place in the stereo field; a few bigger, lower single ones. The
    // last streams run on past the end of the loop and wrap to its start.
    const long tail = 2L * AUDIO_RATE;
    std::vector<float> bubbles((size_t)(loop + tail) * 2, 0.0f);
    const int streams = 11;
    for (int k = 0; k < streams; k++) {
        float at = ((float)k + noise_range(&rng, 0.0f, 0.6f)) * seconds / streams;
        float pan = noise_range(&rng, -0.8f, 0.8f);
        float hz = noise_range(&rng, 700.0f, 1500.0f);
        int count = 2 + (int)(noise_unit(&rng) * 6.0f);
        for (int b = 0; b < count; b++) {
            dsp_add_bubble(bubbles.data(), loop + tail, at, hz * noise_range(&rng, 0.8f, 1.3f),
                           noise_range(&rng, 2.0f, 5.0f), noise_range(&rng, 0.012f, 0.03f),
                           noise_range(&rng, 0.5f, 1.0f), pan);
            at += noise_range(&rng, 0.06f, 0.22f);
        }
        if (k % 4 == 1)
            dsp_add_bubble(bubbles.data(), loop + tail, at + 0.3f,
                           noise_range(&rng, 380.0f, 520.0f), 3.0f, 0.045f, 0.8f, -pan);
    }
    dsp_fold_tail(bubbles.data(), loop, tail);
    for (long i = 0; i < loop * 2; i++)
        s[(size_t)i] += 0.5f * bubbles[(size_t)i];
    dsp_highpass(s.data(), loop, 70.0f, 1);
    dsp_normalise_loudness(s.data(), loop, loop, MIX_AMBIENT_LUFS);
    return s;
}

int sfx_write_all(const char *folder) {
    // Three merges of different size and gesture: the second lower, the third higher.
    static const struct {
        FusionGesture gesture;
        float hz;
    } merges[3] = {{FUSION_SINGLE, 420.0f}, {FUSION_DOUBLE, 330.0f}, {FUSION_FIZZ, 560.0f}};
    for (int i = 0; i < 3; i++) {
        long frames;
        std::vector<float> s = fusion(merges[i].gesture, merges[i].hz, 100u + (uint32_t)i, &frames);
        char name[32];
        snprintf(name, sizeof name, "sonido_fusion%d.ogg", i + 1);
        if (!write_ogg(folder, name, s, frames, SERIAL_FUSION + i)) return 0;
    }
    long frames;
    std::vector<float> split = fragment(&frames);
    if (!write_ogg(folder, "sonido_fragmentacion.ogg", split, frames, SERIAL_FRAGMENT)) return 0;
    std::vector<float> water = ambience(&frames);
    return write_ogg(folder, "sonido_ambiente2.ogg", water, frames, SERIAL_AMBIENT);
}
