// The in-game menu: its pages, cursor, selections and the video settings it
// saves, driven through the input arrays as the play frame drives it.
#include "game/cells/cell_simulation.h"
#include "engine/textures/surface.h"
#include "game/game_state.h"
#include "game/font.h"
#include "game/menu.h"
#include "game/settings.h"
#include "engine/text/ttf_text.h"
#include "engine/textures/texture_table_internal.h"
#include "settings/settings_text.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

namespace {

// Each test gets its own ScratchDir, built before SetUp and removed after the test, so every
// settings file the menu writes lands in a fresh working folder. Tests that call SetUp again
// inside a loop reset only the globals; the folder and any file already in it stay for the
// remaining cases.
class MenuTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    // Puts back every global the menu reads or writes: input queues, menu state, video values with
    // their labels, and the saved settings text. Freeing settings_text here keeps one case's saved
    // text from passing the next case's check.
    void SetUp() override {
        input_clear();
        menu_reset();
        respawn_request = 0;
        text_texture = 0;
        video_mode = 1;
        video_resolution = 1;
        mode_label = "Windowed";
        resolution_label = "640 x 480";
        txt_free(settings_text);
        settings_text = 0;
    }
};

// With no key queued, menu_step returns 0 and only clears the dirty flag that menu_reset left set.
TEST_F(MenuTest, StartsOpenOnContinue) {
    EXPECT_EQ(menu_open, 1);
    EXPECT_EQ(menu_page, MENU_PAGE_MAIN);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(menu_dirty, 1);
    EXPECT_EQ(menu_step(), 0);
    EXPECT_EQ(menu_dirty, 0); // the first step renders the main page
}

TEST_F(MenuTest, EscapeTogglesAndResetsPageAndCursor) {
    menu_page = MENU_PAGE_GRAPHICS;
    menu_cursor = 3;
    // Two queued Escape releases: each toggle takes one, so the first call closes the menu
    // (resetting page and cursor) and the second reopens it.
    release_key(SDLK_ESCAPE, 2);
    menu_escape_toggle();
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(menu_page, MENU_PAGE_MAIN);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(pending_releases(SDLK_ESCAPE), 1); // one release per frame
    menu_escape_toggle();
    EXPECT_EQ(menu_open, 1);
    EXPECT_EQ(pending_releases(SDLK_ESCAPE), 0);
    menu_escape_toggle(); // nothing pending: no change
    EXPECT_EQ(menu_open, 1);
}

TEST_F(MenuTest, EscapeThrowsAwayPressesMadeBeforeIt) {
    const int keys[] = {SDLK_UP, SDLK_DOWN, SDLK_RIGHT, SDLK_LEFT, SDLK_SPACE, SDLK_RETURN};
    menu_open = 0;
    for (int key : keys)
        release_key(key, 3);
    // Key 1 is queued so the test can show that opening the menu keeps presses that belong to the
    // view toggles.
    release_key(SDLK_1, 1); // the view toggles are not the menu's
    release_key(SDLK_ESCAPE);
    menu_escape_toggle();
    for (int key : keys)
        EXPECT_EQ(pending_releases(key), 0) << key;
    EXPECT_EQ(pending_releases(SDLK_1), 1);
    // The dropped presses leave the cursor on 1, even though three Down and three Up presses were
    // queued.
    EXPECT_EQ(menu_step(), 0);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(menu_open, 1);
}

// One cursor move: page and start position, the key and how many releases of it are queued, and
// the cursor expected after all are taken.
struct CursorCase {
    int page;
    int start;
    int key;
    int presses;
    int expected;
};

