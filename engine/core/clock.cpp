#include "engine/core/clock.h"

#include <time.h>

// How far the coarse clock may move past an exact reading before the bound
// from it is no longer trusted (its rate and the exact clock's differ by
// less than a part in a thousand).
static const Uint32 CLOCK_TRUSTED_MS = 16;

static ClockTicksFn clock_ticks = SDL_GetTicks; // replaced by tests that step time
static ClockDelayFn clock_delay = SDL_Delay;

// The last exact reading of SDL's clock and the coarse clock at that moment,
// for eng_ticks_at_most.
static struct {
    int valid;
    Uint32 exact_ms;
    Uint64 coarse_ms;
    Uint32 lag_ms; // the coarse clock's step, and 2 ms for rounding both to ms
} clock_mark;

// The system's coarse monotonic clock in ms: one step per timer tick, read
// without asking the hardware, about a tenth of the cost of SDL's clock.
static Uint64 clock_coarse_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (Uint64)now.tv_sec * 1000u + (Uint64)now.tv_nsec / 1000000u;
}

Uint32 eng_ticks(void) {
    Uint32 now = clock_ticks();
    if (clock_ticks == SDL_GetTicks) {
        if (!clock_mark.lag_ms) {
            struct timespec step;
            clock_getres(CLOCK_MONOTONIC_COARSE, &step);
            clock_mark.lag_ms = (Uint32)((step.tv_nsec + 999999) / 1000000) + 2;
        }
        clock_mark = {1, now, clock_coarse_ms(), clock_mark.lag_ms};
    }
    return now;
}

Uint32 eng_ticks_at_most(void) {
    if (clock_ticks != SDL_GetTicks || !clock_mark.valid) return eng_ticks();
    Uint64 moved = clock_coarse_ms() - clock_mark.coarse_ms;
    if (moved > CLOCK_TRUSTED_MS) return eng_ticks();
    return clock_mark.exact_ms + (Uint32)moved + clock_mark.lag_ms;
}

void eng_delay(Uint32 ms) {
    clock_delay(ms);
}

void eng_set_clock(ClockTicksFn ticks, ClockDelayFn delay) {
    clock_ticks = ticks ? ticks : SDL_GetTicks;
    clock_delay = delay ? delay : SDL_Delay;
    clock_mark.valid = 0;
}
