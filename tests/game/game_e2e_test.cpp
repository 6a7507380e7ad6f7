// The game's menu, play, settings file and fallback starts, end to end; safe
// mode and the starts that stop are in notice_e2e_test and damaged_files_e2e_test.
#include "tests/game/e2e_game.h"

namespace {

TEST_F(GameEndToEnd, MenuPlayGraphicsPageAndExit) {
    Game game("all");
    Shot menu;
    ASSERT_TRUE(game.start_in_menu(&menu)) << game.errors();
    EXPECT_EQ(menu.w, 640);
    EXPECT_EQ(menu.h, 480);

    // The menu is open on the first frames: its items show in the middle.
    int text_in_menu = menu_text(menu);
    game.keys("Escape");
    Shot open_view = menu;
    Shot play = game.shot_when([](const Shot &s) { return menu_text(s) < 20; }, 10000);
    int text_in_play = menu_text(play);
    EXPECT_GT(text_in_menu, 200) << "menu text on the first frames";
    EXPECT_LT(text_in_play, 20) << "Escape closes the menu";
    EXPECT_GT(mean_brightness(play), mean_brightness(open_view) * 1.3)
        << "the darkening goes with the menu";

    // Holding an arrow moves the player; the camera follows, so the cave
    // scrolls the other way on screen.
    game.hold("Right", 1500);
    usleep(300000);
    Shot moved = game.shot();
    int best_dx = 0;
    double best = 1e9;
    for (int dy = -60; dy <= 60; dy += 4)
        for (int dx = -90; dx <= 90; dx += 3) {
            double d = shifted_difference(moved, play, dx, dy);
            if (d < best) {
                best = d;
                best_dx = dx;
            }
        }
    EXPECT_GT(shifted_difference(moved, play, 0, 0), 8.0) << "the picture changed";
    EXPECT_GT(best_dx, 5) << "the view moved right with the player";

    // Graphics page: mode then resolution, each written at once, with the
    // key of the card seen kept after them.
    EXPECT_EQ(read_text(game.dir + "/mok.ini"), SETTINGS_CARD_SEEN);
    // One key at a time, so a slow game takes them in order.
    for (const char *key : {"Escape", "Down", "Down", "Down", "Return"})
        game.keys(key);
    Shot before_note = game.shot();
    game.keys("Right");
    EXPECT_EQ(text_within(game.dir + "/mok.ini", "&videomode=2&videoresolution=1&howtoplayseen=1&"),
              "&videomode=2&videoresolution=1&howtoplayseen=1&");
    game.keys("Down");
    game.keys("Right");
    EXPECT_EQ(text_within(game.dir + "/mok.ini", "&videomode=2&videoresolution=2&howtoplayseen=1&"),
              "&videomode=2&videoresolution=2&howtoplayseen=1&");
    Shot note = game.shot();
    EXPECT_EQ(count_pixels(before_note, 0, 240, 640, 480, red_note), 0);
    EXPECT_GT(count_pixels(note, 0, 240, 640, 480, red_note), 30) << "the restart note shows";

    // Back to the main page and choose exit.
    game.keys("Down Return Up Return");
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

TEST_F(GameEndToEnd, SettingsFileChoosesTheWindowAndSigtermEndsCleanly) {
    Game game("all");
    write_text(game.dir + "/mok.ini", "&videomode=1&videoresolution=2&");
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    EXPECT_EQ(first.w, 800);
    EXPECT_EQ(first.h, 600);
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

// A full disk, as a file-size limit of 0 makes it: the graphics page says the
// change was not saved, and the old file stays.
TEST_F(GameEndToEnd, AFailedSaveIsToldAndTheOldFileStays) {
    Game game("all");
    const char *old_text = "&videomode=1&videoresolution=1&";
    write_text(game.dir + "/mok.ini", old_text);
    game.program = "/bin/sh";
    game.start({"-c", "ulimit -f 0 && exec '" + build_dir() + "/mok'"});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first, 2500)) << game.errors();
    // One key at a time, so a slow game takes them in order.
    for (const char *key : {"Down", "Down", "Down", "Return"})
        game.keys(key);
    Shot before = game.shot();
    game.keys("Right");
    EXPECT_EQ(read_text(game.dir + "/mok.ini"), old_text);
    // The reason's line, in its orange, under the page's items, once the page
    // is drawn again.
    auto orange = [](const Uint8 *p) {
        return p[0] > 200 && p[1] > 110 && p[1] < 190 && p[2] < 110;
    };
    int was = count_pixels(before, 150, 330, 600, 410, orange), now = 0;
    for (int waited = 0; waited < 10000 && now <= was + 40; waited += 250) {
        now = count_pixels(game.shot(), 150, 330, 600, 410, orange);
        if (now <= was + 40) usleep(250000);
    }
    EXPECT_GT(now, was + 40) << was << " orange pixels before, " << now << " after";
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(shell("ls -A '" + game.dir + "' | grep -c 'mok.ini.'"), "0\n")
        << "no temporary file left";
}

// Starts that must fall back and play on: the window's size, play reached,
// and a clean end on SIGTERM.
struct BadStart {
    const char *name;
    const char *assets; // "all", "none" or the files left out
    int settings;       // 0 none, 1 file, 2 a folder in its place, 3 a FIFO, 4 a sparse 2 GB file
    std::string content;
    const char *audio;
    int width, height;
};

std::string binary_bytes(void) {
    std::string text;
    for (int k = 0; k < 3000; k++)
        text += (char)((k * 91 + 5) & 0xFF);
    return text;
}

class GameBadStart : public GameEndToEnd, public ::testing::WithParamInterface<BadStart> {};

TEST_P(GameBadStart, FallsBackAndPlays) {
    const BadStart &c = GetParam();
    Game game(c.assets);
    if (c.settings == 1) write_text(game.dir + "/mok.ini", c.content);
    if (c.settings == 2) mkdir((game.dir + "/mok.ini").c_str(), 0755);
    if (c.settings == 3) mkfifo((game.dir + "/mok.ini").c_str(), 0644);
    if (c.settings == 4) {
        // The keys at the start: only the first characters are read.
        write_text(game.dir + "/mok.ini", c.content);
        ASSERT_EQ(truncate((game.dir + "/mok.ini").c_str(), (2LL << 30) - 16), 0);
    }
    game.start({}, c.audio);
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    EXPECT_EQ(first.w, c.width);
    EXPECT_EQ(first.h, c.height);
    if (c.settings == 2) {
        // Saving into an unwritable place changes nothing but the menu.
        game.keys("Down Down Down Return Right");
        EXPECT_FALSE(game.exited(300)) << game.errors();
    }
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

const BadStart bad_starts[] = {
    {"empty_settings", "all", 1, "", "dummy", 640, 480},
    {"huge_numbers", "all", 1, "&videomode=99999999999&videoresolution=-7&", "dummy", 640, 480},
    {"ten_kilobytes", "all", 1, std::string(10240, 'x'), "dummy", 640, 480},
    {"binary_bytes", "all", 1, binary_bytes(), "dummy", 640, 480},
    {"settings_folder", "all", 2, "", "dummy", 640, 480},
    {"settings_fifo", "all", 3, "", "dummy", 640, 480},
    {"settings_sparse_2gb", "all", 4, "&videomode=1&videoresolution=2&", "dummy", 800, 600},
    // Only files play can go without; the others stop the game (damaged_files_e2e_test).
    {"missing_files", "musica.ogg celula3.png logo.png alga2.png", 0, "", "dummy", 640, 480},
    {"no_audio_device", "all", 0, "", "no-such-driver", 640, 480},
};

INSTANTIATE_TEST_SUITE_P(Starts, GameBadStart, ::testing::ValuesIn(bad_starts),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
