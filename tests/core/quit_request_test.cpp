#include "engine/core/quit_request.h"

#include "engine/core/engine.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/surface.h"
#include "tests/support/test_window.h"
#include "tests/textures/image_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>
// After the test framework, whose names Xlib's macros would take.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// A quit request cannot be taken back, so every test below runs in a fresh
// copy of this program and reports through its exit status: 7 when all held.
class QuitRequest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QuitRequest, EachQuitSignalIsRecordedAndTheProgramGoesOn) {
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EXIT(
            {
                eng_catch_quit_requests();
                if (eng_quit_requested()) _exit(2);
                raise(number);
                alarm(0); // the grace time is not under test here
                _exit(eng_quit_requested() ? 7 : 3);
            },
            ::testing::ExitedWithCode(7), "")
            << strsignal(number);
}

TEST_F(QuitRequest, ASignalTheProgramWasStartedIgnoringStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN); // as nohup starts a program
            eng_catch_quit_requests();
            raise(SIGHUP);
            _exit(eng_quit_requested() ? 2 : 7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(QuitRequest, AQuitNotHonouredInTimeEndsTheProgramWithAMessage) {
    EXPECT_EXIT(
        {
            eng_catch_quit_requests();
            raise(SIGTERM);
            for (;;)
                pause(); // a program stuck after the request
        },
        ::testing::ExitedWithCode(ENG_EXIT_QUIT_STUCK),
        "^mok: the game did not end after the quit request; leaving at once\n");
}

// The window destroyed by another program, as a window manager or a tool
// may: the next drawing into it fails, and the program ends at once with one
// line, not the display's raw error and a crash report.
TEST_F(QuitRequest, AWindowDestroyedFromOutsideEndsTheProgramWithOneLine) {
    EXPECT_EXIT(
        {
            eng_catch_quit_requests();
            if (test_window_open(64, 64) != 1) _exit(2);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWMInfo(&info) != 1) _exit(3);
            Display *other = XOpenDisplay(nullptr);
            if (!other) _exit(4);
            XDestroyWindow(other, info.info.x11.wmwindow);
            XCloseDisplay(other);
            for (int frame = 0; frame < 100; frame++) {
                eng_swap_buffers();
                SDL_PumpEvents();
                SDL_Delay(10);
            }
            _exit(5);
        },
        ::testing::ExitedWithCode(ENG_EXIT_WINDOW_LOST),
        "^mok: the game's window went away \\(closed by another program\\)\n$");
}

// A decoder reads a long file through the quit reader: its reads fail from
// the request on, so the decoding stops at its next read.
TEST_F(QuitRequest, TheQuitReaderFailsItsReadsOnceAQuitIsAsked) {
    EXPECT_EXIT(
        {
            char path[] = "/tmp/mok_quit_reader_XXXXXX";
            int fd = mkstemp(path);
            if (fd < 0 || write(fd, "abcdefgh", 8) != 8) _exit(2);
            close(fd);
            eng_catch_quit_requests();
            SDL_RWops *reader = eng_quit_reader(path);
            char bytes[8] = "";
            bool before = reader && SDL_RWread(reader, bytes, 1, 4) == 4 &&
                          memcmp(bytes, "abcd", 4) == 0 && SDL_RWseek(reader, 0, RW_SEEK_END) == 8;
            raise(SIGTERM);
            alarm(0);
            bool after = SDL_RWseek(reader, 2, RW_SEEK_SET) == 2 &&
                         SDL_RWread(reader, bytes, 1, 4) == -1 &&
                         strcmp(SDL_GetError(), "the game is quitting") == 0;
            bool closed = SDL_RWclose(reader) == 0;
            bool missing = eng_quit_reader("/nonexistent/file") == nullptr;
            unlink(path);
            _exit(before && after && closed && missing ? 7 : 3);
        },
        ::testing::ExitedWithCode(7), "");
}

int passes = 0;
int quit_on_third_pass(int, int) {
    if (++passes == 3) raise(SIGTERM);
    return 0; // the frame callback itself never asks to stop
}

TEST_F(QuitRequest, TheFrameLoopEndsAfterThePassAQuitArrivesIn) {
    EXPECT_EXIT(
        {
            eng_catch_quit_requests();
            if (test_window_open(64, 64) != 1) _exit(2);
            eng_set_frame_callback(quit_on_third_pass);
            eng_run();
            eng_shutdown();
            alarm(0);
            _exit(passes == 3 ? 7 : 3);
        },
        ::testing::ExitedWithCode(7), "");
}

int hook_rows = 0;
int quit_at_row = 0; // 0: never
void count_row_and_quit(void) {
    if (++hook_rows == quit_at_row) raise(SIGTERM);
}
int screens_drawn = 0;
int count_screen(int, int) {
    screens_drawn++;
    return 0;
}

// A 128 x 128 picture: a layer of four 64 x 64 tiles, 256 composed rows.
std::string write_picture(void) {
    char folder[] = "/tmp/mok_quit_XXXXXX";
    if (!mkdtemp(folder)) return "";
    std::string path = std::string(folder) + "/picture.jpg";
    std::vector<uint8_t> rgb(128 * 128 * 3, 100);
    return write_jpeg(path.c_str(), 128, 128, 3, rgb.data(), 90) ? path : "";
}

TEST_F(QuitRequest, LoadingStopsPartWayAndDrawsNothingMore) {
    EXPECT_EXIT(
        {
            std::string path = write_picture();
            eng_catch_quit_requests();
            mesh_clear_table();
            progress_function = count_row_and_quit;
            eng_set_loading_callback(count_screen);
            int whole = mesh_load_layer(-1, 0, path.c_str(), nullptr, 64, 64, 0, 0, 0);
            bool before = whole > 0 && hook_rows == 256 && screens_drawn > 0;

            // The request arrives in the first tile: the cut stops after its
            // column and the layer fails.
            hook_rows = 0;
            quit_at_row = 1;
            int cut = mesh_load_layer(-1, 0, path.c_str(), nullptr, 64, 64, 0, 0, 0);
            bool stopped = cut == 0 && hook_rows == 128;

            // From then on no file is decoded and no loading screen drawn.
            hook_rows = screens_drawn = 0;
            SDL_Surface *image = surface_load(path.c_str());
            bool refused = !image && strstr(SDL_GetError(), "quitting") &&
                           tex_load(-1, path.c_str(), nullptr, 0, 0, 0) == 0;
            eng_loading_tick();
            bool quiet = hook_rows == 0 && screens_drawn == 0;
            alarm(0);
            unlink(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
            _exit(before && stopped && refused && quiet ? 7 : 3);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
