// Requests from outside the game to end it: the signals a session or a
// terminal sends (SIGTERM, SIGINT, SIGHUP), the display going away, and the
// game's window destroyed by another program.
#pragma once

#include <SDL.h>

enum {
    ENG_QUIT_GRACE_S = 5,      // a quit request not honoured by then ends the process at once
    ENG_EXIT_DISPLAY_LOST = 1, // exit status when the X display connection breaks
    ENG_EXIT_QUIT_STUCK = 1,   // exit status when the grace time runs out
    ENG_EXIT_WINDOW_LOST = 1,  // exit status when the display refuses a request (a window gone)
};

// Makes SIGTERM, SIGINT and SIGHUP quit requests: the handler only records
// the request, and the loaders, the frame loop and the notice box honour it,
// so the game ends cleanly. A process still running ENG_QUIT_GRACE_S seconds
// after the first request ends at once with a message. A lost connection to
// the X display ends the process at once with a message, without calling
// back into the windowing system; so does an error the display returns that
// no library was waiting for, most often the game's window destroyed by
// another program, told in one line. Calling it again changes nothing.
void eng_catch_quit_requests(void);
// 1 once a quit signal has arrived, else 0. Safe from any thread.
int eng_quit_requested(void);
// A reader of the file at path whose reads fail, with SDL's error "the game
// is quitting", once a quit has been requested: a decoder part way through a
// long file then stops at its next read. Closing it closes the file. Null
// when the file cannot be opened, SDL's error saying why.
SDL_RWops *eng_quit_reader(const char *path);
