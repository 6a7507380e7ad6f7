// How the game shows a cell's size to the player: in thousandths of a world
// unit, to a tenth. The readout, the goal and the records all count in it.
#pragma once

enum {
    SIZE_UNIT_SCALE = 1000, // shown units per world unit
};

// A size in tenths of the shown unit, rounded.
inline int size_tenths(float size) {
    return (int)(size * (float)SIZE_UNIT_SCALE * 10.0f + 0.5f);
}
