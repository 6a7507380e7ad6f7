// Deterministic noise for the asset maker. Every picture and sound is a pure
// function of these generators and fixed seeds, so the maker writes the same
// bytes on every run.
#pragma once

#include <stdint.h>

// A small counter-based generator (splitmix64): one 64-bit state, no tables.
typedef struct NoiseRng {
    uint64_t state;
} NoiseRng;

// A generator started from the seed (any value, 0 included).
NoiseRng noise_rng(uint64_t seed);
// Next 32 random bits.
uint32_t noise_next(NoiseRng *rng);
// Uniform in [0, 1).
float noise_unit(NoiseRng *rng);
// Uniform in [lo, hi).
float noise_range(NoiseRng *rng, float lo, float hi);

// Hash of a lattice point to [0, 1).
float noise_hash2(int x, int y, uint32_t seed);
// Smooth gradient noise in about [-1, 1], period of one lattice unit.
float noise_gradient2(float x, float y, uint32_t seed);
// Sum of octaves of gradient noise, each twice the frequency and half the
// amplitude of the last, scaled back to about [-1, 1].
float noise_fbm2(float x, float y, int octaves, uint32_t seed);
// Smooth 1-D gradient noise in about [-1, 1].
float noise_gradient1(float t, uint32_t seed);
// Cellular noise: distances to the nearest (f1) and second nearest (f2)
// feature point, one jittered point per lattice cell.
void noise_cells2(float x, float y, uint32_t seed, float *f1, float *f2);

// A smooth field sampled every step pixels of an image and interpolated in
// between: broad tints and warps cost a fraction of evaluating them per pixel.
typedef struct NoiseGrid {
    int cols, rows, step;
    float *values; // cols * rows samples, owned; free with noise_grid_free
} NoiseGrid;

// Samples field(px, py) (pixel coordinates, may lie past the image's edge) on
// a grid covering a width by height image. Returns a grid with null values
// when out of memory.
NoiseGrid noise_grid_make(int width, int height, int step, float (*field)(float px, float py));
// The interpolated value at pixel (px, py) of the image; 0 for an empty grid.
float noise_grid_at(const NoiseGrid *grid, int px, int py);
void noise_grid_free(NoiseGrid *grid);
