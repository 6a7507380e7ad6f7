#include "engine/core/loading.h"

#include "engine/core/quit_request.h"

EngCallback loading_callback;
void (*progress_function)(void);

EngCallback eng_set_loading_callback(EngCallback callback) {
    loading_callback = callback;
    return callback;
}

void eng_loading_tick(void) {
    // Once the game is quitting, loading only winds down: nothing is drawn.
    if (loading_callback && !eng_quit_requested()) loading_callback(0, 0);
}

void eng_progress_hook(void) {
    if (progress_function) progress_function();
}
