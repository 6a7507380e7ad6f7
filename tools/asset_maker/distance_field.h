// Exact Euclidean distance transforms of level-sized masks, for the layout of
// the cave and for its check.
#pragma once

#include <stdint.h>

// Fills distance (width * height floats, rows from the top) with each pixel's
// distance, in pixels, to the nearest pixel whose mask byte is at least
// threshold. With outside_counts, the outside of the map counts as such a
// pixel (the nearest outside point lies straight across the nearest border).
// A pixel with no such pixel anywhere gets 1e10 or more. Returns 0 for a bad
// size or null buffers.
int distance_field_build(const uint8_t *mask, int width, int height, uint8_t threshold,
                         int outside_counts, float *distance);
