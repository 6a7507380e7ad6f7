#include "tools/asset_maker/level_art.h"

#include "tools/asset_maker/image_files.h"
#include "tools/asset_maker/level_check.h"
#include "tools/asset_maker/level_layout.h"
#include "tools/asset_maker/noise.h"
#include "tools/asset_maker/paint.h"

#include <stdio.h>
#include <string>
#include <vector>

constexpr long LEVEL_PIXELS = (long)LEVEL_WIDTH * LEVEL_HEIGHT;
constexpr int BACKGROUND_SIZE = 1024;
// Grey masks stay near 0 and 255 away from their edges at these qualities, so
// JPEG ringing never lifts open water to the braking threshold.
constexpr int MASK_QUALITY = 90;
constexpr int COLOUR_QUALITY = 85;

// Width of the soft edge of the collision map and of the rock's alpha, pixels.
#define WALL_EDGE_PIXELS 4.0f
// The rock picture reaches this far into the water, pixels, so the drawn wall
// covers the soft edge that already brakes.
#define ROCK_OVERHANG_PIXELS 1.5f

// Broad noise fields of the level, sampled coarsely (they vary over hundreds of
// pixels); made and freed by level_art_write.
static struct { NoiseGrid tint, moss, strata, crack_warp, polyps, shaft_warp, shaft_break; } fields;
constexpr int FIELD_STEP = 8;

static float field_x(float px) {
    return (px + 0.5f) / LEVEL_PIXELS_PER_UNIT - 1.0f;
}
static float field_y(float py) {
    return 2.0f - (py + 0.5f) / LEVEL_PIXELS_PER_UNIT;
}
static float tint_field(float px, float py) {
    return noise_fbm2(field_x(px) * 1.7f, field_y(py) * 1.7f, 2, 53u);
}
static float moss_field(float px, float py) {
    return noise_fbm2(field_x(px) * 3.0f, field_y(py) * 3.0f, 2, 59u);
}
static float strata_field(float px, float py) {
    return noise_fbm2(field_x(px) * 2.5f, field_y(py) * 2.5f, 2, 61u);
}
static float crack_warp_field(float px, float py) {
    return noise_fbm2(field_x(px) * 4.0f, field_y(py) * 4.0f, 2, 63u);
}
static float polyp_field(float px, float py) {
    return noise_fbm2(field_x(px) * 6.0f, field_y(py) * 6.0f, 2, 83u);
}
static float shaft_warp_field(float px, float py) {
    return noise_fbm2(field_x(px) * 1.5f, field_y(py) * 0.4f, 2, 89u);
}
static float shaft_break_field(float px, float py) {
    return noise_fbm2(field_x(px) * 3.0f, field_y(py) * 1.2f, 2, 91u);
}

static void fields_make(void) {
    fields.tint = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, tint_field);
    fields.moss = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, moss_field);
    fields.strata = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, strata_field);
    fields.crack_warp = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, crack_warp_field);
    fields.polyps = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, polyp_field);
    fields.shaft_warp = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, shaft_warp_field);
    fields.shaft_break = noise_grid_make(LEVEL_WIDTH, LEVEL_HEIGHT, FIELD_STEP, shaft_break_field);
}

static void fields_free(void) {
    noise_grid_free(&fields.tint);
    noise_grid_free(&fields.moss);
    noise_grid_free(&fields.strata);
    noise_grid_free(&fields.crack_warp);
    noise_grid_free(&fields.polyps);
    noise_grid_free(&fields.shaft_warp);
    noise_grid_free(&fields.shaft_break);
}

static std::string joined(const char *folder, const char *name) {
    return std::string(folder) + "/" + name;
}

static int write_grey(const char *folder, const char *name, const std::vector<uint8_t> &grey,
                      int width, int height) {
    if (imgfile_write_jpeg_grey(joined(folder, name).c_str(), grey.data(), width, height,
                                MASK_QUALITY))
        return 1;
    fprintf(stderr, "asset maker: cannot write %s\n", name);
    return 0;
}

