// The loading callback: loaders tick it between files and the image composer
// once per row, so the game's loading screen keeps moving while files load.
#pragma once

// Callbacks receive two integers that are always 0. The frame callback's
// result is the loop's stop request; the loading callback's is ignored.
typedef int (*EngCallback)(int, int);

extern EngCallback loading_callback;    // called by eng_loading_tick; null for none
extern void (*progress_function)(void); // called by eng_progress_hook; null for none

// Install (or clear with null) the loading callback; returns the callback passed.
EngCallback eng_set_loading_callback(EngCallback callback);
// Redraw the loading screen, if a loading callback is installed and no quit
// has been requested.
void eng_loading_tick(void);
// Called once per composed image row; runs progress_function if set.
void eng_progress_hook(void);
