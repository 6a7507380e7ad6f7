/*
 * Builds, measures and shapes interleaved stereo float buffers for the asset maker, where frame i
 * holds left at index 2i and right at 2i+1. Two filter kinds carry state between calls: the
 * Chamberlin DspFilter, tuned by dsp_tuning, and the DspBiquad sections run by dsp_biquad. Those
 * sections serve the highpass, the K-weighted loudness meter and the reverb's damping. Generators
 * add bubbles and noise swishes into a buffer, and the loop helpers fold, crossfade and
 * reverberate audio rendered past its loop point so that the end joins the start. Normalising,
 * saturation and fades then set the final level and shape.
 */
#include "tools/asset_maker/audio_dsp.h"

#include <math.h>
#include <vector>

static const float TWO_PI = 6.28318531f;

// With hz clamped to AUDIO_RATE / 6 the argument of sinf is at most pi / 6, where the sine is 0.5,
// so the coefficient tops out at exactly 1.
float dsp_tuning(float hz) {
    // The Chamberlin form is stable while the coefficient stays below 1.
    return 2.0f * sinf(3.14159265f * fminf(hz, AUDIO_RATE / 6.0f) / AUDIO_RATE);
}

// The low output is updated first from the previous band value, and high then uses that new low,
// so the order of these steps is part of the filter. Larger q damps the band more. The state
// persists across calls, so each signal stream needs its own DspFilter.
float dsp_filter(DspFilter *f, float in, float tuning, float q, float *bandpass) {
    f->low += tuning * f->band;
    float high = in - f->low - q * f->band;
    f->band += tuning * high;
    if (bandpass) *bandpass = f->band;
    return f->low;
}

// A section with the given coefficients (a0 = 1) and nothing in it yet.
static DspBiquad biquad(double b0, double b1, double b2, double a1, double a2) {
    DspBiquad f = {b0, b1, b2, a1, a2, 0.0, 0.0, 0.0, 0.0};
    return f;
}

