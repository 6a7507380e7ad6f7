#include "engine/core/clock.h"

#include <algorithm>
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

// The cheap bound is never behind SDL's clock read before it, and never
// further ahead of the clock read after it than a coarse step or two and
// rounding: so a wait for the next frame is never cut short nor held a frame
// too long. Being descheduled between the reads only narrows the gap.
TEST(Clock, TheBoundIsNeverBehindTheClockNorFarAhead) {
    fake_now = 777;
    eng_set_clock(fake_ticks, fake_delay);
    EXPECT_EQ(eng_ticks_at_most(), 777u); // a replaced clock is the bound itself

    eng_set_clock(nullptr, nullptr);
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    eng_ticks();
    Uint32 start = SDL_GetTicks(), widest = 0;
    while (SDL_GetTicks() - start < 60) {
        Uint32 before = SDL_GetTicks();
        Uint32 bound = eng_ticks_at_most();
        Uint32 after = SDL_GetTicks();
        ASSERT_GE(bound, before);
        if (bound > after) widest = std::max(widest, bound - after);
    }
    EXPECT_LE(widest, 30u);
    SDL_Quit();
}

} // namespace
