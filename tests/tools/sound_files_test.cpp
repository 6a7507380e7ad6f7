// The sounds the build's asset maker wrote into mok_datos, decoded as the
// game's mixer decodes them and weighed as the game plays them: each within
// its loudness budget, nothing under the hearing range, starts and ends
// tight, loops without a click, the merges told apart by their gestures, and
// the worst moment of the whole mix short of clipping.
#include "tests/support/test_window.h"
#include "tools/asset_maker/audio_dsp.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

std::string asset(const char *name) {
    return test_build_path((std::string("mok_datos/") + name).c_str());
}

class Mixer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// A sound as the mixer holds it (16-bit stereo at 44.1 kHz), as floats at
// full volume. Each file is decoded once per run.
const std::vector<float> &decoded(const char *name) {
    static std::map<std::string, std::vector<float>> sounds;
    std::vector<float> &s = sounds[name];
    if (s.empty()) {
        Mix_Chunk *chunk = Mix_LoadWAV(asset(name).c_str());
        if (!chunk) return s;
        const int16_t *samples = (const int16_t *)chunk->abuf;
        s.resize(chunk->alen / 2);
        for (size_t i = 0; i < s.size(); i++)
            s[i] = samples[i] / 32768.0f;
        Mix_FreeChunk(chunk);
    }
    return s;
}

long frames_of(const std::vector<float> &s) {
    return (long)s.size() / 2;
}

double seconds_of(const std::vector<float> &s) {
    return (double)frames_of(s) / 44100.0;
}

std::vector<float> scaled(const std::vector<float> &s, float gain) {
    std::vector<float> out(s);
    for (float &x : out)
        x *= gain;
    return out;
}

// How much larger the jump from the last frame back to the first is than the
// largest jump between neighbouring frames elsewhere (1 in 2000 excepted):
// above 1 the loop clicks.
double seam_ratio(const std::vector<float> &s) {
    const long frames = frames_of(s);
    std::vector<float> steps;
    for (long i = 1; i < frames; i++)
        for (int c = 0; c < 2; c++)
            steps.push_back(fabsf(s[(size_t)(i * 2 + c)] - s[(size_t)((i - 1) * 2 + c)]));
    size_t k = steps.size() - steps.size() / 2000 - 1;
    std::nth_element(steps.begin(), steps.begin() + (long)k, steps.end());
    double typical = std::max(steps[k], 1.0f / 32768.0f);
    float seam = std::max(fabsf(s[0] - s[(size_t)(frames - 1) * 2]),
                          fabsf(s[1] - s[(size_t)(frames - 1) * 2 + 1]));
    return seam / typical;
}

// Sign changes per second of the left channel: a rough measure of pitch.
double crossings_per_second(const std::vector<float> &s) {
    long crossings = 0;
    for (long i = 1; i < frames_of(s); i++)
        crossings += (s[(size_t)i * 2] >= 0) != (s[(size_t)(i - 1) * 2] >= 0);
    return crossings / seconds_of(s);
}

// The largest magnitude in frames [first, last) of a stereo buffer.
float peak(const std::vector<float> &s, long first, long last) {
    float largest = 0.0f;
    for (long i = first * 2; i < last * 2; i++)
        largest = std::max(largest, fabsf(s[(size_t)i]));
    return largest;
}

// Transforms re, im (n a power of two) in place: an iterative radix-2
// Fourier transform on plain arrays, quick enough in a sanitized build.
void fourier(std::vector<double> &re, std::vector<double> &im) {
    const size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; i++) { // bit-reversed order
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        for (size_t k = 0; k < half; k++) {
            double wr = cos(-2.0 * M_PI * (double)k / (double)len),
                   wi = sin(-2.0 * M_PI * (double)k / (double)len);
            for (size_t i = k; i < n; i += len) {
                double vr = re[i + half] * wr - im[i + half] * wi;
                double vi = re[i + half] * wi + im[i + half] * wr;
                re[i + half] = re[i] - vr;
                im[i + half] = im[i] - vi;
                re[i] += vr;
                im[i] += vi;
            }
        }
    }
}

