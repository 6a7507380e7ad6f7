#include "engine/core/engine.h"

#include "engine/core/diagnostics.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

std::string logged; // every text and integer the sink received, in order

void record_text(void *, const char *text) {
    logged += text;
}
void record_int(void *, int value) {
    logged += std::to_string(value);
}

const LogSink recording_sink = {record_text, record_int, nullptr};

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        logged.clear();
        log_set_sink(&recording_sink);
    }
    void TearDown() override {
        eng_shutdown(); // each test starts its own engine
        log_set_sink(nullptr);
        eng_set_frame_callback(nullptr);
        eng_set_loading_callback(nullptr);
    }
};

// Starts the engine afresh so a test sees eng_init's own work (through the
// test window, which also keeps the GL driver loaded for leak reports).
void fresh_start(int width, int height, int flags) {
    eng_shutdown();
    ASSERT_EQ(test_window_open(width, height), 1);
    if (flags) {
        eng_shutdown();
        ASSERT_EQ(eng_init(width, height, flags), 1);
    }
    logged.clear();
}

TEST_F(Engine, StartUpLeavesTheDrawingState) {
    fresh_start(320, 200, 0);
    EXPECT_EQ(eng_initialised, 1);
    ASSERT_NE(screen_surface, nullptr);
    EXPECT_EQ(screen_surface->w, 320);
    EXPECT_EQ(screen_surface->h, 200);
    EXPECT_EQ(viewport_width, 320);
    EXPECT_EQ(viewport_height, 200);
    EXPECT_NE(window_icon, nullptr);
    EXPECT_EQ(window_icon->w, 32);
    EXPECT_EQ(window_icon->h, 32);
    const struct {
        GLenum cap;
        bool on;
    } caps[] = {{GL_TEXTURE_2D, false},
                {GL_BLEND, true},
                {GL_DEPTH_TEST, true},
                {GL_ALPHA_TEST, true},
                {GL_DITHER, true}};
    for (const auto &c : caps)
        EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.on) << "capability " << c.cap;
    const struct {
        GLenum name;
        GLint value;
    } values[] = {{GL_BLEND_SRC, GL_SRC_ALPHA},
                  {GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA},
                  {GL_DEPTH_FUNC, GL_LEQUAL},
                  {GL_ALPHA_TEST_FUNC, GL_GREATER}};
    for (const auto &v : values) {
        GLint value = 0;
        glGetIntegerv(v.name, &value);
        EXPECT_EQ(value, v.value) << "state " << v.name;
    }
    GLfloat alpha_ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
    EXPECT_NEAR(alpha_ref, 0.1f, 1e-3f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    char *caption = nullptr, *icon_title = nullptr;
    SDL_WM_GetCaption(&caption, &icon_title);
    EXPECT_STREQ(caption, "Espere, iniciando el entorno...");
    EXPECT_STREQ(icon_title, "Torvex/SDL");
    EXPECT_STREQ(getenv("SDL12COMPAT_OPENGL_SCALING"), "0");
}

// A window larger than the screen (the test's is 1280 x 1024) opens at the
// largest offered size that fits, or the smallest offered when none does;
// without offers, or when it fits, at the size asked for.
TEST_F(Engine, AWindowLargerThanTheScreenOpensAtTheLargestOfferedSizeThatFits) {
    const EngWindowSize offered[] = {{640, 480}, {1600, 1200}, {1280, 1024}, {1280, 800}};
    const EngWindowSize too_large[] = {{1600, 1200}, {2000, 1100}};
    const struct {
        const EngWindowSize *sizes;
        int count;
        int width, height, flags;
        int opened_w, opened_h;
    } cases[] = {
        {offered, 4, 2000, 1500, 0, 1280, 1024},
        {offered, 4, 1300, 1000, ENG_FULLSCREEN, 1280, 1024},
        {offered, 4, 1280, 1024, 0, 1280, 1024},
        {offered, 4, 320, 200, 0, 320, 200},
        {too_large, 2, 2400, 1800, 0, 1600, 1200},
        {nullptr, 0, 1400, 1100, 0, 1400, 1100},
    };
    for (const auto &c : cases) {
        eng_shutdown();
        eng_offer_window_sizes(c.sizes, c.count);
        ASSERT_EQ(eng_init(c.width, c.height, c.flags), 1);
        ASSERT_NE(screen_surface, nullptr);
        EXPECT_EQ(screen_surface->w, c.opened_w) << c.width << " x " << c.height;
        EXPECT_EQ(screen_surface->h, c.opened_h) << c.width << " x " << c.height;
        EXPECT_EQ(eng_screen_width, 1280);
        EXPECT_EQ(eng_screen_height, 1024);
    }
    eng_offer_window_sizes(nullptr, 0);
}

