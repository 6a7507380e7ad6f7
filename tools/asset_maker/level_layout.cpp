#include "tools/asset_maker/level_layout.h"

#include "game/cell_placement.h"
#include "tools/asset_maker/distance_field.h"
#include "tools/asset_maker/noise.h"

#include <math.h>
#include <vector>

// Halls of the cave, laid out around the groups of the birth table, plus a few
// empty grottos to explore. A hall is a capsule, a disc when both ends meet.
// Every birth point and hall end becomes a node of one spanning tree of
// tunnels, so the whole cave is one stretch of water.
typedef struct Hall {
    float x0, y0, x1, y1, radius;
} Hall;

// The halls of the lower cave are wide and round: the leader, a body about 0.4
// across that heads straight for the player along both axes, slides along
// their walls but would stall in any narrow way or any pocket that opens away
// from its prey.
static const Hall LEVEL_HALLS[] = {
    {-0.12f, 1.74f, -0.12f, 1.74f, 0.15f},   // the player's start
    {-0.70f, 1.60f, -0.70f, 1.60f, 0.15f},   // the north-west gallery
    {-0.50f, 1.63f, -0.50f, 1.63f, 0.12f},   //
    {-0.86f, 1.52f, -0.86f, 1.52f, 0.09f},   //
    {-0.47f, 1.25f, -0.47f, 1.25f, 0.12f},   //
    {-0.04f, 1.46f, -0.04f, 1.46f, 0.12f},   //
    {-0.16f, 1.03f, -0.16f, 1.03f, 0.15f},   // the ring of the middle
    {0.08f, 0.96f, 0.08f, 0.96f, 0.12f},     //
    {-0.79f, 0.90f, -0.79f, 0.90f, 0.13f},   // the west pocket
    {-0.60f, 0.68f, -0.60f, 0.68f, 0.10f},   //
    {-0.24f, 0.66f, -0.24f, 0.66f, 0.14f},   //
    {0.42f, 0.90f, 0.42f, 0.90f, 0.20f},     // the east hall
    {0.78f, 1.25f, 0.78f, 1.25f, 0.10f},     //
    {0.52f, 1.58f, 0.52f, 1.58f, 0.14f},     // a grotto under the roof
    {0.28f, 0.19f, 0.28f, 0.19f, 0.11f},     //
    {0.70f, 0.34f, 0.70f, 0.34f, 0.14f},     // an eastern grotto
    {-0.58f, 0.22f, -0.58f, 0.22f, 0.12f},   // a western grotto
    {-0.64f, -0.18f, -0.64f, -0.18f, 0.17f}, //
    {-0.30f, -0.12f, 0.14f, -0.22f, 0.25f},  // the algae's hall
    {-0.02f, 0.00f, -0.02f, 0.00f, 0.20f},   //
    {0.42f, -0.30f, 0.42f, -0.30f, 0.22f},   //
    {-0.05f, -1.66f, 0.05f, -0.55f, 0.44f},  // the deep, the leader's lair at its foot
    {-0.46f, -1.60f, -0.52f, -1.02f, 0.28f}, //
    {-0.60f, -0.78f, -0.60f, -0.78f, 0.16f}, //
    {0.46f, -1.55f, 0.52f, -0.85f, 0.30f},   //
    {0.74f, -1.30f, 0.74f, -1.30f, 0.15f},   //
    {0.74f, -1.72f, 0.74f, -1.72f, 0.13f},   // grottos off the deep
    {-0.76f, -1.76f, -0.76f, -1.76f, 0.12f}, //
};
enum { LEVEL_HALL_COUNT = sizeof LEVEL_HALLS / sizeof LEVEL_HALLS[0] };

// Spurs of rock jutting from the walls of the deep, discs of rock. Each stands
// less than a third of the leader's body into the water, so it rides over them.
typedef struct Outcrop {
    float x, y, radius;
} Outcrop;

static const Outcrop LEVEL_OUTCROPS[] = {
    {-0.80f, -1.28f, 0.10f},
    {0.84f, -1.05f, 0.10f},
    {0.28f, -2.02f, 0.12f},
    {-0.36f, -2.00f, 0.09f},
};
enum { LEVEL_OUTCROP_COUNT = sizeof LEVEL_OUTCROPS / sizeof LEVEL_OUTCROPS[0] };

// Radii of the water around birth points and of tunnels, world units. A tunnel
// of radius 0.075 stays wider than a grown player after the wall noise.
#define BIRTH_ROOM 0.075f
#define TUNNEL_RADIUS 0.075f
#define TUNNEL_WIDEN 0.02f
#define WALL_NOISE 0.018f
#define WALL_GRIT 0.005f
#define BORDER 0.022f
#define BLEND 0.05f // smooth union: tunnels flare into halls
// The field's floor inside the rock. A shape changes the field only within
// radius + REACH of its centre line; past that its smooth union with the floor
// is exactly the floor, so carving a bounded box leaves no seams.
#define DEEP_ROCK -0.1f
#define REACH (BLEND - DEEP_ROCK)