// The usual cookbook highpass design, with every coefficient divided by a0 so that dsp_biquad can
// assume a0 = 1.
DspBiquad dsp_highpass_section(float hz, float q) {
    double w = 2.0 * M_PI * hz / AUDIO_RATE, alpha = sin(w) / (2.0 * q), c = cos(w);
    double a0 = 1.0 + alpha;
    return biquad((1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                  (1.0 - alpha) / a0);
}

float dsp_biquad(DspBiquad *f, float in) {
    double out = f->b0 * in + f->b1 * f->x1 + f->b2 * f->x2 - f->a1 * f->y1 - f->a2 * f->y2;
    f->x2 = f->x1;
    f->x1 = in;
    f->y2 = f->y1;
    f->y1 = out;
    return (float)out;
}

void dsp_highpass(float *buffer, long frames, float hz, int loop) {
    // Two sections with the Butterworth qualities of the fourth order.
    DspBiquad sections[2][2];
    for (int c = 0; c < 2; c++) {
        sections[c][0] = dsp_highpass_section(hz, 0.5411961f);
        sections[c][1] = dsp_highpass_section(hz, 1.3065630f);
    }
    std::vector<float> kept((size_t)frames * 2);
    // For a loop, pass 0 runs the whole buffer once only to fill the filter state with its end, so
    // the kept pass starts as if the loop had just wrapped. Writing into kept rather than buffer
    // means pass 1 filters the original input again.
    for (int pass = loop ? 0 : 1; pass < 2; pass++)
        for (long i = 0; i < frames * 2; i++) {
            // Even indices are left and odd are right, so each channel runs through its own pair
            // of sections.
            DspBiquad *f = sections[i & 1];
            kept[(size_t)i] = dsp_biquad(&f[1], dsp_biquad(&f[0], buffer[i]));
        }
    for (long i = 0; i < frames * 2; i++)
        buffer[i] = kept[(size_t)i];
}

// The two sections of the K weighting loudness meters use, designed for our
// rate: a shelf that lifts the treble by 4 dB, as the head does, and a
// highpass that discounts what lies under 40 Hz.
static void k_weighting(DspBiquad *shelf, DspBiquad *highpass) {
    // Both sections are designed from their analogue form with a tan prewarp at this rate, then
    // normalised by a0.
    double k = tan(M_PI * 1681.974450955533 / AUDIO_RATE), q = 0.7071752369554196;
    double vh = pow(10.0, 3.999843853973347 / 20.0), vb = pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    *shelf = biquad((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                    (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                    (1.0 - k / q + k * k) / a0);
    k = tan(M_PI * 38.13547087602444 / AUDIO_RATE);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    *highpass = biquad(1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
}

// Prefix sums give any window's energy in one subtraction. Windows advance by a quarter window,
// and the last one is cut at frames but still divided by the full window, so a sound shorter than
// the window counts as padded with silence. With window 17640 the step is 4410, and the loudest
// window wins.
float dsp_loudness(const float *buffer, long frames, long window) {
    if (frames <= 0 || window <= 0) return DSP_SILENCE;
    // Running sum of the weighted energy of both channels, frame by frame.
    std::vector<double> sum((size_t)frames + 1, 0.0);
    DspBiquad shelf[2], highpass[2];
    for (int c = 0; c < 2; c++)
        k_weighting(&shelf[c], &highpass[c]);
    for (long i = 0; i < frames; i++) {
        double energy = 0.0;
        for (int c = 0; c < 2; c++) {
            double w = dsp_biquad(&highpass[c], dsp_biquad(&shelf[c], buffer[i * 2 + c]));
            energy += w * w;
        }
        sum[(size_t)i + 1] = sum[(size_t)i] + energy;
    }
    double loudest = 0.0;
    long step = window / 4 > 0 ? window / 4 : 1;
    for (long first = 0;; first += step) {
        long last = first + window < frames ? first + window : frames;
        loudest = fmax(loudest, sum[(size_t)last] - sum[(size_t)first]);
        if (last == frames) break;
    }
    // An all-silent buffer would take log10 of zero, so it returns the sentinel instead.
    if (loudest <= 0.0) return DSP_SILENCE;
    return (float)(-0.691 + 10.0 * log10(loudest / (double)window));
}

void dsp_normalise_loudness(float *buffer, long frames, long window, float lufs) {
    float now = dsp_loudness(buffer, frames, window);
    if (now <= DSP_SILENCE) return;
    // The filters are linear, so scaling by the dB difference moves the measured loudness by
    // exactly that amount: from -20 to a target of -23 the scale is 10^(-3/20), about 0.708.
    float scale = powf(10.0f, (lufs - now) / 20.0f);
    for (long i = 0; i < frames * 2; i++)
        buffer[i] *= scale;
}

float dsp_peak(const float *buffer, long frames) {
    float largest = 0.0f;
    for (long i = 0; i < frames * 2; i++)
        largest = fmaxf(largest, fabsf(buffer[i]));
    return largest;
}

// Constant-power panning: pan -1 left .. 1 right.
static void pan_gains(float pan, float *left, float *right) {
    // The angle runs from 0 to pi/2, so left squared plus right squared is always 1. At pan 0 both
    // gains are about 0.707.
    float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    *left = cosf(angle);
    *right = sinf(angle);
}

void dsp_add_bubble(float *buffer, long frames, float start, float hz, float rise, float decay,
                    float gain, float pan) {
    float left, right;
    pan_gains(pan, &left, &right);
    long first = (long)(start * AUDIO_RATE);
    // Seven decay time constants leave exp(-7), about -61 dB, so the bubble is cut once it is
    // inaudible.
    long length = (long)(decay * 7.0f * AUDIO_RATE);
    float phase = 0.0f, step = 0.0f;
    for (long i = 0; i < length && first + i < frames; i++) {
        float t = (float)i / AUDIO_RATE;
        // Retuned every 32 samples: the glide is far slower than that.
        if (i % 32 == 0)
            step = TWO_PI * hz * powf(2.0f, rise * (1.0f - expf(-t / decay)) / 12.0f) / AUDIO_RATE;
        phase += step;
        // The phase still advances for samples before the buffer, so a bubble started at a
        // negative time enters mid-glide with a continuous waveform.
        if (first + i < 0) continue;
        // A 2 ms attack keeps the start from clicking.
        float envelope = fminf(1.0f, t / 0.002f) * expf(-t / decay);
        float s = gain * envelope * sinf(phase);
        buffer[(first + i) * 2] += s * left;
        buffer[(first + i) * 2 + 1] += s * right;
    }
}

void dsp_add_swish(float *buffer, long frames, NoiseRng *rng, float start, float length, float hz,
                   float decay, float gain, float pan) {
    float left, right;
    pan_gains(pan, &left, &right);
    long first = (long)(start * AUDIO_RATE);
    long count = (long)(length * AUDIO_RATE);
    DspFilter f = {0.0f, 0.0f};
    float tuning = dsp_tuning(hz);
    for (long i = 0; i < count && first + i < frames; i++) {
        float t = (float)i / AUDIO_RATE;
        float envelope = fminf(1.0f, t / 0.01f) * expf(-t / decay);
        // Noise is drawn for every sample, including those skipped before the buffer, so the
        // generator's sequence does not depend on where the swish is clipped.
        float s = gain * envelope * dsp_filter(&f, noise_range(rng, -1.0f, 1.0f), tuning, 0.9f, 0);
        if (first + i >= 0) {
            buffer[(first + i) * 2] += s * left;
            buffer[(first + i) * 2 + 1] += s * right;
        }
    }
}

// The buffer must hold loop + tail frames. The modulo wraps a tail longer than the loop onto the
// start more than once.
void dsp_fold_tail(float *buffer, long loop, long tail) {
    for (long i = 0; i < tail * 2; i++)
        buffer[i % (loop * 2)] += buffer[loop * 2 + i];
}

void dsp_crossfade_loop(float *buffer, long loop, long fade) {
    for (long i = 0; i < fade; i++) {
        // The gains are taken at sample centres, so neither is exactly 0 or 1. Since sin squared
        // plus cos squared is 1, the power stays level through the blend of the loop's start with
        // what was rendered after its end.
        float t = ((float)i + 0.5f) / (float)fade;
        float in = sinf(t * 1.57079633f), out = cosf(t * 1.57079633f);
        for (int c = 0; c < 2; c++)
            buffer[i * 2 + c] = buffer[i * 2 + c] * in + buffer[(loop + i) * 2 + c] * out;
    }
}

// Eight delay lines with mutually prime lengths, mixed by a Householder
// matrix so every line feeds every other without changing the energy.
constexpr int REVERB_LINES = 8;
static const int REVERB_LENGTHS[REVERB_LINES] = {1123, 1361, 1601, 1861, 2053, 2339, 2633, 2927};

void dsp_reverb_loop(float *buffer, long frames, float mix, float decay_seconds) {
    std::vector<float> lines[REVERB_LINES];
    int cursor[REVERB_LINES];
    float gain[REVERB_LINES];
    DspFilter damp[REVERB_LINES];
    for (int k = 0; k < REVERB_LINES; k++) {
        lines[k].assign((size_t)REVERB_LENGTHS[k], 0.0f);
        cursor[k] = 0;
        // Each line loses 60 dB over decay_seconds.
        gain[k] = powf(10.0f, -3.0f * REVERB_LENGTHS[k] / (decay_seconds * AUDIO_RATE));
        damp[k].low = damp[k].band = 0.0f;
    }
    std::vector<float> wet((size_t)frames * 2);
    const float damping = dsp_tuning(4500.0f);
    // Warm-up passes until the silence the lines start with has died away by
    // 90 dB, then the pass that is kept.
    long warm = (long)ceilf(1.5f * decay_seconds * AUDIO_RATE / (float)frames);
    for (long pass = 0; pass <= warm; pass++)
        for (long i = 0; i < frames; i++) {
            float out[REVERB_LINES], sum = 0.0f;
            for (int k = 0; k < REVERB_LINES; k++) {
                out[k] = lines[k][(size_t)cursor[k]];
                sum += out[k];
            }
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < REVERB_LINES; k++) {
                (k & 1 ? right : left) += out[k];
                float in = buffer[i * 2 + (k & 1)] * 0.35f;
                // Subtracting 2/N of the sum applies the Householder reflection, which is
                // orthogonal, so the mixing keeps the energy and gain alone sets the decay.
                float fed = (out[k] - sum * (2.0f / REVERB_LINES)) * gain[k] + in;
                // Damping: high notes die sooner, as in water.
                lines[k][(size_t)cursor[k]] = dsp_filter(&damp[k], fed, damping, 1.4f, 0);
                cursor[k] = (cursor[k] + 1) % REVERB_LENGTHS[k];
            }
            // Each channel sums four lines, and the factor 0.25 averages them.
            wet[(size_t)i * 2] = left * 0.25f;
            wet[(size_t)i * 2 + 1] = right * 0.25f;
        }
    for (long i = 0; i < frames * 2; i++)
        buffer[i] = buffer[i] * (1.0f - mix) + wet[(size_t)i] * mix;
}

void dsp_normalise(float *buffer, long frames, float peak) {
    float largest = dsp_peak(buffer, frames);
    // A silent buffer is left alone rather than divided by zero.
    if (largest <= 0.0f) return;
    float scale = peak / largest;
    for (long i = 0; i < frames * 2; i++)
        buffer[i] *= scale;
}

void dsp_saturate(float *buffer, long frames, float drive) {
    // Normalising first makes drive alone set how hard the curve bends, whatever the input level.
    // Dividing by tanhf(drive) keeps the peak at 1: with drive 2 the scale is about 1.037, so a
    // sample of 0.5 becomes about 0.79.
    dsp_normalise(buffer, frames, 1.0f);
    float scale = 1.0f / tanhf(drive);
    for (long i = 0; i < frames * 2; i++)
        buffer[i] = tanhf(drive * buffer[i]) * scale;
}

void dsp_fade(float *buffer, long frames, long fade_in, long fade_out) {
    for (long i = 0; i < frames; i++) {
        float g = 1.0f;
        if (i < fade_in) g = (float)i / (float)fade_in;
        // Both ramps are linear and reach exactly 0 at the first and last frames. Where the two
        // overlap, the smaller gain wins.
        if (frames - 1 - i < fade_out) g = fminf(g, (float)(frames - 1 - i) / (float)fade_out);
        buffer[i * 2] *= g;
        buffer[i * 2 + 1] *= g;
    }
}
