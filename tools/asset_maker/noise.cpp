/*
 * Supplies the asset maker's deterministic randomness in two kinds: a counter generator for
 * sequences and stateless lattice hashes for spatial fields. noise_next advances the single 64-bit
 * state by a fixed step and scrambles the result, and noise_unit and noise_range each use one such
 * step, so the order of calls decides every value drawn. The field functions (gradient, fractal,
 * 1-D and cellular) share hash3 instead, so a point's value depends only on its coordinates and
 * seed and never on call order. NoiseGrid samples one such field on a coarse lattice and blends
 * between samples.
 */
#include "tools/asset_maker/noise.h"

#include <math.h>
#include <stdlib.h>

NoiseRng noise_rng(uint64_t seed) {
    NoiseRng rng = {seed ^ 0x9E3779B97F4A7C15ull};
    return rng;
}

uint32_t noise_next(NoiseRng *rng) {
    // The state only ever advances by an odd constant, so it visits every 64-bit value before
    // repeating; what leaves is a scramble of the counter, not the counter itself.
    uint64_t z = (rng->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Only the upper 32 bits of the scrambled word are returned.
    return (uint32_t)((z ^ (z >> 31)) >> 32);
}

float noise_unit(NoiseRng *rng) {
    // Keeps the top 24 of the 32 bits, as many as a float holds exactly, so the result is a
    // multiple of 2^-24 and never reaches 1: the largest, 16777215, gives 1 - 2^-24.
    return (float)(noise_next(rng) >> 8) * (1.0f / 16777216.0f);
}

float noise_range(NoiseRng *rng, float lo, float hi) {
    return lo + (hi - lo) * noise_unit(rng);
}

// Chained integer mixing: every input bit reaches every output bit, so
// neighbouring lattice points get unrelated values.
static inline uint32_t mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

static inline uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
    // The seed is mixed first, then x is added, then y is folded in with its own multiplier, each
    // stage passing through mix32.
    return mix32(mix32(mix32(c * 0x9E3779B1u) + a) ^ (b * 0x85EBCA6Bu + 0x632BE5ABu));
}