TEST_F(Engine, ThirtyTwoBitModeTurnsDitheringOff) {
    fresh_start(320, 200, ENG_COLOUR_32);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    int red = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    EXPECT_EQ(red, 8);
}

TEST_F(Engine, StartUpEmptiesTheTables) {
    fresh_start(320, 200, 0);
    int texture = tex_create(4, 4, 0);
    ASSERT_EQ(texture, 1);
    SDL_Surface *surface = tex_record(texture)->surface;
    fresh_start(320, 200, 0);
    EXPECT_EQ(tex_record(texture), nullptr);
    EXPECT_EQ(tex_find_free(), 1);
    SDL_FreeSurface(surface); // the reset frees nothing itself
}

TEST_F(Engine, SecondStartIsRefusedButClearsInput) {
    fresh_start(320, 200, 0);
    SDL_Surface *screen = screen_surface;
    input_down[19] = 1;
    input_released[0] = 2;
    input_axis[1] = 5.0f;
    EXPECT_EQ(eng_init(640, 480, 0), 0);
    EXPECT_EQ(logged, "ERROR: El sistema Torvex/SDL ya ha sido iniciado.\n");
    EXPECT_EQ(screen_surface, screen);
    EXPECT_EQ(screen_surface->w, 320);
    EXPECT_EQ(eng_initialised, 1);
    EXPECT_EQ(input_down[19], 0);
    EXPECT_EQ(input_released[0], 0);
    EXPECT_EQ(input_axis[1], 0.0f);
}

TEST_F(Engine, AudioNeedsTheEngine) {
    eng_shutdown();
    logged.clear();
    EXPECT_EQ(eng_open_audio(), 0);
    EXPECT_EQ(logged, "ERROR: El sistema Torvex/SDL no ha sido iniciado.\n");
}

TEST_F(Engine, ShutdownClosesEveryOpenOfTheMixer) {
    fresh_start(320, 200, 0);
    ASSERT_EQ(eng_open_audio(), 1);
    EXPECT_EQ(audio_opened, 1);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192), 0);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 2);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    eng_shutdown();
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 0);
    EXPECT_EQ(audio_opened, 1); // never cleared
}

TEST_F(Engine, SecondShutdownDoesNothing) {
    fresh_start(320, 200, 0);
    eng_shutdown();
    EXPECT_EQ(eng_initialised, 0);
    EXPECT_EQ(screen_surface, nullptr);
    EXPECT_EQ(window_icon, nullptr);
    eng_shutdown();
    EXPECT_EQ(logged, "Torvex/SDL** TERMINADO\n");
}

int loading_calls;
int count_loading(int a, int b) {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    loading_calls++;
    return 1; // ignored
}

TEST_F(Engine, LoadingTicksReachTheLoadingCallback) {
    fresh_start(320, 200, 0);
    loading_calls = 0;
    eng_loading_tick(); // nothing installed
    eng_progress_hook();
    EXPECT_EQ(loading_calls, 0);
    EXPECT_EQ(eng_set_loading_callback(count_loading), count_loading);
    eng_loading_tick();
    eng_progress_hook(); // start-up points the progress hook at the loading tick
    EXPECT_EQ(loading_calls, 2);
    EXPECT_EQ(eng_set_loading_callback(nullptr), nullptr);
    eng_loading_tick();
    EXPECT_EQ(loading_calls, 2);
}

// Frame callbacks for eng_run: each pass counts, and the loop stops after
// stop_after passes.
int passes, stop_after, watched_texture;

int stop_after_pushing_events(int, int) {
    passes++;
    if (passes < stop_after) return 0;
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&key);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 1;
}

int bind_on_first_pass(int, int) {
    passes++;
    if (passes == 1) tex_bind(watched_texture);
    return passes >= stop_after;
}

