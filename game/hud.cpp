/*
 * Gives the heads-up display its size and its drawing. hud_scale maps layouts made for a 640 by
 * 480 window onto the real window. Each label renders its lines once into a power-of-two canvas
 * texture of its own, and a table records that canvas so that hud_reset can clear it. Drawing
 * happens between hud_begin and hud_end, which swap in a top-left pixel projection and later
 * restore the saved matrices. Panels and labels are single textured or untextured quads, and the
 * boxed and card forms are a panel with a label drawn over it.
 */
#include "game/hud.h"

#include "engine/camera/camera.h"
#include "engine/core/screen.h"
#include "engine/mesh/mesh_render.h"
#include "engine/text/ttf_text.h"
#include "engine/textures/texture_table.h"
#include "game/font.h"

#include <GL/gl.h>

static const float HUD_MAX_SCALE = 1.6f; // beyond it lines only grow longer than they need
static const int HUD_RENDER_MODE = 3;    // solid: crisp glyphs drawn one texel to one pixel
static const int HUD_CANVAS_LIMIT = 4096;

int hud_shown = 1;

// Every label that owns a canvas, so that hud_reset can forget them all.
static HudLabel *hud_labels[HUD_LABEL_LIMIT];
static int hud_label_count = 0;

// The smaller axis ratio wins, clamped to 1..HUD_MAX_SCALE: 1280 by 720 gives sx 2.0 and sy 1.5,
// so 1.5; 2560 by 1440 is capped at 1.6; 320 by 240 is raised to 1.
float hud_scale(void) {
    float sx = (float)viewport_width / (float)HUD_BASE_WIDTH;
    float sy = (float)viewport_height / (float)HUD_BASE_HEIGHT;
    float s = sx < sy ? sx : sy;
    if (s > HUD_MAX_SCALE) s = HUD_MAX_SCALE;
    return s < 1.0f ? 1.0f : s;
}

int hud_px(float base) {
    return (int)(base * hud_scale() + 0.5f);
}

float hud_world_pixel(float z) {
    float distance = cull_z - z;
    // The height test also keeps the division below from dividing by zero.
    if (distance <= 0.0f || viewport_height <= 0) return 0.0f;
    // The field of view is vertical: tan(fov / 2) per unit of depth is half
    // the window's height.
    return 2.0f * cull_tan_x * distance / (float)viewport_height;
}

// The smallest power of two not below n, within the texture table's sides.
static int hud_canvas_side(int n) {
    // For example, 300 gives 512 and 1 gives 1; the cap means a request above 4096 still gets
    // 4096, so the text past it is cut.
    int side = 1;
    while (side < n && side < HUD_CANVAS_LIMIT)
        side *= 2;
    return side;
}

void hud_reset(void) {
    // A zeroed label has canvas 0, so its next hud_label_render asks for a fresh canvas.
    for (int k = 0; k < hud_label_count; k++)
        *hud_labels[k] = HudLabel{};
    hud_label_count = 0;
}

// A new canvas for the label, kept track of; 0 when the table of labels or
// of textures is full.
static int hud_label_canvas(HudLabel *label, int base_width, int base_height) {
    if (hud_label_count >= HUD_LABEL_LIMIT) return 0;
    int canvas =
        tex_create(hud_canvas_side(hud_px(base_width)), hud_canvas_side(hud_px(base_height)), 0);
    // Only a made canvas is recorded; on failure the label keeps canvas 0 and the next render
    // tries again.
    if (canvas) hud_labels[hud_label_count++] = label;
    return canvas;
}

