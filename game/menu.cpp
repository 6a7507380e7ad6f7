#include "game/menu.h"

#include "engine/core/input.h"
#include "engine/text/ttf_text.h"
#include "game/cells/cell_simulation.h"
#include "game/controls.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/settings.h"

#include <stdio.h>

enum {
    MENU_SMALL_FONT = 18,
    MENU_LARGE_FONT = 24,
    MENU_RENDER_MODE = 3,       // solid rendering
    MENU_REASON_CAPACITY = 200, // characters of the line saying why a save failed
};

typedef struct MenuColour {
    float r, g, b;
} MenuColour;

// A line of a page: a fixed text, or the current text of a label global.
typedef struct MenuLine {
    int page;
    int item; // cursor position that highlights the line
    const char *text;
    const char *const *label; // used when text is null
    int x, y;                 // top-left pixel in the canvas
} MenuLine;

// A line drawn in a fixed colour whatever the cursor.
typedef struct MenuNote {
    const char *text;
    int x, y;
    MenuColour colour;
} MenuNote;

static const MenuColour menu_highlight_colour = {1.0f, 1.0f, 0.8f};
static const MenuColour menu_normal_colour = {0.2f, 0.2f, 0.8f};

// Items per page, pages 1..3 at 0..2.
static const int menu_item_count[3] = {5, 1, 3};

static const MenuLine menu_lines[] = {
    {MENU_PAGE_MAIN, 1, "continue", 0, 160, 120},
    {MENU_PAGE_MAIN, 2, "respawn", 0, 165, 155},
    {MENU_PAGE_MAIN, 3, "controls", 0, 170, 180},
    {MENU_PAGE_MAIN, 4, "graphics", 0, 175, 205},
    {MENU_PAGE_MAIN, 5, "exit", 0, 210, 240},
    {MENU_PAGE_CONTROLS, 1, "back", 0, 210, 240},
    {MENU_PAGE_GRAPHICS, 1, "mode:", 0, 150, 150},
    {MENU_PAGE_GRAPHICS, 1, 0, &mode_label, 230, 150},
    {MENU_PAGE_GRAPHICS, 2, "resolution:", 0, 115, 180},
    {MENU_PAGE_GRAPHICS, 2, 0, &resolution_label, 250, 180},
    {MENU_PAGE_GRAPHICS, 3, "back", 0, 210, 230},
};

// The controls page's explanation, in the small font.
static const MenuNote menu_help[] = {
    {"This version do not allow", 140, 140, {0.2f, 0.2f, 0.8f}},
    {"customize. Use cursors to", 135, 165, {0.2f, 0.2f, 0.8f}},
    {"move, ESC to toggle menu.", 125, 190, {0.2f, 0.2f, 0.8f}},
};

// Under the graphics page once a setting has changed, in the large font.
static const MenuNote menu_restart[] = {
    {"(the changes will be applied", 80, 420, {1.0f, 0.0f, 0.0f}},
    {"when the program is restarted)", 70, 450, {1.0f, 0.2f, 0.2f}},
};

// In place of the restart note while the last change could not be saved,
// in the small font; the reason follows on the second line.
static const MenuNote menu_unsaved[] = {
    {"(the change could not be saved:", 100, 420, {1.0f, 0.0f, 0.0f}},
    {0, 100, 445, {1.0f, 0.6f, 0.2f}},
};

// Under the graphics page's items while the window is smaller than the
// settings ask for, the screen being smaller, in the small font.
static const MenuNote menu_fallback[] = {
    {0, 100, 320, {1.0f, 0.6f, 0.2f}},
    {0, 100, 345, {1.0f, 0.6f, 0.2f}},
};

static const MenuNote menu_version = {"0.1", 375, 260, {1.0f, 1.0f, 0.8f}};

int menu_dirty = 1;
int menu_page = MENU_PAGE_MAIN;
int menu_cursor = 1;
int menu_select = 0;
int menu_left = 0;
int menu_right = 0;
int restart_note = 0;

void menu_reset(void) {
    menu_open = 1;
    menu_dirty = 1;
    menu_page = MENU_PAGE_MAIN;
    menu_cursor = 1;
    menu_select = 0;
    menu_left = 0;
    menu_right = 0;
    restart_note = 0;
}

static int menu_page_items(void) {
    if (menu_page < MENU_PAGE_MAIN || menu_page > MENU_PAGE_GRAPHICS) return 1;
    return menu_item_count[menu_page - 1];
}

void menu_escape_toggle(void) {
    static const int menu_keys[] = {SDLK_UP,   SDLK_DOWN,  SDLK_RIGHT,
                                    SDLK_LEFT, SDLK_SPACE, SDLK_RETURN};
    if (!controls_take(CONTROL_MENU)) return;
    menu_open = !menu_open;
    // Presses made before the menu changed must not act on it.
    for (int key : menu_keys)
        input_released[input_key_index(key)] = 0;
    menu_cursor = 1;
    menu_page = MENU_PAGE_MAIN;
    menu_dirty = 1;
}

static void menu_draw_note(const MenuNote *note) {
    ttf_render(text_texture, note->x, note->y, note->text, note->colour.r, note->colour.g,
               note->colour.b, MENU_RENDER_MODE);
}

