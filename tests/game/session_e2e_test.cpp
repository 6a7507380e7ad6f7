// The play overlays of the real game: the how-to-play card on the first start
// only, the ring around the player and the key that hides it, the pause when
// the window loses focus, and the mute key kept in the settings file.
#include "tests/game/e2e_game.h"

#include <math.h>

namespace {

// The opaque fill of the how-to-play and pause cards, (0.03, 0.07, 0.13).
bool card_fill(const Uint8 *p) {
    return abs(p[0] - 8) <= 4 && abs(p[1] - 18) <= 4 && abs(p[2] - 33) <= 4;
}

double card_share(const Shot &s, int x0, int y0, int x1, int y1) {
    return (double)count_pixels(s, x0, y0, x1, y1, card_fill) / ((x1 - x0) * (y1 - y0));
}

// The how-to-play card covers the middle of the window.
double how_to_play_share(const Shot &s) {
    return card_share(s, 100, 130, 540, 350);
}

// The ring's light band, white, with its dark band just outside: the white
// cell's own rim has no dark edge round it.
bool ring_light(const Uint8 *p) {
    return p[0] > 225 && p[1] > 225 && p[2] > 225;
}
bool ring_dark(const Uint8 *p) {
    return p[0] < 70 && p[1] < 70 && p[2] < 70;
}

// The radius of the largest ring (40 of 48 points on its light band, dark
// just outside it) about a centre in the middle of the window, where the
// camera keeps the player's cell; 0 when there is none.
int ring_circle(const Shot &s) {
    int best = 0;
    for (int cy = 80; cy < s.h - 80; cy += 2)
        for (int cx = 120; cx < s.w - 120; cx += 2)
            for (int r = 40; r > best; r--) {
                int hits = 0;
                for (int k = 0; k < 48; k++) {
                    double a = 6.2831853 * k / 48, c = cos(a), n = sin(a);
                    hits += ring_light(s.at(cx + (int)lround(r * c), cy + (int)lround(r * n))) &&
                            ring_dark(
                                s.at(cx + (int)lround((r + 3) * c), cy + (int)lround((r + 3) * n)));
                }
                if (hits >= 40) {
                    best = r;
                    break;
                }
            }
    return best;
}

double difference(const Shot &a, const Shot &b) {
    return shifted_difference(a, b, 0, 0);
}

// Shots every 250 ms until one satisfies the test, for up to ms.
template <typename Test> bool wait_for_shot(Game &game, int ms, Test test, Shot *out) {
    for (int waited = 0; waited < ms; waited += 250) {
        *out = game.shot();
        if (out->w > 0 && test(*out)) return true;
        usleep(250000);
    }
    return false;
}

TEST_F(GameEndToEnd, HowToPlayComesOnTheFirstStartOnly) {
    Game game("all");
    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot first;
    ASSERT_TRUE(game.wait_for_play(&first, 2500)) << game.errors();
    // Play starts at the menu, which the card leaves alone; it comes when the
    // menu is closed.
    EXPECT_LT(how_to_play_share(game.shot()), 0.05) << "no card over the menu";
    game.keys("Escape");
    Shot card;
    EXPECT_TRUE(wait_for_shot(
        game, 20000, [](const Shot &s) { return how_to_play_share(s) > 0.6; }, &card))
        << "the card on the first start";
    game.keys("space");
    EXPECT_LT(how_to_play_share(
                  game.shot_when([](const Shot &s) { return how_to_play_share(s) < 0.05; }, 10000)),
              0.05)
        << "any key puts it away";
    EXPECT_EQ(text_within(game.dir + "/mok.ini", SETTINGS_CARD_SEEN), SETTINGS_CARD_SEEN);
    kill(game.pid, SIGTERM);
    ASSERT_EQ(game.exit_code(), 0) << game.errors();

    game.start({});
    ASSERT_TRUE(game.find_window()) << game.errors();
    Shot again;
    ASSERT_TRUE(game.wait_for_play(&again, 2500)) << game.errors();
    game.keys("Escape");
    Shot seen;
    EXPECT_FALSE(wait_for_shot(
        game, 8000, [](const Shot &s) { return how_to_play_share(s) > 0.3; }, &seen))
        << "no card on the second start";
    usleep(500000);
    EXPECT_GT(difference(seen, game.shot()), 0.5) << "the world plays on";
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

TEST_F(GameEndToEnd, RingPauseOnFocusLossAndTheMuteKey) {
    Game game("all");
    Shot menu;
    ASSERT_TRUE(game.start_in_menu(&menu)) << game.errors();
    game.keys("Escape");
    usleep(2000000); // the camera settles on the player

    // The ring around the player's cell, gone with the overlays' key. A busy
    // machine may take a few frames to show what a key did: each look waits.
    int ring = 0, bare = -1; // a ring's search is slow: each shot is searched once
    game.shot_when([&](const Shot &s) { return (ring = ring_circle(s)) >= 12; });
    game.keys("h");
    game.shot_when([&](const Shot &s) { return (bare = ring_circle(s)) == 0; });
    game.keys("h");
    EXPECT_GE(ring, 12) << "a ring around the player";
    EXPECT_EQ(bare, 0) << "the overlays' key hides it";

    // Focus to the root window: the picture stands still under "Paused".
    auto paused_card = [](const Shot &s) { return card_share(s, 280, 100, 360, 140) > 0.4; };
    shell("xdotool windowfocus $(xdotool search --maxdepth 0 --name '')");
    Shot paused = game.shot_when(paused_card);
    usleep(1000000);
    Shot still = game.shot();
    EXPECT_LT(difference(paused, still), 0.05) << "nothing moves while paused";
    EXPECT_TRUE(paused_card(paused)) << "Paused shows";
    shell("xdotool windowfocus " + game.window);
    Shot back = game.shot_when([&](const Shot &s) { return !paused_card(s); });
    EXPECT_LT(card_share(back, 280, 100, 360, 140), 0.05);
    Shot later = game.shot_when([&](const Shot &s) { return difference(back, s) > 0.5; }, 5000);
    EXPECT_GT(difference(back, later), 0.5) << "focus back, the world moves on";

    // M is kept at once, and the menu's next write keeps it.
    game.keys("m");
    const std::string muted = "&videomode=1&videoresolution=1&mute=1&howtoplayseen=1&";
    EXPECT_EQ(text_within(game.dir + "/mok.ini", muted), muted);
    game.keys("Escape"); // alone: opening the menu forgets the arrows pressed with it
    game.keys("Down Down Down Return");
    game.keys("Right");
    const std::string full_screen = "&videomode=2&videoresolution=1&mute=1&howtoplayseen=1&";
    EXPECT_EQ(text_within(game.dir + "/mok.ini", full_screen), full_screen);
    kill(game.pid, SIGTERM);
    EXPECT_EQ(game.exit_code(), 0) << game.errors();
}

} // namespace
