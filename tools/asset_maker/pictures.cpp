#include "tools/asset_maker/pictures.h"

#include "tools/asset_maker/image_files.h"
#include "tools/asset_maker/noise.h"
#include "tools/asset_maker/paint.h"

#include <errno.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

constexpr int CELL_SIZE = 128;
constexpr int CELL_LOOKS = 5;
constexpr int ALGA_SIZE = 256;
constexpr int LOGO_SIZE = 512;
static const float PI = 3.14159265f;

typedef struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels; // R, G, B, A
} Canvas;

static Canvas canvas_make(int width, int height) {
    Canvas c = {width, height, std::vector<uint8_t>((size_t)width * height * 4, 0)};
    return c;
}

static void canvas_put(Canvas *c, int x, int y, PaintColour colour, float alpha) {
    uint8_t *p = &c->pixels[((size_t)y * c->width + x) * 4];
    paint_store(p, colour);
    p[3] = paint_byte(alpha);
}

static int canvas_write_png(const Canvas *c, const char *folder, const char *name) {
    std::string path = std::string(folder) + "/" + name;
    if (imgfile_write_png(path.c_str(), c->pixels.data(), c->width, c->height)) return 1;
    fprintf(stderr, "asset maker: cannot write %s\n", name);
    return 0;
}

// ---- Cells ----------------------------------------------------------------

// What sets the five membranes apart. The pictures are white and grey: the
// game tints each cell by its colour and draws it additively, and its alpha
// test drops every pixel of alpha 0.1 or less. So the alpha only cuts out the
// cell's shape, solid inside, and all shading, the membrane's glow included,
// lies in the colour, which fades to black before the cut.
typedef struct CellLook {
    float radius;            // of the membrane, in the picture's -1..1 frame
    float lobes, lobe_depth; // wobble of the outline
    float nucleus_x, nucleus_y, nucleus_radius;
    int cilia;    // number of hairs around the rim, 0 for none
    int vacuoles; // number of bubbles inside
    int rings;    // a shell of rings round the nucleus
    uint32_t seed;
} CellLook;

static const CellLook CELL_LOOKS_TABLE[CELL_LOOKS] = {
    {0.70f, 0.0f, 0.0f, 0.12f, -0.10f, 0.22f, 0, 0, 0, 1u},   // the player and the leader
    {0.58f, 7.0f, 0.03f, -0.08f, 0.07f, 0.15f, 14, 0, 0, 2u}, // ciliate
    {0.70f, 3.0f, 0.05f, 0.02f, -0.04f, 0.14f, 0, 6, 0, 3u},  // full of vacuoles
    {0.68f, 5.0f, 0.13f, 0.0f, 0.0f, 0.18f, 0, 2, 0, 4u},     // amoeboid lobes
    {0.66f, 0.0f, 0.0f, 0.0f, 0.0f, 0.14f, 0, 0, 1, 5u},      // ringed shell
};

// One texel of a cell picture in the -1..1 frame. The game shows a cell some
// 20 to 45 pixels wide, so three to six texels fall on one screen pixel:
// whatever must be seen there is several texels wide.
static const float CELL_TEXEL = 2.0f / CELL_SIZE;
// The alpha cut lies this far outside the membrane's middle; the light has
// faded out just inside it.
static const float CELL_OUTLINE = 0.035f;

static float cell_radius(const CellLook *look, float angle) {
    float wobble = look->lobe_depth * sinf(look->lobes * angle + (float)look->seed);
    // Noise on a circle stays periodic in the angle.
    float lumps =
        0.03f * noise_gradient2(1.3f * cosf(angle) + 5.0f, 1.3f * sinf(angle), look->seed);
    return look->radius * (1.0f + wobble + lumps);
}

static float bump(float d, float width) {
    return expf(-(d / width) * (d / width));
}

