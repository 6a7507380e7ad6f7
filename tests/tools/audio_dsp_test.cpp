// Sound building blocks: loops folded and crossfaded without a seam, a
// reverb whose tail wraps round the loop, levels and fades.
#include "tools/asset_maker/audio_dsp.h"

#include <gtest/gtest.h>
#include <math.h>
#include <vector>

namespace {

// Largest jump between neighbouring frames of a stereo buffer, and the jump
// from its last frame back to its first.
float largest_step(const std::vector<float> &s, long frames) {
    float largest = 0.0f;
    for (long i = 2; i < frames * 2; i++)
        largest = fmaxf(largest, fabsf(s[(size_t)i] - s[(size_t)i - 2]));
    return largest;
}

float seam(const std::vector<float> &s, long frames) {
    return fmaxf(fabsf(s[0] - s[(size_t)(frames - 1) * 2]),
                 fabsf(s[1] - s[(size_t)(frames - 1) * 2 + 1]));
}

} // namespace

TEST(FoldTail, AddsWhatRingsPastTheEndOntoTheStart) {
    struct Case {
        long loop, tail;
    } cases[] = {{1000, 200}, {1000, 1000}, {100, 250}};
    for (const Case &c : cases) {
        std::vector<float> s((size_t)(c.loop + c.tail) * 2);
        for (size_t i = 0; i < s.size(); i++)
            s[i] = (float)((i * 37) % 101) - 50.0f;
        std::vector<float> before = s;
        dsp_fold_tail(s.data(), c.loop, c.tail);
        for (long i = 0; i < c.loop * 2; i++) {
            float expected = before[(size_t)i];
            for (long k = c.loop * 2 + i; k < (c.loop + c.tail) * 2; k += c.loop * 2)
                expected += before[(size_t)k];
            ASSERT_FLOAT_EQ(s[(size_t)i], expected) << c.loop << "/" << c.tail << " at " << i;
        }
    }
}

TEST(CrossfadeLoop, JoinsTheEndToTheStartAndKeepsTheRest) {
    // Sines whose loop does not hold whole cycles: left alone they jump.
    const long loop = 4410, fade = 441;
    struct Case {
        float hz;
    } cases[] = {{97.3f}, {440.7f}, {1234.5f}};
    for (const Case &c : cases) {
        std::vector<float> s((size_t)(loop + fade) * 2);
        for (long i = 0; i < loop + fade; i++)
            s[(size_t)i * 2] = s[(size_t)i * 2 + 1] = sinf(6.2831853f * c.hz * i / AUDIO_RATE);
        ASSERT_GT(seam(s, loop), largest_step(s, loop) * 1.5f) << c.hz;
        std::vector<float> before = s;
        dsp_crossfade_loop(s.data(), loop, fade);
        EXPECT_LE(seam(s, loop), largest_step(before, loop) * 1.05f) << c.hz;
        for (long i = fade; i < loop; i++)
            ASSERT_EQ(s[(size_t)i * 2], before[(size_t)i * 2]) << c.hz << " at " << i;
    }
}

TEST(ReverbLoop, TailOfTheEndSoundsAtTheStart) {
    const long frames = AUDIO_RATE;
    struct Case {
        long impulse_at;
        bool tail_at_start;
    } cases[] = {{frames - 20, true}, {frames / 8, false}};
    for (const Case &c : cases) {
        std::vector<float> s((size_t)frames * 2, 0.0f);
        s[(size_t)c.impulse_at * 2] = s[(size_t)c.impulse_at * 2 + 1] = 1.0f;
        dsp_reverb_loop(s.data(), frames, 1.0f, 0.5f);
        float start = 0.0f, total = 0.0f;
        for (long i = 0; i < frames * 2; i++) {
            total += s[(size_t)i] * s[(size_t)i];
            if (i < frames / 10) start += s[(size_t)i] * s[(size_t)i];
        }
        ASSERT_GT(total, 0.0f);
        // Heard at the start only when it rang out past the end.
        EXPECT_EQ(start / total > 0.05f, c.tail_at_start) << c.impulse_at << ": " << start / total;
    }
}

TEST(ReverbLoop, StaysSeamlessOnASeamlessLoop) {
    const long frames = AUDIO_RATE / 2;
    std::vector<float> s((size_t)frames * 2);
    for (long i = 0; i < frames; i++) // 100 whole cycles
        s[(size_t)i * 2] = s[(size_t)i * 2 + 1] = 0.5f * sinf(6.2831853f * 200.0f * i / frames);
    dsp_reverb_loop(s.data(), frames, 0.5f, 2.0f);
    EXPECT_LE(seam(s, frames), largest_step(s, frames));
}