// The share of a stereo buffer's energy between lo and hi Hz, summed over
// spectra of stretches of 32768 frames (1.3 Hz apart); a shorter sound is
// padded with silence.
double band_share(const std::vector<float> &s, double lo, double hi) {
    const long frames = (long)s.size() / 2, n = 32768;
    double inside = 0.0, total = 0.0;
    std::vector<double> re((size_t)n), im((size_t)n);
    for (long first = 0; first < frames; first += n)
        for (int c = 0; c < 2; c++) {
            for (long i = 0; i < n; i++) {
                re[(size_t)i] = first + i < frames ? s[(size_t)(first + i) * 2 + c] : 0.0;
                im[(size_t)i] = 0.0;
            }
            fourier(re, im);
            for (long k = 0; k <= n / 2; k++) {
                double hz = (double)k * 44100.0 / (double)n;
                double energy = re[(size_t)k] * re[(size_t)k] + im[(size_t)k] * im[(size_t)k];
                total += energy;
                if (hz >= lo && hz < hi) inside += energy;
            }
        }
    return total > 0.0 ? inside / total : 0.0;
}

// Energy of each 5 ms step of a stereo buffer.
std::vector<double> envelope(const std::vector<float> &s) {
    const long step = 44100 / 200;
    std::vector<double> e;
    for (long first = 0; (first + step) * 2 <= (long)s.size(); first += step) {
        double sum = 0.0;
        for (long i = first * 2; i < (first + step) * 2; i++)
            sum += (double)s[(size_t)i] * s[(size_t)i];
        e.push_back(sum);
    }
    return e;
}

// Attacks: 5 ms steps 4 dB above the mean of the 30 ms before them (a mean,
// so that two close pitches beating do not count) and within 12 dB of the
// loudest step. The steps of one rise count once.
int attacks(const std::vector<float> &s) {
    std::vector<double> e = envelope(s);
    double loudest = *std::max_element(e.begin(), e.end());
    int count = 0;
    size_t top = 0; // the loudest step since the last attack
    for (size_t k = 0; k < e.size(); k++) {
        double before = 0.0;
        for (size_t b = k >= 6 ? k - 6 : 0; b < k; b++)
            before += e[b] / 6.0;
        if (e[k] > before * 2.5 && e[k] > loudest * 0.063 && (count == 0 || k > top + 8)) {
            count++;
            top = k;
        }
        if (count > 0 && e[k] > e[top]) top = k;
    }
    return count;
}

// The pitch of frames [first, first + length) of the left channel, in Hz,
// from the shortest lag (1.5 to 12 ms) that repeats the wave nearly as well
// as the best one.
double pitch(const std::vector<float> &s, long first, long length) {
    const long shortest = 44100 * 15 / 10000, longest = 44100 * 12 / 1000;
    std::vector<double> score((size_t)longest + 2, 0.0);
    double best = 0.0;
    for (long lag = shortest; lag <= longest; lag++) {
        double product = 0.0, a = 0.0, b = 0.0;
        for (long i = first; i < first + length; i++) {
            double x = s[(size_t)i * 2], y = s[(size_t)(i + lag) * 2];
            product += x * y;
            a += x * x;
            b += y * y;
        }
        score[(size_t)lag] = a > 0.0 && b > 0.0 ? product / sqrt(a * b) : 0.0;
        best = std::max(best, score[(size_t)lag]);
    }
    for (long lag = shortest; lag <= longest; lag++)
        if (score[(size_t)lag] >= 0.9 * best && score[(size_t)lag] >= score[(size_t)lag - 1] &&
            score[(size_t)lag] >= score[(size_t)lag + 1])
            return 44100.0 / (double)lag;
    return 0.0;
}

} // namespace

TEST(SeamRatio, TellsAWholeCycleLoopFromABrokenOne) {
    struct Case {
        double cycles;
        bool clicks;
    } cases[] = {{50.0, false}, {50.25, true}, {49.75, true}, {50.1, true}};
    for (const Case &c : cases) {
        const long frames = 44100;
        std::vector<float> s((size_t)frames * 2);
        for (long i = 0; i < frames; i++)
            s[(size_t)i * 2] = s[(size_t)i * 2 + 1] = // as 16-bit samples decode
                (float)(int16_t)(12000.0 * sin(6.283185307 * c.cycles * i / frames)) / 32768.0f;
        EXPECT_EQ(seam_ratio(s) > 1.0, c.clicks) << c.cycles;
    }
}

