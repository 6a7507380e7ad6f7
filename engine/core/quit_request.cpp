#include "engine/core/quit_request.h"

#include <X11/Xlib.h>
#include <atomic>
#include <signal.h>
#include <string.h>
#include <unistd.h>

// Set by the signal handler and read by the main thread and the loaders'
// threads; lock-free, so the handler may touch it.
static std::atomic<int> quit_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets it");

static const int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls from here on: these run inside signal and
// Xlib error handlers, where the program's state may be anything.
static void leave_now(const char *message, int status) {
    ssize_t written = write(STDERR_FILENO, message, strlen(message));
    (void)written; // nothing better can be done about a failed write
    _exit(status);
}

static void on_quit_signal(int) {
    // The first request starts the grace time; the rest change nothing.
    if (quit_signalled.exchange(1) == 0) alarm(ENG_QUIT_GRACE_S);
}

static void on_grace_over(int) {
    leave_now("mok: the game did not end after the quit request; leaving at once\n",
              ENG_EXIT_QUIT_STUCK);
}

// Xlib calls this when the connection to the display breaks. Its default
// handler calls exit, whose handlers would shut SDL down over the dead
// connection and wait on it forever; nothing here touches the display.
static int on_display_lost(Display *) {
    leave_now("mok: lost the connection to the display\n", ENG_EXIT_DISPLAY_LOST);
    return 0;
}

// Xlib calls this for an error of a request that no library waits for.
// Its default handler prints the raw error and calls exit, whose handlers
// would go on drawing into a window that is gone.
static int on_display_error(Display *, XErrorEvent *error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        leave_now("mok: the game's window went away (closed by another program)\n",
                  ENG_EXIT_WINDOW_LOST);
    leave_now("mok: the display refused one of the game's requests\n", ENG_EXIT_WINDOW_LOST);
    return 0;
}

static void catch_signal(int number, void (*handler)(int)) {
    struct sigaction action;
    // A signal the program was started ignoring (under nohup, or as a
    // background job of a shell) stays ignored.
    if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and waits go on: the request is honoured where the
    // game polls it, not by failing whatever call it arrived in.
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void eng_catch_quit_requests(void) {
    // Set before SDL starts, so SDL leaves these signals to the game.
    for (int number : QUIT_SIGNALS)
        catch_signal(number, on_quit_signal);
    catch_signal(SIGALRM, on_grace_over);
    // One handler for the whole process: every display connection made later
    // (SDL's, the GL driver's, the notice box's) is covered.
    XSetIOErrorHandler(on_display_lost);
    // SDL's own handler, set when its video starts, passes errors on to this one.
    XSetErrorHandler(on_display_error);
}

int eng_quit_requested(void) {
    return quit_signalled.load();
}

// The quit reader's calls pass on to the file's own reader, kept in data1.
static SDL_RWops *quit_reader_file(SDL_RWops *reader) {
    return (SDL_RWops *)reader->hidden.unknown.data1;
}

static int quit_reader_read(SDL_RWops *reader, void *bytes, int size, int count) {
    if (eng_quit_requested()) {
        SDL_SetError("the game is quitting");
        return -1;
    }
    return SDL_RWread(quit_reader_file(reader), bytes, size, count);
}

static int quit_reader_seek(SDL_RWops *reader, int offset, int whence) {
    return SDL_RWseek(quit_reader_file(reader), offset, whence);
}

static int quit_reader_write(SDL_RWops *, const void *, int, int) {
    SDL_SetError("the file is only read");
    return -1;
}

static int quit_reader_close(SDL_RWops *reader) {
    int closed = SDL_RWclose(quit_reader_file(reader));
    SDL_FreeRW(reader);
    return closed;
}

SDL_RWops *eng_quit_reader(const char *path) {
    SDL_RWops *file = path ? SDL_RWFromFile(path, "rb") : nullptr;
    SDL_RWops *reader = file ? SDL_AllocRW() : nullptr;
    if (!reader) {
        if (file) SDL_RWclose(file);
        return nullptr;
    }
    reader->hidden.unknown.data1 = file;
    reader->read = quit_reader_read;
    reader->seek = quit_reader_seek;
    reader->write = quit_reader_write;
    reader->close = quit_reader_close;
    return reader;
}
