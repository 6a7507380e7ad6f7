// Sound building blocks of the asset maker. Buffers are interleaved stereo
// floats at AUDIO_RATE, nominally -1..1.
#pragma once

#include "tools/asset_maker/noise.h"

constexpr int AUDIO_RATE = 44100;
constexpr int AUDIO_CHANNELS = 2;

// Two-pole state-variable filter (lowpass, bandpass and highpass at once).
typedef struct DspFilter {
    float low, band;
} DspFilter;

// The tuning coefficient of a filter with cutoff hz, kept below its
// stability limit. Worth computing once per run of samples, not per sample.
float dsp_tuning(float hz);
// Runs one sample through the filter with the given tuning and damping q (0.1
// sharp .. 2 soft). Returns the lowpass output; *bandpass may be null.
float dsp_filter(DspFilter *f, float in, float tuning, float q, float *bandpass);

// Second-order filter section (direct form I). Double precision keeps the
// low cutoffs of the rumble filter and of the loudness weighting exact.
typedef struct DspBiquad {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
} DspBiquad;

// A highpass section at hz with quality q (0.7071 for second-order Butterworth).
DspBiquad dsp_highpass_section(float hz, float q);
// Runs one sample through the section.
float dsp_biquad(DspBiquad *f, float in);

// Removes everything below hz, DC included, with a fourth-order Butterworth
// highpass. A loop is filtered as if it repeated for ever: the filter runs
// once over it to settle and the second pass is kept, so it stays seamless.
void dsp_highpass(float *buffer, long frames, float hz, int loop);

// Loudness in LUFS (K-weighted mean square of both channels, as loudness
// meters weigh it) of the loudest stretch of window frames, tried every
// quarter window. A buffer shorter than the window counts as padded with
// silence, so a short effect and a steady bed are weighed alike. Silence
// gives DSP_SILENCE.
constexpr float DSP_SILENCE = -200.0f;
float dsp_loudness(const float *buffer, long frames, long window);
// Scales the buffer so that its loudness over window frames is lufs. A
// silent buffer stays silent.
void dsp_normalise_loudness(float *buffer, long frames, long window, float lufs);
// The largest magnitude of any sample.
float dsp_peak(const float *buffer, long frames);

// Adds one bubble: a sine whose pitch glides up from hz by rise semitones
// (down when negative), mostly within the first decay, and whose loudness
// decays with time constant decay (seconds).
void dsp_add_bubble(float *buffer, long frames, float start, float hz, float rise, float decay,
                    float gain, float pan);

// Adds lowpassed noise between start and start + length seconds, with a
// short attack and an exponential decay of time constant decay.
void dsp_add_swish(float *buffer, long frames, NoiseRng *rng, float start, float length, float hz,
                   float decay, float gain, float pan);

// Makes a buffer of loop + tail frames loop seamlessly over its first loop
// frames by adding the tail onto the start: what rings past the end of the
// loop sounds again at its beginning, as it would when the loop repeats.
void dsp_fold_tail(float *buffer, long loop, long tail);

// Joins a buffer of loop + fade frames of a steady, uncorrelated texture into
// a seamless loop of loop frames: the first fade frames blend (at equal power)
// from the continuation past the end into the original start.
void dsp_crossfade_loop(float *buffer, long loop, long fade);

// A stereo feedback-delay reverb applied to a loop of frames as if it
// repeated for ever: the loop runs through the reverb until the reverb has
// settled, and the last pass is kept, so the tail at the end flows into the
// start. mix 0..1.
void dsp_reverb_loop(float *buffer, long frames, float mix, float decay_seconds);

// Scales the buffer so its largest magnitude is peak.
void dsp_normalise(float *buffer, long frames, float peak);

// Rounds off the peaks: the buffer is brought to a peak of 1 and bent by a
// tanh curve of the given drive (1 gentle .. 4 strong), which lifts the
// quieter parts against the peaks and adds odd partials, as a warm
// saturating amplifier would. The peak stays 1.
void dsp_saturate(float *buffer, long frames, float drive);

// Fades the first fade_in and the last fade_out frames linearly.
void dsp_fade(float *buffer, long frames, long fade_in, long fade_out);
