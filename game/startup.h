// Start-up: the command line, the settings file, the window, sound, every
// texture, the camera, the cells, the algae and the level, then play.
#pragma once

// Loads the music and the sound chunks and starts them; failed files stay null.
void startup_open_sound(void);
// Creates the 114 cells of the level in birth order. The number created.
int startup_create_cells(void);
// Queues every image startup_load_world reads, in its order, and the level's
// layers, to be decoded and cut on worker threads from now on.
void startup_load_ahead(void);
// Makes every texture, the camera, the cells, the algae and the level, with
// the loading screen shown from the camera on, then stops the workers. Failed
// parts stay 0.
void startup_load_world(void);
// What startup_begin came to.
enum {
    STARTUP_FAILED = 0, // after telling what failed
    STARTUP_READY = 1,  // the window is open
    STARTUP_QUIT = 2,   // a quit was requested before the window opened
};
// Everything before loading: safe mode, the data folder, the safe-mode
// notice, the settings, the window, sound and captions. One of the above.
int startup_begin(int argc, char **argv);
// The whole program: 0 after a normal end of play, after answering --help or
// --version, or after a quit request (a quit signal at any moment); 1 when the
// data or the window could not be found or opened, even when a quit was
// requested meanwhile.
int game_main(int argc, char **argv);
