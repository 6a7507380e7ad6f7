// Start-up until the first play frame, against the bare decoding of the
// same image files (each as often as start-up reads it) in the same run.
// Usage: startup_bench BUILD_DIR (under an X server).
#include "bench/game/bench_world.h"
#include "engine/core/engine.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/startup.h"

#include <SDL.h>
#include <SDL_image.h>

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

static double decode_all(void) {
    double start = bench_now_ms();
    for (const char *name : start_up_images) {
        std::string path = std::string("mok_datos/") + name;
        SDL_Surface *image = IMG_Load(path.c_str());
        if (!image) fprintf(stderr, "startup_bench: cannot decode %s\n", path.c_str());
        SDL_FreeSurface(image);
    }
    return bench_now_ms() - start;
}

int main(int argc, char **argv) {
    if (argc < 2 || !bench_enter_world(argv[1], 1)) {
        fprintf(stderr, "usage: startup_bench BUILD_DIR (with mok_datos)\n");
        return 1;
    }
    decode_all(); // the files come from the page cache from here on

    double start = bench_now_ms();
    char program[] = "mok";
    char *args[] = {program, nullptr};
    if (!startup_begin(1, args)) return 1;
    startup_load_world();
    play_reset();
    while (logo_fade_count == 0) // the first drawn play frame
        play_frame(0, 0);
    double start_up = bench_now_ms() - start;

    double decoding = decode_all();
    for (int k = 0; k < 2; k++) {
        double again = decode_all();
        if (again < decoding) decoding = again;
    }
    printf("start-up to first play frame: %.1f ms\n", start_up);
    printf("bare decoding of its %zu image reads: %.1f ms\n",
           sizeof start_up_images / sizeof *start_up_images, decoding);
    printf("ratio start-up / decoding: %.2f\n", start_up / decoding);
    eng_shutdown();
    return 0;
}
