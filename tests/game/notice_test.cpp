// The notice: standard error always, the box when one can be shown, and the
// events that close it.
#include "game/notice.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "tests/support/test_window.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One box the notice asked for, kept as copied strings so the test can check it after notice_show
// has returned.
struct Shown {
    std::string caption, text;
};
// Filled by record_box and shared by every test here; SetUp empties it so each test counts only
// its own boxes.
std::vector<Shown> shown;

// Handed to notice_set_box so the notice records its box instead of drawing one, and no display is
// needed.
void record_box(const char *caption, const char *text) {
    shown.push_back({caption, text});
}

class Notice : public ::testing::Test {
  protected:
    void SetUp() override {
        shown.clear();
        input_clear();
        // A box left waiting would hold the test for ever; this fails it instead.
        alarm(60);
    }
    // alarm(0) cancels the pending alarm, and the recorder is removed so it cannot carry over into
    // the next test.
    void TearDown() override {
        alarm(0);
        notice_set_box(nullptr);
        input_clear();
    }
};

TEST_F(Notice, WritesToStandardErrorThenShowsTheBox) {
    notice_set_box(record_box);
    // Standard error gets caption, newline, text, newline; a null caption or text writes nothing,
    // so both null give "\n\n", and the box receives empty strings.
    const struct {
        const char *caption, *text, *expected;
    } cases[] = {
        {"Aviso", "Se ha iniciado MOK en modo a prueba de fallos.",
         "Aviso\nSe ha iniciado MOK en modo a prueba de fallos.\n"},
        {"Aviso", "línea uno\nlínea dos", "Aviso\nlínea uno\nlínea dos\n"},
        {nullptr, nullptr, "\n\n"},
    };
    for (const auto &c : cases) {
        // Emptied for each case so that a size of one means one box per notice_show.
        shown.clear();
        testing::internal::CaptureStderr();
        notice_show(c.caption, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, c.caption ? c.caption : "");
        EXPECT_EQ(shown[0].text, c.text ? c.text : "");
    }
}

TEST_F(Notice, ConfirmingKeysAClickOnOkAndClosingTheBoxCloseIt) {
    // OK covers x 300 to 387 and y 200 to 227: 300 + 88 = 388 lies just outside, and 200 + 28 =
    // 228, so y 227 is its last row.
    const SDL_Rect ok = {300, 200, 88, 28};
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    const struct {
        const char *name;
        SDL_Event event;
        int closes;
    } cases[] = {
        {"Return", key_event(SDL_KEYDOWN, SDLK_RETURN), 1},
        {"keypad Enter", key_event(SDL_KEYDOWN, SDLK_KP_ENTER), 1},
        {"Space", key_event(SDL_KEYDOWN, SDLK_SPACE), 1},
        {"Escape", key_event(SDL_KEYDOWN, SDLK_ESCAPE), 1},
        {"another key", key_event(SDL_KEYDOWN, SDLK_a), 0},
        {"a key let go", key_event(SDL_KEYUP, SDLK_RETURN), 0},
        {"click on OK", button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 227), 1},
        {"click beside OK", button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 388, 210), 0},
        {"press on OK", button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 340, 210), 0},
        {"right click on OK", button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 340, 210), 0},
        {"box closed", quit, 1},
        {"pointer moved", motion, 0},
    };
    // Of the mouse events, only a left button let go inside the rectangle closes the box.
    for (const auto &c : cases)
        EXPECT_EQ(notice_event_closes(&c.event, &ok), c.closes) << c.name;
}

// The real box steps aside, and the notice returns at once, when it cannot
// or must not be shown; standard error still has the text.
TEST_F(Notice, BoxStepsAsideWithoutADisplayOnAQuitOrWhileTheWindowIsOpen) {
    // Saved so the no display case can put DISPLAY back; a null getenv becomes "".
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    ASSERT_FALSE(display.empty()) << "run under an X server (xvfb-run)";
    const char *const cases[] = {"no display", "quit asked", "window open"};
    for (const char *name : cases) {
        std::string which = name;
        if (which == "no display") unsetenv("DISPLAY");
        if (which == "quit asked") input_down[INPUT_QUIT] = 1;
        if (which == "window open") {
            ASSERT_EQ(test_window_open(160, 120), 1);
        }
        testing::internal::CaptureStderr();
        notice_show("Aviso", "texto");
        std::string err = testing::internal::GetCapturedStderr();
        // Restored straight after the call, before the checks, so the next case starts with the
        // display and input it expects.
        setenv("DISPLAY", display.c_str(), 1);
        input_clear();
        EXPECT_NE(err.find("Aviso\ntexto\n"), std::string::npos) << name;
        // SDL is left as the notice found it.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, which == "window open") << name;
        EXPECT_EQ(eng_initialised, which == "window open") << name;
        // Closes the engine after each case so the next one starts with no window.
        eng_shutdown();
    }
}

} // namespace
