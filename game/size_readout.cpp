#include "game/size_readout.h"

#include "engine/core/screen.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/goal.h"
#include "game/hud.h"
#include "game/size_units.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

float size_best = 0.0f;

enum {
    SIZE_TEXT = 96,
};

static HudLabel size_label;       // the size, against the goal, and the best of this life
static HudLabel size_small_label; // the records, and the size that sends the player back
// What each label says as last rendered: a label is rendered again only when
// its text changes (or its canvas went with a new window).
static char size_text[SIZE_TEXT];
static char size_small_text[2][SIZE_TEXT];

void size_readout_reset(void) {
    size_best = 0.0f;
}

void size_readout_update(int player) {
    const CellRecord *p = cell_record(player);
    if (p && p->size > size_best) size_best = p->size;
}

// The size line: the size against the goal (or when it was met) and the
// best of this life.
static void size_readout_size_line(int now, int best) {
    char text[SIZE_TEXT];
    if (goal_met_ms) {
        char time[16];
        goal_time_text(goal_met_ms / 100, time, sizeof time);
        snprintf(text, sizeof text, "Size %d.%d    goal reached in %s", now / 10, now % 10, time);
    } else {
        snprintf(text, sizeof text, "Size %d.%d of %d    best %d.%d", now / 10, now % 10, GOAL_SIZE,
                 best / 10, best % 10);
    }
    if (size_label.canvas && strcmp(text, size_text) == 0) return;
    const HudLine line = {text, 0.92f, 0.97f, 1.0f, 0};
    hud_label_render(&size_label, 300, 24, &line, 1);
    snprintf(size_text, sizeof size_text, "%s", text);
}

// The small lines: the records as earlier games left them (beaten, the new
// one shows), and the size that sends the player back.
static void size_readout_small_lines(void) {
    char records[SIZE_TEXT], breaks[SIZE_TEXT], time[16], size[32] = "";
    int limit = size_tenths(CELL_RESPAWN_SIZE), largest = size_tenths(goal_largest);
    if (record_size_before > 0 && largest > record_size_before)
        snprintf(size, sizeof size, "new record size %d.%d", largest / 10, largest % 10);
    else if (record_size_before > 0)
        snprintf(size, sizeof size, "record size %d.%d", record_size_before / 10,
                 record_size_before % 10);
    if (record_goal_tenths > 0) {
        goal_time_text(record_goal_tenths, time, sizeof time);
        snprintf(records, sizeof records, "%s%sfastest goal %s", size, size[0] ? "    " : "", time);
    } else {
        snprintf(records, sizeof records, "%s", size[0] ? size : "no record yet");
    }
    snprintf(breaks, sizeof breaks, "broken up and sent back below %d.%d", limit / 10, limit % 10);
    if (size_small_label.canvas && strcmp(records, size_small_text[0]) == 0 &&
        strcmp(breaks, size_small_text[1]) == 0)
        return;
    const HudLine small[2] = {{records, 1.0f, 0.88f, 0.45f, 13}, {breaks, 1.0f, 0.6f, 0.5f, 13}};
    hud_label_render(&size_small_label, 300, 40, small, 2);
    snprintf(size_small_text[0], sizeof size_small_text[0], "%s", records);
    snprintf(size_small_text[1], sizeof size_small_text[1], "%s", breaks);
}

void size_readout_draw(int player) {
    const CellRecord *p = cell_record(player);
    if (!hud_shown || !p) return;
    // Until the first step of a life the size itself is the best so far.
    float best_size = size_best > p->size ? size_best : p->size;
    int now = size_tenths(p->size), best = size_tenths(best_size);
    size_readout_size_line(now, best);
    size_readout_small_lines();

    // The gauge runs from nothing to the goal (to a little past the largest
    // size once the goal is met): the player's size, the best of this life
    // in white, the record in gold, and the size that sends the player back
    // in red.
    int margin = hud_px(10), pad = hud_px(6);
    int gauge_w = hud_px(240), gauge_h = hud_px(7);
    int panel_w = gauge_w + 2 * pad;
    if (size_label.width + 2 * pad > panel_w) panel_w = size_label.width + 2 * pad;
    if (size_small_label.width + 2 * pad > panel_w) panel_w = size_small_label.width + 2 * pad;
    int panel_h = size_label.height + gauge_h + size_small_label.height + 2 * pad + hud_px(4);
    int x = margin, y = viewport_height - margin - panel_h;
    hud_panel(x, y, panel_w, panel_h, 0.02f, 0.05f, 0.1f, 0.65f);
    hud_label_draw(&size_label, x + pad, y + pad, 1.0f);

    int gy = y + pad + size_label.height + hud_px(2);
    float record = record_size_before / (10.0f * (float)SIZE_UNIT_SCALE);
    float top = (float)GOAL_SIZE / (float)SIZE_UNIT_SCALE;
    if (goal_met_ms && fmaxf(best_size, record) * 1.15f > top)
        top = fmaxf(best_size, record) * 1.15f;
    int gx = x + pad;
    auto at = [&](float size) { return gx + (int)(gauge_w * fminf(size / top, 1.0f)); };
    hud_panel(gx, gy, gauge_w, gauge_h, 0.15f, 0.2f, 0.25f, 0.9f);
    int danger = p->size < 2.0f * CELL_RESPAWN_SIZE;
    hud_panel(gx, gy, at(p->size) - gx, gauge_h, danger ? 1.0f : 0.45f, danger ? 0.45f : 0.9f,
              danger ? 0.2f : 0.55f, 1.0f);
    if (record > 0.0f)
        hud_panel(at(record) - 1, gy - hud_px(2), hud_px(2), gauge_h + hud_px(4), 1.0f, 0.8f, 0.3f,
                  1.0f);
    hud_panel(at(best_size) - 1, gy - hud_px(2), hud_px(2), gauge_h + hud_px(4), 0.92f, 0.97f, 1.0f,
              1.0f);
    hud_panel(at(CELL_RESPAWN_SIZE) - 1, gy - hud_px(3), hud_px(3), gauge_h + hud_px(6), 1.0f,
              0.25f, 0.2f, 1.0f);
    hud_label_draw(&size_small_label, x + pad, gy + gauge_h + hud_px(2), 1.0f);
}
