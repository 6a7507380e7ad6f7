#include "tools/asset_maker/sound_effects.h"

#include "tools/asset_maker/audio_dsp.h"
#include "tools/asset_maker/noise.h"
#include "tools/asset_maker/ogg_file.h"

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

static int write_ogg(const char *folder, const char *name, const std::vector<float> &samples,
                     long frames, int serial) {
    std::string path = std::string(folder) + "/" + name;
    if (oggfile_write(path.c_str(), samples.data(), frames, AUDIO_CHANNELS, AUDIO_RATE,
                      EFFECT_QUALITY, serial))
        return 1;
    fprintf(stderr, "asset maker: cannot write %s\n", name);
    return 0;
}

// A soft merge: two small bubbles meet and swell into one bigger, lower one,
// trailed by a few tiny ones. pitch sets the size of the bubbles.
static std::vector<float> fusion(float pitch, uint32_t seed, long *frames) {
    *frames = (long)(0.62f * AUDIO_RATE);
    std::vector<float> s((size_t)*frames * 2, 0.0f);
    NoiseRng rng = noise_rng(seed);
    dsp_add_bubble(s.data(), *frames, 0.0f, pitch * 1.45f, 1.8f, 0.025f, 0.35f, -0.4f);
    dsp_add_bubble(s.data(), *frames, 0.035f, pitch * 1.62f, 1.8f, 0.022f, 0.3f, 0.4f);
    dsp_add_bubble(s.data(), *frames, 0.075f, pitch, 2.4f, 0.075f, 0.9f, 0.0f);
    dsp_add_bubble(s.data(), *frames, 0.078f, pitch * 0.5f, 1.2f, 0.06f, 0.35f, 0.0f);
    dsp_add_swish(s.data(), *frames, &rng, 0.05f, 0.3f, 900.0f, 0.06f, 0.25f, 0.0f);
    for (int i = 0; i < 4; i++)
        dsp_add_bubble(s.data(), *frames, noise_range(&rng, 0.16f, 0.42f),
                       pitch * noise_range(&rng, 1.9f, 2.8f), 2.0f,
                       noise_range(&rng, 0.012f, 0.025f), noise_range(&rng, 0.08f, 0.18f),
                       noise_range(&rng, -0.7f, 0.7f));
    dsp_normalise(s.data(), *frames, 0.6f);
    dsp_fade(s.data(), *frames, 0, AUDIO_RATE / 40);
    return s;
}

// A wet split: a squelch sweeping down, a low blorp, and a crackle of tiny
// bubbles that thins out.
static std::vector<float> fragment(long *frames) {
    *frames = (long)(0.8f * AUDIO_RATE);
    std::vector<float> s((size_t)*frames * 2, 0.0f);
    NoiseRng rng = noise_rng(0xF4A6u);
    DspFilter left = {0.0f, 0.0f}, right = {0.0f, 0.0f};
    long squelch = (long)(0.32f * AUDIO_RATE);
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
    dsp_add_bubble(s.data(), *frames, 0.01f, 260.0f, -1.4f, 0.07f, 0.7f, 0.0f);
    for (int i = 0; i < 46; i++) {
        float u = noise_unit(&rng);
        dsp_add_bubble(
            s.data(), *frames, 0.02f + 0.62f * u * u, noise_range(&rng, 1300.0f, 4200.0f),
            noise_range(&rng, 1.0f, 6.0f), noise_range(&rng, 0.003f, 0.01f),
            noise_range(&rng, 0.1f, 0.45f) * (1.0f - 0.7f * u), noise_range(&rng, -0.8f, 0.8f));
    }
    dsp_normalise(s.data(), *frames, 0.6f);
    dsp_fade(s.data(), *frames, 0, AUDIO_RATE / 20);
    return s;
}

// Water all around: a deep rumble that swells and a faint hiss, with bubbles
// rising now and then. It repeats for ever without a seam: the noise is
// crossfaded over its end, the swells are periodic in the loop and bubbles
// that ring past the end wrap to the start.
static std::vector<float> ambience(long *frames) {
    const long loop = 12L * AUDIO_RATE, fade = AUDIO_RATE;
    *frames = loop;
    std::vector<float> s((size_t)(loop + fade) * 2, 0.0f);
    NoiseRng rng = noise_rng(0xA3B1u);
    DspFilter rumble[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}}, hiss[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float brown[2] = {0.0f, 0.0f};
    const float rumble_tuning = dsp_tuning(320.0f), hiss_tuning = dsp_tuning(2600.0f);
    for (long i = 0; i < loop + fade; i++)
        for (int c = 0; c < 2; c++) {
            // Brown noise (integrated white), kept from wandering off by a leak.
            brown[c] = brown[c] * 0.998f + noise_range(&rng, -1.0f, 1.0f) * 0.06f;
            float low = dsp_filter(&rumble[c], brown[c], rumble_tuning, 1.2f, 0);
            float high = noise_range(&rng, -1.0f, 1.0f);
            float band;
            dsp_filter(&hiss[c], high, hiss_tuning, 1.6f, &band);
            s[(size_t)i * 2 + c] = 0.55f * low + 0.03f * band;
        }
    dsp_crossfade_loop(s.data(), loop, fade);
    s.resize((size_t)loop * 2);
    // Swells with periods that divide the loop, so the envelope wraps too.
    for (long i = 0; i < loop; i++) {
        float phase = (float)i / (float)loop * 6.28318531f;
        float swell = 0.8f + 0.15f * sinf(phase * 2.0f) + 0.08f * sinf(phase * 5.0f + 1.0f);
        s[(size_t)i * 2] *= swell;
        s[(size_t)i * 2 + 1] *= swell * (1.0f + 0.05f * sinf(phase * 3.0f));
    }
    const long tail = AUDIO_RATE / 2;
    std::vector<float> bubbles((size_t)(loop + tail) * 2, 0.0f);
    for (int stream = 0; stream < 5; stream++) {
        float at = noise_range(&rng, 0.0f, 11.5f), pan = noise_range(&rng, -0.9f, 0.9f);
        int count = 3 + (int)(noise_unit(&rng) * 6.0f);
        for (int k = 0; k < count; k++) {
            dsp_add_bubble(bubbles.data(), loop + tail, at, noise_range(&rng, 500.0f, 1400.0f),
                           noise_range(&rng, 1.0f, 3.0f), noise_range(&rng, 0.01f, 0.03f),
                           noise_range(&rng, 0.02f, 0.06f), pan);
            at += noise_range(&rng, 0.05f, 0.25f);
        }
    }
    dsp_fold_tail(bubbles.data(), loop, tail);
    for (long i = 0; i < loop * 2; i++)
        s[(size_t)i] += bubbles[(size_t)i];
    dsp_normalise(s.data(), loop, 0.5f);
    return s;
}

int sfx_write_all(const char *folder) {
    // Three merges of different size: the second lower, the third higher.
    static const float pitches[3] = {560.0f, 400.0f, 780.0f};
    for (int i = 0; i < 3; i++) {
        long frames;
        std::vector<float> s = fusion(pitches[i], 100u + (uint32_t)i, &frames);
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
