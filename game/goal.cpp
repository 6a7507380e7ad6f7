#include "game/goal.h"

#include "engine/core/screen.h"
#include "game/cell_placement.h"
#include "game/cells/cell_table.h"
#include "game/controls.h"
#include "game/hud.h"
#include "game/size_units.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

int goal_ms = 0;
int goal_met_ms = 0;
int goal_breakups = 0;
float goal_largest = 0.0f;
int goal_card_shown = 0;
int goal_new_record = 0;

int record_goal_tenths = 0;
int record_size_tenths = 0;
int record_seal = 0;
int record_size_before = 0;

static struct {
    int card_frames;      // frames the result card has been up
    int told_size_record; // the new-record line has been shown this game
    int new_time_record;  // reaching the goal this game set the time record
    int unsaved;          // the records changed since they were last kept
    ControlsHeld held;    // the keys held when the card came up: theirs do not end it
    HudLabel card;        // the result card, rendered when the goal is reached
    HudLabel record_line;
} goal;

// The seal of a pair of records: a mix of their values that a hand-edited
// file is unlikely to match. 0 for no records.
static int goal_seal(int time_tenths, int size_tenths) {
    if (time_tenths == 0 && size_tenths == 0) return 0;
    char text[64];
    snprintf(text, sizeof text, "mok records %d %d", time_tenths, size_tenths);
    unsigned hash = 2166136261u; // FNV-1a
    for (const char *c = text; *c; c++)
        hash = (hash ^ (unsigned char)*c) * 16777619u;
    return (int)(hash & 0x7FFFFFFF) | 1;
}

static void goal_set_records(int time_tenths, int size_tenths) {
    record_goal_tenths = time_tenths;
    record_size_tenths = size_tenths;
    record_seal = goal_seal(time_tenths, size_tenths);
}

void goal_reset(void) {
    goal_ms = 0;
    goal_met_ms = 0;
    goal_breakups = 0;
    goal_largest = 0.0f;
    goal_card_shown = 0;
    goal_new_record = 0;
    goal.card_frames = 0;
    record_size_before = record_size_tenths;
    goal.told_size_record = 0;
    goal.new_time_record = 0;
    goal.unsaved = 0;
}

void goal_check_records(void) {
    if (record_seal != goal_seal(record_goal_tenths, record_size_tenths) ||
        record_goal_tenths < 0 || record_size_tenths < 0)
        goal_set_records(0, 0);
    record_size_before = record_size_tenths;
}

void goal_time_text(int tenths, char *text, int size) {
    int seconds = tenths / 10;
    snprintf(text, (size_t)size, "%d:%02d", seconds / 60, seconds % 60);
}

static void goal_render_card(void) {
    char time[16], record[64], largest[64], reached[64];
    goal_time_text(goal_met_ms / 100, time, sizeof time);
    snprintf(reached, sizeof reached, "You grew to size %d in %s of play", GOAL_SIZE, time);
    int size = size_tenths(goal_largest);
    snprintf(largest, sizeof largest, "Largest size %d.%d    Break-ups %d", size / 10, size % 10,
             goal_breakups);
    if (goal.new_time_record) {
        snprintf(record, sizeof record, "A new record time!");
    } else {
        char best[16];
        goal_time_text(record_goal_tenths, best, sizeof best);
        snprintf(record, sizeof record, "The record stands at %s", best);
    }
    const HudLine lines[] = {
        {"Goal reached", 1.0f, 0.9f, 0.6f, 26},
        {"", 0, 0, 0, 8},
        {reached, 0.9f, 0.95f, 1.0f, 0},
        {largest, 0.9f, 0.95f, 1.0f, 0},
        {record, 1.0f, 1.0f, 0.6f, 0},
        {"", 0, 0, 0, 8},
        {"Press any key to play on", 0.75f, 0.9f, 1.0f, 0},
    };
    hud_label_render(&goal.card, 480, 220, lines, (int)(sizeof lines / sizeof lines[0]));
}

// The size a game must pass to set a record: the size every life starts at.
static int goal_least_record(void) {
    return size_tenths(cell_placements[0].size);
}

int goal_step(int player, int step_ms) {
    const CellRecord *p = cell_record(player);
    // Held at its end rather than wrapping, after 24 days of play.
    goal_ms = goal_ms > INT_MAX - step_ms ? INT_MAX : goal_ms + step_ms;
    if (!p) return 0;
    if (p->size > goal_largest) goal_largest = p->size;
    int size = size_tenths(p->size);
    if (size > record_size_tenths && size > goal_least_record()) {
        goal.unsaved = 1;
        // Beating a record kept from earlier games is worth a moment, once.
        if (record_size_before > 0 && !goal.told_size_record) {
            goal.told_size_record = 1;
            goal_new_record = GOAL_NEW_RECORD_FRAMES;
        }
    }
    if (goal_met_ms || size < GOAL_SIZE * 10) return 0;
    goal_met_ms = goal_ms;
    int tenths = goal_met_ms / 100;
    goal.new_time_record = record_goal_tenths == 0 || tenths < record_goal_tenths;
    goal.unsaved |= goal.new_time_record;
    goal_render_card();
    goal_card_shown = goal.card.width > 0;
    goal.card_frames = 0;
    controls_note_held(&goal.held);
    return 1;
}

void goal_broke_up(void) {
    goal_breakups += 1;
}

int goal_take_unsaved(void) {
    if (!goal.unsaved) return 0;
    goal.unsaved = 0;
    // The game's bests become the kept records (a record only ever improves).
    int size = size_tenths(goal_largest), time = goal_met_ms / 100;
    if (size < record_size_tenths || size <= goal_least_record()) size = record_size_tenths;
    if (!goal_met_ms || (record_goal_tenths > 0 && time > record_goal_tenths))
        time = record_goal_tenths;
    goal_set_records(time, size);
    return 1;
}

int goal_card_step(void) {
    if (goal_new_record > 0) goal_new_record -= 1;
    if (!goal_card_shown) return 0;
    goal.card_frames += 1;
    // An arrow held on the way to the goal, let go of, does not put the card
    // away unseen; nor does a key pressed in its first moment.
    int key = controls_take_any_since(&goal.held);
    if (key && goal.card_frames > GOAL_CARD_MIN_FRAMES) goal_card_shown = 0;
    return goal_card_shown;
}

void goal_draw(void) {
    if (goal_card_shown) hud_label_card(&goal.card, hud_px(18), viewport_height / 2);
    if (goal_new_record <= 0 || !hud_shown) return;
    if (!goal.record_line.canvas) {
        const HudLine line = {"A new record size!", 1.0f, 0.9f, 0.4f, 20};
        hud_label_render(&goal.record_line, 300, 30, &line, 1);
    }
    float alpha = goal_new_record < 30 ? goal_new_record / 30.0f : 1.0f;
    hud_label_boxed(&goal.record_line, (viewport_width - goal.record_line.width) / 2, hud_px(96),
                    hud_px(6), 0.02f, 0.05f, 0.1f, 0.7f, alpha);
}