typedef struct Node {
    float x, y, radius;
} Node;

float level_world_x(int px) {
    return ((float)px + 0.5f) / LEVEL_PIXELS_PER_UNIT - 1.0f;
}
float level_world_y(int py) {
    return 2.0f - ((float)py + 0.5f) / LEVEL_PIXELS_PER_UNIT;
}

static float smooth_max(float a, float b, float k) {
    float h = k - fabsf(a - b);
    return (a > b ? a : b) + (h > 0.0f ? h * h / (4.0f * k) : 0.0f);
}

static float smooth_min(float a, float b, float k) {
    return -smooth_max(-a, -b, k);
}

static float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return sqrtf(ex * ex + ey * ey);
}

static int pixel_x(float x) {
    return (int)floorf((x + 1.0f) * LEVEL_PIXELS_PER_UNIT);
}
static int pixel_y(float y) {
    return (int)floorf((2.0f - y) * LEVEL_PIXELS_PER_UNIT);
}

// Carves a capsule (a disc when both ends meet) into the room field.
static void carve(float *room, float ax, float ay, float bx, float by, float radius) {
    float reach = radius + REACH;
    int x0 = pixel_x(fminf(ax, bx) - reach), x1 = pixel_x(fmaxf(ax, bx) + reach);
    int y0 = pixel_y(fmaxf(ay, by) + reach), y1 = pixel_y(fminf(ay, by) - reach);
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 >= LEVEL_WIDTH ? LEVEL_WIDTH - 1 : x1;
    y1 = y1 >= LEVEL_HEIGHT ? LEVEL_HEIGHT - 1 : y1;
    for (int py = y0; py <= y1; py++) {
        float wy = level_world_y(py);
        float *row = room + (long)py * LEVEL_WIDTH;
        for (int px = x0; px <= x1; px++) {
            float value = radius - segment_distance(level_world_x(px), wy, ax, ay, bx, by);
            row[px] = smooth_max(row[px], value, BLEND);
        }
    }
}

// Sets a disc of rock into the room field. Room is never above the widest
// hall's radius, so past radius + OUTCROP_REACH the smooth union changes nothing.
#define OUTCROP_REACH (0.5f + BLEND)
static void fill(float *room, const Outcrop *o) {
    float reach = o->radius + OUTCROP_REACH;
    int x0 = pixel_x(o->x - reach), x1 = pixel_x(o->x + reach);
    int y0 = pixel_y(o->y + reach), y1 = pixel_y(o->y - reach);
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 >= LEVEL_WIDTH ? LEVEL_WIDTH - 1 : x1;
    y1 = y1 >= LEVEL_HEIGHT ? LEVEL_HEIGHT - 1 : y1;
    for (int py = y0; py <= y1; py++) {
        float wy = level_world_y(py) - o->y;
        float *row = room + (long)py * LEVEL_WIDTH;
        for (int px = x0; px <= x1; px++) {
            float wx = level_world_x(px) - o->x;
            row[px] = smooth_min(row[px], sqrtf(wx * wx + wy * wy) - o->radius, BLEND);
        }
    }
}

// A tunnel from a to b that wanders sideways on long runs.
static void carve_tunnel(float *room, const Node *a, const Node *b, uint32_t seed) {
    float dx = b->x - a->x, dy = b->y - a->y;
    float length = sqrtf(dx * dx + dy * dy);
    int pieces = (int)ceilf(length / 0.09f);
    float sway = fminf(0.07f, 0.2f * length);
    float nx = length > 0.0f ? -dy / length : 0.0f, ny = length > 0.0f ? dx / length : 0.0f;
    float px = a->x, py = a->y;
    for (int k = 1; k <= pieces; k++) {
        float t = (float)k / (float)pieces;
        // The ends stay put; the middle swings by up to sway.
        float offset =
            k < pieces ? sway * sinf(3.14159265f * t) * noise_gradient1(t * 2.3f, seed) : 0.0f;
        float qx = a->x + dx * t + nx * offset, qy = a->y + dy * t + ny * offset;
        float radius = TUNNEL_RADIUS + TUNNEL_WIDEN * noise_hash2(k, 3, seed);
        carve(room, px, py, qx, qy, radius);
        px = qx;
        py = qy;
    }
}

