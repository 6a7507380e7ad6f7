#include "tools/asset_maker/level_check.h"

#include "tools/asset_maker/distance_field.h"

#include <math.h>
#include <stdlib.h>
#include <vector>

int level_distance_field(const uint8_t *wall, int width, int height, float *distance) {
    return distance_field_build(wall, width, height, LEVEL_WALL_BYTE, 1, distance);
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

// Whether some pixel within radius of (px, py) is marked in reached.
static int any_reached(const MapView *map, int px, int py, float radius,
                       const std::vector<uint8_t> &reached) {
    int r = (int)ceilf(radius);
    for (int y = py - r; y <= py + r; y++)
        for (int x = px - r; x <= px + r; x++) {
            if (x < 0 || y < 0 || x >= map->width || y >= map->height) continue;
            float dx = (float)(x - px), dy = (float)(y - py);
            if (dx * dx + dy * dy > radius * radius) continue;
            if (reached[(long)y * map->width + x]) return 1;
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

// The pixel nearest to (px, py), within radius of it, whose distance is at
// least min_distance; 0 when there is none.
static int nearest_open(const MapView *map, int px, int py, float radius, float min_distance,
                        int *ox, int *oy) {
    int r = (int)ceilf(radius), found = 0;
    float best = 0.0f;
    for (int y = py - r; y <= py + r; y++)
        for (int x = px - r; x <= px + r; x++) {
            float dx = (float)(x - px), dy = (float)(y - py), d2 = dx * dx + dy * dy;
            if (d2 > radius * radius || distance_at(map, x, y) < min_distance) continue;
            if (!found || d2 < best) {
                found = 1;
                best = d2;
                *ox = x;
                *oy = y;
            }
        }
    return found;
}

static int sign_of(int v) {
    return (v > 0) - (v < 0);
}

// The leader's pursuit walked on the map: its centre steps towards the target
// along both axes at once, one pixel each, and slides along a wall that holds
// it on one axis; it stops where the walls hold it on both. Returns 1 when it
// comes within reach (pixels, on both axes) of the target. Every step brings it
// closer on some axis and never further, so the walk ends.
static int pursuit_reaches(const MapView *map, int x, int y, int tx, int ty, float body,
                           float reach) {
    for (;;) {
        if ((float)abs(tx - x) <= reach && (float)abs(ty - y) <= reach) return 1;
        int moved = 0, sx = sign_of(tx - x), sy = sign_of(ty - y);
        if (sx && distance_at(map, x + sx, y) >= body) {
            x += sx;
            moved = 1;
        }
        if (sy && distance_at(map, x, y + sy) >= body) {
            y += sy;
            moved = 1;
        }
        if (!moved) return 0;
    }
}

static LevelReport failure(LevelVerdict verdict, int placement, float clearance) {
    LevelReport report = {verdict, placement, clearance};
    return report;
}

// Birth points: open water, room to grow, and a way to the player's start.
// Stores where the leader's grown body first fits in (lair_x, lair_y).
static LevelReport check_birth_points(const MapView *map, const LevelCast *cast,
                                      const std::vector<uint8_t> &reached, int *lair_x,
                                      int *lair_y) {
    for (int i = 0; i < cast->count; i++) {
        const CellPlacement *p = &cast->points[i];
        int px, py;
        to_pixel(map, p->x, p->y, &px, &py);
        float room = distance_at(map, px, py);
        float clearance = room / map->scale;
        if (room < LEVEL_MIN_CLEARANCE * map->scale) return failure(LEVEL_WALLED_IN, i, clearance);
        // The grid grows about its birth point; it needs an open disc of its
        // grown size somewhere around that point.
        float grown_radius = p->size * LEVEL_CELL_TILES * 0.5f * map->scale;
        int gx, gy;
        if (!nearest_open(map, px, py, grown_radius, grown_radius, &gx, &gy))
            return failure(LEVEL_NO_LAIR, i, clearance);
        if (i == cast->leader) {
            *lair_x = gx;
            *lair_y = gy;
        }
        // Within its own open disc the cell swims freely; that disc must touch
        // the wide water that the player's start reaches.
        if (!any_reached(map, px, py, room, reached)) return failure(LEVEL_CUT_OFF, i, clearance);
    }
    return failure(LEVEL_OK, -1, 0.0f);
}

// How far the water reaches straight up from world point (x, y), world units;
// 0 when the point is rock.
static float ceiling_above(const MapView *map, float x, float y) {
    int px, py;
    to_pixel(map, x, y, &px, &py);
    int top = py;
    while (distance_at(map, px, top) > 0.0f)
        top--;
    return (float)(py - top) / map->scale;
}

// Whether the box between world x0..x1 and y0..y1 holds no rock.
static int box_is_water(const MapView *map, float x0, float x1, float y0, float y1) {
    int left, right, top, bottom;
    to_pixel(map, x0, y1, &left, &top);
    to_pixel(map, x1, y0, &right, &bottom);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            if (distance_at(map, x, y) <= 0.0f) return 0;
    return 1;
}

// An alga hangs from its pinned vertex (1, 1), one rest spacing in from its
// grid's corner, and its drift pushes it up harder than its grid pulls back:
// it stretches upwards until rock stops it (in open water the first alga
// stands about 0.5 high and the second rises without end), leaning to either
// side by up to two grid widths. Its grid's coordinates are relative to its
// anchor and meet the walls as they are, about the level's origin, so the
// rock straight above the origin sets how tall both stand. Each alga needs
// that ceiling at least its own grid's height up, open water about the origin
// to lean in as high as its grid, and, where it is drawn, open water above
// its anchor as wide and as high as the ceiling lets it stand. A failure
// reports the ceiling's height.
static LevelReport check_algae(const MapView *map, const LevelCast *cast) {
    float ceiling = ceiling_above(map, 0.0f, 0.0f);
    for (int i = 0; i < cast->alga_count; i++) {
        const AlgaPlacement *a = &cast->algae[i];
        float height = (float)ALGA_GRID * a->rest, lean = 2.0f * height, below = 2.0f * a->rest;
        if (ceiling < height || !box_is_water(map, -lean, lean, -below, height) ||
            !box_is_water(map, a->x - lean, a->x + lean, a->y - below, a->y + ceiling))
            return failure(LEVEL_ALGA_CRAMPED, i, ceiling);
    }
    return failure(LEVEL_OK, -1, 0.0f);
}

// The leader grows in its lair, (sx, sy), and then heads for the player
// wherever the player swims in the lower half of the cave. Targets lie on a
// grid over that half, where a grown player fits and can swim to from the start.
static LevelReport check_hunt(const MapView *map, const LevelCast *cast,
                              const std::vector<uint8_t> &reached, int sx, int sy) {
    if (cast->leader < 0) return failure(LEVEL_OK, -1, 0.0f);
    const CellPlacement *leader = &cast->points[cast->leader];
    float body = leader->size * LEVEL_CELL_TILES * 0.5f * map->scale;
    // The cells touch when their contact boxes, 60 percent of their grids,
    // overlap.
    float reach =
        0.6f * LEVEL_CELL_TILES * 0.5f * (leader->size + cast->points[0].size) * map->scale;

    float player_room = LEVEL_PASSAGE_WIDTH * 0.5f * map->scale;
    int grid = (int)(0.05f * map->scale);
    grid = grid < 1 ? 1 : grid;
    int targets = 0, caught = 0, beyond_lair = 0;
    for (int ty = map->height / 2 + grid / 2; ty < map->height; ty += grid)
        for (int tx = grid / 2; tx < map->width; tx += grid) {
            long i = (long)ty * map->width + tx;
            if (!reached[i] || map->distance[i] < player_room) continue;
            targets++;
            if (!pursuit_reaches(map, sx, sy, tx, ty, body, reach)) continue;
            caught++;
            // Out of the lair: a body width or more from where it grew.
            float dx = (float)(tx - sx), dy = (float)(ty - sy);
            beyond_lair |= dx * dx + dy * dy > 4.0f * body * body;
        }
    float share = targets ? (float)caught / (float)targets : 0.0f;
    if (!beyond_lair) return failure(LEVEL_LEADER_PENNED, cast->leader, share);
    if (share < LEVEL_HUNT_SHARE) return failure(LEVEL_LEADER_SHORT, cast->leader, share);
    return failure(LEVEL_OK, -1, 0.0f);
}

LevelReport level_check(const uint8_t *wall, int width, int height, const LevelCast *cast) {
    if (!wall || !cast || !cast->points || cast->count < 1 || width < 2 || height != width * 2 ||
        cast->leader >= cast->count || (cast->alga_count > 0 && !cast->algae))
        return failure(LEVEL_BAD_MAP, -1, 0.0f);
    std::vector<float> distance((size_t)width * height);
    level_distance_field(wall, width, height, distance.data());
    MapView map = {distance.data(), width, height, (float)width * 0.5f};

    std::vector<uint8_t> reached((size_t)width * height, 0);
    int sx, sy;
    to_pixel(&map, cast->points[0].x, cast->points[0].y, &sx, &sy);
    flood_from_start(&map, sx, sy, reached);

    int lair_x = 0, lair_y = 0;
    LevelReport report = check_birth_points(&map, cast, reached, &lair_x, &lair_y);
    if (report.verdict == LEVEL_OK) report = check_algae(&map, cast);
    if (report.verdict == LEVEL_OK) report = check_hunt(&map, cast, reached, lair_x, lair_y);
    return report;
}

const LevelCast level_game_cast = {cell_placements, CELL_PLACEMENT_COUNT, CELL_PLACEMENT_LEADER,
                                   alga_placements, ALGA_COUNT};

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
    case LEVEL_ALGA_CRAMPED:
        return "no room for the alga to sway";
    case LEVEL_LEADER_PENNED:
        return "the leader cannot leave its lair";
    case LEVEL_LEADER_SHORT:
        return "the leader cannot hunt across the lower cave";
    }
    return "unknown";
}