void menu_render(void) {
    tex_clear(text_texture);
    font_open(MENU_SMALL_FONT);
    menu_draw_note(&menu_version);
    font_open(MENU_LARGE_FONT);
    for (const MenuLine &line : menu_lines) {
        if (line.page != menu_page) continue;
        const MenuColour *c =
            line.item == menu_cursor ? &menu_highlight_colour : &menu_normal_colour;
        const char *text = line.text ? line.text : *line.label;
        ttf_render(text_texture, line.x, line.y, text, c->r, c->g, c->b, MENU_RENDER_MODE);
    }
    if (menu_page == MENU_PAGE_CONTROLS) {
        font_open(MENU_SMALL_FONT);
        for (const MenuNote &note : menu_help)
            menu_draw_note(&note);
    }
    int screen_w, screen_h, width, height;
    if (menu_page == MENU_PAGE_GRAPHICS &&
        settings_fallback(&screen_w, &screen_h, &width, &height)) {
        // The labels show the settings, which the file keeps; this, what runs.
        char lines[2][MENU_REASON_CAPACITY];
        snprintf(lines[0], sizeof lines[0], "(too large for this %d x %d screen:", screen_w,
                 screen_h);
        snprintf(lines[1], sizeof lines[1], "the game runs at %d x %d)", width, height);
        font_open(MENU_SMALL_FONT);
        for (int k = 0; k < 2; k++) {
            MenuNote note = menu_fallback[k];
            note.text = lines[k];
            menu_draw_note(&note);
        }
    }
    const char *unsaved = settings_save_error();
    if (menu_page == MENU_PAGE_GRAPHICS && unsaved) {
        // The note would promise what the file does not hold.
        font_open(MENU_SMALL_FONT);
        menu_draw_note(&menu_unsaved[0]);
        char closed[MENU_REASON_CAPACITY];
        snprintf(closed, sizeof closed, "%s)", unsaved);
        MenuNote reason = menu_unsaved[1];
        reason.text = closed;
        menu_draw_note(&reason);
    } else if (menu_page == MENU_PAGE_GRAPHICS && restart_note) {
        for (const MenuNote &note : menu_restart)
            menu_draw_note(&note);
    }
}

// Steps a setting by delta, wrapping past either end of 1..count. A value
// outside the range (from an edited file) steps without wrapping unless it
// crosses an end.
static int menu_wrap(int value, int delta, int count) {
    // Compared before stepping: an edited file may hold the int's extremes.
    if (delta < 0) return value <= 1 ? count : value - 1;
    return value >= count ? 1 : value + 1;
}

static void menu_choose(void) {
    if (menu_page == MENU_PAGE_MAIN) {
        if (menu_cursor == 1) menu_open = 0;
        if (menu_cursor == 2) {
            menu_open = 0;
            respawn_request = 1;
        }
        if (menu_cursor == 3 || menu_cursor == 4) {
            menu_page = menu_cursor == 3 ? MENU_PAGE_CONTROLS : MENU_PAGE_GRAPHICS;
            menu_cursor = 1;
        }
    } else if (menu_page == MENU_PAGE_CONTROLS) {
        menu_page = MENU_PAGE_MAIN;
        menu_cursor = 1;
    } else if (menu_page == MENU_PAGE_GRAPHICS) {
        // Selecting a setting steps it forward, as Right does.
        if (menu_cursor == 1 || menu_cursor == 2) menu_right = 1;
        if (menu_cursor == 3) {
            menu_page = MENU_PAGE_MAIN;
            menu_cursor = 1;
        }
    }
    menu_select = 0;
    menu_dirty = 1;
}

static void menu_change(void) {
    const int *changed = nullptr;
    if (menu_page == MENU_PAGE_GRAPHICS && menu_cursor == 1) {
        if (menu_left) video_mode = menu_wrap(video_mode, -1, SETTINGS_VIDEO_MODES);
        if (menu_right) video_mode = menu_wrap(video_mode, 1, SETTINGS_VIDEO_MODES);
        changed = &video_mode;
    }
    if (menu_page == MENU_PAGE_GRAPHICS && menu_cursor == 2) {
        if (menu_left) video_resolution = menu_wrap(video_resolution, -1, SETTINGS_RESOLUTIONS);
        if (menu_right) video_resolution = menu_wrap(video_resolution, 1, SETTINGS_RESOLUTIONS);
        changed = &video_resolution;
    }
    menu_left = 0;
    menu_right = 0;
    settings_update_labels();
    settings_save(changed);
    menu_dirty = 1;
    restart_note = 1;
}

int menu_step(void) {
    if (input_take_release(SDLK_UP)) {
        menu_cursor -= 1;
        if (menu_cursor < 1) menu_cursor = menu_page_items();
        menu_dirty = 1;
    }
    if (input_take_release(SDLK_DOWN)) {
        menu_cursor += 1;
        if (menu_cursor > menu_page_items()) menu_cursor = 1;
        menu_dirty = 1;
    }
    if (input_take_release(SDLK_SPACE)) menu_select = menu_dirty = 1;
    if (input_take_release(SDLK_LEFT)) menu_left = menu_dirty = 1;
    if (input_take_release(SDLK_RIGHT)) menu_right = menu_dirty = 1;
    if (input_take_release(SDLK_RETURN)) menu_select = menu_dirty = 1;
    // Rendering comes before select and change, so their result shows on the
    // next frame.
    if (menu_dirty) menu_render();
    menu_dirty = 0;
    if (menu_select) {
        if (menu_page == MENU_PAGE_MAIN && menu_cursor == 5) return 1;
        menu_choose();
    }
    if (menu_left || menu_right) menu_change();
    return 0;
}