static int write_colour(const char *folder, const char *name, const std::vector<uint8_t> &rgb,
                        int width, int height, int quality) {
    if (imgfile_write_jpeg_rgb(joined(folder, name).c_str(), rgb.data(), width, height, quality))
        return 1;
    fprintf(stderr, "asset maker: cannot write %s\n", name);
    return 0;
}

// A ramp from 1 in the rock to 0 in the water over WALL_EDGE_PIXELS about the
// given offset into the water.
static float wall_ramp(float room, float offset_pixels) {
    float pixels = room * LEVEL_PIXELS_PER_UNIT - offset_pixels;
    return paint_clamp(0.5f - pixels / WALL_EDGE_PIXELS, 0.0f, 1.0f);
}

// Reads the written collision map back, as the game will see it, and checks it.
static int collision_checks(const char *folder) {
    std::vector<uint8_t> map((size_t)LEVEL_PIXELS);
    int width = 0, height = 0;
    if (!imgfile_read_jpeg_grey(joined(folder, "mapa1_colision.jpg").c_str(), map.data(),
                                LEVEL_PIXELS, &width, &height)) {
        fprintf(stderr, "asset maker: cannot read back mapa1_colision.jpg\n");
        return 0;
    }
    LevelReport report = level_check(map.data(), width, height, &level_game_cast);
    if (report.verdict == LEVEL_OK) return 1;
    fprintf(stderr, "asset maker: level check failed: %s (birth point or alga %d, %.3f)\n",
            level_verdict_name(report.verdict), report.placement, report.clearance);
    return 0;
}

static int write_collision(const char *folder, const std::vector<float> &room) {
    std::vector<uint8_t> grey((size_t)LEVEL_PIXELS);
    for (long i = 0; i < LEVEL_PIXELS; i++)
        grey[i] = paint_byte(wall_ramp(room[i], 0.0f));
    return write_grey(folder, "mapa1_colision.jpg", grey, LEVEL_WIDTH, LEVEL_HEIGHT) &&
           collision_checks(folder);
}

// A box blur of radius pixels along the rows, then along the columns.
static void box_blur(std::vector<float> &image, int radius) {
    std::vector<float> line((size_t)(LEVEL_WIDTH > LEVEL_HEIGHT ? LEVEL_WIDTH : LEVEL_HEIGHT));
    for (int pass = 0; pass < 2; pass++) {
        int n = pass ? LEVEL_HEIGHT : LEVEL_WIDTH, lines = pass ? LEVEL_WIDTH : LEVEL_HEIGHT;
        long step = pass ? LEVEL_WIDTH : 1, next = pass ? 1 : LEVEL_WIDTH;
        for (int l = 0; l < lines; l++) {
            float *v = &image[(size_t)(l * next)];
            for (int k = 0; k < n; k++)
                line[k] = v[k * step];
            // A running sum, the line's end values repeated past its ends.
            float sum = line[0] * (float)(radius + 1);
            for (int k = 1; k <= radius; k++)
                sum += line[k < n ? k : n - 1];
            for (int k = 0; k < n; k++) {
                v[k * step] = sum / (float)(2 * radius + 1);
                sum += line[k + radius + 1 < n ? k + radius + 1 : n - 1] -
                       line[k - radius > 0 ? k - radius : 0];
            }
        }
    }
}