// Broad swells of the walls, sampled coarsely.
static float roughness_field(float px, float py) {
    float x = (px + 0.5f) / LEVEL_PIXELS_PER_UNIT - 1.0f,
          y = 2.0f - (py + 0.5f) / LEVEL_PIXELS_PER_UNIT;
    return noise_fbm2(x * 5.0f, y * 5.0f, 3, 11u);
}

// The smooth unions and the wall noise leave the field flatter than a distance
// in places, which would widen the soft edge of every mask painted from it
// there. Measured distances to the water's edge give it a slope of one
// everywhere; the edge runs midway between the last water pixel and the first
// rock pixel, and the outside of the map counts as rock.
static void measure_room(float *room) {
    long pixels = (long)LEVEL_WIDTH * LEVEL_HEIGHT;
    std::vector<uint8_t> water((size_t)pixels), rock((size_t)pixels);
    for (long i = 0; i < pixels; i++) {
        water[i] = room[i] > 0.0f;
        rock[i] = !water[i];
    }
    std::vector<float> to_water((size_t)pixels);
    distance_field_build(rock.data(), LEVEL_WIDTH, LEVEL_HEIGHT, 1, 1, room); // now: to rock
    distance_field_build(water.data(), LEVEL_WIDTH, LEVEL_HEIGHT, 1, 0, to_water.data());
    for (long i = 0; i < pixels; i++)
        room[i] = (water[i] ? room[i] - 0.5f : 0.5f - to_water[i]) / LEVEL_PIXELS_PER_UNIT;
}

void level_layout_build(float *room) {
    long pixels = (long)LEVEL_WIDTH * LEVEL_HEIGHT;
    for (long i = 0; i < pixels; i++)
        room[i] = DEEP_ROCK;

    std::vector<Node> nodes;
    for (int i = 0; i < CELL_PLACEMENT_COUNT; i++) {
        Node n = {cell_placements[i].x, cell_placements[i].y, BIRTH_ROOM};
        nodes.push_back(n);
    }
    for (size_t i = 0; i < nodes.size(); i++)
        carve(room, nodes[i].x, nodes[i].y, nodes[i].x, nodes[i].y, nodes[i].radius);
    for (int i = 0; i < LEVEL_HALL_COUNT; i++) {
        const Hall *h = &LEVEL_HALLS[i];
        carve(room, h->x0, h->y0, h->x1, h->y1, h->radius);
        Node a = {h->x0, h->y0, h->radius}, b = {h->x1, h->y1, h->radius};
        nodes.push_back(a);
        if (h->x1 != h->x0 || h->y1 != h->y0) nodes.push_back(b);
    }

    // Prim's spanning tree over the nodes: the shortest set of tunnels that
    // joins everything.
    size_t count = nodes.size();
    std::vector<float> best(count, 1e9f);
    std::vector<int> parent(count, -1);
    std::vector<char> joined(count, 0);
    best[0] = 0.0f;
    for (size_t step = 0; step < count; step++) {
        size_t pick = count;
        for (size_t i = 0; i < count; i++)
            if (!joined[i] && (pick == count || best[i] < best[pick])) pick = i;
        joined[pick] = 1;
        if (parent[pick] >= 0)
            carve_tunnel(room, &nodes[(size_t)parent[pick]], &nodes[pick], (uint32_t)pick * 7919u);
        for (size_t i = 0; i < count; i++) {
            float dx = nodes[i].x - nodes[pick].x, dy = nodes[i].y - nodes[pick].y;
            // Distance between the rims, so halls link up through their edges.
            float gap = sqrtf(dx * dx + dy * dy) - nodes[i].radius - nodes[pick].radius;
            if (!joined[i] && gap < best[i]) {
                best[i] = gap;
                parent[i] = (int)pick;
            }
        }
    }

    for (int i = 0; i < LEVEL_OUTCROP_COUNT; i++)
        fill(room, &LEVEL_OUTCROPS[i]);

    // Rough the walls up and close the border.
    NoiseGrid roughness = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, 8, roughness_field);
    for (int py = 0; py < LEVEL_HEIGHT; py++) {
        float y = level_world_y(py);
        float *row = room + (long)py * LEVEL_WIDTH;
        for (int px = 0; px < LEVEL_WIDTH; px++) {
            float x = level_world_x(px);
            float value = row[px] + WALL_NOISE * noise_grid_at(&roughness, px, py) +
                          WALL_GRIT * noise_fbm2(x * 28.0f, y * 28.0f, 2, 23u);
            float border = fminf(fminf(x + 1.0f, 1.0f - x), fminf(y + 2.0f, 2.0f - y));
            border -= BORDER + 0.008f * noise_gradient2(x * 9.0f, y * 9.0f, 31u);
            row[px] = fminf(value, border);
        }
    }
    noise_grid_free(&roughness);
    measure_room(room);
}
