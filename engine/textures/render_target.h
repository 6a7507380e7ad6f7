// Drawing into a texture instead of the window.
#pragma once

enum {
    RTT_CLEAR = 0x10000, // rtt_begin: clear the framebuffer to grey first
};

extern int rtt_target; // current target texture, 0 for the window

// Bits 0-15: target texture (0: the window); RTT_CLEAR: clear first.
void rtt_begin(int arg);
// Copies the target-sized corner of the framebuffer into the target's GL copy.
void rtt_end(void);
