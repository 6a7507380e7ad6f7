#include "game/size_readout.h"

#include "engine/core/screen.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/hud.h"

#include <stdio.h>

float size_best = 0.0f;

static HudLabel size_label;
static HudLabel size_limit_label;
static int size_shown_tenths = -1; // the sizes the label shows, in tenths of the readout
static int size_best_tenths = -1;

void size_readout_reset(void) {
    size_best = 0.0f;
}

void size_readout_update(int player) {
    const CellRecord *p = cell_record(player);
    if (p && p->size > size_best) size_best = p->size;
}

int size_readout_tenths(float size) {
    return (int)(size * (float)SIZE_READOUT_SCALE * 10.0f + 0.5f);
}

void size_readout_draw(int player) {
    const CellRecord *p = cell_record(player);
    if (!hud_shown || !p) return;
    // Until the first step of a life the size itself is the best so far.
    float best_size = size_best > p->size ? size_best : p->size;
    int now = size_readout_tenths(p->size), best = size_readout_tenths(best_size);
    if (now != size_shown_tenths || best != size_best_tenths || !size_label.canvas) {
        char text[64];
        snprintf(text, sizeof text, "Size %d.%d    best %d.%d", now / 10, now % 10, best / 10,
                 best % 10);
        const HudLine line = {text, 0.92f, 0.97f, 1.0f, 0};
        hud_label_render(&size_label, 240, 24, &line, 1);
        size_shown_tenths = now;
        size_best_tenths = best;
    }
    if (!size_limit_label.canvas) {
        char text[64];
        int limit = size_readout_tenths(CELL_RESPAWN_SIZE);
        snprintf(text, sizeof text, "broken up and sent back below %d.%d", limit / 10, limit % 10);
        const HudLine line = {text, 1.0f, 0.6f, 0.5f, 13};
        hud_label_render(&size_limit_label, 280, 20, &line, 1);
    }

    // The gauge runs from nothing to a little past the best of this life; a
    // red mark stands at the size that sends the player back.
    int margin = hud_px(10), pad = hud_px(6);
    int gauge_w = hud_px(200), gauge_h = hud_px(7);
    int panel_w = gauge_w + 2 * pad;
    if (size_label.width + 2 * pad > panel_w) panel_w = size_label.width + 2 * pad;
    if (size_limit_label.width + 2 * pad > panel_w) panel_w = size_limit_label.width + 2 * pad;
    int panel_h = size_label.height + gauge_h + size_limit_label.height + 2 * pad + hud_px(4);
    int x = margin, y = viewport_height - margin - panel_h;
    hud_panel(x, y, panel_w, panel_h, 0.02f, 0.05f, 0.1f, 0.65f);
    hud_label_draw(&size_label, x + pad, y + pad, 1.0f);

    int gy = y + pad + size_label.height + hud_px(2);
    float top = best_size * 1.15f;
    float fill = top > 0.0f ? p->size / top : 0.0f;
    float limit = top > 0.0f ? CELL_RESPAWN_SIZE / top : 0.0f;
    int gx = x + pad;
    hud_panel(gx, gy, gauge_w, gauge_h, 0.15f, 0.2f, 0.25f, 0.9f);
    int danger = p->size < 2.0f * CELL_RESPAWN_SIZE;
    hud_panel(gx, gy, (int)(gauge_w * fill), gauge_h, danger ? 1.0f : 0.45f, danger ? 0.45f : 0.9f,
              danger ? 0.2f : 0.55f, 1.0f);
    int best_x = gx + (int)(gauge_w * (best_size / top));
    hud_panel(best_x - 1, gy - hud_px(2), hud_px(2), gauge_h + hud_px(4), 0.92f, 0.97f, 1.0f, 1.0f);
    int limit_x = gx + (int)(gauge_w * limit);
    hud_panel(limit_x - 1, gy - hud_px(3), hud_px(3), gauge_h + hud_px(6), 1.0f, 0.25f, 0.2f, 1.0f);
    hud_label_draw(&size_limit_label, x + pad, gy + gauge_h + hud_px(2), 1.0f);
}
