// The notice box and the starts that cannot show a game, end to end: safe
// mode's box before the window, no display at all, and an X server without
// OpenGL. Standard input is a pipe nobody writes to, as when the game is
// started from a desktop menu: nothing may wait on it.
#include "tests/game/e2e_game.h"

namespace {

bool ink(const Uint8 *p) {
    return p[0] < 110 && p[1] < 110 && p[2] < 110;
}
bool ring_blue(const Uint8 *p) {
    return p[2] > 150 && p[0] < 90 && p[2] - p[0] > 100;
}

// Rows of the shot's region holding ink, counted as separate bands: the lines
// of text.
int ink_bands(const Shot &s, int x0, int y0, int x1, int y1) {
    int bands = 0;
    bool in_band = false;
    for (int y = y0; y < y1 && y < s.h; y++) {
        bool row = count_pixels(s, x0, y, x1, y + 1, ink) >= 2;
        bands += row && !in_band;
        in_band = row;
    }
    return bands;
}

// The box has been drawn: its button's ring shows.
bool box_drawn(const Shot &s) {
    return count_pixels(s, 0, s.h - 52, s.w, s.h, ring_blue) > 0;
}

// What a notice box must show: lines of text within its margins and an OK
// button with its ring in the strip at the bottom.
void expect_box_picture(const Shot &box, int min_lines) {
    ASSERT_EQ(box.w, 480);
    ASSERT_GT(box.h, 100);
    int strip = box.h - 52;
    EXPECT_GE(ink_bands(box, 0, 0, box.w, strip), min_lines) << "the text's lines";
    EXPECT_EQ(count_pixels(box, 0, 0, 16, strip, ink), 0) << "left margin clear";
    EXPECT_EQ(count_pixels(box, box.w - 16, 0, box.w, strip, ink), 0) << "right margin clear";
    EXPECT_GT(count_pixels(box, 0, strip, box.w, box.h, ring_blue), 150) << "the OK button";
    EXPECT_GT(count_pixels(box, box.w - 110, strip, box.w, box.h, ink), 20) << "OK on it";
}

TEST_F(GameEndToEnd, SafeModeShowsItsNoticeBoxThenTheWindowWithoutTheSettings) {
    Game game("all");
    write_text(game.dir + "/mok.ini", "&videomode=1&videoresolution=2&");
    game.stdin_pipe = true;
    game.start({"-safe"});
    std::string box = game.wait_window("^Aviso$");
    ASSERT_FALSE(box.empty()) << game.errors();
    game.window = box;
    expect_box_picture(game.shot_when(box_drawn), 6);
    // The game waits for the player: no window of its own meanwhile.
    usleep(1000000);
    EXPECT_FALSE(game.exited(0));
    EXPECT_EQ(shell("xdotool search --name '^Mok  ' 2>/dev/null"), "");

    game.keys("Return");
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    EXPECT_EQ(first.w, 640);
    EXPECT_EQ(first.h, 480);
    EXPECT_EQ(shell("xdotool search --name '^Aviso$' 2>/dev/null"), "") << "the box is gone";
    std::string err = game.errors();
    EXPECT_EQ(err.rfind("Aviso\nSe ha iniciado MOK en modo a prueba de fallos.", 0), 0u) << err;
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(read_text(game.dir + "/mok.ini"), "&videomode=1&videoresolution=2&");
}

// Without any display the notice and the failure go to standard error alone,
// and the game ends at once instead of playing where nobody can see.
TEST_F(GameEndToEnd, NoDisplayIsToldAndEndsTheGame) {
    Game game("all");
    game.stdin_pipe = true;
    game.env.push_back("DISPLAY");
    game.start({"safe"});
    EXPECT_EQ(game.exit_code(), 1) << game.errors();
    std::string err = game.errors();
    EXPECT_NE(err.find("Aviso\nSe ha iniciado MOK"), std::string::npos) << err;
    EXPECT_NE(err.find("Mok\nThe game cannot start: its 640 by 480 OpenGL window could not open "
                       "(there is no display: DISPLAY is not set)."),
              std::string::npos)
        << err;
}

// An X server of its own, without the GLX extension: a display, but no OpenGL.
struct PlainXServer {
    pid_t pid = -1;
    std::string display;
    PlainXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-extension", "GLX", "-screen", "0",
                   "1024x768x24", "-nolisten", "tcp", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (!display.empty()) display = ":" + display;
    }
    ~PlainXServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// The box shows SDL's reason whole, standard error has it too, and nothing
// waits for the Enter key that nobody can press.
TEST_F(GameEndToEnd, NoOpenGlIsToldWithSdlsReasonAndEndsTheGame) {
    PlainXServer plain;
    ASSERT_FALSE(plain.display.empty()) << "Xvfb did not start";
    std::string display = getenv("DISPLAY");
    setenv("DISPLAY", plain.display.c_str(), 1);
    Game game("all");
    game.stdin_pipe = true;
    game.start({});
    std::string box = game.wait_window("^Mok$");
    Shot told;
    if (!box.empty()) {
        game.window = box;
        told = game.shot_when(box_drawn);
        game.keys("Return");
    }
    int status = game.exit_code();
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_FALSE(box.empty()) << game.errors();
    expect_box_picture(told, 2);
    EXPECT_EQ(status, 1) << game.errors();
    std::string err = game.errors();
    EXPECT_NE(err.find("Mok\nThe game cannot start: its 640 by 480 OpenGL window could not open "
                       "(GLX is not supported)."),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("PRESS ENTER"), std::string::npos) << err;
}

} // namespace
