/*
 * Builds exact Euclidean distance fields separably. A column pass turns the mask into squared
 * distances within each column. A row pass runs the same one-dimensional transform over those
 * results, giving the squared distance to the nearest site anywhere. Only the row pass takes the
 * square root and, when asked, caps it by the border distance.
 */
#include "tools/asset_maker/distance_field.h"

#include <math.h>
#include <vector>

// Squared distance used where there is no site; its root, 1e10, is what a pixel with no site ends
// up with.
static const float FAR_AWAY = 1e20f;

// One line of the exact squared distance transform (lower envelope of
// parabolas). f holds 0 at sites and FAR_AWAY elsewhere; d receives the result.
static void transform_line(const float *f, int n, float *d, int *sites, float *bounds) {
    int k = 0;
    sites[0] = 0;
    bounds[0] = -FAR_AWAY;
    bounds[1] = FAR_AWAY;
    for (int q = 1; q < n; q++) {
        float s;
        for (;;) {
            int v = sites[k];
            // The point where the parabola of q overtakes that of sites[k], found by solving
            // (x-q)^2 + f[q] = (x-v)^2 + f[v] for x.
            s = ((f[q] + (float)q * q) - (f[v] + (float)v * v)) / (2.0f * (q - v));
            if (s > bounds[k] || k == 0) break;
            k--;
        }
        if (s <= bounds[k]) {
            // Only reached with k == 0: the new parabola hides the first one.
            sites[0] = q;
            bounds[1] = FAR_AWAY;
            continue;
        }
        k++;
        sites[k] = q;
        bounds[k] = s;
        bounds[k + 1] = FAR_AWAY;
    }
    k = 0;
    for (int q = 0; q < n; q++) {
        // q only rises, so k only moves forward, to the parabola whose span holds q.
        while (bounds[k + 1] < (float)q)
            k++;
        float dq = (float)(q - sites[k]);
        d[q] = dq * dq + f[sites[k]];
    }
}

int distance_field_build(const uint8_t *mask, int width, int height, uint8_t threshold,
                         int outside_counts, float *distance) {
    if (!mask || !distance || width < 1 || height < 1) return 0;
    int longest = width > height ? width : height;
    // bounds holds one more entry than sites, since bounds[k + 1] closes the span of sites[k].
    std::vector<float> f((size_t)longest), d((size_t)longest), bounds((size_t)longest + 1);
    std::vector<int> sites((size_t)longest);
    // Columns first, then rows, on squared distances.
    for (int x = 0; x < width; x++) {
        int any_site = 0;
        for (int y = 0; y < height; y++) {
            f[y] = mask[(long)y * width + x] >= threshold ? 0.0f : FAR_AWAY;
            any_site |= f[y] == 0.0f;
        }
        // A column with no site is filled with FAR_AWAY directly instead of being run through the
        // transform.
        if (any_site) transform_line(f.data(), height, d.data(), sites.data(), bounds.data());
        for (int y = 0; y < height; y++)
            distance[(long)y * width + x] = any_site ? d[y] : FAR_AWAY;
    }
    for (int y = 0; y < height; y++) {
        float *row = distance + (long)y * width;
        for (int x = 0; x < width; x++)
            f[x] = row[x];
        transform_line(f.data(), width, d.data(), sites.data(), bounds.data());
        // Distance to the outside, counting the pixels just past each border: for width 10, x = 2
        // gives min(3, 8) = 3.
        float edge_y = (float)(y + 1 < height - y ? y + 1 : height - y);
        for (int x = 0; x < width; x++) {
            float edge = (float)(x + 1 < width - x ? x + 1 : width - x);
            if (edge_y < edge) edge = edge_y;
            float inside = sqrtf(d[x]);
            row[x] = outside_counts && edge < inside ? edge : inside;
        }
    }
    return 1;
}
