// The goal and the records: reaching the goal size in play shows the result
// card over a waiting world and sets the time record; a game's bests become
// records at the end of a life and of the game; the records are kept in the
// settings file, and a damaged or hand-edited record reads as none.
#include "game/goal.h"

#include "game/cell_placement.h"
#include "game/session.h"
#include "settings/settings_text.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class Goal : public PlayFrame {
  protected:
    void SetUp() override {
        PlayFrame::SetUp();
        into_play();
        record_goal_tenths = record_size_tenths = record_seal = 0;
        goal_check_records();
        goal_reset();
    }
    static void grow_to(float size) { cell_record(player_cell)->size = size; }
    // The settings as the file holds them, read at a start.
    static void read_settings(const std::string &text) {
        write_file("mok.ini", text);
        int width, height, flags;
        ASSERT_EQ(settings_load(&width, &height, &flags), 1);
        session_start();
    }
};

TEST_F(Goal, ReachingItShowsTheResultCardOverAWaitingWorldAndPlayGoesOn) {
    use_game_font();
    for (int k = 0; k < 30; k++)
        due_frame();
    EXPECT_EQ(goal_met_ms, 0);
    EXPECT_EQ(goal_ms, 30 * PLAY_STEP_MS);
    // Steering down on the way to the goal.
    input_down[input_key_index(SDLK_DOWN)] = 1;
    grow_to((float)GOAL_SIZE / 1000.0f);
    due_frame();
    EXPECT_EQ(goal_met_ms, 31 * PLAY_STEP_MS);
    EXPECT_EQ(goal_card_shown, 1);
    // A key pressed in the card's first moment does not put it away unseen.
    float x0, y0, x1, y1;
    player_centre(&x0, &y0);
    release_key(SDLK_SPACE);
    for (int k = 0; k < GOAL_CARD_MIN_FRAMES; k++)
        due_frame();
    player_centre(&x1, &y1);
    EXPECT_EQ(goal_card_shown, 1);
    EXPECT_EQ(y1, y0) << "the world waits";
    EXPECT_EQ(goal_ms, 31 * PLAY_STEP_MS) << "the clock waits with it";
    // Nor does the arrow held on the way, let go of later.
    input_down[input_key_index(SDLK_DOWN)] = 0;
    release_key(SDLK_DOWN);
    due_frame();
    EXPECT_EQ(goal_card_shown, 1);
    // A key pressed while it shows does.
    release_key(SDLK_SPACE);
    due_frame();
    EXPECT_EQ(goal_card_shown, 0);
    due_frame();
    player_centre(&x1, &y1);
    EXPECT_NE(y1, y0) << "play goes on";
    // Kept at once: the time, and the size as a record past the start size.
    EXPECT_EQ(record_goal_tenths, 31 * PLAY_STEP_MS / 100);
    EXPECT_EQ(record_size_tenths, GOAL_SIZE * 10);
    std::string file = read_file("mok.ini");
    EXPECT_NE(file.find("&goaltime=" + std::to_string(31 * PLAY_STEP_MS / 100) + "&"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("&largestsize=1000&"), std::string::npos) << file;
    // Met once a game: growing on does not meet it again.
    int met = goal_met_ms;
    grow_to(0.2f);
    due_frame();
    EXPECT_EQ(goal_met_ms, met);
    EXPECT_EQ(goal_card_shown, 0);
}

// A time is a record when it is the first or better than the kept one; the
// size record only ever grows, and only past the size every life starts at.
TEST_F(Goal, AGamesBestsBecomeRecordsOnlyWhenBetter) {
    const struct {
        const char *name;
        int kept_time, kept_size; // records before the game
        int met_ms;               // 0: the goal not met
        float largest;
        int time, size; // records after it is kept
    } cases[] = {
        {"first game, goal met", 0, 0, 6000, 0.1f, 60, 1000},
        {"faster", 500, 1200, 6000, 0.1f, 60, 1200},
        {"slower", 50, 1200, 6000, 0.11f, 50, 1200},
        {"larger, no goal", 50, 300, 0, 0.05f, 50, 500},
        {"no growth past the start size", 0, 0, 0, 0.004f, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record_goal_tenths = c.kept_time;
        record_size_tenths = c.kept_size;
        goal_reset();
        grow_to(c.largest);
        goal_step(player_cell, c.met_ms ? c.met_ms : PLAY_STEP_MS);
        goal_take_unsaved();
        EXPECT_EQ(record_goal_tenths, c.time);
        EXPECT_EQ(record_size_tenths, c.size);
    }
}

// Records read back from the file at the next start; any value changed by
// hand, or a seal that does not match, reads as no record at all.
TEST_F(Goal, RecordsReadBackAndAnEditedOrDamagedOneReadsAsNone) {
    grow_to(0.0123f);
    goal_step(player_cell, 12345);
    ASSERT_EQ(goal_take_unsaved(), 1);
    ASSERT_EQ(settings_save(nullptr), 1);
    const std::string kept = read_file("mok.ini");
    ASSERT_NE(kept.find("&largestsize=123&"), std::string::npos) << kept;
    ASSERT_NE(kept.find("&recordseal="), std::string::npos) << kept;
    auto edited = [&](const std::string &from, const std::string &to) {
        std::string text = kept;
        size_t at = text.find(from);
        return at == std::string::npos ? std::string("not found")
                                       : text.replace(at, from.size(), to);
    };
    const struct {
        const char *name;
        std::string file;
        int size; // the size record read
    } cases[] = {
        {"as kept", kept, 123},
        {"size edited", edited("largestsize=123", "largestsize=999"), 0},
        {"seal removed", edited("&recordseal=", "&recordsealx="), 0},
        {"seal damaged", edited("&recordseal=", "&recordseal=7"), 0},
        {"not a number", edited("largestsize=123", "largestsize=12x"), 0},
        {"negative", edited("largestsize=123", "largestsize=-123"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.file, "not found");
        record_goal_tenths = record_size_tenths = record_seal = 0;
        read_settings(c.file);
        EXPECT_EQ(record_size_tenths, c.size);
        EXPECT_EQ(record_goal_tenths, 0);
        EXPECT_EQ(record_size_before, c.size);
    }
}

// Beating an earlier game's size record is told once; a first game, with no
// record to beat, is not told.
TEST_F(Goal, BeatingAnEarlierRecordIsToldOnce) {
    const struct {
        const char *name;
        int before;
        int told;
    } cases[] = {{"an earlier record", 60, 1}, {"a first game", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record_size_tenths = c.before;
        goal_reset();
        EXPECT_EQ(record_size_before, c.before);
        grow_to(0.007f);
        goal_step(player_cell, PLAY_STEP_MS);
        EXPECT_EQ(goal_new_record > 0, c.told == 1);
        goal_new_record = 0;
        grow_to(0.008f);
        goal_step(player_cell, PLAY_STEP_MS);
        EXPECT_EQ(goal_new_record, 0) << "once a game";
    }
}

} // namespace
