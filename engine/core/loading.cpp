#include "engine/core/loading.h"

EngCallback loading_callback;
void (*progress_function)(void);

EngCallback eng_set_loading_callback(EngCallback callback) {
    loading_callback = callback;
    return callback;
}

void eng_loading_tick(void) {
    if (loading_callback) loading_callback(0, 0);
}

void eng_progress_hook(void) {
    if (progress_function) progress_function();
}