// Relief of the rock: a bevel rising from the water's edge plus fine bumps.
// The room comes from a distance transform on whole pixels, whose small steps
// would show in the light as stripes across the rims, so the bevel is
// smoothed over a few pixels before the bumps go on.
static void rock_height(const std::vector<float> &room, std::vector<float> &height) {
    for (long i = 0; i < LEVEL_PIXELS; i++)
        height[i] = paint_smoothstep(-0.002f, 0.045f, -room[i]);
    box_blur(height, 3);
    box_blur(height, 3);
    for (int py = 0; py < LEVEL_HEIGHT; py++) {
        float y = level_world_y(py);
        for (int px = 0; px < LEVEL_WIDTH; px++) {
            long i = (long)py * LEVEL_WIDTH + px;
            if (room[i] > 0.02f) {
                height[i] = 0.0f;
                continue;
            }
            float bevel = height[i];
            float bumps = noise_fbm2(level_world_x(px) * 38.0f, y * 38.0f, 3, 41u);
            height[i] = bevel + 0.06f * bumps * (0.3f + 0.7f * bevel);
        }
    }
}

static PaintColour rock_colour(int px, int py, float depth, float nx, float ny, float light) {
    float x = level_world_x(px), y = level_world_y(py);
    static const PaintColour slate = paint_rgb(70, 80, 94), umber = paint_rgb(104, 84, 68),
                             moss = paint_rgb(64, 86, 70), crust = paint_rgb(150, 168, 160);
    float tint = noise_grid_at(&fields.tint, px, py);
    PaintColour base = paint_lerp(slate, umber, paint_smoothstep(-0.3f, 0.5f, tint));
    base =
        paint_lerp(base, moss, paint_smoothstep(0.1f, 0.6f, noise_grid_at(&fields.moss, px, py)));
    // Strata: wavy bands of lighter and darker stone.
    float band = sinf(y * 70.0f + 5.0f * noise_grid_at(&fields.strata, px, py));
    float shade = 1.0f + 0.12f * band;
    // Cracks: thin wandering lines where a warped noise field crosses zero.
    float warp = noise_grid_at(&fields.crack_warp, px, py);
    float crack = noise_gradient2(x * 9.0f + 1.5f * warp, y * 9.0f - 1.5f * warp, 67u);
    // They fade in and out along their length, as real fractures do.
    float strength = paint_smoothstep(-0.2f, 0.5f, noise_grid_at(&fields.moss, px + 700, py));
    shade *= 1.0f - 0.4f * strength * (1.0f - paint_smoothstep(0.0f, 0.035f, fabsf(crack)));
    // Deep rock sinks into shadow, so the water's outline reads first.
    shade *= 0.65f + 0.35f * expf(-depth / 0.045f);
    // Fine grain, seen up close when the camera rests.
    shade *= 0.9f + 0.12f * noise_gradient2(x * 130.0f, y * 130.0f, 71u);
    PaintColour c = paint_scale(base, shade * (0.35f + 0.95f * light));
    // A lit mineral crust on the rims that face the light from above.
    float rim = paint_smoothstep(0.012f, 0.0f, depth) *
                paint_clamp(0.3f + ny * 0.8f - nx * 0.3f, 0.0f, 1.0f);
    return paint_lerp(c, crust, 0.7f * rim);
}

// Growth along the rims, thicker on floors (rock below, water above): its
// cover (0..1) and colour at a pixel. It is drawn with the rock, at the rock's
// depth, so it stays on the rims however the camera moves.
typedef struct RimWeed {
    float cover;
    PaintColour colour;
} RimWeed;

