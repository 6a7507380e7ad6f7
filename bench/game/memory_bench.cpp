// Peak resident memory of a start and 30 s of play, against what the tables
// must hold and the window's own floor (the window, its GL context and one
// empty frame, in a fresh process): the level's tile surfaces that can show,
// the GL copies of the tiles in view (the most at any time) and the
// collision map. The other loaded parts are printed beside it, to say where
// the rest goes.
// Usage: memory_bench BUILD_DIR (under an X server).
#include "bench/game/bench_world.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/mesh/mesh_table_internal.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table_internal.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/settings.h"
#include "game/startup.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <set>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>

static const double PLAY_SECONDS = 30.0;
static const double STEER_SECONDS = 2.5; // the player changes direction this often
static const double MB = 1024.0 * 1024.0;

static double peak_rss_bytes(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024.0;
}

static double resident_bytes(void) {
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    return (double)resident * sysconf(_SC_PAGESIZE);
}

// The window floor's peak, in a child process of its own.
static double window_floor_bytes(void) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
        int width, height, flags;
        settings_locate(1);
        settings_load(&width, &height, &flags);
        double peak = 0;
        if (eng_init(width, height, flags)) {
            rtt_begin(RTT_CLEAR);
            rtt_end();
            eng_swap_buffers();
            peak = peak_rss_bytes();
            eng_shutdown();
        }
        _exit(write(fds[1], &peak, sizeof peak) == (ssize_t)sizeof peak ? 0 : 1);
    }
    close(fds[1]);
    double peak = 0;
    if (pid > 0 && read(fds[0], &peak, sizeof peak) != (ssize_t)sizeof peak) peak = 0;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return peak;
}

static size_t surface_bytes(int texture) {
    const SDL_Surface *s = tex_surface(texture);
    return s ? (size_t)s->pitch * s->h : 0;
}

// Holds one arrow key for a while, then another: the camera sweeps the cave.
static void steer(double seconds) {
    static const int keys[] = {SDLK_DOWN, SDLK_LEFT, SDLK_DOWN, SDLK_RIGHT, SDLK_UP};
    int turn = (int)(seconds / STEER_SECONDS) % (int)(sizeof keys / sizeof *keys);
    for (int key : keys)
        input_down[input_key_index(key)] = key == keys[turn];
}

int main(int argc, char **argv) {
    if (argc < 2 || !bench_enter_world(argv[1], 1)) {
        fprintf(stderr, "usage: memory_bench BUILD_DIR (with mok_datos)\n");
        return 1;
    }
    double window = window_floor_bytes();
    char program[] = "mok";
    char *args[] = {program, nullptr};
    if (startup_begin(1, args) != STARTUP_READY) return 1;
    startup_load_world();
    double loaded_peak = peak_rss_bytes();
    play_reset();
    menu_open = 0;

    // The level's tile textures.
    std::set<int> tiles;
    const MeshRecord *level = mesh_record(level_mesh);
    if (!level) return 1;
    for (int layer = 0; layer < 3; layer++)
        for (int row = 0; row < level->rows; row++)
            for (int col = 0; col < level->cols; col++) {
                int t = (int)(mesh_get_tile(level_mesh, layer, col, row) & 0xFFFF);
                if (t) tiles.insert(t);
            }
    // Only tiles that can show count towards what the game must hold.
    size_t tile_bytes = 0, hidden_bytes = 0, other_bytes = 0;
    std::vector<int> showing;
    for (int t = 1; tex_record(t); t++) {
        size_t bytes = surface_bytes(t);
        if (!tiles.count(t))
            other_bytes += bytes;
        else if (tex_pixels_can_show(tex_surface(t))) {
            tile_bytes += bytes;
            showing.push_back(t);
        } else
            hidden_bytes += bytes;
    }
    size_t map_bytes = (size_t)level->collision_width * level->collision_height;
    size_t sound_bytes = 0;
    for (Mix_Chunk *chunk :
         {sound_ambient, sound_fusion1, sound_fusion2, sound_fusion3, sound_fragment})
        sound_bytes += chunk ? chunk->alen : 0;

    size_t most_in_gl = 0;
    double start = bench_now_ms() / 1000.0, now = start;
    while (now - start < PLAY_SECONDS) {
        steer(now - start);
        bench_full_frame();
        size_t in_gl = 0;
        for (int t : showing)
            if (tex_record(t)->flags & TEX_IN_GL) in_gl += surface_bytes(t);
        most_in_gl = std::max(most_in_gl, in_gl);
        now = bench_now_ms() / 1000.0;
    }
    double peak = peak_rss_bytes(), resident = resident_bytes();
    double tables = window + (double)(tile_bytes + most_in_gl + map_bytes);
    printf("peak resident memory of a start and %.0f s of play: %.1f MB\n", PLAY_SECONDS,
           peak / MB);
    printf("  tables: window floor %.1f MB, tile surfaces that can show %.1f MB, tiles in GL at "
           "most %.1f MB, collision map %.1f MB; together %.1f MB\n",
           window / MB, tile_bytes / MB, most_in_gl / MB, map_bytes / MB, tables / MB);
    printf("  peak by the end of loading %.1f MB, resident at the end of play %.1f MB\n",
           loaded_peak / MB, resident / MB);
    printf("  besides: %zu tile surfaces of which %.1f MB cannot show, other textures %.1f MB, "
           "sound chunks %.1f MB\n",
           tiles.size(), hidden_bytes / MB, other_bytes / MB, sound_bytes / MB);
    printf("peak RSS / tables: %.2f\n", peak / tables);
    printf("peak RSS: %.1f MB\n", peak / MB);
    eng_shutdown();
    return 0;
}
