#include "engine/core/clock.h"

#include <gtest/gtest.h>

namespace {

Uint32 fake_now;
Uint32 fake_slept;

Uint32 fake_ticks(void) {
    return fake_now;
}
void fake_delay(Uint32 ms) {
    fake_slept += ms;
    fake_now += ms;
}

TEST(Clock, ReplacedClockIsUsedAndNullRestoresSdl) {
    fake_now = 5000;
    fake_slept = 0;
    eng_set_clock(fake_ticks, fake_delay);
    EXPECT_EQ(eng_ticks(), 5000u);
    eng_delay(33);
    EXPECT_EQ(fake_slept, 33u);
    EXPECT_EQ(eng_ticks(), 5033u);

    eng_set_clock(nullptr, nullptr);
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    Uint32 before = eng_ticks();
    eng_delay(2);
    EXPECT_GE(eng_ticks(), before + 2); // SDL's own clock moves with the delay
    EXPECT_EQ(fake_slept, 33u);
    SDL_Quit();
}

} // namespace
