// The size readout: the player's size against the size below which it is
// broken up and sent back, and the largest size of this life.
#pragma once

enum {
    SIZE_READOUT_SCALE = 1000, // sizes are shown in thousandths of a world unit
};

extern float size_best; // the largest size of this life; 0 before the first update

// A size as the readout shows it, in tenths of its unit (rounded).
int size_readout_tenths(float size);
// A new life: the best size starts again from the next update.
void size_readout_reset(void);
// After a step: takes the player's size into the best of this life.
void size_readout_update(int player);
// The readout in the bottom-left corner (between hud_begin and hud_end).
// Nothing without a player.
void size_readout_draw(int player);