// Main has five items, controls one and graphics three. Main Down four times from 1 gives 5, a
// fifth gives 1, and Up from 1 gives 5. On the one-item controls page every move stays on 1.
TEST_F(MenuTest, CursorWrapsWithinThePage) {
    const CursorCase cases[] = {
        {MENU_PAGE_MAIN, 1, SDLK_DOWN, 5, 1},     {MENU_PAGE_MAIN, 1, SDLK_DOWN, 4, 5},
        {MENU_PAGE_MAIN, 1, SDLK_UP, 1, 5},       {MENU_PAGE_MAIN, 5, SDLK_UP, 2, 3},
        {MENU_PAGE_CONTROLS, 1, SDLK_UP, 1, 1},   {MENU_PAGE_CONTROLS, 1, SDLK_DOWN, 3, 1},
        {MENU_PAGE_GRAPHICS, 1, SDLK_UP, 1, 3},   {MENU_PAGE_GRAPHICS, 3, SDLK_DOWN, 1, 1},
        {MENU_PAGE_GRAPHICS, 1, SDLK_DOWN, 2, 3},
    };
    for (const CursorCase &c : cases) {
        menu_page = c.page;
        menu_cursor = c.start;
        release_key(c.key, c.presses);
        // Queued presses are taken one per frame.
        for (int frame = 0; frame < c.presses; frame++)
            EXPECT_EQ(menu_step(), 0);
        EXPECT_EQ(pending_releases(c.key), 0);
        EXPECT_EQ(menu_cursor, c.expected)
            << "page " << c.page << " from " << c.start << " key " << c.key;
        EXPECT_EQ(menu_page, c.page);
    }
}

TEST_F(MenuTest, QueuedPressesActOnSuccessiveFrames) {
    release_key(SDLK_DOWN, 2);
    menu_step();
    EXPECT_EQ(menu_cursor, 2);
    EXPECT_EQ(pending_releases(SDLK_DOWN), 1);
    menu_step();
    EXPECT_EQ(menu_cursor, 3);
}

// result is menu_step's return, open is menu_open afterwards, and respawn is respawn_request.
struct SelectCase {
    int page, cursor, key;
    int result, open, next_page, next_cursor, respawn;
};

TEST_F(MenuTest, SelectFollowsThePageTable) {
    // Main items 1 and 2 close the menu (2 also asks for a respawn), 3 and 4 open the controls and
    // graphics pages, and 5 returns 1 with the menu still open. The last item of controls and
    // graphics goes back to main item 1.
    const SelectCase cases[] = {
        {MENU_PAGE_MAIN, 1, SDLK_SPACE, 0, 0, MENU_PAGE_MAIN, 1, 0},
        {MENU_PAGE_MAIN, 2, SDLK_RETURN, 0, 0, MENU_PAGE_MAIN, 2, 1},
        {MENU_PAGE_MAIN, 3, SDLK_SPACE, 0, 1, MENU_PAGE_CONTROLS, 1, 0},
        {MENU_PAGE_MAIN, 4, SDLK_RETURN, 0, 1, MENU_PAGE_GRAPHICS, 1, 0},
        {MENU_PAGE_MAIN, 5, SDLK_SPACE, 1, 1, MENU_PAGE_MAIN, 5, 0},
        {MENU_PAGE_CONTROLS, 1, SDLK_RETURN, 0, 1, MENU_PAGE_MAIN, 1, 0},
        {MENU_PAGE_GRAPHICS, 3, SDLK_SPACE, 0, 1, MENU_PAGE_MAIN, 1, 0},
    };
    for (const SelectCase &c : cases) {
        // SetUp again because each case closes the menu, changes the page or sets the respawn
        // request.
        SetUp();
        menu_page = c.page;
        menu_cursor = c.cursor;
        release_key(c.key);
        EXPECT_EQ(menu_step(), c.result) << c.page << "/" << c.cursor;
        EXPECT_EQ(menu_open, c.open) << c.page << "/" << c.cursor;
        EXPECT_EQ(menu_page, c.next_page) << c.page << "/" << c.cursor;
        EXPECT_EQ(menu_cursor, c.next_cursor) << c.page << "/" << c.cursor;
        EXPECT_EQ(respawn_request, c.respawn) << c.page << "/" << c.cursor;
        if (c.result == 0) {
            EXPECT_EQ(menu_dirty, 1); // the new page shows next frame
        }
    }
}

// cursor is the graphics item (1 mode, 2 resolution, 3 back). mode and resolution are the values
// before the key, new_ ones after, and file is the text expected both on disk and in
// settings_text.
struct ChangeCase {
    int cursor, key;
    int mode, resolution; // before
    int new_mode, new_resolution;
    const char *file;
};