float noise_hash2(int x, int y, uint32_t seed) {
    // Same 24-bit conversion to [0, 1) as noise_unit.
    return (float)(hash3((uint32_t)x, (uint32_t)y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Quintic fade keeps the second derivative continuous, so lit relief made from
// the noise shows no lattice creases.
static float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Sixteen unit gradients, evenly spread and off the lattice axes.
static const float GRADIENT_X[16] = {
    0.980785f,  0.831470f,  0.555570f,  0.195090f,  -0.195090f, -0.555570f, -0.831470f, -0.980785f,
    -0.980785f, -0.831470f, -0.555570f, -0.195090f, 0.195090f,  0.555570f,  0.831470f,  0.980785f};
static const float GRADIENT_Y[16] = {
    0.195090f,  0.555570f,  0.831470f,  0.980785f,  0.980785f,  0.831470f,  0.555570f,  0.195090f,
    -0.195090f, -0.555570f, -0.831470f, -0.980785f, -0.980785f, -0.831470f, -0.555570f, -0.195090f};

// Dot product of the lattice point's hashed gradient with the offset.
static inline float corner(int ix, int iy, uint32_t seed, float dx, float dy) {
    // The top four bits of the hash pick the gradient, so the index is always 0..15.
    uint32_t h = hash3((uint32_t)ix, (uint32_t)iy, seed) >> 28;
    return GRADIENT_X[h] * dx + GRADIENT_Y[h] * dy;
}

float noise_gradient2(float x, float y, uint32_t seed) {
    // floorf rather than a cast, so negative coordinates fall into the cell below: x = -0.3 gives
    // ix = -1 and dx = 0.7.
    float fx = floorf(x), fy = floorf(y);
    int ix = (int)fx, iy = (int)fy;
    float dx = x - fx, dy = y - fy;
    float n00 = corner(ix, iy, seed, dx, dy);
    float n10 = corner(ix + 1, iy, seed, dx - 1.0f, dy);
    float n01 = corner(ix, iy + 1, seed, dx, dy - 1.0f);
    float n11 = corner(ix + 1, iy + 1, seed, dx - 1.0f, dy - 1.0f);
    // The weights use the faded offsets, so the blend has zero slope across each lattice line.
    float u = fade(dx), v = fade(dy);
    float a = n00 + (n10 - n00) * u;
    float b = n01 + (n11 - n01) * u;
    // The raw range is about +-0.7; scale it to about +-1.
    return (a + (b - a) * v) * 1.414f;
}

float noise_fbm2(float x, float y, int octaves, uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; i++) {
        // Each octave uses its own seed, 1013 apart.
        sum += amplitude * noise_gradient2(x, y, seed + (uint32_t)i * 1013u);
        norm += amplitude;
        // The matrix of 1.6 and 1.2 has scale 2 (1.6² + 1.2² = 4), so each octave sees coordinates
        // twice as far apart, which doubles its frequency.
        amplitude *= 0.5f;
        // A rotation between octaves hides the lattice axes.
        float nx = x * 1.6f - y * 1.2f, ny = x * 1.2f + y * 1.6f;
        x = nx + 17.3f;
        y = ny - 9.1f;
    }
    // Dividing by the sum of amplitudes, 1 + 0.5 + 0.25 = 1.75 for three octaves, brings the sum
    // back to about the range of one octave.
    return sum / norm;
}

float noise_gradient1(float t, uint32_t seed) {
    float ft = floorf(t);
    int it = (int)ft;
    float d = t - ft;
    // Each integer point gets a slope in [-1, 1) from its hash, taken on row 0 of the 2-D hash.
    float g0 = noise_hash2(it, 0, seed) * 2.0f - 1.0f;
    float g1 = noise_hash2(it + 1, 0, seed) * 2.0f - 1.0f;
    float a = g0 * d, b = g1 * (d - 1.0f);
    // Each ramp is zero at its own lattice point, so the noise is 0 at every integer t; the factor
    // 2 widens the range.
    return (a + (b - a) * fade(d)) * 2.0f;
}

void noise_cells2(float x, float y, uint32_t seed, float *f1, float *f2) {
    float fx = floorf(x), fy = floorf(y);
    int ix = (int)fx, iy = (int)fy;
    // Squared distances are compared, and square roots are taken only for the two results.
    float best = 1e9f, second = 1e9f;
    // Two rings of neighbours: with full jitter the second nearest point can
    // lie two cells away.
    for (int j = -2; j <= 2; j++)
        for (int i = -2; i <= 2; i++) {
            // The jitter lies in [0, 1), so each cell's feature point stays inside its own cell; x
            // and y use different seeds.
            float px = (float)(ix + i) + noise_hash2(ix + i, iy + j, seed);
            float py = (float)(iy + j) + noise_hash2(ix + i, iy + j, seed + 7u);
            float d = (px - x) * (px - x) + (py - y) * (py - y);
            if (d < best) {
                // When a new nearest point is found, the old nearest becomes the second.
                second = best;
                best = d;
            } else if (d < second) {
                second = d;
            }
        }
    *f1 = sqrtf(best);
    *f2 = sqrtf(second);
}

NoiseGrid noise_grid_make(int width, int height, int step, float (*field)(float px, float py)) {
    // Two samples more than width / step per axis so the last pixel still has a right and lower
    // neighbour: width 100, step 16 gives 8 columns, and pixel 99 lies in cell 6 and blends
    // samples 6 and 7.
    NoiseGrid grid = {width / step + 2, height / step + 2, step, 0};
    grid.values = (float *)malloc(sizeof(float) * (size_t)grid.cols * (size_t)grid.rows);
    // On allocation failure the grid keeps null values, which noise_grid_at reads as 0 and
    // noise_grid_free passes to free.
    if (!grid.values) return grid;
    for (int j = 0; j < grid.rows; j++)
        for (int i = 0; i < grid.cols; i++)
            grid.values[j * grid.cols + i] = field((float)(i * step), (float)(j * step));
    return grid;
}

float noise_grid_at(const NoiseGrid *grid, int px, int py) {
    if (!grid->values) return 0.0f;
    int i = px / grid->step, j = py / grid->step;
    // Pixels whose cell lacks a right or lower sample give 0 instead of reading past the array.
    if (i < 0 || j < 0 || i + 1 >= grid->cols || j + 1 >= grid->rows) return 0.0f;
    float u = (float)(px - i * grid->step) / grid->step,
          v = (float)(py - j * grid->step) / grid->step;
    const float *row = grid->values + j * grid->cols + i;
    float top = row[0] + (row[1] - row[0]) * u;
    float bottom = row[grid->cols] + (row[grid->cols + 1] - row[grid->cols]) * u;
    return top + (bottom - top) * v;
}

void noise_grid_free(NoiseGrid *grid) {
    // Nulling values makes a second free do nothing.
    free(grid->values);
    grid->values = 0;
}