static RimWeed rim_weed(const std::vector<float> &room, int px, int py) {
    static const PaintColour weed = paint_rgb(46, 150, 112), weed_light = paint_rgb(120, 190, 90),
                             coral = paint_rgb(230, 120, 130);
    RimWeed w = {0.0f, weed};
    float r = room[(long)py * LEVEL_WIDTH + px];
    if (r <= -0.03f || r >= 0.02f) return w;
    float x = level_world_x(px), y = level_world_y(py);
    // How much the room grows upwards, over a few pixels so the whole-pixel
    // steps of the room do not stripe the growth.
    int yu = py >= 4 ? py - 4 : 0, yd = py < LEVEL_HEIGHT - 4 ? py + 4 : LEVEL_HEIGHT - 1;
    float up = room[(long)yu * LEVEL_WIDTH + px] - room[(long)yd * LEVEL_WIDTH + px];
    float floor = paint_clamp(up * LEVEL_PIXELS_PER_UNIT / (float)(yd - yu), 0.0f, 1.0f);
    float band = expf(-((r + 0.004f) / 0.010f) * ((r + 0.004f) / 0.010f));
    float patch = paint_smoothstep(-0.15f + 0.35f * (1.0f - floor), 0.45f,
                                   noise_fbm2(x * 14.0f, y * 14.0f, 3, 71u));
    w.cover = band * patch;
    w.colour = paint_lerp(weed, weed_light,
                          paint_smoothstep(-0.4f, 0.6f, noise_fbm2(x * 40.0f, y * 40.0f, 2, 73u)));
    // Darker where it grows from the rock, lit at its fringe, and tufted.
    float tufts = 0.88f + 0.24f * (0.5f + 0.5f * noise_gradient2(x * 260.0f, y * 260.0f, 75u));
    w.colour = paint_scale(w.colour, (0.7f + 0.4f * paint_smoothstep(-0.012f, 0.004f, r)) * tufts);
    float f1, f2;
    noise_cells2(x * 70.0f, y * 70.0f, 79u, &f1, &f2);
    float polyp = paint_smoothstep(0.32f, 0.18f, f1) * band *
                  paint_smoothstep(0.2f, 0.5f, noise_grid_at(&fields.polyps, px, py));
    if (polyp > 0.01f) {
        w.colour = paint_lerp(w.colour, coral, paint_clamp(polyp * 1.5f, 0.0f, 1.0f));
        w.cover = fmaxf(w.cover, polyp);
    }
    return w;
}

// The wall layer: the rock and the growth on its rims, colour and alpha.
static int write_rock(const char *folder, const std::vector<float> &room) {
    std::vector<float> height((size_t)LEVEL_PIXELS);
    rock_height(room, height);
    std::vector<uint8_t> rgb((size_t)LEVEL_PIXELS * 3), alpha((size_t)LEVEL_PIXELS);
    // Light from the upper left, towards the viewer; world y points up.
    const float lx = -0.45f, ly = 0.62f, lz = 0.64f;
    const PaintColour water_fill = paint_rgb(60, 72, 78);
    for (int py = 0; py < LEVEL_HEIGHT; py++) {
        for (int px = 0; px < LEVEL_WIDTH; px++) {
            long i = (long)py * LEVEL_WIDTH + px;
            RimWeed weed = rim_weed(room, px, py);
            // Where it reaches into the water the weed's edge is steep, so
            // few pixels sit near the game's alpha cut, and its colour runs
            // on past that edge, so filtering brings in no other colour.
            alpha[i] = paint_byte(fmaxf(wall_ramp(room[i], ROCK_OVERHANG_PIXELS),
                                        paint_smoothstep(0.3f, 0.45f, weed.cover)));
            float growth = paint_smoothstep(0.05f, 0.4f, weed.cover);
            uint8_t *out = &rgb[(size_t)i * 3];
            // Water far from rock is never seen (alpha 0): one flat colour
            // keeps the file small and fast to decode.
            if (room[i] > 0.006f) {
                paint_store(out, paint_lerp(water_fill, weed.colour, growth));
                continue;
            }
            int xl = px > 0 ? px - 1 : px, xr = px < LEVEL_WIDTH - 1 ? px + 1 : px;
            int yu = py > 0 ? py - 1 : py, yd = py < LEVEL_HEIGHT - 1 ? py + 1 : py;
            float dx =
                (height[(long)py * LEVEL_WIDTH + xr] - height[(long)py * LEVEL_WIDTH + xl]) * 24.0f;
            float dy =
                (height[(long)yu * LEVEL_WIDTH + px] - height[(long)yd * LEVEL_WIDTH + px]) * 24.0f;
            float norm = 1.0f / sqrtf(dx * dx + dy * dy + 1.0f);
            float nx = -dx * norm, ny = -dy * norm, nz = norm;
            float light = paint_clamp(nx * lx + ny * ly + nz * lz, 0.0f, 1.0f);
            paint_store(
                out, paint_lerp(rock_colour(px, py, -room[i], nx, ny, light), weed.colour, growth));
        }
    }
    return write_colour(folder, "mapa1_pared.jpg", rgb, LEVEL_WIDTH, LEVEL_HEIGHT,
                        COLOUR_QUALITY) &&
           write_grey(folder, "mapa1_pared_alfa.jpg", alpha, LEVEL_WIDTH, LEVEL_HEIGHT);
}