// The measures below, on sounds whose answers are known: steady tones for the
// spectrum, and plops of 60 ms, 100 ms apart, for attacks and pitch.
TEST(Measures, BandShareAttacksAndPitch) {
    const long frames = 44100 / 2;
    struct Case {
        double hz, below_40;
        int plops;
    } cases[] = {{25.0, 1.0, 0}, {220.0, 0.0, 1}, {330.0, 0.0, 2}, {440.0, 0.0, 3}};
    for (const Case &c : cases) {
        std::vector<float> tone((size_t)frames * 2), plops((size_t)frames * 2, 0.0f);
        for (long i = 0; i < frames; i++)
            tone[(size_t)i * 2] = tone[(size_t)i * 2 + 1] =
                0.5f * sinf(6.2831853f * c.hz * i / 44100);
        EXPECT_NEAR(band_share(tone, 0.0, 40.0), c.below_40, 0.01) << c.hz;
        for (int p = 0; p < c.plops; p++)
            for (long i = 0; i < 44100 * 6 / 100; i++) {
                long at = p * 4410 + i;
                plops[(size_t)at * 2] = plops[(size_t)at * 2 + 1] =
                    expf(-(float)i / 900.0f) * tone[(size_t)i * 2];
            }
        if (c.plops == 0) continue;
        EXPECT_EQ(attacks(plops), c.plops) << c.hz;
        EXPECT_NEAR(pitch(plops, 200, 1000), c.hz, c.hz * 0.01) << c.hz;
    }
}

// ---- The budget ---------------------------------------------------------------

namespace {

// Each sound as the game plays it. Loudness is taken over an effect's loudest
// 400 ms (a meter's momentary reading) and over the whole of a loop.
struct Budget {
    const char *name;
    float gain; // the game's volume for it: the music plays at 32 of 128
    bool loop;
    double shortest, longest; // seconds
    double quietest, loudest; // LUFS as played
    double onset;             // seconds to reach half the peak (effects only)
};

const Budget BUDGET[] = {
    {"sonido_fusion1.ogg", 1.0f, false, 0.25, 0.35, -27.0, -23.0, 0.006},
    {"sonido_fusion2.ogg", 1.0f, false, 0.25, 0.35, -27.0, -23.0, 0.006},
    {"sonido_fusion3.ogg", 1.0f, false, 0.25, 0.35, -27.0, -23.0, 0.006},
    {"sonido_fragmentacion.ogg", 1.0f, false, 0.3, 0.8, -27.0, -22.0, 0.02},
    {"sonido_ambiente2.ogg", 1.0f, true, 8.0, 30.0, -36.0, -31.0, 0.0},
    {"musica.ogg", 0.25f, true, 60.0, 120.0, -31.0, -26.0, 0.0},
};
const int FUSIONS = 3, EFFECTS = 4;

// Nothing worth its headroom lies under 40 Hz, and no sound sits off centre.
const double MOST_BELOW_40_HZ = 0.01, MOST_OFFSET = 0.001;
// An effect ends at most this long after its last sound (a thousandth of its
// peak): no silent tail holds a channel.
const double LONGEST_TAIL = 0.06;

void PrintTo(const Budget &b, std::ostream *out) {
    *out << b.name;
}

double loudness(const std::vector<float> &s, const Budget &b) {
    std::vector<float> played = scaled(s, b.gain);
    long frames = frames_of(s);
    return dsp_loudness(played.data(), frames, b.loop ? frames : 44100 * 4 / 10);
}

} // namespace

class SoundBudget : public Mixer, public ::testing::WithParamInterface<Budget> {};