// The coverage and light of a hair at (r, angle), edge past the membrane.
// Hairs are a few texels thick, so they survive the game's small size; they
// bend as they leave the rim and thin and dim towards their tips.
static void cell_hair(const CellLook *look, float r, float angle, float edge, float *cover,
                      float *light) {
    float bent = angle + 0.8f * edge;
    float phase = bent * look->cilia / (2.0f * PI);
    int hair = (int)floorf(phase);
    float length = 0.20f + 0.07f * noise_hash2(hair, 0, look->seed);
    float along = paint_clamp(edge / length, 0.0f, 1.0f);
    float across = fabsf(phase - (float)hair - 0.5f) * 2.0f * PI * r / look->cilia / CELL_TEXEL;
    float half = paint_mix(3.2f, 1.8f, along); // texels
    *cover = fmaxf(*cover, paint_smoothstep(half + 0.8f, half - 0.8f, across) *
                               paint_smoothstep(length, length - 0.03f, edge));
    // The light keeps inside the cut, as the membrane's does.
    float lit = paint_smoothstep(half, half - 1.5f, across) *
                paint_smoothstep(length - 0.005f, length - 0.035f, edge);
    *light = fmaxf(*light, lit * paint_mix(0.8f, 0.45f, along));
}

static void paint_cell(Canvas *c, const CellLook *look) {
    NoiseRng rng = noise_rng(look->seed * 977u);
    float vac_x[8], vac_y[8], vac_r[8];
    // Vacuoles spread round the middle, away from the nucleus.
    float turn = noise_range(&rng, 0.0f, 2.0f * PI);
    for (int k = 0; k < look->vacuoles; k++) {
        float angle = turn + 2.0f * PI * k / look->vacuoles + noise_range(&rng, -0.3f, 0.3f);
        float dist = noise_range(&rng, 0.34f, 0.44f);
        vac_x[k] = dist * cosf(angle);
        vac_y[k] = dist * sinf(angle);
        vac_r[k] = noise_range(&rng, 0.07f, 0.11f);
    }
    for (int py = 0; py < c->height; py++)
        for (int px = 0; px < c->width; px++) {
            float u = ((float)px + 0.5f) / c->width * 2.0f - 1.0f;
            float v = ((float)py + 0.5f) / c->height * 2.0f - 1.0f;
            float r = sqrtf(u * u + v * v), angle = atan2f(v, u);
            float radius = cell_radius(look, angle), edge = r - radius; // < 0 inside
            float cover = paint_smoothstep(CELL_OUTLINE + 0.02f, CELL_OUTLINE - 0.02f, edge);
            // Broad mottling only: finer grain would shimmer at the game's size.
            float grain = 0.5f + 0.5f * noise_fbm2(u * 5.0f, v * 5.0f, 2, look->seed + 10u);
            float light = 0.08f + 0.1f * grain;
            // The membrane glows inwards, brightest at its middle.
            light = fmaxf(light, 0.55f * expf(fminf(edge, 0.0f) / 0.12f));
            light = fmaxf(light, bump(edge, 0.04f));
            float dnx = u - look->nucleus_x, dny = v - look->nucleus_y;
            float nucleus = sqrtf(dnx * dnx + dny * dny) - look->nucleus_radius;
            light = fmaxf(light, 0.3f * expf(-fmaxf(nucleus, 0.0f) / 0.06f));
            light = fmaxf(light, 0.5f * paint_smoothstep(0.02f, -0.03f, nucleus));
            light = fmaxf(light, 0.9f * bump(nucleus, 0.03f));
            for (int k = 0; k < look->vacuoles; k++) {
                float d = sqrtf((u - vac_x[k]) * (u - vac_x[k]) + (v - vac_y[k]) * (v - vac_y[k])) -
                          vac_r[k];
                if (d < 0.0f) light *= 0.45f; // clear water inside a vacuole
                light = fmaxf(light, 0.75f * bump(d, 0.025f));
            }
            if (look->rings) {
                // A shell: a second wall inside the membrane and a ring
                // round the nucleus.
                float rr = r / radius;
                light = fmaxf(light, 0.6f * bump(rr - 0.84f, 0.04f));
                light = fmaxf(light, 0.7f * bump(rr - 0.45f, 0.045f));
            }
            // The light is out before the alpha cut, so the cut shows no rim.
            light *= paint_smoothstep(CELL_OUTLINE, CELL_OUTLINE - 0.03f, edge);
            if (look->cilia && edge > 0.0f) cell_hair(look, r, angle, edge, &cover, &light);
            float border = paint_smoothstep(0.96f, 0.9f, fmaxf(fabsf(u), fabsf(v)));
            // A faint cool cast keeps the grey from looking flat once tinted.
            PaintColour colour = {light * 0.96f, light, light};
            canvas_put(c, px, py, colour, cover * border);
        }
}

