// The installed game, end to end: installed into a scratch DESTDIR, started
// from an empty folder with a home and configuration folder of its own, moved
// to another prefix and started through a symbolic link; the usage and
// version without a display; the validators on the installed files.
#include "tests/game/e2e_game.h"

#include <limits.h>

namespace {

// The files in a folder, but for those the harness writes there.
std::string files_of_game(const std::string &folder) {
    return shell("ls -A '" + folder + "' | grep -v -x -e stderr.txt -e shot.png");
}

class InstalledGame : public GameEndToEnd {};

TEST_F(InstalledGame, PlaysFromAnEmptyFolderAndKeepsItsSettingsInTheConfigFolder) {
    ShippedTree tree(ShippedTree::INSTALLED);
    ASSERT_TRUE(tree.ready) << tree.problem;
    Game game("none");
    tree.prepare(game, tree.program());
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first, 2500)) << game.errors();
    EXPECT_EQ(first.w, 640);

    // The graphics page: resolution one step on, written at once; then back
    // and exit. One key at a time: the menu takes its keys in a fixed order
    // within a frame, and a slow (sanitized, loaded) game may see several in one.
    const char *steps[] = {"Down", "Down", "Down", "Return", "Down", "Right"};
    for (const char *key : steps)
        game.keys(key);
    EXPECT_EQ(text_within(tree.config + "/mok/mok.ini", "&videomode=1&videoresolution=2&"),
              "&videomode=1&videoresolution=2&");
    EXPECT_EQ(files_of_game(game.dir), "") << "nothing in the working folder";
    const char *leave[] = {"Down", "Return", "Up", "Return"};
    for (const char *key : leave)
        game.keys(key);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

TEST_F(InstalledGame, MovedTreeStartsThroughASymlinkAndReadsTheSettings) {
    ShippedTree tree(ShippedTree::INSTALLED);
    ASSERT_TRUE(tree.ready) << tree.problem;
    std::string moved = tree.root + "/elsewhere";
    ASSERT_EQ(rename(tree.prefix.c_str(), moved.c_str()), 0);
    std::string link = tree.root + "/home/mok";
    ASSERT_EQ(symlink((moved + "/" MOK_TEST_BINDIR "/mok").c_str(), link.c_str()), 0);
    shell("mkdir -p '" + tree.config + "/mok'");
    write_text(tree.config + "/mok/mok.ini", "&videomode=1&videoresolution=2&");

    // Where this start finds its data: beside the program, wherever it was moved.
    std::string usage =
        shell("cd '" + tree.home + "' && env -u MOK_DATA_DIR '" + link + "' --help");
    EXPECT_NE(usage.find("  data " + moved + "/" MOK_TEST_DATADIR "/mok_datos\n"),
              std::string::npos)
        << usage;

    Game game("none");
    tree.prepare(game, link);
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first)) << game.errors();
    EXPECT_EQ(first.w, 800);
    EXPECT_EQ(first.h, 600);
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(read_text(tree.config + "/mok/mok.ini"), "&videomode=1&videoresolution=2&");
}

TEST_F(InstalledGame, UsageAndVersionNeedNoDisplay) {
    ShippedTree tree(ShippedTree::INSTALLED);
    ASSERT_TRUE(tree.ready) << tree.problem;
    // From an empty folder, with no display.
    const std::string quiet = "cd '" + tree.home +
                              "' && env -u DISPLAY -u MOK_DATA_DIR -u XDG_CONFIG_HOME HOME='" +
                              tree.home + "' ";
    EXPECT_EQ(shell(quiet + "'" + tree.program() + "' --version; echo status $?"),
              std::string("mok ") + MOK_TEST_VERSION + "\nstatus 0\n");
    for (const char *word : {"--help", "-h"}) {
        std::string usage = shell(quiet + "'" + tree.program() + "' " + word + "; echo status $?");
        EXPECT_EQ(usage.rfind("Usage: mok", 0), 0u) << usage;
        EXPECT_NE(usage.find("\nstatus 0\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("  data " + tree.data() + "\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("  settings " + tree.home + "/.config/mok/mok.ini\n"),
                  std::string::npos)
            << usage;
    }
}

TEST_F(InstalledGame, WithoutItsDataItSaysWhereItLookedBeforeAnyWindow) {
    ShippedTree tree(ShippedTree::INSTALLED);
    ASSERT_TRUE(tree.ready) << tree.problem;
    shell("rm -rf '" + tree.data() + "'");
    Game game("none");
    tree.prepare(game, tree.program());
    game.env.push_back("MOK_DATA_DIR=" + tree.root + "/missing");
    game.start({});
    // The notice box tells it too, and waits for OK.
    game.window = game.wait_window("^Mok$");
    ASSERT_FALSE(game.window.empty()) << game.errors();
    game.keys("Return");
    EXPECT_EQ(game.exit_code(), 1) << game.errors();
    std::string told = game.errors();
    // Only this tree's folders: never another copy of the game on the machine.
    for (const std::string &folder :
         {tree.root + "/missing (MOK_DATA_DIR)", game.dir + "/mok_datos", tree.data(),
          tree.prefix + "/" MOK_TEST_BINDIR "/mok_datos"})
        EXPECT_NE(told.find(folder), std::string::npos) << folder << " in " << told;
    EXPECT_EQ(shell("xdotool search --name '^Mok  ' 2>/dev/null"), "") << "no window";
}

TEST_F(InstalledGame, InstalledFilesPassTheirValidators) {
    ShippedTree tree(ShippedTree::INSTALLED);
    ASSERT_TRUE(tree.ready) << tree.problem;
    std::string share = tree.prefix + "/share";
    const std::string checks[] = {
        "desktop-file-validate '" + share + "/applications/net.mokgame.Mok.desktop' 2>&1",
        "appstreamcli validate --no-net '" + share +
            "/metainfo/net.mokgame.Mok.metainfo.xml' >/dev/null 2>&1 || echo failed",
        "groff -man -ww -z '" + share + "/man/man6/mok.6' 2>&1",
        "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l '" + share +
            "/man/man6/mok.6' 2>&1 >/dev/null",
    };
    for (const std::string &check : checks)
        EXPECT_EQ(shell(check), "") << check;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        std::string icon = share + "/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/net.mokgame.Mok.png";
        EXPECT_EQ(shell("identify -format '%wx%h' '" + icon + "' 2>&1"),
                  std::to_string(size) + "x" + std::to_string(size))
            << icon;
    }
    // The version the program prints is the one the metainfo and manual carry.
    EXPECT_NE(read_text(share + "/metainfo/net.mokgame.Mok.metainfo.xml")
                  .find(std::string("version=\"") + MOK_TEST_VERSION + "\""),
              std::string::npos);
    EXPECT_NE(read_text(share + "/man/man6/mok.6").find(std::string("\"mok ") + MOK_TEST_VERSION),
              std::string::npos);
}

} // namespace