TEST_P(SoundBudget, LoudnessSpectrumOffsetOnsetAndTail) {
    const Budget &b = GetParam();
    const std::vector<float> &s = decoded(b.name);
    ASSERT_FALSE(s.empty()) << Mix_GetError();
    const long frames = frames_of(s);
    EXPECT_GE(seconds_of(s), b.shortest);
    EXPECT_LE(seconds_of(s), b.longest);
    double lufs = loudness(s, b);
    EXPECT_GE(lufs, b.quietest);
    EXPECT_LE(lufs, b.loudest);
    EXPECT_LE(band_share(s, 0.0, 40.0), MOST_BELOW_40_HZ);
    for (int c = 0; c < 2; c++) {
        double sum = 0.0;
        for (long i = 0; i < frames; i++)
            sum += s[(size_t)i * 2 + c];
        EXPECT_LE(fabs(sum / frames), MOST_OFFSET) << "channel " << c;
    }
    if (b.loop) {
        EXPECT_LE(seam_ratio(s), 1.0);
        return;
    }
    float top = peak(s, 0, frames);
    long onset = 0, last = frames - 1;
    while (peak(s, onset, onset + 1) < top * 0.5f)
        onset++;
    while (last > 0 && peak(s, last, last + 1) < top * 0.001f)
        last--;
    EXPECT_LE(onset / 44100.0, b.onset);
    EXPECT_LE((frames - 1 - last) / 44100.0, LONGEST_TAIL);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundBudget, ::testing::ValuesIn(BUDGET),
                         [](const ::testing::TestParamInfo<Budget> &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// The break-up warns: no merge is louder. The bed (ambience and music) stays
// under the merges, and the music, tune and all, above the ambience.
TEST_F(Mixer, TheWarningLeadsAndTheBedStaysUnder) {
    double lufs[6];
    for (int i = 0; i < 6; i++) {
        ASSERT_FALSE(decoded(BUDGET[i].name).empty()) << BUDGET[i].name;
        lufs[i] = loudness(decoded(BUDGET[i].name), BUDGET[i]);
    }
    const double ambience = lufs[4], music = lufs[5];
    for (int i = 0; i < FUSIONS; i++) {
        EXPECT_GE(lufs[3], lufs[i]) << BUDGET[i].name;
        EXPECT_GE(lufs[i], music + 2.0) << BUDGET[i].name;
    }
    EXPECT_GE(music, ambience + 3.0);
}

// The mixer adds its channels and clips. It starts every sound at the top of
// its next buffer (8192 frames, 186 ms, in the game), so sounds asked for in
// the same stretch start together, in phase, even the same effect twice, while
// the ambience and the music play on at any point of their loops. The worst
// moment is therefore the peaks added: the ambience's, the music's at the
// game's volume, and three times the loudest effect's.
TEST_F(Mixer, ThreeEffectsOverTheBedStayUnderMinusOneDecibel) {
    double bed = 0.0, effect = 0.0;
    for (int i = 0; i < 6; i++) {
        const std::vector<float> &s = decoded(BUDGET[i].name);
        ASSERT_FALSE(s.empty()) << BUDGET[i].name;
        double top = peak(s, 0, frames_of(s)) * BUDGET[i].gain;
        if (i < EFFECTS)
            effect = std::max(effect, top);
        else
            bed += top;
    }
    double worst = bed + 3.0 * effect;
    EXPECT_LT(20.0 * log10(worst), -1.0) << "bed " << bed << ", effect " << effect;
}

// ---- The merges -----------------------------------------------------------------

namespace {

struct Gesture {
    const char *name;
    int plops;
    bool fizz; // a spray of tiny bubbles above 2 kHz
};
const Gesture GESTURES[] = {
    {"sonido_fusion1.ogg", 1, false},
    {"sonido_fusion2.ogg", 2, false},
    {"sonido_fusion3.ogg", 1, true},
};

void PrintTo(const Gesture &g, std::ostream *out) {
    *out << g.name;
}

} // namespace

class Merges : public Mixer, public ::testing::WithParamInterface<Gesture> {};

// Told apart by their gestures, and each moving a semitone or two while its
// first plop rings, not sliding an octave.
TEST_P(Merges, DifferInGestureAndGlideBySemitones) {
    const std::vector<float> &s = decoded(GetParam().name);
    ASSERT_FALSE(s.empty()) << Mix_GetError();
    EXPECT_EQ(attacks(s), GetParam().plops);
    EXPECT_EQ(band_share(s, 2000.0, 22050.0) > 0.03, GetParam().fizz);
    double early = pitch(s, 441, 1323), late = pitch(s, 3087, 1323); // 10-40 and 70-100 ms
    ASSERT_GT(early, 0.0);
    ASSERT_GT(late, 0.0);
    double glide = 12.0 * log2(late / early);
    EXPECT_GE(glide, 0.3);
    EXPECT_LE(glide, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Files, Merges, ::testing::ValuesIn(GESTURES),
                         [](const ::testing::TestParamInfo<Gesture> &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Mixer, TheThreeMergesHaveDifferentPitches) {
    const std::vector<float> &one = decoded("sonido_fusion1.ogg"),
                             &two = decoded("sonido_fusion2.ogg"),
                             &three = decoded("sonido_fusion3.ogg");
    ASSERT_FALSE(one.empty() || two.empty() || three.empty());
    double p1 = crossings_per_second(one), p2 = crossings_per_second(two),
           p3 = crossings_per_second(three);
    EXPECT_LT(p2 * 1.15, p1);
    EXPECT_LT(p1 * 1.15, p3);
}

TEST_F(Mixer, MusicLoadsAsAStream) {
    Mix_Music *music = Mix_LoadMUS(asset("musica.ogg").c_str());
    EXPECT_NE(music, nullptr) << Mix_GetError();
    Mix_FreeMusic(music);
}