TEST(Levels, NormaliseAndFade) {
    struct Case {
        float first, peak;
    } cases[] = {{0.3f, 0.8f}, {-2.0f, 0.5f}};
    for (const Case &c : cases) {
        std::vector<float> s(200, 0.1f);
        s[0] = c.first;
        dsp_normalise(s.data(), 100, c.peak);
        EXPECT_FLOAT_EQ(s[0], c.first > 0 ? c.peak : -c.peak);
        EXPECT_FLOAT_EQ(s[7], 0.1f * c.peak / fabsf(c.first));
    }
    std::vector<float> silent(20, 0.0f);
    dsp_normalise(silent.data(), 10, 1.0f);
    EXPECT_EQ(silent[3], 0.0f);

    std::vector<float> s(200, 1.0f);
    dsp_fade(s.data(), 100, 10, 20);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_FLOAT_EQ(s[5 * 2], 0.5f);
    EXPECT_EQ(s[50 * 2], 1.0f);
    EXPECT_EQ(s[99 * 2 + 1], 0.0f);
    EXPECT_FLOAT_EQ(s[89 * 2], 0.5f);
}

// A bubble starts on time, dies away, and glides by its rise in semitones
// (up or down) as it rings.
TEST(Bubble, StartsOnTimeDiesAwayAndGlides) {
    const long frames = AUDIO_RATE / 2;
    struct Case {
        float rise;
    } cases[] = {{0.0f}, {2.0f}, {-3.0f}};
    for (const Case &c : cases) {
        std::vector<float> s((size_t)frames * 2, 0.0f);
        dsp_add_bubble(s.data(), frames, 0.1f, 800.0f, c.rise, 0.02f, 0.5f, 0.0f);
        long first = 0;
        while (first < frames && s[(size_t)first * 2] == 0.0f)
            first++;
        EXPECT_NEAR(first, (long)(0.1f * AUDIO_RATE), 2) << c.rise;
        float early = 0.0f, late = 0.0f;
        for (long i = 0; i < 441; i++) {
            early = fmaxf(early, fabsf(s[(size_t)(first + i) * 2]));
            late = fmaxf(late, fabsf(s[(size_t)(first + 4410 + i) * 2]));
        }
        EXPECT_GT(early, 0.2f) << c.rise;
        EXPECT_LT(late, early * 0.02f) << c.rise;
        // The pitch 80 to 100 ms in, from the spacing of rising zero crossings.
        long crossings[2] = {0, 0}, seen = 0;
        for (long i = first + 3528; i < first + 4410; i++)
            if (s[(size_t)i * 2] <= 0.0f && s[(size_t)(i + 1) * 2] > 0.0f)
                crossings[seen++ > 0] = i;
        ASSERT_GT(seen, 2) << c.rise;
        float hz = (float)(seen - 1) * AUDIO_RATE / (float)(crossings[1] - crossings[0]);
        EXPECT_NEAR(12.0f * log2f(hz / 800.0f), c.rise, 0.3f) << c.rise;
    }
}

namespace {

// A stereo buffer of a sine of amplitude left and right.
std::vector<float> sine(float hz, long frames, float left, float right) {
    std::vector<float> s((size_t)frames * 2);
    for (long i = 0; i < frames; i++) {
        float v = sinf(6.2831853f * hz * (float)i / AUDIO_RATE);
        s[(size_t)i * 2] = left * v;
        s[(size_t)i * 2 + 1] = right * v;
    }
    return s;
}

float db(float ratio) {
    return 20.0f * log10f(ratio);
}

} // namespace

// Loudness as meters read it: a full-scale 997 Hz sine in both channels reads
// 0 LUFS, in one channel -3 LUFS; the weighting takes 11 dB off 25 Hz and
// adds 3.3 dB to 10 kHz, as the standard weighting's published filter does.
TEST(Loudness, ReadsAsAMeterDoes) {
    const long frames = AUDIO_RATE;
    struct Case {
        float hz, left, right, lufs, tolerance;
    } cases[] = {
        {997.0f, 1.0f, 1.0f, 0.0f, 0.05f},   {997.0f, 1.0f, 0.0f, -3.01f, 0.05f},
        {997.0f, 0.1f, 0.1f, -20.0f, 0.05f}, {10000.0f, 0.1f, 0.1f, -16.65f, 0.1f},
        {25.0f, 0.1f, 0.1f, -31.08f, 0.2f},
    };
    for (const Case &c : cases) {
        std::vector<float> s = sine(c.hz, frames, c.left, c.right);
        EXPECT_NEAR(dsp_loudness(s.data(), frames, frames), c.lufs, c.tolerance) << c.hz;
    }
    std::vector<float> silent((size_t)frames * 2, 0.0f);
    EXPECT_EQ(dsp_loudness(silent.data(), frames, frames), DSP_SILENCE);
}

