#include "tools/asset_maker/level_check.h"

#include <math.h>
#include <vector>

static const float FAR_AWAY = 1e20f;

// One line of the exact squared distance transform (lower envelope of
// parabolas). f holds 0 at walls and FAR_AWAY elsewhere; d receives the result.
static void transform_line(const float *f, int n, float *d, int *sites, float *bounds) {
    int k = 0;
    sites[0] = 0;
    bounds[0] = -FAR_AWAY;
    bounds[1] = FAR_AWAY;
    for (int q = 1; q < n; q++) {
        float s;
        for (;;) {
            int v = sites[k];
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
        while (bounds[k + 1] < (float)q)
            k++;
        float dq = (float)(q - sites[k]);
        d[q] = dq * dq + f[sites[k]];
    }
}

int level_distance_field(const uint8_t *wall, int width, int height, float *distance) {
    if (!wall || !distance || width < 1 || height < 1) return 0;
    int longest = width > height ? width : height;
    std::vector<float> f((size_t)longest), d((size_t)longest), bounds((size_t)longest + 1);
    std::vector<int> sites((size_t)longest);
    // Columns first, then rows, on squared distances.
    for (int x = 0; x < width; x++) {
        int any_wall = 0;
        for (int y = 0; y < height; y++) {
            f[y] = wall[(long)y * width + x] >= LEVEL_WALL_BYTE ? 0.0f : FAR_AWAY;
            any_wall |= f[y] == 0.0f;
        }
        if (any_wall) transform_line(f.data(), height, d.data(), sites.data(), bounds.data());
        for (int y = 0; y < height; y++)
            distance[(long)y * width + x] = any_wall ? d[y] : FAR_AWAY;
    }
    for (int y = 0; y < height; y++) {
        float *row = distance + (long)y * width;
        for (int x = 0; x < width; x++)
            f[x] = row[x];
        transform_line(f.data(), width, d.data(), sites.data(), bounds.data());
        // The outside of the map is wall: the nearest outside point lies
        // straight across the nearest border.
        float edge_y = (float)(y + 1 < height - y ? y + 1 : height - y);
        for (int x = 0; x < width; x++) {
            float edge = (float)(x + 1 < width - x ? x + 1 : width - x);
            if (edge_y < edge) edge = edge_y;
            float inside = sqrtf(d[x]);
            row[x] = inside < edge ? inside : edge;
        }
    }
    return 1;
}

typedef struct MapView {
    const float *distance;
    int width, height;
    float scale; // pixels per world unit
} MapView;

static void to_pixel(const MapView *map, float x, float y, int *px, int *py) {
    *px = (int)floorf((x + 1.0f) * map->scale);
    *py = (int)floorf((2.0f - y) * map->scale);
}

static float distance_at(const MapView *map, int px, int py) {
    if (px < 0 || py < 0 || px >= map->width || py >= map->height) return 0.0f;
    return map->distance[(long)py * map->width + px];
}

// Whether some pixel within radius of (px, py) passes the test: distance at
// least min_distance, or (when reached is given) marked in reached.
static int any_within(const MapView *map, int px, int py, float radius, float min_distance,
                      const uint8_t *reached) {
    int r = (int)ceilf(radius);
    for (int y = py - r; y <= py + r; y++)
        for (int x = px - r; x <= px + r; x++) {
            if (x < 0 || y < 0 || x >= map->width || y >= map->height) continue;
            float dx = (float)(x - px), dy = (float)(y - py);
            if (dx * dx + dy * dy > radius * radius) continue;
            long i = (long)y * map->width + x;
            if (reached ? reached[i] != 0 : map->distance[i] >= min_distance) return 1;
        }
    return 0;
}

// Marks every pixel a grown player's centre can reach from the start's open
// disc without coming closer than half a passage width to a wall.
static void flood_from_start(const MapView *map, int sx, int sy, std::vector<uint8_t> &reached) {
    float wide = LEVEL_PASSAGE_WIDTH * 0.5f * map->scale;
    float start_room = distance_at(map, sx, sy);
    std::vector<int> queue;
    int r = (int)ceilf(start_room);
    for (int y = sy - r; y <= sy + r; y++)
        for (int x = sx - r; x <= sx + r; x++) {
            float dx = (float)(x - sx), dy = (float)(y - sy);
            if (dx * dx + dy * dy > start_room * start_room || distance_at(map, x, y) < wide)
                continue;
            int i = y * map->width + x;
            reached[i] = 1;
            queue.push_back(i);
        }
    for (size_t head = 0; head < queue.size(); head++) {
        int x = queue[head] % map->width, y = queue[head] / map->width;
        static const int step_x[4] = {1, -1, 0, 0}, step_y[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; k++) {
            int nx = x + step_x[k], ny = y + step_y[k];
            if (distance_at(map, nx, ny) < wide) continue;
            int i = ny * map->width + nx;
            if (reached[i]) continue;
            reached[i] = 1;
            queue.push_back(i);
        }
    }
}

LevelReport level_check(const uint8_t *wall, int width, int height, const CellPlacement *points,
                        int count) {
    LevelReport report = {LEVEL_BAD_MAP, -1, 0.0f};
    if (!wall || !points || count < 1 || width < 2 || height != width * 2) return report;
    std::vector<float> distance((size_t)width * height);
    level_distance_field(wall, width, height, distance.data());
    MapView map = {distance.data(), width, height, (float)width * 0.5f};

    std::vector<uint8_t> reached((size_t)width * height, 0);
    int sx, sy;
    to_pixel(&map, points[0].x, points[0].y, &sx, &sy);
    flood_from_start(&map, sx, sy, reached);

    for (int i = 0; i < count; i++) {
        int px, py;
        to_pixel(&map, points[i].x, points[i].y, &px, &py);
        float room = distance_at(&map, px, py);
        report.placement = i;
        report.clearance = room / map.scale;
        if (room < LEVEL_MIN_CLEARANCE * map.scale) {
            report.verdict = LEVEL_WALLED_IN;
            return report;
        }
        // The grid grows about its birth point; it needs an open disc of its
        // grown size somewhere around that point.
        float grown_radius = points[i].size * LEVEL_CELL_TILES * 0.5f * map.scale;
        if (grown_radius > room && !any_within(&map, px, py, grown_radius, grown_radius, 0)) {
            report.verdict = LEVEL_NO_LAIR;
            return report;
        }
        // Within its own open disc the cell swims freely; that disc must touch
        // the wide water that the player's start reaches.
        if (!any_within(&map, px, py, room, 0.0f, reached.data())) {
            report.verdict = LEVEL_CUT_OFF;
            return report;
        }
    }
    report.verdict = LEVEL_OK;
    report.placement = -1;
    report.clearance = 0.0f;
    return report;
}

const char *level_verdict_name(LevelVerdict verdict) {
    switch (verdict) {
    case LEVEL_OK:
        return "ok";
    case LEVEL_BAD_MAP:
        return "bad map";
    case LEVEL_WALLED_IN:
        return "walled in";
    case LEVEL_NO_LAIR:
        return "no room to grow";
    case LEVEL_CUT_OFF:
        return "cut off from the start";
    }
    return "unknown";
}
