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

TEST(Bubble, StartsOnTimeAndDiesAway) {
    const long frames = AUDIO_RATE / 2;
    std::vector<float> s((size_t)frames * 2, 0.0f);
    dsp_add_bubble(s.data(), frames, 0.1f, 800.0f, 2.0f, 0.02f, 0.5f, 0.0f);
    long first = 0;
    while (first < frames && s[(size_t)first * 2] == 0.0f)
        first++;
    EXPECT_NEAR(first, (long)(0.1f * AUDIO_RATE), 2);
    float early = 0.0f, late = 0.0f;
    for (long i = 0; i < 441; i++) {
        early = fmaxf(early, fabsf(s[(size_t)(first + i) * 2]));
        late = fmaxf(late, fabsf(s[(size_t)(first + 4410 + i) * 2]));
    }
    EXPECT_GT(early, 0.2f);
    EXPECT_LT(late, early * 0.02f);
}