// ---- Algae ----------------------------------------------------------------

// One frond or stem: a curve from a start point with a turning heading, and a
// width profile along it.
typedef struct Frond {
    float x, y;          // start, pixels
    float heading, curl; // radians, radians over the whole length
    float length, width; // pixels
    float wave;          // sideways ripple of the edges
    PaintColour base, tip;
} Frond;

constexpr int FROND_STEPS = 48;
constexpr int ALGA_MAX_FRONDS = 24;

typedef struct AlgaPaint {
    PaintColour colour;
    float alpha;
} AlgaPaint;

// The frond's centre line as points, and the box it can cover.
typedef struct FrondPath {
    float x[FROND_STEPS + 1], y[FROND_STEPS + 1];
    float min_x, max_x, min_y, max_y;
} FrondPath;

static void frond_trace(const Frond *f, FrondPath *path) {
    float heading = f->heading, step = f->length / FROND_STEPS;
    path->x[0] = f->x;
    path->y[0] = f->y;
    for (int k = 0; k < FROND_STEPS; k++) {
        path->x[k + 1] = path->x[k] + cosf(heading) * step;
        path->y[k + 1] = path->y[k] - sinf(heading) * step;
        heading += f->curl / FROND_STEPS;
    }
    float reach = f->width * 1.3f + 3.0f;
    path->min_x = path->max_x = f->x;
    path->min_y = path->max_y = f->y;
    for (int k = 1; k <= FROND_STEPS; k++) {
        path->min_x = fminf(path->min_x, path->x[k]);
        path->max_x = fmaxf(path->max_x, path->x[k]);
        path->min_y = fminf(path->min_y, path->y[k]);
        path->max_y = fmaxf(path->max_y, path->y[k]);
    }
    path->min_x -= reach;
    path->max_x += reach;
    path->min_y -= reach;
    path->max_y += reach;
}

