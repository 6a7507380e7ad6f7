// The size readout: the player's size against the goal and against the size
// below which it is broken up and sent back, the largest size of this life,
// and the records.
#pragma once

extern float size_best; // the largest size of this life; 0 before the first update

// A new life: the best size starts again from the next update.
void size_readout_reset(void);
// After a step: takes the player's size into the best of this life.
void size_readout_update(int player);
// The readout in the bottom-left corner (between hud_begin and hud_end).
// Nothing without a player.
void size_readout_draw(int player);
