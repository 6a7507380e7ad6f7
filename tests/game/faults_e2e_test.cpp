// Faults from outside the game, end to end: the display going away, quit
// signals at any moment, settings files that are not files, and a picture
// declaring more pixels than the game can use.
#include "tests/game/e2e_game.h"
#include "tests/support/ogg_pages.h"
#include "tests/support/test_files.h"
#include "tests/textures/image_files.h"

#include <time.h>

namespace {

const int QUIT_LIMIT_MS = 1000;         // from a quit signal to the end of the process
const int DISPLAY_LOST_LIMIT_MS = 5000; // from the display's end to the end of the process

double clock_ms(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double now_ms(void) {
    return clock_ms(CLOCK_MONOTONIC);
}

// How long the game took to end after `since`: wall time, and the time the
// machine gave. The test stays busy while it waits and counts the share of a
// core it got meanwhile; the game meets the same crowd. On a machine with a
// core to spare the two times agree; on one whose cores others keep busy,
// wall time stretches and the machine's time does not.
struct ExitTime {
    double wall_ms = -1;    // -1: still running after ten times the limit
    double machine_ms = -1; // wall time times the share of a core the test got
};

ExitTime time_exit(Game &game, double since, int limit_ms) {
    ExitTime t;
    double start = now_ms(), cpu_start = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    for (int status; now_ms() - since <= limit_ms * 10.0;) {
        if (waitpid(game.pid, &status, WNOHANG) != game.pid) continue;
        game.status = status;
        double busy = now_ms() - start, cpu = clock_ms(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
        double share = busy > 0 ? std::clamp(cpu / busy, 0.02, 1.0) : 1.0;
        t.wall_ms = now_ms() - since;
        t.machine_ms = t.wall_ms * share;
        break;
    }
    return t;
}

// An X server of the test's own, which the test may kill under the game.
struct OwnDisplay {
    pid_t pid = -1;
    std::string name;
    std::string screen = "1280x1024x24"; // its size and depth

    bool start(void) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(pipe_fds[1], 3);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            // It must not reset when the tools leave (see GameEndToEnd); a
            // connection held by the test would die with it.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen",
                   "0", screen.c_str(), (char *)nullptr);
            _exit(121);
        }
        close(pipe_fds[1]);
        char number[16] = "";
        ssize_t n = read(pipe_fds[0], number, sizeof number - 1); // written once it listens
        close(pipe_fds[0]);
        if (n <= 0) return false;
        name = ":" + std::string(number, strcspn(number, "\n"));
        return true;
    }
    void stop(void) {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OwnDisplay() { stop(); }
};

TEST_F(GameEndToEnd, LosingTheDisplayEndsTheGameAtOnceAndSaysSo) {
    OwnDisplay x;
    ASSERT_TRUE(x.start());
    Game game("all");
    game.display = x.name;
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();

    double killed = now_ms();
    x.stop(); // as a crashed server or a dropped remote display
    ExitTime took = time_exit(game, killed, DISPLAY_LOST_LIMIT_MS);
    ASSERT_GE(took.wall_ms, 0) << "the game outlived its display: " << game.errors();
    EXPECT_LE(took.wall_ms, DISPLAY_LOST_LIMIT_MS);
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status);
    EXPECT_NE(WEXITSTATUS(game.status), 0);
    EXPECT_NE(game.errors().find("mok: lost the connection to the display"), std::string::npos)
        << game.errors();
    printf("lost display: the game ended %.0f ms after the server\n", took.wall_ms);
}

// Another program destroys the game's window (as `xdotool windowclose`):
// the game ends at once saying so in one line, with no raw error of the
// display and no crash report.
TEST_F(GameEndToEnd, AWindowDestroyedFromOutsideIsToldInOneLine) {
    Game game("all");
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();
    shell("xdotool windowclose " + game.window);
    EXPECT_EQ(game.exit_code(), 1) << game.errors();
    EXPECT_EQ(game.errors(), "mok: the game's window went away (closed by another program)\n");
}

// The saved window, windowed or full screen, is larger than an 800 x 600
// screen: the game opens the largest size it offers that fits, says so on
// the graphics page and on standard error, and leaves the settings file as
// it was.
struct SmallScreen {
    const char *name;
    const char *settings;
};

const SmallScreen small_screens[] = {
    {"windowed", "&videomode=1&videoresolution=5&howtoplayseen=1&"},
    {"full_screen", "&videomode=2&videoresolution=5&howtoplayseen=1&"},
};

class GameSmallScreen : public GameEndToEnd, public ::testing::WithParamInterface<SmallScreen> {};

