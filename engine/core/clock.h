// The game's clock, behind a seam so tests can step time without waiting.
#pragma once

#include <SDL.h>

typedef Uint32 (*ClockTicksFn)(void);
typedef void (*ClockDelayFn)(Uint32 ms);

// Milliseconds since SDL started (SDL_GetTicks unless replaced).
Uint32 eng_ticks(void);
// Sleeps ms milliseconds (SDL_Delay unless replaced).
void eng_delay(Uint32 ms);
// Replaces the clock; null arguments restore SDL's.
void eng_set_clock(ClockTicksFn ticks, ClockDelayFn delay);