// The game's alpha test drops every pixel of alpha 0.1 or less. Over open
// water the colour layer lies on a floor of alpha COLOUR_FLOOR, well above
// that cut, and draws its light mostly in colour: JPEG noise never flips a
// pixel and soft edges stay soft. The shading layer shares this alpha at up
// to 0.6 times, so over plain water it stays under the cut.
#define COLOUR_FLOOR 0.16f
// The colour layer lies nearer the camera than the rock and slides over it by
// up to about 0.026 units at the view's corners, so its floor keeps this far
// from the rock and never veils the rims.
#define FLOOR_MARGIN 0.04f

// The colour layer floats over the water: light shafts from above and drifting
// specks, in colour over the floor. Its alpha also masks the shading layer.
static int write_colour_layer(const char *folder, const std::vector<float> &room) {
    std::vector<uint8_t> rgb((size_t)LEVEL_PIXELS * 3), alpha((size_t)LEVEL_PIXELS),
        shade((size_t)LEVEL_PIXELS * 3);
    // The floor's own colour is the water's, so where it starts nothing shows.
    static const PaintColour water = paint_rgb(24, 62, 86), shaft = paint_rgb(180, 240, 240),
                             speck = paint_rgb(210, 240, 180), dark = paint_rgb(8, 16, 30),
                             dusk = paint_rgb(30, 62, 84);
    constexpr int SPECK_CELL = 14;
    for (int py = 0; py < LEVEL_HEIGHT; py++) {
        float y = level_world_y(py);
        for (int px = 0; px < LEVEL_WIDTH; px++) {
            long i = (long)py * LEVEL_WIDTH + px;
            float x = level_world_x(px);
            float r = room[i];
            PaintColour colour = water;
            float a =
                COLOUR_FLOOR * paint_smoothstep(FLOOR_MARGIN - 0.0005f, FLOOR_MARGIN + 0.0005f, r);
            // Shafts of light slanting down from the roof, fading with depth.
            if (r > FLOOR_MARGIN && y > -0.6f) {
                float phase = (x * 0.9f + y * 0.32f) * 16.0f +
                              2.5f * noise_grid_at(&fields.shaft_warp, px, py);
                float s = paint_smoothstep(0.4f, 0.95f, 0.5f + 0.5f * sinf(phase));
                s *= paint_smoothstep(-0.6f, 1.2f, y) *
                     paint_smoothstep(FLOOR_MARGIN, FLOOR_MARGIN + 0.03f, r);
                // Broken up, so no shaft runs as one hard band.
                s *= paint_smoothstep(-0.25f, 0.35f, noise_grid_at(&fields.shaft_break, px, py));
                colour = paint_lerp(water, shaft, s);
                a += 0.1f * s;
            }
            // Specks of drifting life, one chance per small cell of pixels,
            // each wholly on the floor.
            if (r > FLOOR_MARGIN + 0.005f) {
                int cx = px / SPECK_CELL, cy = py / SPECK_CELL;
                if (noise_hash2(cx, cy, 97u) < 0.035f) {
                    float sx = (float)(cx * SPECK_CELL) + 4.0f + 6.0f * noise_hash2(cx, cy, 101u);
                    float sy = (float)(cy * SPECK_CELL) + 4.0f + 6.0f * noise_hash2(cx, cy, 103u);
                    float size = 1.0f + 1.8f * noise_hash2(cx, cy, 107u);
                    float d = sqrtf((px - sx) * (px - sx) + (py - sy) * (py - sy));
                    float s = paint_smoothstep(size + 1.0f, size - 0.5f, d);
                    colour = paint_lerp(colour, speck, s);
                    a = fmaxf(a, 0.85f * s);
                }
            }
            paint_store(&rgb[(size_t)i * 3], colour);
            alpha[i] = paint_byte(a);
            // The shading layer: dark near the rock, a dusky blue in open water.
            paint_store(&shade[(size_t)i * 3],
                        paint_lerp(dark, dusk, paint_smoothstep(-0.01f, 0.12f, r)));
        }
    }
    return write_colour(folder, "mapa1_color.jpg", rgb, LEVEL_WIDTH, LEVEL_HEIGHT,
                        COLOUR_QUALITY) &&
           write_grey(folder, "mapa1_alfa.jpg", alpha, LEVEL_WIDTH, LEVEL_HEIGHT) &&
           write_colour(folder, "mapa1_sombras.jpg", shade, LEVEL_WIDTH, LEVEL_HEIGHT,
                        COLOUR_QUALITY);
}