// A 100 ms tone weighs a quarter of a 400 ms window (-6 dB) wherever it lies,
// and a twentieth of a 2 s one; a buffer shorter than the window counts as
// padded with silence.
TEST(Loudness, TakesTheLoudestWindow) {
    const long tone = AUDIO_RATE / 10, window = AUDIO_RATE * 4 / 10;
    std::vector<float> burst = sine(997.0f, tone, 1.0f, 1.0f);
    struct Case {
        long frames, at, window;
        float lufs;
    } cases[] = {
        {2 * AUDIO_RATE, 0, window, -6.02f},
        {2 * AUDIO_RATE, AUDIO_RATE + 1234, window, -6.02f},
        {2 * AUDIO_RATE, AUDIO_RATE, 2 * AUDIO_RATE, -13.01f},
        {tone, 0, window, -6.02f},
    };
    for (const Case &c : cases) {
        std::vector<float> s((size_t)c.frames * 2, 0.0f);
        std::copy(burst.begin(), burst.end(), s.begin() + c.at * 2);
        EXPECT_NEAR(dsp_loudness(s.data(), c.frames, c.window), c.lufs, 0.1f)
            << c.frames << " " << c.at;
    }
    std::vector<float> s = sine(440.0f, AUDIO_RATE, 0.3f, 0.2f);
    dsp_normalise_loudness(s.data(), AUDIO_RATE, window, -23.0f);
    EXPECT_NEAR(dsp_loudness(s.data(), AUDIO_RATE, window), -23.0f, 0.01f);
    std::vector<float> silent(200, 0.0f);
    dsp_normalise_loudness(silent.data(), 100, 100, -23.0f);
    EXPECT_EQ(dsp_peak(silent.data(), 100), 0.0f);
}

// What lies well under the cutoff is gone, DC included; what lies well above
// passes. A loop settles before its kept pass, so it starts without the
// filter's start-up swing; a one-shot sound starts from silence.
TEST(Highpass, RemovesTheLowsAndKeepsALoopSettled) {
    const long frames = AUDIO_RATE;
    struct Case {
        float hz, offset, kept; // gain in dB of what is left
        int loop;
    } cases[] = {
        {20.0f, 0.0f, -40.0f, 1},
        {0.0f, 0.5f, -40.0f, 1},
        {400.0f, 0.0f, 0.0f, 1},
        {1000.0f, 0.0f, 0.0f, 0},
    };
    for (const Case &c : cases) {
        std::vector<float> s = sine(c.hz, frames, 0.5f, 0.5f);
        for (float &v : s)
            v += c.offset;
        dsp_highpass(s.data(), frames, 70.0f, c.loop);
        float rest = dsp_peak(s.data() + frames, frames / 2) / 0.5f; // the second half
        if (c.kept < -1.0f)
            EXPECT_LT(db(rest), c.kept) << c.hz;
        else
            EXPECT_NEAR(db(rest), c.kept, 0.2f) << c.hz;
        if (c.loop) { // the start is as settled as the rest
            EXPECT_LE(dsp_peak(s.data(), AUDIO_RATE / 20),
                      dsp_peak(s.data() + frames, frames / 2) * 1.05f + 1e-4f)
                << c.hz;
        }
    }
}

// The peak stays where it was put; quieter parts come up; the curve is odd,
// so a wave and its mirror image stay mirrored.
TEST(Saturate, RoundsThePeaksOff) {
    std::vector<float> s = {0.8f, -0.8f, 0.4f, -0.4f, 0.1f, -0.1f, 0.0f, 0.0f};
    dsp_saturate(s.data(), 4, 2.0f);
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    for (int i = 0; i < 8; i += 2)
        EXPECT_FLOAT_EQ(s[i], -s[i + 1]);
    EXPECT_GT(s[2], 0.5f);
    EXPECT_GT(s[4], 0.125f);
    EXPECT_EQ(s[6], 0.0f);
}