TEST_F(Engine, StopRequestEndsTheLoopAfterItsEventsAreHandled) {
    fresh_start(320, 200, 0);
    passes = 0;
    stop_after = 3;
    SDL_WarpMouse(40, 30);
    SDL_PumpEvents();
    eng_set_frame_callback(stop_after_pushing_events);
    eng_run();
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(input_axis[1], 40.0f); // the pointer, sampled at the start of each pass
    EXPECT_EQ(input_axis[2], 30.0f);
    EXPECT_EQ(input_down[242], 1);
    EXPECT_EQ(input_released[INPUT_QUIT], 1);
    EXPECT_EQ(input_down[INPUT_QUIT], 1);
}

TEST_F(Engine, LoopSweepsTexturesOncePerPass) {
    const struct {
        int passes;
        bool kept;
    } cases[] = {{21, true}, {22, false}};
    for (const auto &c : cases) {
        fresh_start(320, 200, 0);
        watched_texture = tex_create(4, 4, 0);
        passes = 0;
        stop_after = c.passes;
        eng_set_frame_callback(bind_on_first_pass);
        eng_run();
        TexRecord *record = tex_record(watched_texture);
        EXPECT_EQ((record->flags & TEX_IN_GL) != 0, c.kept) << c.passes << " passes";
        if (record->flags & TEX_IN_GL) glDeleteTextures(1, &record->gl_name);
        SDL_FreeSurface(record->surface);
    }
}

// Standard input as a pipe whose writer stays open, as when the game is started
// from a desktop menu: reading it would wait for ever. An alarm turns such a
// wait into a failed exit.
void stdin_open_pipe(void) {
    int fds[2];
    if (pipe(fds) != 0) _exit(2);
    dup2(fds[0], 0);
    alarm(20);
}

// The exits below run in a fresh copy of this program, so the engine they
// start is the only one in that process. The window cannot open when GL cannot
// be loaded, or when there is no display (SDL would fall back to an offscreen
// driver nobody sees): either way eng_init fails with a whole message and
// leaves SDL's reason for its caller, without waiting on standard input.
TEST(EngineExit, WindowFailuresReportAndFailWithoutWaiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ::testing::HasSubstr;
    const struct {
        const char *name;
        bool display;
        const char *gl_library; // null: the system's
        const char *logged, *reason, *err;
    } cases[] = {
        {"no_gl", true, "/nonexistent/libGL.so",
         "ERROR: No se pudo establecer el modo gr\x81\xE1"
         "fico OpenGL (error: 'Failed loading /nonexistent/libGL.so",
         "Failed loading /nonexistent/libGL.so", "(error: 'Failed loading /nonexistent/libGL.so"},
        {"no_display", false, nullptr,
         "ERROR: No se pudo inicializar SDL (error: 'there is no display", "no display", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (!c.display) unsetenv("DISPLAY");
                if (c.gl_library) setenv("SDL_OPENGL_LIBRARY", c.gl_library, 1);
                stdin_open_pipe();
                log_set_sink(&recording_sink);
                int result = eng_init(640, 480, 0);
                std::string reason = SDL_GetError();
                bool ok = result == 0 && !eng_initialised && screen_surface == nullptr &&
                          logged.rfind(c.logged, 0) == 0 &&
                          logged.find("PRESS ENTER") == std::string::npos &&
                          reason.find(c.reason) != std::string::npos;
                if (!ok)
                    fprintf(stderr, "logged: %s\nreason: %s\n", logged.c_str(), reason.c_str());
                _exit(ok ? 7 : 1);
            },
            ::testing::ExitedWithCode(7),
            ::testing::AllOf(HasSubstr(c.err), ::testing::Not(HasSubstr("PRESS ENTER"))));
    }
}

TEST(EngineExit, ExitWhileRunningTellsThenShutsDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            stdin_open_pipe();
            if (eng_init(160, 120, 0) != 1) _exit(1);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "\nTorvex/SDL crashed\\.\n");
}

TEST(EngineExit, ExitAfterShutdownIsQuiet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            if (eng_init(160, 120, 0) != 1) _exit(1);
            eng_shutdown();
            fputs("quiet", stderr);
            exit(0);
        },
        // No pause prompt after "quiet" (a sanitizer may append its summary).
        ::testing::ExitedWithCode(0), "^quiet[^(]*$");
}

} // namespace