TEST_F(MenuTest, GraphicsPageStepsAndSavesAtOnce) {
    // Mode wraps over 1..2 and resolution over 1..5, and Space or Return step like Right. A value
    // out of range moves by one toward the range until it crosses an end: mode -3 Left wraps to 2
    // but Right gives -2, and resolution 9 Left gives 8 but Right wraps to 1.
    const ChangeCase cases[] = {
        {1, SDLK_RIGHT, 1, 1, 2, 1, "&videomode=2&videoresolution=1&"},
        {1, SDLK_RIGHT, 2, 3, 1, 3, "&videomode=1&videoresolution=3&"},
        {1, SDLK_LEFT, 1, 4, 2, 4, "&videomode=2&videoresolution=4&"},
        {1, SDLK_SPACE, 1, 2, 2, 2, "&videomode=2&videoresolution=2&"},
        {2, SDLK_LEFT, 1, 1, 1, 5, "&videomode=1&videoresolution=5&"},
        {2, SDLK_RIGHT, 1, 5, 1, 1, "&videomode=1&videoresolution=1&"},
        {2, SDLK_RETURN, 2, 3, 2, 4, "&videomode=2&videoresolution=4&"},
        // Values from an edited file step without wrapping until they cross an end.
        {2, SDLK_LEFT, 1, 9, 1, 8, "&videomode=1&videoresolution=8&"},
        {2, SDLK_RIGHT, 1, 9, 1, 1, "&videomode=1&videoresolution=1&"},
        {1, SDLK_LEFT, -3, 1, 2, 1, "&videomode=2&videoresolution=1&"},
        {1, SDLK_RIGHT, -3, 1, -2, 1, "&videomode=-2&videoresolution=1&"},
        // The int's extremes step without overflowing.
        {2, SDLK_RIGHT, 1, INT_MAX, 1, 1, "&videomode=1&videoresolution=1&"},
        {1, SDLK_LEFT, INT_MIN, 1, 2, 1, "&videomode=2&videoresolution=1&"},
        // "back" takes any Left or Right too: the file is written unchanged.
        {3, SDLK_LEFT, 2, 3, 2, 3, "&videomode=2&videoresolution=3&"},
    };
    for (const ChangeCase &c : cases) {
        SetUp();
        menu_page = MENU_PAGE_GRAPHICS;
        menu_cursor = c.cursor;
        video_mode = c.mode;
        video_resolution = c.resolution;
        // Labels are set for the starting values so that the check further down compares against
        // this case's own label.
        settings_update_labels();
        const char *old_resolution_label = resolution_label;
        release_key(c.key);
        EXPECT_EQ(menu_step(), 0);
        EXPECT_EQ(video_mode, c.new_mode) << c.file;
        EXPECT_EQ(video_resolution, c.new_resolution) << c.file;
        EXPECT_EQ(read_file(settings_path()), c.file);
        ASSERT_NE(settings_text, nullptr);
        EXPECT_STREQ(settings_text, c.file);
        EXPECT_EQ(restart_note, 1);
        EXPECT_EQ(menu_page, MENU_PAGE_GRAPHICS);
        EXPECT_EQ(menu_cursor, c.cursor);
        // Resolutions above 5 have no label of their own, so the label for 9 stays unchanged when
        // the value steps to 8.
        if (c.new_resolution > 5) {
            EXPECT_STREQ(resolution_label, old_resolution_label);
        }
    }
}

// Right from mode 1 gives mode 2, "Fullscreen". Left from resolution 1 wraps to 5, which the
// round-trip table maps to 1280 x 1024.
TEST_F(MenuTest, LabelsFollowTheNewValues) {
    menu_page = MENU_PAGE_GRAPHICS;
    release_key(SDLK_RIGHT);
    menu_step();
    EXPECT_STREQ(mode_label, "Fullscreen");
    menu_cursor = 2;
    release_key(SDLK_LEFT);
    menu_step();
    EXPECT_STREQ(resolution_label, "1280 x 1024");
}

// Left on main item 1 moves nothing, yet the current values are saved over the file's different
// text and the restart note is set.
TEST_F(MenuTest, LeftOnTheMainPageRewritesTheFileUnchanged) {
    video_mode = 2;
    video_resolution = 3;
    write_file(settings_path(), "&videomode=1&videoresolution=1&");
    release_key(SDLK_LEFT);
    menu_step();
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(video_mode, 2);
    EXPECT_EQ(video_resolution, 3);
    EXPECT_EQ(read_file(settings_path()), "&videomode=2&videoresolution=3&");
    EXPECT_EQ(restart_note, 1);
}

