// Keys the game does not read (modifiers, function and keypad keys) do
// nothing, in the menu and in play; the keys it reads work as they always did.
#include "tests/game/e2e_game.h"

namespace {

// Keys whose codes share their low bits with a key the game reads.
const char *const stray_keys = "F2 F7 KP_Subtract KP_0 Alt_L Alt_R Control_L Control_R Shift_L";

// How much the picture changed beyond the camera's drift: the difference left
// after the best small shift of one picture onto the other.
double content_change(const Shot &a, const Shot &b) {
    double best = 1e9;
    for (int dy = -12; dy <= 12; dy += 2)
        for (int dx = -12; dx <= 12; dx += 2)
            best = std::min(best, shifted_difference(a, b, dx, dy));
    return best;
}

// Waits until the loading logo has faded out and the picture changes only by
// the camera's drift; the settled picture, or an empty one after 30 s.
Shot settled(Game &game) {
    Shot a = game.shot();
    for (int waited = 0; waited < 30000; waited += 500) {
        usleep(500000);
        Shot b = game.shot();
        if (a.w > 0 && b.w == a.w && content_change(a, b) < 4.0) return b;
        a = b;
    }
    return Shot();
}

TEST_F(GameEndToEnd, StrayKeysLeaveTheMenuAsItIs) {
    Game game("all");
    Shot menu;
    ASSERT_TRUE(game.start_in_menu(&menu)) << game.errors();
    ASSERT_GT(menu_text(menu), 200) << "the menu is open on the first frames";

    // The cursor on "exit": neither F7 (Space's low bits) nor keypad minus
    // (Return's) chooses it, and F2 (Escape's) does not close the menu.
    game.keys("Down Down Down Down");
    game.keys(stray_keys);
    EXPECT_FALSE(game.exited(500)) << "a stray key chose exit";
    EXPECT_GT(menu_text(game.shot()), 200) << "a stray key closed the menu";

    // Space still chooses (Return does in the menu's own end-to-end test).
    game.keys("space");
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

TEST_F(GameEndToEnd, StrayKeysLeaveTheViewAsItIs) {
    Game game("all");
    Shot menu;
    ASSERT_TRUE(game.start_in_menu(&menu)) << game.errors();
    game.keys("Escape");
    Shot before = settled(game);
    ASSERT_GT(before.w, 0) << "the picture settles once the menu is closed";
    ASSERT_LT(menu_text(before), 20) << "Escape closes the menu";

    // F2 must not open the menu again, and Ctrl and Alt (the low bits of the
    // digits 1 to 4) must not flip a view toggle.
    game.keys(stray_keys);
    Shot after = game.shot();
    EXPECT_LT(menu_text(after), 20) << "a stray key opened the menu";
    double stray = content_change(before, after);

    // The digits still flip their toggles: walls and background off changes
    // the picture far more than the stray keys did, and on again restores it.
    game.keys("1 2");
    Shot bare = game.shot();
    game.keys("1 2");
    Shot again = game.shot();
    double toggled = content_change(after, bare);
    double restored = content_change(after, again);
    // A settled picture drifts by about 6 in the time the keys take; a flipped
    // toggle changes it by 25 (walls) to 70 (walls and background).
    EXPECT_LT(stray, 10.0) << "a stray key changed the view";
    EXPECT_GT(toggled, 30.0) << "walls and background off";
    EXPECT_LT(restored, 12.0) << "the digits flip back";

    // The arrows steer as before: the view follows the player down.
    game.hold("Down", 1200);
    EXPECT_GT(shifted_difference(again, game.shot(), 0, 0), 8.0) << "Down moved the view";
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

} // namespace