TEST_P(GameSmallScreen, OpensTheLargestSizeThatFitsAndSaysSo) {
    const SmallScreen &c = GetParam();
    OwnDisplay x;
    x.screen = "800x600x24";
    ASSERT_TRUE(x.start());
    Game game("all");
    game.display = x.name;
    write_text(game.dir + "/mok.ini", c.settings);
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();
    EXPECT_EQ(play.w, 800);
    EXPECT_EQ(play.h, 600);
    game.keys("Down Down Down Return"); // the graphics page
    // Orange words on the moving cave read back with a letter or two wrong
    // at times: what they say is checked in the parts that read reliably.
    auto says = [](const std::string &words) {
        return words.find("forthis") != std::string::npos &&
               words.find("600screen") != std::string::npos &&
               words.find("runsat800x600") != std::string::npos;
    };
    std::string words;
    for (int look = 0; look < 20 && !says(words); look++)
        words = shot_words(game.shot(), 250, 350, 320, 55);
    EXPECT_TRUE(says(words)) << words;
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(read_text(game.dir + "/mok.ini"), c.settings);
    EXPECT_EQ(game.errors(), "mok: the 1280 by 1024 window of the settings is larger than the 800 "
                             "by 600 screen; the game runs at 800 by 600, and the settings keep "
                             "their choice\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, GameSmallScreen, ::testing::ValuesIn(small_screens),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the game is when the quit signal arrives.
enum QuitMoment { WHILE_LOADING, IN_THE_MENU, IN_PLAY };

struct QuitCase {
    int number;
    QuitMoment moment;
};

class GameQuitSignal : public GameEndToEnd, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(GameQuitSignal, EndsTheGameCleanlyWithinASecond) {
    const QuitCase &c = GetParam();
    Game game("all");
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    if (c.moment != WHILE_LOADING) {
        // Play starts with the menu open; Escape closes it.
        Shot first;
        ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
        if (c.moment == IN_PLAY) {
            game.keys("Escape");
            game.hold("Left", 300);
        }
    }
    double sent = now_ms();
    kill(game.pid, c.number);
    ExitTime took = time_exit(game, sent, QUIT_LIMIT_MS);
    ASSERT_GE(took.wall_ms, 0) << "still running: " << game.errors();
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status);
    EXPECT_EQ(WEXITSTATUS(game.status), 0) << game.errors();
    EXPECT_LE(took.machine_ms, QUIT_LIMIT_MS) << took.wall_ms << " ms of wall time";
    printf("%s: the game ended %.0f ms after the signal (%.0f ms of the machine's time)\n",
           strsignal(c.number), took.wall_ms, took.machine_ms);
}

const QuitCase quit_cases[] = {
    {SIGTERM, WHILE_LOADING}, {SIGTERM, IN_THE_MENU}, {SIGTERM, IN_PLAY},
    {SIGINT, WHILE_LOADING},  {SIGINT, IN_THE_MENU},  {SIGINT, IN_PLAY},
    {SIGHUP, WHILE_LOADING},  {SIGHUP, IN_THE_MENU},  {SIGHUP, IN_PLAY},
};

std::string quit_case_name(const ::testing::TestParamInfo<QuitCase> &info) {
    static const char *const moments[] = {"Loading", "Menu", "Play"};
    return std::string(sigabbrev_np(info.param.number)) + moments[info.param.moment];
}

INSTANTIATE_TEST_SUITE_P(Moments, GameQuitSignal, ::testing::ValuesIn(quit_cases), quit_case_name);

// A game started with standard files closed, as `mok 2>&-` leaves them,
// where something is written to standard error once the window is open:
// the log (MOK_LOG) or a lost sound's line. Those closed must not be handed
// to the display's connection, which the line would break: the game plays
// and quits cleanly every time. Whether the connection would take a closed
// number depends on which files the loading workers hold at that moment, so
// each case starts the game several times.
struct ClosedStart {
    const char *name;
    std::vector<int> closed;
    const char *lost; // a file left out of the data folder
    const char *env;  // set for the game
};

const ClosedStart closed_starts[] = {
    {"error", {2}, "", "MOK_LOG=1"},
    {"all_three", {0, 1, 2}, "sonido_fusion2.ogg", "MOK_DATA_DIR"},
};

class GameClosedFiles : public GameEndToEnd, public ::testing::WithParamInterface<ClosedStart> {};

TEST_P(GameClosedFiles, PlaysAndQuitsCleanlyEveryTime) {
    const ClosedStart &c = GetParam();
    for (int start = 1; start <= 5; start++) {
        Game game(c.lost);
        game.closed_files = c.closed;
        game.env = {"MOK_DATA_DIR", c.env};
        write_text(game.dir + "/mok.ini", SETTINGS_CARD_SEEN);
        game.start({});
        ASSERT_TRUE(game.find_window()) << "start " << start;
        Shot play;
        ASSERT_TRUE(game.wait_for_play(&play)) << "start " << start;
        // Those closed are held by /dev/null, so no file took their numbers.
        for (int fd : c.closed) {
            char link[PATH_MAX] = "";
            std::string path = "/proc/" + std::to_string(game.pid) + "/fd/" + std::to_string(fd);
            ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
            EXPECT_EQ(std::string(link, n > 0 ? (size_t)n : 0), "/dev/null")
                << "descriptor " << fd << ", start " << start;
        }
        game.keys("Escape");
        game.hold("Left", 300);
        kill(game.pid, SIGTERM);
        EXPECT_EQ(game.exit_code(), 0) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, GameClosedFiles, ::testing::ValuesIn(closed_starts),
                         [](const auto &info) { return std::string(info.param.name); });

// Settings files that are not regular files read as no file: the default
// 640 x 480 window, never a start blocked in the read.
struct OddSettings {
    const char *name;
    void (*make)(const std::string &path);
};

const OddSettings odd_settings[] = {
    {"fifo", [](const std::string &path) { mkfifo(path.c_str(), 0644); }},
    {"directory", [](const std::string &path) { mkdir(path.c_str(), 0755); }},
    {"endless_device", [](const std::string &path) { symlink("/dev/zero", path.c_str()); }},
    {"dangling_link", [](const std::string &path) { symlink("no-such-file.ini", path.c_str()); }},
};

class GameOddSettings : public GameEndToEnd, public ::testing::WithParamInterface<OddSettings> {};

TEST_P(GameOddSettings, StartsWithTheDefaults) {
    Game game("all");
    GetParam().make(game.dir + "/mok.ini");
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    EXPECT_EQ(first.w, 640);
    EXPECT_EQ(first.h, 480);
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(Files, GameOddSettings, ::testing::ValuesIn(odd_settings),
                         [](const auto &info) { return std::string(info.param.name); });

long peak_resident_kb(pid_t pid) {
    std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : atol(status.c_str() + at + 6);
}

// The background picture, rewritten to declare 16000 x 65500 pixels (over
// 3 GB decoded) in its few kilobytes: refused from its header, so the game
// plays on without it and never holds the gigabytes.
TEST_F(GameEndToEnd, APictureDeclaringAHugeSizeIsRefusedUndecoded) {
    Game game("mapa1_fondo.jpg");
    std::vector<uint8_t> jpeg = file_bytes(build_dir() + "/mok_datos/mapa1_fondo.jpg");
    ASSERT_TRUE(jpeg_declare_size(jpeg.data(), jpeg.size(), 16000, 65500));
    write_text(game.dir + "/mok_datos/mapa1_fondo.jpg", std::string(jpeg.begin(), jpeg.end()));
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();
    long peak_kb = peak_resident_kb(game.pid);
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 1024 * 1024) << "a gigabyte held at its peak";
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

// The ambient sound chained to itself into a long loop: an hour (606 MB
// once decoded, as the player's 60-minute loop) or 368 s (62 MB, which a
// sound may take).
void write_long_ambient(Game &game, int copies) {
    OggBytes one = file_bytes(build_dir() + "/mok_datos/sonido_ambiente2.ogg");
    ASSERT_FALSE(one.empty());
    OggBytes loop = ogg_chain(one, copies);
    write_text(game.dir + "/mok_datos/sonido_ambiente2.ogg", std::string(loop.begin(), loop.end()));
}

// An hour-long ambient loop is refused from its headers with one line, and
// the game plays without it, never holding its decoded samples.
TEST_F(GameEndToEnd, AnHourLongSoundIsRefusedUndecodedAndTheGamePlays) {
    Game game("sonido_ambiente2.ogg");
    write_long_ambient(game, 225);
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot play;
    ASSERT_TRUE(game.wait_for_play(&play)) << game.errors();
    long peak_kb = peak_resident_kb(game.pid);
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 512 * 1024) << "the sound's samples held at the peak";
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(game.errors(), "mok: mok_datos/sonido_ambiente2.ogg could not be loaded (it would "
                             "take 606 MB once decoded, more than the 64 MB a sound may take); "
                             "the game goes on without it\n");
}

// A long sound the game may take is decoded ahead on a worker from before
// the window opens; a quit as the window shows stops the decoding part way,
// and the game ends within a second.
TEST_F(GameEndToEnd, AQuitWhileALongSoundDecodesEndsTheGameWithinASecond) {
    Game game("sonido_ambiente2.ogg");
    write_long_ambient(game, 23);
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    double sent = now_ms();
    kill(game.pid, SIGTERM);
    ExitTime took = time_exit(game, sent, QUIT_LIMIT_MS);
    ASSERT_GE(took.wall_ms, 0) << "still running: " << game.errors();
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status);
    EXPECT_EQ(WEXITSTATUS(game.status), 0) << game.errors();
    EXPECT_LE(took.machine_ms, QUIT_LIMIT_MS) << took.wall_ms << " ms of wall time";
    printf("long sound: the game ended %.0f ms after the signal (%.0f ms of the machine's time)\n",
           took.wall_ms, took.machine_ms);
}

} // namespace
