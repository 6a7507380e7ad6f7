// The maker's deterministic noise: repeatable generators, bounded noise
// fields, and interpolated coarse grids.
#include "tools/asset_maker/noise.h"

#include <gtest/gtest.h>
#include <math.h>

// Two generators with the same seed must match draw for draw. The neighbouring seed must differ in
// more than 95 of 100 draws, so nearby seeds do not share a stream.
TEST(NoiseRng, SameSeedSameSequenceOtherSeedOtherSequence) {
    NoiseRng a = noise_rng(42), b = noise_rng(42), c = noise_rng(43);
    int differ = 0;
    for (int i = 0; i < 100; i++) {
        uint32_t x = noise_next(&a);
        ASSERT_EQ(x, noise_next(&b));
        differ += x != noise_next(&c);
    }
    EXPECT_GT(differ, 95);
}

TEST(NoiseRng, UnitDrawsAreUniformInTheHalfOpenInterval) {
    NoiseRng rng = noise_rng(0);
    double sum = 0.0;
    int buckets[10] = {0};
    for (int i = 0; i < 100000; i++) {
        float u = noise_unit(&rng);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        sum += u;
        // The asserts keep u in [0, 1), so the index runs from 0 to 9. Each of the ten buckets
        // expects 10000 of the 100000 draws, within 500.
        buckets[(int)(u * 10.0f)]++;
    }
    EXPECT_NEAR(sum / 100000.0, 0.5, 0.01);
    for (int b = 0; b < 10; b++)
        EXPECT_NEAR(buckets[b], 10000, 500) << b;
    // This checks that the range is also half-open when both bounds are negative.
    float r = noise_range(&rng, -3.0f, -2.0f);
    EXPECT_TRUE(r >= -3.0f && r < -2.0f);
}

// Each field is sampled on a 200 by 200 grid with uneven steps starting at negative coordinates,
// so the samples cross many lattice cells. Each field must stay within plus or minus 1.25 and span
// more than 1.
TEST(NoiseFields, StayInRangeAndVary) {
    struct Case {
        const char *name;
        float (*field)(float x, float y);
    } cases[] = {
        {"gradient", [](float x, float y) { return noise_gradient2(x, y, 5u); }},
        {"fbm", [](float x, float y) { return noise_fbm2(x, y, 4, 9u); }},
        {"gradient1", [](float x, float y) { return noise_gradient1(x * 3.0f + y, 2u); }},
    };
    for (const auto &c : cases) {
        float lo = 1e9f, hi = -1e9f;
        for (int j = 0; j < 200; j++)
            for (int i = 0; i < 200; i++) {
                float v = c.field(i * 0.137f - 13.0f, j * 0.113f - 11.0f);
                lo = fminf(lo, v);
                hi = fmaxf(hi, v);
            }
        EXPECT_GE(lo, -1.25f) << c.name;
        EXPECT_LE(hi, 1.25f) << c.name;
        EXPECT_GT(hi - lo, 1.0f) << c.name;
    }
}

// The value must be exactly zero at integer points, including negative and large coordinates.
TEST(NoiseFields, GradientNoiseIsZeroOnTheLattice) {
    const int points[][2] = {{0, 0}, {3, -7}, {-100, 55}, {12345, 2}};
    for (const auto &p : points)
        EXPECT_EQ(noise_gradient2((float)p[0], (float)p[1], 77u), 0.0f) << p[0] << "," << p[1];
}

TEST(NoiseCells, NearestIsNoFartherThanSecondNearest) {
    for (int k = 0; k < 500; k++) {
        float f1, f2;
        noise_cells2(k * 0.173f - 20.0f, k * 0.291f - 40.0f, 3u, &f1, &f2);
        ASSERT_GE(f1, 0.0f);
        ASSERT_LE(f1, f2);
        // Some feature point lies in every unit cell, so the nearest is close.
        ASSERT_LT(f1, 1.5f);
    }
}

static float plane(float px, float py) {
    return 2.0f * px - 3.0f * py + 1.0f;
}

TEST(NoiseGrid, InterpolatesBetweenSamplesAndIsZeroOutside) {
    // Because plane is affine, interpolating its samples along each axis gives it back exactly, so
    // the 1e-4 tolerance admits only rounding, up to the last cell (63, 31).
    NoiseGrid grid = noise_grid_make(64, 32, 8, plane);
    ASSERT_NE(grid.values, nullptr);
    const int inside[][2] = {{0, 0}, {8, 16}, {13, 5}, {63, 31}, {31, 17}};
    for (const auto &p : inside)
        EXPECT_NEAR(noise_grid_at(&grid, p[0], p[1]), plane((float)p[0], (float)p[1]), 1e-4f)
            << p[0] << "," << p[1];
    EXPECT_EQ(noise_grid_at(&grid, -9, 0), 0.0f);
    EXPECT_EQ(noise_grid_at(&grid, 0, 400), 0.0f);
    // After freeing, the grid must read as empty and any lookup must return 0.
    noise_grid_free(&grid);
    EXPECT_EQ(grid.values, nullptr);
    EXPECT_EQ(noise_grid_at(&grid, 1, 1), 0.0f);
}
