// The game's clock, behind a seam so tests can step time without waiting.
#pragma once

#include <SDL.h>

typedef Uint32 (*ClockTicksFn)(void);
typedef void (*ClockDelayFn)(Uint32 ms);

// Milliseconds since SDL started (SDL_GetTicks unless replaced).
Uint32 eng_ticks(void);
// A value eng_ticks() cannot exceed at this moment, read far more cheaply
// when an exact reading was taken a few ms ago: for callers that only need
// to know that a time has not come yet. The exact reading otherwise, and
// always when tests replace the clock.
Uint32 eng_ticks_at_most(void);
// Sleeps ms milliseconds (SDL_Delay unless replaced).
void eng_delay(Uint32 ms);
// Replaces the clock; null arguments restore SDL's.
void eng_set_clock(ClockTicksFn ticks, ClockDelayFn delay);
