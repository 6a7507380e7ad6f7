#include "engine/core/diagnostics.h"

#include "engine/core/engine.h"
#include "engine/core/quit_request.h"
#include "engine/core/screen.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// One message piece as the sink received it.
struct Entry {
    bool is_int;
    std::string text;
    int value;
};

std::vector<Entry> recorded;

void record_text(void *user, const char *text) {
    EXPECT_EQ(user, &recorded);
    recorded.push_back({false, text, 0});
}

void record_int(void *user, int value) {
    EXPECT_EQ(user, &recorded);
    recorded.push_back({true, "", value});
}

const LogSink recording_sink = {record_text, record_int, &recorded};

// Runs body with file descriptor fd redirected to a temporary file and
// returns what was written there.
template <typename Body> std::string capture_fd(int fd, Body body) {
    FILE *file = tmpfile();
    int saved = dup(fd);
    fflush(stderr);
    dup2(fileno(file), fd);
    body();
    fflush(stderr);
    dup2(saved, fd);
    close(saved);
    std::string out;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;)
        out += (char)c;
    fclose(file);
    return out;
}

// Runs body with standard input reading the given bytes, from a pipe or from
// a terminal (a pseudo-terminal in raw mode, so each byte can be read at
// once), then returns whatever body left unread.
template <typename Body>
std::string with_stdin(const std::string &bytes, bool terminal, Body body) {
    int reader = -1, writer = -1;
    if (terminal) {
        writer = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(writer, 0);
        EXPECT_EQ(grantpt(writer), 0);
        EXPECT_EQ(unlockpt(writer), 0);
        reader = open(ptsname(writer), O_RDWR | O_NOCTTY);
        EXPECT_GE(reader, 0);
        struct termios raw;
        tcgetattr(reader, &raw);
        cfmakeraw(&raw);
        tcsetattr(reader, TCSANOW, &raw);
    } else {
        int pipe_fds[2];
        EXPECT_EQ(pipe(pipe_fds), 0);
        reader = pipe_fds[0];
        writer = pipe_fds[1];
    }
    EXPECT_EQ(write(writer, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    if (!terminal) close(writer);
    int saved = dup(0);
    dup2(reader, 0);
    close(reader);
    body();
    // What is left: up to the pipe's end, or all the terminal holds now.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    std::string rest;
    char c;
    while (read(0, &c, 1) == 1)
        rest += c;
    dup2(saved, 0);
    close(saved);
    if (terminal) close(writer);
    return rest;
}

class Diagnostics : public ::testing::Test {
  protected:
    void SetUp() override {
        recorded.clear();
        unsetenv("MOK_LOG");
    }
    void TearDown() override {
        log_set_sink(nullptr);
        unsetenv("MOK_LOG");
    }
};

TEST_F(Diagnostics, SinkReceivesPiecesInOrder) {
    log_set_sink(&recording_sink);
    log_text("a\xE1");
    log_int(-42);
    log_text(nullptr); // an absent text arrives as an empty one
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].text, "a\xE1");
    EXPECT_TRUE(recorded[1].is_int);
    EXPECT_EQ(recorded[1].value, -42);
    EXPECT_EQ(recorded[2].text, "");
}

TEST_F(Diagnostics, DefaultSinkWritesOnlyWhenAsked) {
    const struct {
        const char *mok_log;
        const char *expected;
    } cases[] = {{nullptr, ""},
                 {"1", "gr\x81\xE1"
                       "fico 640\n"}};
    for (const auto &c : cases) {
        if (c.mok_log) setenv("MOK_LOG", c.mok_log, 1);
        log_set_sink(&recording_sink);
        log_set_sink(nullptr);
        std::string out = capture_fd(2, [] {
            log_text("gr\x81\xE1"
                     "fico ");
            log_int(640);
            log_text("\n");
        });
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(recorded.empty());
    }
}