// Deep water behind everything. The game subtracts up to 9 from each byte for
// its grain and lets lower values wrap, so every channel stays well above 9.
static int write_background(const char *folder) {
    std::vector<uint8_t> rgb((size_t)BACKGROUND_SIZE * BACKGROUND_SIZE * 3);
    static const PaintColour deep = paint_rgb(14, 34, 56), glow = paint_rgb(30, 84, 110),
                             caustic = paint_rgb(70, 140, 150);
    for (int py = 0; py < BACKGROUND_SIZE; py++)
        for (int px = 0; px < BACKGROUND_SIZE; px++) {
            float u = ((float)px + 0.5f) / BACKGROUND_SIZE * 2.0f - 1.0f;
            float v = ((float)py + 0.5f) / BACKGROUND_SIZE * 2.0f - 1.0f;
            // Only the middle of the picture is on screen; light gathers there
            // and above.
            float centre = expf(-(u * u * 2.5f + (v + 0.15f) * (v + 0.15f) * 3.0f));
            float haze = 0.5f + 0.5f * noise_fbm2(u * 3.0f, v * 3.0f, 4, 109u);
            PaintColour c =
                paint_lerp(deep, glow, paint_clamp(centre * (0.55f + 0.6f * haze), 0.0f, 1.0f));
            float f1, f2;
            // Strongly warped, so the light's web has no straight edges.
            float wx = u * 6.0f + 1.6f * noise_fbm2(u * 2.5f, v * 2.5f, 3, 113u);
            float wy = v * 6.0f + 1.6f * noise_fbm2(u * 2.5f + 5.0f, v * 2.5f, 3, 127u);
            noise_cells2(wx, wy, 131u, &f1, &f2);
            float web = paint_smoothstep(0.2f, 0.0f, f2 - f1) * centre * (0.3f + 0.7f * haze);
            c = paint_lerp(c, caustic, 0.2f * web);
            paint_store(&rgb[((size_t)py * BACKGROUND_SIZE + px) * 3], c);
        }
    return write_colour(folder, "mapa1_fondo.jpg", rgb, BACKGROUND_SIZE, BACKGROUND_SIZE, 88);
}

int level_art_write(const char *folder) {
    std::vector<float> room((size_t)LEVEL_PIXELS);
    level_layout_build(room.data());
    fields_make();
    int ok = write_collision(folder, room) && write_rock(folder, room) &&
             write_colour_layer(folder, room) && write_background(folder);
    fields_free();
    return ok;
}
