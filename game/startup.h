// Start-up: the command line, the settings file, the window, sound, every
// texture, the camera, the cells, the algae and the level, then play.
#pragma once

// Takes the music and the sound chunks, as made ready ahead or loaded now,
// and starts them; failed files stay null (each told in one line on standard
// error while the mixer is open), a sound too large to be the game's among
// them.
void startup_open_sound(void);
// Creates the 114 cells of the level in birth order. The number created.
int startup_create_cells(void);
// Checks the files without which there is no game (the level's pictures, its
// collision map, the player's picture and the font) before anything opens.
// 1, or 0 with the first unusable file and why kept for startup_tell_failure.
int startup_check_files(void);
// Tells the player, in the notice box and on standard error, of each
// picture of the level that will show wrongly, one line each naming it and
// what is wrong: not of the size the level is cut from, or a mask whose
// pixels are not of 24 bits. Start-up then goes on with them as they are.
// The number told.
int startup_check_level(void);
// Makes the level mesh: its colour, shadow and wall layers and its collision
// map. 1, or 0 with the failing file kept for startup_tell_failure; the level
// keeps the layers made before the failure.
int startup_load_level(void);
// Queues every image startup_load_world reads, the music and the sounds
// (not in safe mode), in its order, and the level's layers, to be decoded,
// read and cut on worker threads from now on.
void startup_load_ahead(void);
// Makes every texture, the camera, the sound (not in safe mode), the cells,
// the algae and the level, with the loading screen shown from the camera on,
// then stops the workers. Files
// play can go without are told in one line each on standard error and stay 0.
// 1, or 0 when an essential file failed (kept for startup_tell_failure) or a
// quit was requested; loading stops there.
int startup_load_world(void);
// What startup_begin came to.
enum {
    STARTUP_FAILED = 0, // the reason is kept for startup_tell_failure
    STARTUP_READY = 1,  // the window is open
    STARTUP_QUIT = 2,   // a quit was requested before the window opened
};
// Everything before loading: safe mode, the data folder, the safe-mode
// notice, the settings, the essential files, the window, the mixer and
// captions.
// One of the above.
int startup_begin(int argc, char **argv);
// Shuts the engine down and tells the player why the game cannot start, in
// the notice box and on standard error.
void startup_tell_failure(void);
// The whole program: 0 after a normal end of play, after answering --help or
// --version, or after a quit request (a quit signal at any moment); 1 when the
// game could not start (after telling why), even when a quit was requested
// meanwhile.
int game_main(int argc, char **argv);
