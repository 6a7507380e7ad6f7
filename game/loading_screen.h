// The loading screen: the loading logo revealed left to right on white while
// start-up loads its files, redrawn at most once every 31 ms.
#pragma once

extern int loading_ticks;  // calls so far, drawn or not
extern float loading_fade; // strength of the picture, 0.1 more per drawn frame up to 1

// The loading callback. Always 0 (the engine ignores it).
int loading_screen_draw(int, int);
// The revealed fraction of the logo for a number of calls, 0..1.
float loading_progress(int ticks);