int hud_label_render(HudLabel *label, int base_width, int base_height, const HudLine *lines,
                     int count) {
    // Zeroed first so that any early return leaves a label that hud_label_draw skips.
    label->width = label->height = 0;
    if (!label->canvas) label->canvas = hud_label_canvas(label, base_width, base_height);
    SDL_Surface *canvas = tex_surface(label->canvas);
    if (!canvas) return 0;
    tex_clear(label->canvas);
    int shadow = hud_px(1.0f);
    int open_size = 0, width = 0, y = 0;
    for (int k = 0; k < count; k++) {
        const HudLine *line = &lines[k];
        int size = hud_px(line->size ? line->size : HUD_LINE_SIZE);
        // The font is reopened only when the size differs from the previous line's.
        if (size != open_size) {
            if (!font_open(size)) return 0;
            open_size = size;
        }
        int w = 0;
        if (line->text && line->text[0]) {
            TTF_SizeText(ttf_font, line->text, &w, nullptr);
            ttf_render(label->canvas, shadow, y + shadow, line->text, 0.0f, 0.0f, 0.0f,
                       HUD_RENDER_MODE);
            ttf_render(label->canvas, 0, y, line->text, line->r, line->g, line->b, HUD_RENDER_MODE);
        }
        // The shadow's offset widens the label. An empty line still moves y down one line skip.
        if (w + shadow > width) width = w + shadow;
        y += TTF_FontLineSkip(ttf_font);
    }
    // Clamped to the canvas so the texture coordinates in hud_label_draw never pass 1.
    label->width = width < canvas->w ? width : canvas->w;
    label->height = y < canvas->h ? y : canvas->h;
    return 1;
}

void hud_begin(void) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top at 0 and bottom at the height put the origin top-left with y growing downwards.
    glOrtho(0.0, viewport_width, viewport_height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    tile_apply_blend(BLEND_ALPHA);
}

void hud_end(void) {
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// One quad as a strip: bottom-left, bottom-right, top-left, top-right.
static void hud_quad(float x0, float y0, float x1, float y1, float s1, float t1) {
    // Texture row 0 goes to the top edge y0, so the canvas shows upright.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, t1);
    glVertex2f(x0, y1);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, 0.0f);
    glVertex2f(x1, y0);
    glEnd();
}

void hud_panel(int x, int y, int w, int h, float r, float g, float b, float a) {
    // Binding 0 leaves the quad untextured, which is why its texture coordinates are zero.
    tex_bind(0);
    glColor4f(r, g, b, a);
    hud_quad((float)x, (float)y, (float)(x + w), (float)(y + h), 0.0f, 0.0f);
}

void hud_label_draw(const HudLabel *label, int x, int y, float alpha) {
    SDL_Surface *canvas = tex_surface(label->canvas);
    if (!canvas || label->width <= 0 || label->height <= 0) return;
    if (!tex_bind(label->canvas)) return;
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // Texels land on pixels one to one, so the glyphs stay crisp.
    hud_quad((float)x, (float)y, (float)(x + label->width), (float)(y + label->height),
             (float)label->width / canvas->w, (float)label->height / canvas->h);
    tex_bind(0);
}

void hud_label_boxed(const HudLabel *label, int x, int y, int pad, float r, float g, float b,
                     float a, float alpha) {
    if (label->width <= 0) return;
    hud_panel(x - pad, y - pad, label->width + 2 * pad, label->height + 2 * pad, r, g, b,
              a * alpha);
    hud_label_draw(label, x, y, alpha);
}

void hud_label_card(const HudLabel *label, int pad, int centre_y) {
    if (label->width <= 0) return;
    int w = label->width + 2 * pad, h = label->height + 2 * pad;
    // For example, a 640-pixel window and a label 200 wide with pad 10 give w 220 and x 210. The
    // border is a larger panel drawn first, and the dark panel covers all but its edge.
    int x = (viewport_width - w) / 2, y = centre_y - h / 2;
    int edge = hud_px(2);
    hud_panel(x - edge, y - edge, w + 2 * edge, h + 2 * edge, 0.45f, 0.7f, 0.95f, 1.0f);
    hud_panel(x, y, w, h, 0.03f, 0.07f, 0.13f, 1.0f);
    hud_label_draw(label, x + pad, y + pad, 1.0f);
}
