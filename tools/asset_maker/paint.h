// Small shading helpers shared by the picture and level painters.
#pragma once

#include <math.h>
#include <stdint.h>

static inline float paint_clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

static inline float paint_smoothstep(float edge0, float edge1, float v) {
    // Values at or below edge0 give 0 and at or above edge1 give 1, with a flat start and end
    // between.
    float t = paint_clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

static inline float paint_mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// A 0..1 value as a byte, rounded.
static inline uint8_t paint_byte(float v) {
    // Out-of-range values are clamped first and +0.5 rounds to nearest: 0.5 gives 128.
    return (uint8_t)(paint_clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

typedef struct PaintColour {
    float r, g, b;
} PaintColour;

static inline PaintColour paint_rgb(int r, int g, int b) {
    // Converts 0..255 channels into the 0..1 range the other helpers work in.
    PaintColour c = {(float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f};
    return c;
}

static inline PaintColour paint_lerp(PaintColour a, PaintColour b, float t) {
    PaintColour c = {paint_mix(a.r, b.r, t), paint_mix(a.g, b.g, t), paint_mix(a.b, b.b, t)};
    return c;
}

static inline PaintColour paint_scale(PaintColour a, float k) {
    // Scaling can push channels past 1; paint_store clamps them when it writes bytes.
    PaintColour c = {a.r * k, a.g * k, a.b * k};
    return c;
}

static inline void paint_store(uint8_t *rgb, PaintColour c) {
    rgb[0] = paint_byte(c.r);
    rgb[1] = paint_byte(c.g);
    rgb[2] = paint_byte(c.b);
}