// A folder at the settings path makes the save fail, but the values and label still change and a
// reason is kept for the menu to show.
TEST_F(MenuTest, UnwritableSettingsFileChangesTheValuesAnyway) {
    ASSERT_EQ(mkdir(settings_path(), 0755), 0); // a folder where the file should be
    menu_page = MENU_PAGE_GRAPHICS;
    release_key(SDLK_RIGHT);
    EXPECT_EQ(menu_step(), 0);
    EXPECT_EQ(video_mode, 2);
    EXPECT_STREQ(mode_label, "Fullscreen");
    EXPECT_EQ(restart_note, 1);
    ASSERT_NE(settings_save_error(), nullptr);
    EXPECT_STREQ(settings_save_error(), "the settings file is a folder");
    struct stat info;
    ASSERT_EQ(stat(settings_path(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The next save that works clears the failure.
    rmdir(settings_path());
    // With the folder gone, Right steps mode from 2 back to 1, and this save succeeds, so the
    // error is cleared and the file holds mode 1.
    release_key(SDLK_RIGHT);
    menu_step();
    EXPECT_EQ(settings_save_error(), nullptr);
    EXPECT_EQ(read_file(settings_path()), "&videomode=1&videoresolution=1&");
}

struct RoundTripCase {
    int mode, resolution;
    int width, height, fullscreen;
};

// Each case presses Right (mode - 1) times on item 1, then (resolution - 1) times on item 2. For
// {2, 3}: one Right for mode and two for resolution, read back as 1024 x 768 fullscreen. safe_mode
// is cleared because settings_load reads nothing in safe mode.
TEST_F(MenuTest, SavedSettingsAreWhatTheNextStartReads) {
    const RoundTripCase cases[] = {
        {1, 1, 640, 480, 0}, {2, 3, 1024, 768, 1}, {1, 5, 1280, 1024, 0},
        {2, 2, 800, 600, 1}, {1, 4, 1280, 800, 0},
    };
    for (const RoundTripCase &c : cases) {
        SetUp();
        // Step the graphics page from 1, 1 to the wanted values with Right.
        menu_page = MENU_PAGE_GRAPHICS;
        for (int n = 1; n < c.mode; n++) {
            release_key(SDLK_RIGHT);
            menu_step();
        }
        menu_cursor = 2;
        for (int n = 1; n < c.resolution; n++) {
            release_key(SDLK_RIGHT);
            menu_step();
        }
        menu_cursor = 3; // "back" takes Left too and writes the values unchanged
        release_key(SDLK_LEFT);
        menu_step();
        safe_mode = 0;
        // Zeroed before the load so that any value matching afterwards must have come from the
        // file.
        video_mode = video_resolution = 0;
        int width = 0, height = 0, flags = -1;
        EXPECT_EQ(settings_load(&width, &height, &flags), 1);
        EXPECT_EQ(video_mode, c.mode);
        EXPECT_EQ(video_resolution, c.resolution);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(flags != 0, c.fullscreen != 0);
    }
}

// Rendering: the text canvas gets the page's lines in their colours.
class MenuRenderTest : public MenuTest {
  protected:
    // Copies the system DejaVu font into mok_datos/mok.ttf in the scratch folder so font_load can
    // find it. If that font is not installed, the test fails at this step rather than skipping.
    // The canvas texture is created last because MenuTest::SetUp zeroes text_texture.
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(test_window_open(640, 480), 1);
        mkdir("mok_datos", 0755);
        std::string font = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_NE(font, "<missing>");
        write_file("mok_datos/mok.ttf", font);
        font_forget();
        ASSERT_EQ(font_load(nullptr, 0), 1);
        text_texture = tex_create(MENU_TEXT_SIZE, MENU_TEXT_SIZE, 0);
        ASSERT_GT(text_texture, 0);
    }
    // Counts canvas pixels in a box whose colour is close to (r, g, b) bytes.
    int count_colour(int x0, int y0, int w, int h, int r, int g, int b) {
        SDL_Surface *canvas = tex_record(text_texture)->surface;
        int count = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) {
                Uint32 p = surface_get_pixel(canvas, x, y, 0);
                int pr = p & 0xFF, pg = (p >> 8) & 0xFF, pb = (p >> 16) & 0xFF;
                if (abs(pr - r) < 8 && abs(pg - g) < 8 && abs(pb - b) < 8 && (p >> 24)) count++;
            }
        return count;
    }
    int count_opaque(void) {
        SDL_Surface *canvas = tex_record(text_texture)->surface;
        int count = 0;
        for (int y = 0; y < canvas->h; y++)
            for (int x = 0; x < canvas->w; x++)
                count += (surface_get_pixel(canvas, x, y, 0) >> 24) != 0;
        return count;
    }
};

// Highlight colour is (255, 255, 204) and normal item colour is (51, 51, 204). Each box checks
// that one colour is present and the other absent, so a swapped highlight fails.
TEST_F(MenuRenderTest, MainPageHighlightsTheCursorItem) {
    menu_cursor = 2;
    menu_render();
    // "respawn" at 165, 155 highlighted; "continue" at 160, 120 in the normal colour.
    EXPECT_GT(count_colour(165, 155, 90, 30, 255, 255, 204), 20);
    EXPECT_EQ(count_colour(165, 155, 90, 30, 51, 51, 204), 0);
    EXPECT_GT(count_colour(160, 120, 100, 30, 51, 51, 204), 20);
    EXPECT_EQ(count_colour(160, 120, 100, 30, 255, 255, 204), 0);
    // The version text below and right of the items.
    EXPECT_GT(count_colour(375, 260, 40, 25, 255, 255, 204), 5);
    // Nothing of the other pages.
    EXPECT_EQ(count_colour(0, 400, 512, 80, 255, 0, 0), 0);
}

TEST_F(MenuRenderTest, GraphicsPageShowsTheRestartNoteOnceSet) {
    menu_page = MENU_PAGE_GRAPHICS;
    menu_render();
    // Before restart_note is set, no red text appears in the note area.
    EXPECT_EQ(count_colour(60, 415, 400, 70, 255, 0, 0), 0);
    EXPECT_GT(count_colour(150, 150, 70, 30, 255, 255, 204), 10);  // "mode:" highlighted
    EXPECT_GT(count_colour(230, 150, 120, 30, 255, 255, 204), 10); // its label
    EXPECT_GT(count_colour(115, 180, 120, 30, 51, 51, 204), 10);   // "resolution:"
    restart_note = 1;
    menu_render();
    EXPECT_GT(count_colour(80, 420, 300, 30, 255, 0, 0), 20);
    EXPECT_GT(count_colour(70, 450, 320, 30, 255, 51, 51), 20);
}

// After a failed save, the graphics page shows a red line and the reason in orange (255, 153, 51)
// in place of the restart note's (255, 51, 51) second line. Once a later save succeeds, the reason
// disappears and the note returns.
TEST_F(MenuRenderTest, AFailedSaveIsToldInPlaceOfTheRestartNote) {
    ASSERT_EQ(mkdir(settings_path(), 0755), 0); // the file cannot be written
    menu_page = MENU_PAGE_GRAPHICS;
    release_key(SDLK_RIGHT);
    menu_step();
    menu_render();
    EXPECT_EQ(restart_note, 1);
    // The two lines in the small font, the reason in the lighter red; no
    // promise of the restart note.
    EXPECT_GT(count_colour(100, 420, 300, 25, 255, 0, 0), 20);
    EXPECT_GT(count_colour(100, 445, 300, 25, 255, 153, 51), 20);
    EXPECT_EQ(count_colour(0, 440, 512, 72, 255, 51, 51), 0);
    rmdir(settings_path());
    release_key(SDLK_RIGHT);
    menu_step();
    menu_render();
    EXPECT_EQ(count_colour(0, 415, 512, 97, 255, 153, 51), 0);
    EXPECT_GT(count_colour(70, 450, 320, 30, 255, 51, 51), 20);
}

TEST_F(MenuRenderTest, MissingFontLeavesTheCanvasEmptyAndKeysWork) {
    // With the font loaded the canvas has text. After font_forget the same render leaves every
    // pixel transparent, yet menu_step still moves the cursor from 1 to 2.
    menu_render();
    EXPECT_GT(count_opaque(), 100);
    font_forget();
    menu_render();
    EXPECT_EQ(count_opaque(), 0);
    release_key(SDLK_DOWN);
    EXPECT_EQ(menu_step(), 0);
    EXPECT_EQ(menu_cursor, 2);
}

} // namespace
