// A scripted source for the game's random generator: tests queue the exact
// integers the next draws return and count how many draws were taken.
#pragma once

#include "game/cells/cell_table.h"

#include <initializer_list>
#include <vector>

enum {
    DRAW_QUIET = 32767, // u = 1.0: no random event of the cell rules fires on it
};

struct ScriptedRand {
    std::vector<int> queue; // returned first, in order
    size_t next = 0;
    int taken = 0; // draws taken since the last script
};

inline ScriptedRand scripted_rand;

inline int scripted_rand_next(void) {
    scripted_rand.taken++;
    if (scripted_rand.next < scripted_rand.queue.size())
        return scripted_rand.queue[scripted_rand.next++];
    return DRAW_QUIET;
}

// The next draws return these values, then DRAW_QUIET; the draw count restarts.
inline void script_draws(std::initializer_list<int> values) {
    scripted_rand.queue.assign(values);
    scripted_rand.next = 0;
    scripted_rand.taken = 0;
    rand_set_source(scripted_rand_next);
}

// The unit random number a scripted integer gives.
inline double unit_of(int value) {
    return (double)(float)((float)value / 32767.0f);
}