// Adds the frond's coverage of pixel (px, py) to paint, keeping the strongest.
static void frond_cover(const Frond *f, const FrondPath *path, float px, float py,
                        AlgaPaint *paint) {
    if (px < path->min_x || px > path->max_x || py < path->min_y || py > path->max_y) return;
    float reach = f->width * 1.3f + 3.0f;
    for (int k = 0; k < FROND_STEPS; k++) {
        float x = path->x[k], y = path->y[k];
        float dx = path->x[k + 1] - x, dy = path->y[k + 1] - y;
        float s = paint_clamp(((px - x) * dx + (py - y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        float ex = px - (x + dx * s), ey = py - (y + dy * s);
        float d = sqrtf(ex * ex + ey * ey);
        if (d > reach) continue;
        float tt = ((float)k + s) / FROND_STEPS;
        // Blades swell from a thin stalk and taper to a point.
        float half = f->width * sinf(PI * powf(tt, 0.6f)) * (1.0f - 0.25f * tt) + 1.2f;
        half *= 1.0f + f->wave * sinf(tt * 40.0f);
        float cover = paint_smoothstep(half + 0.8f, half - 0.8f, d);
        if (cover <= 0.0f) continue;
        float across = d / half; // 0 on the midrib, 1 at the edge
        float rib = expf(-across * across * 40.0f);
        PaintColour c = paint_lerp(f->base, f->tip, tt);
        c = paint_scale(c, 0.7f + 0.35f * (1.0f - across) + 0.3f * rib);
        float a = cover * (0.55f + 0.35f * across + 0.1f * rib);
        if (a > paint->alpha) {
            paint->alpha = a;
            paint->colour = c;
        }
    }
}

static int alga_fronds(int kind, Frond *fronds) {
    // The grid's vertex (1, 1) is pinned: one sixteenth in from the left and
    // from the bottom. Every frond grows from there.
    const float root_x = ALGA_SIZE / 16.0f, root_y = ALGA_SIZE - ALGA_SIZE / 16.0f;
    NoiseRng rng = noise_rng(kind == 1 ? 1001u : 2002u);
    int count = 0;
    if (kind == 1) { // kelp: long ribbon blades fanning up and right
        for (int i = 0; i < 6; i++) {
            Frond f = {root_x,
                       root_y,
                       noise_range(&rng, 0.55f, 1.35f),
                       noise_range(&rng, -0.7f, 0.3f),
                       noise_range(&rng, 150.0f, 230.0f),
                       noise_range(&rng, 9.0f, 15.0f),
                       noise_range(&rng, 0.04f, 0.09f),
                       paint_rgb(40, 96, 40),
                       paint_rgb(150, 190, 80)};
            fronds[count++] = f;
        }
        return count;
    }
    // Branching red weed: a stem with side branches, each ending in a bladder
    // drawn as a short fat frond.
    Frond stem = {root_x,
                  root_y,
                  1.05f,
                  -0.5f,
                  210.0f,
                  3.5f,
                  0.0f,
                  paint_rgb(110, 40, 36),
                  paint_rgb(190, 90, 60)};
    FrondPath stem_path, branch_path;
    frond_trace(&stem, &stem_path);
    fronds[count++] = stem;
    for (int i = 0; i < 7 && count + 2 <= ALGA_MAX_FRONDS; i++) {
        int at = (int)((0.15f + 0.11f * i) * FROND_STEPS);
        float heading = stem.heading + stem.curl * at / FROND_STEPS;
        float side = i % 2 ? 1.0f : -1.0f;
        float t = (float)at / FROND_STEPS;
        Frond branch = {stem_path.x[at],
                        stem_path.y[at],
                        heading + side * noise_range(&rng, 0.5f, 0.9f),
                        -side * 0.6f,
                        noise_range(&rng, 40.0f, 80.0f) * (1.0f - 0.4f * t),
                        2.5f,
                        0.0f,
                        paint_rgb(130, 50, 40),
                        paint_rgb(200, 100, 60)};
        frond_trace(&branch, &branch_path);
        fronds[count++] = branch;
        Frond bladder = {branch_path.x[FROND_STEPS],
                         branch_path.y[FROND_STEPS],
                         branch.heading + branch.curl,
                         0.0f,
                         16.0f,
                         7.0f,
                         0.0f,
                         paint_rgb(220, 150, 70),
                         paint_rgb(240, 200, 110)};
        fronds[count++] = bladder;
    }
    return count;
}

static void paint_alga(Canvas *c, int kind) {
    Frond fronds[ALGA_MAX_FRONDS];
    FrondPath paths[ALGA_MAX_FRONDS];
    int count = alga_fronds(kind, fronds);
    for (int i = 0; i < count; i++)
        frond_trace(&fronds[i], &paths[i]);
    for (int py = 0; py < c->height; py++)
        for (int px = 0; px < c->width; px++) {
            AlgaPaint paint = {{0.0f, 0.0f, 0.0f}, 0.0f};
            for (int i = 0; i < count; i++)
                frond_cover(&fronds[i], &paths[i], (float)px + 0.5f, (float)py + 0.5f, &paint);
            float speckle = 0.9f + 0.2f * noise_hash2(px, py, 7u + (uint32_t)kind);
            canvas_put(c, px, py, paint_scale(paint.colour, speckle), paint.alpha);
        }
}

// ---- Logos ----------------------------------------------------------------

// The title's letters as strokes in a 512 by 512 frame: distance in pixels from
// a point to the nearest stroke's centre line.
typedef struct Stroke {
    float ax, ay, bx, by;
} Stroke;

static float segment_distance(float px, float py, const Stroke *s) {
    float dx = s->bx - s->ax, dy = s->by - s->ay;
    float t =
        paint_clamp(((px - s->ax) * dx + (py - s->ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float ex = px - (s->ax + dx * t), ey = py - (s->ay + dy * t);
    return sqrtf(ex * ex + ey * ey);
}

typedef struct TitleLayout {
    float left, top, height; // of the letters, pixels
} TitleLayout;

// Distance to the strokes of "MOK"; the O is a cell, so *nucleus receives the
// distance to its nucleus.
static float title_distance(const TitleLayout *t, float x, float y, float *nucleus) {
    float h = t->height, l = t->left, top = t->top, bottom = top + h;
    float m_w = 0.95f * h, gap = 0.28f * h, o_r = 0.5f * h;
    Stroke strokes[7] = {
        {l, bottom, l, top},
        {l, top, l + m_w * 0.5f, top + h * 0.62f},
        {l + m_w * 0.5f, top + h * 0.62f, l + m_w, top},
        {l + m_w, top, l + m_w, bottom},
    };
    float k_left = l + m_w + gap + 2.0f * o_r * 0.9f + gap;
    float k_mid = top + h * 0.55f;
    strokes[4] = {k_left, top, k_left, bottom};
    strokes[5] = {k_left, k_mid, k_left + 0.7f * h, top};
    strokes[6] = {k_left + 0.18f * h, k_mid - 0.12f * h, k_left + 0.75f * h, bottom};
    float d = 1e9f;
    for (int i = 0; i < 7; i++)
        d = fminf(d, segment_distance(x, y, &strokes[i]));
    float ox = l + m_w + gap + o_r * 0.9f, oy = top + o_r;
    float ex = (x - ox) / 0.9f, ey = y - oy;
    float ring = fabsf(sqrtf(ex * ex + ey * ey) - o_r * 0.82f);
    d = fminf(d, ring);
    float nx = x - (ox + 0.12f * o_r), ny = y - (oy - 0.1f * o_r);
    *nucleus = sqrtf(nx * nx + ny * ny) - 0.2f * o_r;
    return d;
}

// The menu's title art, drawn additively over the darkened game: glowing
// letters at the top, where the menu text (rows 120 to 280) leaves room, and
// a few bubbles below it. The game's alpha test would cut a glow that fades
// in alpha into a flat plate, so the glow fades in colour: every pixel that
// gives light is opaque, and the light runs down to black before the picture
// turns clear.
static void paint_menu_logo(Canvas *c) {
    TitleLayout layout = {118.0f, 22.0f, 82.0f};
    static const PaintColour core = paint_rgb(210, 255, 245), rim = paint_rgb(60, 200, 190),
                             glow = paint_rgb(30, 150, 170);
    NoiseRng rng = noise_rng(4242u);
    float bub_x[14], bub_y[14], bub_r[14];
    for (int i = 0; i < 14; i++) {
        bub_x[i] = noise_range(&rng, 60.0f, 452.0f);
        bub_y[i] = noise_range(&rng, 310.0f, 480.0f);
        bub_r[i] = noise_range(&rng, 3.0f, 11.0f);
    }
    for (int py = 0; py < c->height; py++)
        for (int px = 0; px < c->width; px++) {
            float x = px + 0.5f, y = py + 0.5f, nucleus;
            float d = title_distance(&layout, x, y, &nucleus) - 8.0f;
            float body = paint_smoothstep(1.2f, -1.2f, d);
            float shine = paint_smoothstep(-1.0f, -7.0f, d);
            float dot = paint_smoothstep(1.2f, -1.2f, nucleus);
            // The glow dies out before the picture's top edge would cut it.
            float halo = 0.5f * expf(-fmaxf(d, 0.0f) / 11.0f) * (1.0f - body) *
                         paint_smoothstep(1.0f, 14.0f, y);
            PaintColour letters = paint_scale(paint_lerp(rim, core, fmaxf(shine, dot)),
                                              fmaxf(body * (0.75f + 0.25f * shine), dot * 0.9f));
            PaintColour light = {letters.r + glow.r * halo, letters.g + glow.g * halo,
                                 letters.b + glow.b * halo};
            for (int i = 0; i < 14; i++) {
                float b =
                    fabsf(sqrtf((x - bub_x[i]) * (x - bub_x[i]) + (y - bub_y[i]) * (y - bub_y[i])) -
                          bub_r[i]);
                // Each bubble's wall glows softly on both sides.
                float ring = 0.6f * expf(-(b / 1.4f) * (b / 1.4f)) * (1.0f - (y - 300.0f) / 220.0f);
                if (ring > fmaxf(light.r, fmaxf(light.g, light.b))) light = paint_scale(rim, ring);
            }
            uint8_t rgb[3];
            paint_store(rgb, light);
            canvas_put(c, px, py, light, rgb[0] || rgb[1] || rgb[2] ? 1.0f : 0.0f);
        }
}

// The loading-screen logo, on white. The game shows it in a 4:3 box, so the
// art is drawn three quarters as wide as it should look.
static void paint_loading_logo(std::vector<uint8_t> &rgb) {
    TitleLayout layout = {38.0f, 178.0f, 150.0f};
    static const PaintColour ink = paint_rgb(24, 92, 104), light = paint_rgb(70, 170, 170),
                             paper = paint_rgb(255, 255, 255), wash = paint_rgb(200, 236, 236);
    NoiseRng rng = noise_rng(777u);
    float cell_x[9], cell_y[9], cell_r[9];
    for (int i = 0; i < 9; i++) {
        cell_x[i] = noise_range(&rng, 40.0f, 640.0f);
        cell_y[i] = i % 2 ? noise_range(&rng, 50.0f, 150.0f) : noise_range(&rng, 360.0f, 470.0f);
        cell_r[i] = noise_range(&rng, 12.0f, 30.0f);
    }
    for (int py = 0; py < LOGO_SIZE; py++)
        for (int px = 0; px < LOGO_SIZE; px++) {
            // x in the 4:3 frame the art is composed in (682 wide by 512).
            float x = (px + 0.5f) * 4.0f / 3.0f, y = py + 0.5f, nucleus;
            float d = title_distance(&layout, x - 40.0f, y, &nucleus) - 14.0f;
            PaintColour c = paper;
            for (int i = 0; i < 9; i++) {
                float dc =
                    sqrtf((x - cell_x[i]) * (x - cell_x[i]) + (y - cell_y[i]) * (y - cell_y[i])) -
                    cell_r[i];
                float fill = paint_smoothstep(1.0f, -1.0f, dc);
                float membrane = paint_smoothstep(2.5f, 0.5f, fabsf(dc));
                c = paint_lerp(c, wash, 0.5f * fill);
                c = paint_lerp(c, light, 0.6f * membrane);
            }
            float body = paint_smoothstep(1.0f, -1.0f, d);
            float inner = paint_smoothstep(-3.0f, -12.0f, d);
            c = paint_lerp(c, paint_lerp(ink, light, 0.35f * inner), body);
            c = paint_lerp(c, ink, paint_smoothstep(1.0f, -1.0f, nucleus));
            paint_store(&rgb[((size_t)py * LOGO_SIZE + px) * 3], c);
        }
}

// ---- Desktop icons -----------------------------------------------------------

// One sample of the icon as premultiplied R, G, B, A.
typedef struct IconSample {
    float r, g, b, a;
} IconSample;

// Lays colour with coverage a over what lies below.
static void icon_over(IconSample *s, PaintColour colour, float a) {
    a = paint_clamp(a, 0.0f, 1.0f);
    s->r = colour.r * a + s->r * (1.0f - a);
    s->g = colour.g * a + s->g * (1.0f - a);
    s->b = colour.b * a + s->b * (1.0f - a);
    s->a = a + s->a * (1.0f - a);
}

// The player's cell as the desktop shows it: a teal body with a bright
// membrane, a nucleus and a glow, on a clear ground. (u, v) run over -1..1
// with v down; pixel is the width of one icon pixel in those units, so lines
// never get thinner than about a pixel and the cell stays legible at 16.
static IconSample icon_sample(float u, float v, float pixel) {
    static const PaintColour glow = paint_rgb(60, 200, 190), deep = paint_rgb(16, 84, 100),
                             lining = paint_rgb(44, 160, 164), membrane = paint_rgb(196, 255, 240),
                             nucleus = paint_rgb(80, 200, 186), white = paint_rgb(255, 255, 255);
    // Small icons give the glow's room to the body.
    float radius = paint_mix(0.88f, 0.76f, paint_smoothstep(0.125f, 0.03f, pixel));
    float r = sqrtf(u * u + v * v), angle = atan2f(v, u);
    float edge = r - radius * (1.0f + 0.025f * sinf(3.0f * angle + 1.0f));
    float line = fmaxf(0.055f, 1.0f * pixel);
    IconSample s = {0.0f, 0.0f, 0.0f, 0.0f};
    // The glow dies out before the frame, so the corners stay clear.
    icon_over(&s, glow,
              0.6f * expf(-fmaxf(edge, 0.0f) / fmaxf(0.08f, pixel)) *
                  paint_smoothstep(1.0f, 0.92f, r));
    float inside = paint_smoothstep(0.5f * pixel, -0.5f * pixel, edge);
    icon_over(&s, paint_lerp(deep, lining, paint_smoothstep(-0.5f, -0.05f, edge)), 0.92f * inside);
    icon_over(&s, membrane, expf(-(edge / line) * (edge / line)));
    float nx = u - 0.24f * radius, ny = v + 0.2f * radius;
    float nucleus_edge = sqrtf(nx * nx + ny * ny) - fmaxf(0.27f * radius, 1.6f * pixel);
    icon_over(&s, nucleus, paint_smoothstep(0.5f * pixel, -0.5f * pixel, nucleus_edge));
    icon_over(&s, membrane, 0.9f * expf(-(nucleus_edge / line) * (nucleus_edge / line)));
    // A soft shine on the upper left, as on a drop of water.
    float hx = (u + 0.36f * radius) / 0.22f, hy = (v + 0.4f * radius) / 0.13f;
    icon_over(&s, white, 0.45f * expf(-(hx * hx + hy * hy)) * inside);
    return s;
}

// Paints an icon of size by size pixels, each pixel the mean of a grid of
// samples so the curves are smooth at every size.
static void paint_icon(Canvas *c) {
    const int grid = 4;
    const float pixel = 2.0f / c->width;
    for (int py = 0; py < c->height; py++)
        for (int px = 0; px < c->width; px++) {
            IconSample sum = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int j = 0; j < grid; j++)
                for (int i = 0; i < grid; i++) {
                    float u = ((float)px + ((float)i + 0.5f) / grid) * pixel - 1.0f;
                    float v = ((float)py + ((float)j + 0.5f) / grid) * pixel - 1.0f;
                    IconSample s = icon_sample(u, v, pixel);
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                    sum.a += s.a;
                }
            float a = sum.a / (grid * grid);
            float k = sum.a > 0.0f ? 1.0f / sum.a : 0.0f; // back from premultiplied
            PaintColour colour = {sum.r * k, sum.g * k, sum.b * k};
            canvas_put(c, px, py, colour, a);
        }
}

// Makes folder and the folders above it that are missing.
static int make_folders(const std::string &folder) {
    for (size_t at = 1; at <= folder.size(); at++) {
        if (at < folder.size() && folder[at] != '/') continue;
        if (mkdir(folder.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) {
            fprintf(stderr, "asset maker: cannot make folder %s\n", folder.substr(0, at).c_str());
            return 0;
        }
    }
    return 1;
}

int picture_write_icons(const char *folder) {
    static const int SIZES[] = {16, 32, 48, 64, 128, 256};
    for (int size : SIZES) {
        std::string apps =
            std::string(folder) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        if (!make_folders(apps)) return 0;
        Canvas icon = canvas_make(size, size);
        paint_icon(&icon);
        if (!canvas_write_png(&icon, apps.c_str(), PICTURE_ICON_NAME)) return 0;
    }
    return 1;
}

int picture_write_all(const char *folder) {
    for (int i = 0; i < CELL_LOOKS; i++) {
        Canvas cell = canvas_make(CELL_SIZE, CELL_SIZE);
        paint_cell(&cell, &CELL_LOOKS_TABLE[i]);
        char name[32];
        snprintf(name, sizeof name, "celula%d.png", i);
        if (!canvas_write_png(&cell, folder, name)) return 0;
    }
    for (int kind = 1; kind <= 2; kind++) {
        Canvas alga = canvas_make(ALGA_SIZE, ALGA_SIZE);
        paint_alga(&alga, kind);
        if (!canvas_write_png(&alga, folder, kind == 1 ? "alga1.png" : "alga2.png")) return 0;
    }
    Canvas logo = canvas_make(LOGO_SIZE, LOGO_SIZE);
    paint_menu_logo(&logo);
    if (!canvas_write_png(&logo, folder, "logo.png")) return 0;
    std::vector<uint8_t> rgb((size_t)LOGO_SIZE * LOGO_SIZE * 3);
    paint_loading_logo(rgb);
    std::string path = std::string(folder) + "/logo.jpg";
    if (!imgfile_write_jpeg_rgb(path.c_str(), rgb.data(), LOGO_SIZE, LOGO_SIZE, 92)) {
        fprintf(stderr, "asset maker: cannot write logo.jpg\n");
        return 0;
    }
    return 1;
}
