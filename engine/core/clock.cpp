#include "engine/core/clock.h"

static ClockTicksFn clock_ticks = SDL_GetTicks; // replaced by tests that step time
static ClockDelayFn clock_delay = SDL_Delay;

Uint32 eng_ticks(void) {
    return clock_ticks();
}

void eng_delay(Uint32 ms) {
    clock_delay(ms);
}

void eng_set_clock(ClockTicksFn ticks, ClockDelayFn delay) {
    clock_ticks = ticks ? ticks : SDL_GetTicks;
    clock_delay = delay ? delay : SDL_Delay;
}
