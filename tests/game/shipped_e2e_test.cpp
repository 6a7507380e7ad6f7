// What a player reads, read back by OCR from the pixels of the game's window,
// for the game as it ships: started from its build folder, installed into a
// scratch DESTDIR, and installed from the Debian package when make check names
// one (MOK_TEST_DEB): the menu, the how-to-play card with the goal, the size
// readout with the goal's progress and the records, and the pause. The installed ones start from an
// empty working folder in a session of their own (home, configuration, cache and data folders), so
// they find everything they draw through their install layout alone. Text keeps drawing when the
// data folder goes away in play.
#include "tests/game/e2e_game.h"

#include <memory>
#include <time.h>

namespace {

enum Tree { BUILD_FOLDER, INSTALLED, PACKAGE };

struct TreeCase {
    const char *name;
    Tree tree;
};

// Boxes of a 640 by 480 window, x, y, w, h.
struct Box {
    int x, y, w, h;
};
const Box MENU_BOX = {200, 130, 240, 150}; // the main page's five items
const Box CARD_BOX = {40, 95, 560, 295};   // the how-to-play card
const Box READOUT_BOX = {0, 390, 280, 90}; // the size readout, bottom left
const Box PAUSED_BOX = {245, 78, 150, 86}; // "Paused", high in the middle

// The words read in the box of a shot taken once all of them show (the
// first frames of a card may still be on their way, and a reading of one
// shot may miss a word another reads); what was read last when the time runs
// out.
std::string words_when(Game &game, const Box &box, const std::vector<std::string> &words) {
    std::string read;
    for (time_t until = time(nullptr) + 40; time(nullptr) < until;) {
        Shot s = game.shot();
        read = shot_words(s, box.x, box.y, box.w, box.h);
        bool all = true;
        for (const std::string &word : words)
            all = all && read.find(word) != std::string::npos;
        if (all || game.exited(0)) break;
        usleep(500000);
    }
    return read;
}

// Every word of the list is in what was read.
::testing::AssertionResult reads(const std::string &read, const std::vector<std::string> &words) {
    for (const std::string &word : words)
        if (read.find(word) == std::string::npos)
            return ::testing::AssertionFailure() << "no \"" << word << "\" in: " << read;
    return ::testing::AssertionSuccess();
}

class ShippedText : public GameEndToEnd, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(ShippedText, MenuCardReadoutAndPauseAreReadable) {
    const TreeCase &c = GetParam();
    const char *deb = getenv("MOK_TEST_DEB");
    std::unique_ptr<ShippedTree> tree;
    Game game(c.tree == BUILD_FOLDER ? "all" : "none");
    if (c.tree != BUILD_FOLDER) {
        tree = std::make_unique<ShippedTree>(
            c.tree == INSTALLED ? ShippedTree::INSTALLED : ShippedTree::PACKAGE, deb ? deb : "");
        ASSERT_TRUE(tree->ready) << tree->problem;
        tree->prepare(game, tree->program());
    }
    // A first start: the settings file is new.
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first, 2500)) << game.errors();
    ASSERT_EQ(first.w, 640);

    const std::vector<std::string> menu = {"continue", "respawn", "controls", "graphics", "exit"};
    EXPECT_TRUE(reads(words_when(game, MENU_BOX, menu), menu)) << "the menu";

    // The first close of the menu brings the how-to-play card.
    const std::vector<std::string> card = {"howtoplay", "growyourcelltosize100", "greyish",
                                           "pressanykey"};
    game.keys("Escape");
    EXPECT_TRUE(reads(words_when(game, CARD_BOX, card), card)) << "the card on the first close";
    game.keys("space");

    const std::vector<std::string> readout = {"size", "100", "best", "record", "brokenup"};
    EXPECT_TRUE(reads(words_when(game, READOUT_BOX, readout), readout)) << "the size readout";

    game.keys("F1");
    EXPECT_TRUE(reads(words_when(game, CARD_BOX, card), card)) << "the card on F1";
    game.keys("space");

    // The pause key holds the world under "Paused" and says how to play on.
    game.keys("p");
    const std::vector<std::string> paused = {"paused", "ptoplayon"};
    EXPECT_TRUE(reads(words_when(game, PAUSED_BOX, paused), paused)) << "the pause";
    game.keys("p");

    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
    EXPECT_EQ(game.errors().find("Cannot load font"), std::string::npos) << game.errors();
}

// The font is read once at start: a data folder that goes away in play (an
// uninstall, a disk unmounted) leaves the menu and the cards readable.
TEST_F(GameEndToEnd, TextStaysReadableWhenTheDataFolderGoesAway) {
    Game game(""); // a folder of its own, every file linked into it
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first, 2500)) << game.errors();
    shell("rm -rf '" + game.dir + "/mok_datos'");

    const std::vector<std::string> card = {"howtoplay", "growyourcelltosize100", "pressanykey"};
    game.keys("Escape");
    EXPECT_TRUE(reads(words_when(game, CARD_BOX, card), card)) << "the card";
    game.keys("space");
    game.keys("Escape");
    const std::vector<std::string> menu = {"continue", "respawn", "controls", "graphics", "exit"};
    EXPECT_TRUE(reads(words_when(game, MENU_BOX, menu), menu)) << "the menu";

    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

// The package is tried when make check has built one and names it.
std::vector<TreeCase> shipped_trees(void) {
    std::vector<TreeCase> trees = {{"build_folder", BUILD_FOLDER}, {"installed", INSTALLED}};
    if (getenv("MOK_TEST_DEB")) trees.push_back({"package", PACKAGE});
    return trees;
}

INSTANTIATE_TEST_SUITE_P(Trees, ShippedText, ::testing::ValuesIn(shipped_trees()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