// At a terminal the pause prompts and takes exactly one byte; anywhere else
// it ends its line and takes nothing. The message reaches standard error
// once, whether or not the sink writes there too.
TEST_F(Diagnostics, FatalPauseWaitsOnlyAtATerminal) {
    const struct {
        bool terminal, sink_writes;
        const char *input, *err, *rest, *ending;
    } cases[] = {
        {true, false, "\nxy", "boom (PRESS ENTER)", "xy", " (PRESS ENTER)"},
        {true, true, "\nxy", "boom (PRESS ENTER)", "xy", nullptr},
        {false, false, "\nxy", "boom\n", "\nxy", "\n"},
        {false, true, "", "boom\n", "", nullptr},
    };
    for (const auto &c : cases) {
        recorded.clear();
        if (c.sink_writes)
            setenv("MOK_LOG", "1", 1);
        else
            log_set_sink(&recording_sink);
        std::string err;
        std::string rest = with_stdin(
            c.input, c.terminal, [&] { err = capture_fd(2, [] { eng_fatal_pause("boom"); }); });
        log_set_sink(nullptr);
        unsetenv("MOK_LOG");
        SCOPED_TRACE(std::string(c.terminal ? "terminal" : "pipe") +
                     (c.sink_writes ? ", writing sink" : ""));
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(rest, c.rest);
        if (!c.ending) continue;
        ASSERT_EQ(recorded.size(), 2u);
        EXPECT_EQ(recorded[0].text, "boom");
        EXPECT_EQ(recorded[1].text, c.ending);
    }
}

// A player at a terminal who asks the game to quit instead of pressing Enter:
// the pause ends soon after the signal, well before the quit's grace time
// runs out (which would end the process with ENG_EXIT_QUIT_STUCK).
TEST_F(Diagnostics, FatalPauseAtATerminalEndsOnAQuitRequest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int terminal = posix_openpt(O_RDWR | O_NOCTTY);
            if (terminal < 0 || grantpt(terminal) || unlockpt(terminal)) _exit(2);
            int input = open(ptsname(terminal), O_RDWR | O_NOCTTY);
            if (input < 0 || dup2(input, 0) < 0) _exit(2);
            eng_catch_quit_requests();
            pid_t self = getpid();
            if (fork() == 0) { // the quit arrives while the pause waits
                usleep(300000);
                kill(self, SIGTERM);
                _exit(0);
            }
            eng_fatal_pause("boom");
            wait(nullptr);
            _exit(eng_quit_requested() ? 7 : 3);
        },
        ::testing::ExitedWithCode(7), "boom");
}

TEST_F(Diagnostics, ReportListsTheWindowAndTheGlSetUp) {
    eng_shutdown();
    ASSERT_EQ(test_window_open(640, 480), 1);
    log_set_sink(&recording_sink);
    eng_report_gl();
    ASSERT_GE(recorded.size(), 6u);
    EXPECT_EQ(recorded[0].text, "\nOpenGL -- Screen  : ");
    EXPECT_EQ(recorded[1].value, 640);
    EXPECT_EQ(recorded[2].text, " x ");
    EXPECT_EQ(recorded[3].value, 480);
    EXPECT_EQ(recorded[4].text, " @ ");
    EXPECT_TRUE(recorded[5].is_int);
    EXPECT_EQ(recorded[5].value, screen_surface->format->BitsPerPixel);

    // The rest: the three GL strings, the extensions and the attribute values,
    // "" standing for a value (a GL string or an integer).
    const char *const rest[] = {
        "\n          Vendor  : ",
        "",
        "\n          Render  : ",
        "",
        "\n          Version : ",
        "",
        "\n         ------- Extensions Supported ---------------------\n",
        "",
        "\n         --------------------------------------------------\n",
        "          R-bits:",
        "",
        "  ",
        "G-bits:",
        "",
        "  ",
        "B-bits:",
        "",
        "  ",
        "A-bits:",
        "",
        "\n",
        "          depth:",
        "",
        "  ",
        "stencil:",
        "",
        "  ",
        "multi-sample:",
        "",
        "\n",
        "          accR-bits:",
        "",
        "  ",
        "accG-bits:",
        "",
        "  ",
        "accB-bits:",
        "",
        "  ",
        "accA-bits:",
        "",
        "\n",
        "          double-buffer:",
        "",
        "  ",
        "accelerated:",
        "",
        "  ",
        "swap-control:",
        "",
        "  ",
        "framebuffer-size:",
        "",
        "\n",
        "         --------------------------------------------------\n\n",
    };
    const size_t count = sizeof rest / sizeof rest[0];
    ASSERT_EQ(recorded.size(), 6 + count);
    for (size_t i = 0; i < count; i++) {
        const Entry &e = recorded[6 + i];
        if (rest[i][0])
            EXPECT_EQ(e.text, rest[i]) << "entry " << 6 + i;
        else if (i < 8)
            EXPECT_FALSE(e.is_int) << "entry " << 6 + i << " is a GL string";
        else
            EXPECT_TRUE(e.is_int) << "entry " << 6 + i << " is an attribute value";
    }
    EXPECT_EQ(recorded[11].text, (const char *)glGetString(GL_VERSION));
}

} // namespace
