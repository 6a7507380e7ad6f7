// The heads-up display: text in the game's font and plain panels drawn in
// window pixels over the view, at a size that stays legible at 640 by 480.
#pragma once

enum {
    HUD_BASE_WIDTH = 640, // layouts are given for this window, then scaled
    HUD_BASE_HEIGHT = 480,
    HUD_LINE_SIZE = 16,   // the font size of ordinary lines at the base window
    HUD_LABEL_LIMIT = 32, // labels the display keeps track of
};

// A block of lines rendered into a canvas of its own.
typedef struct HudLabel {
    int canvas;        // texture handle, 0 until the first render made it
    int width, height; // pixels the last render used, from the top-left corner
} HudLabel;

typedef struct HudLine {
    const char *text; // Latin-1
    float r, g, b;
    int size; // font size at the base window; 0 for HUD_LINE_SIZE
} HudLine;

extern int hud_shown; // the play overlays are drawn; the overlay key flips it

// Window pixels per base pixel: grows with the window, within 1 to 1.6.
float hud_scale(void);
// A base-window length in window pixels, rounded.
int hud_px(float base);
// World units per window pixel at depth z, seen from the last applied
// camera; 0 when z is not in front of it.
float hud_world_pixel(float z);
// Renders the lines one under another, each with a dark shadow, into the
// label's canvas (made on the first call, base_width by base_height base
// pixels; text beyond it is cut). 1, or 0 without a canvas or font (the label
// then draws nothing).
int hud_label_render(HudLabel *label, int base_width, int base_height, const HudLine *lines,
                     int count);
// Forgets every label's canvas (the texture table was reset): each is made
// again by its next render.
void hud_reset(void);
// Sets up drawing in window pixels (origin top-left, no depth test) and
// hud_end puts the camera's matrices and the depth test back.
void hud_begin(void);
void hud_end(void);
// An untextured rectangle; top-left (x, y), window pixels.
void hud_panel(int x, int y, int w, int h, float r, float g, float b, float a);
// The label's rendered part with its top-left at (x, y), faded by alpha.
// Nothing for a label without text.
void hud_label_draw(const HudLabel *label, int x, int y, float alpha);
// The label on a translucent panel of the given colour, pad pixels wider on
// every side, with the label's top-left at (x, y); both faded by alpha.
void hud_label_boxed(const HudLabel *label, int x, int y, int pad, float r, float g, float b,
                     float a, float alpha);
// The label on an opaque, edged card, centred across the window and about
// centre_y down.
void hud_label_card(const HudLabel *label, int pad, int centre_y);
