// Start-up until the first play frame is shown, against the two floors a
// start cannot go below: opening the game's window with its GL context and
// showing one empty frame, and the bare decoding, on one thread, of the image
// reads start-up makes. Each figure is taken in a fresh process, as a start
// is, and the three alternate for a few rounds of the same run; the medians
// are compared.
// Usage: game_startup_bench BUILD_DIR (under an X server).
#include "bench/game/bench_world.h"
#include "engine/core/engine.h"
#include "engine/textures/render_target.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/settings.h"
#include "game/startup.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <sys/wait.h>
#include <vector>

enum {
    ROUNDS = 5,
    PHASES = 3, // start-up is reported in three phases
};

static const char *const start_up_images[] = {
    "logo.png",
    "logo.jpg",
    "mapa1_fondo.jpg",
    "mapa1_fondo.jpg",
    "celula0.png",
    "celula1.png",
    "celula2.png",
    "celula3.png",
    "celula4.png",
    "alga1.png",
    "alga2.png",
    "mapa1_color.jpg",
    "mapa1_alfa.jpg",
    "mapa1_sombras.jpg",
    "mapa1_alfa.jpg",
    "mapa1_pared.jpg",
    "mapa1_pared_alfa.jpg",
    "mapa1_colision.jpg",
};

// Milliseconds, written by a measuring child process.
typedef struct Timing {
    double total;
    double phase[PHASES];
} Timing;

static Timing decode_floor(void) {
    Timing t = {};
    double start = bench_now_ms();
    for (const char *name : start_up_images) {
        std::string path = std::string("mok_datos/") + name;
        SDL_Surface *image = IMG_Load(path.c_str());
        if (!image) fprintf(stderr, "startup_bench: cannot decode %s\n", path.c_str());
        SDL_FreeSurface(image);
    }
    t.total = bench_now_ms() - start;
    return t;
}

// The game's window, as start-up opens it, with one empty frame shown.
static Timing window_floor(void) {
    Timing t = {};
    int width, height, flags;
    settings_locate(1); // mok.ini in the working folder, as the game finds it there
    settings_load(&width, &height, &flags);
    double start = bench_now_ms();
    if (!eng_init(width, height, flags)) return t;
    rtt_begin(RTT_CLEAR);
    rtt_end();
    eng_swap_buffers();
    t.total = bench_now_ms() - start;
    eng_shutdown();
    return t;
}

// Phases: to the open window with sound, the world loaded, the first play
// frame shown.
static Timing start_up(void) {
    Timing t = {};
    char program[] = "mok";
    char *args[] = {program, nullptr};
    double start = bench_now_ms();
    if (!startup_begin(1, args)) return t;
    double begun = bench_now_ms();
    startup_load_world();
    double loaded = bench_now_ms();
    play_reset();
    while (logo_fade_count == 0) // the first drawn play frame
        play_frame(0, 0);
    eng_swap_buffers();
    double shown = bench_now_ms();
    t = {shown - start, {begun - start, loaded - begun, shown - loaded}};
    eng_shutdown();
    return t;
}

// Runs one measurement in a child process of its own; a zero total when it failed.
static Timing in_child(Timing (*measure)(void)) {
    Timing t = {};
    int fds[2];
    if (pipe(fds) != 0) return t;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Timing mine = measure();
        ssize_t written = write(fds[1], &mine, sizeof mine);
        _exit(written == (ssize_t)sizeof mine ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0 && read(fds[0], &t, sizeof t) != (ssize_t)sizeof t) t = {};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return t;
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char **argv) {
    if (argc < 2 || !bench_enter_world(argv[1], 1)) {
        fprintf(stderr, "usage: startup_bench BUILD_DIR (with mok_datos)\n");
        return 1;
    }
    in_child(decode_floor); // the files come from the page cache from here on

    std::vector<double> window, decoding, total, phase[PHASES];
    for (int round = 0; round < ROUNDS; round++) {
        Timing w = in_child(window_floor), d = in_child(decode_floor), s = in_child(start_up);
        if (!w.total || !d.total || !s.total) {
            fprintf(stderr, "startup_bench: a measurement failed\n");
            return 1;
        }
        window.push_back(w.total);
        decoding.push_back(d.total);
        total.push_back(s.total);
        for (int k = 0; k < PHASES; k++)
            phase[k].push_back(s.phase[k]);
    }
    double floor_window = median(window), floor_decoding = median(decoding);
    double start_up_ms = median(total);
    printf("start-up, medians of %d rounds, each in a fresh process:\n", ROUNDS);
    printf("  window floor (window, GL context, one empty frame shown): %.1f ms\n", floor_window);
    printf("  decoding floor (%zu image reads on one thread): %.1f ms\n",
           sizeof start_up_images / sizeof *start_up_images, floor_decoding);
    printf("  start-up to first play frame shown: %.1f ms (window and sound %.1f, world %.1f, "
           "first play frame %.1f)\n",
           start_up_ms, median(phase[0]), median(phase[1]), median(phase[2]));
    printf("start-up / floors: %.2f\n", start_up_ms / (floor_window + floor_decoding));
    return 0;
}
