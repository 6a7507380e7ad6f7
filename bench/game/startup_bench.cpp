// Start-up until the first play frame is shown, against the two floors a
// start cannot go below: opening the game's window with its GL context and
// showing one empty frame, and the bare decoding, on one thread, of the
// distinct pictures start-up reads, each once and in its own format. The
// window opens while the pictures decode, so the floor is the larger of the
// two. Each figure is taken in a fresh process, as a start
// is, and the three alternate for a few rounds of the same run; the medians
// are compared. Inside the start, the game's own calls are timed on their
// way (the linker wraps them) to say where the rest goes, in elapsed and in
// processor time: processor time is what the shared machine's load does not
// stretch.
// Usage: game_startup_bench BUILD_DIR (under an X server).
#include "bench/game/bench_world.h"
#include "engine/core/engine.h"
#include "engine/textures/render_target.h"
#include "engine/core/work_ahead.h"
#include "engine/textures/jpeg_rows.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/settings.h"
#include "game/startup.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <dirent.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <sys/wait.h>
#include <vector>

enum {
    ROUNDS = 5,
    PHASES = 3, // start-up is reported in three phases
};

// Where a start's time goes, in milliseconds: elapsed, and processor time of
// the main thread or of the whole process.
enum {
    PART_BEFORE_WINDOW, // settings read, decoding queued
    PART_WINDOW,        // eng_init
    PART_AUDIO,         // the sound device opened
    PART_SOUND,         // music and sound chunks decoded
    PART_LOADING_DRAW,  // loading screen frames drawn (inside the waits too)
    PART_WAIT,          // the main thread waiting for a worker, frames excluded
    PART_LOADING_OTHER, // the rest of loading: textures, cells, adopting the tiles
    PART_FIRST_FRAME,   // the first play frame, its textures sent to GL
    PARTS,
};
static const char *const part_names[PARTS] = {
    "settings and queuing",  "window",
    "sound device",          "sound decoding",
    "loading screen frames", "waiting for workers",
    "rest of loading",       "first play frame",
};

// The distinct pictures start-up reads, each once.
static const char *const start_up_images[] = {
    "logo.png",          "logo.jpg",        "mapa1_fondo.jpg",      "celula0.png",
    "celula1.png",       "celula2.png",     "celula3.png",          "celula4.png",
    "alga1.png",         "alga2.png",       "mapa1_color.jpg",      "mapa1_alfa.jpg",
    "mapa1_sombras.jpg", "mapa1_pared.jpg", "mapa1_pared_alfa.jpg", "mapa1_colision.jpg",
};

// Milliseconds, written by a measuring child process.
typedef struct Timing {
    double total;
    double phase[PHASES];
    double part[PARTS];     // elapsed
    double part_cpu[PARTS]; // main thread's processor time
    double cpu;             // processor time of the whole process
    double main_cpu;        // of the main thread
    double gl_cpu;          // of the GL renderer's own threads
    double other_cpu;       // of the other threads still running at the end (sound)
    double faults;          // minor page faults (fresh memory touched), thousands
    int loading_frames;     // loading screen frames drawn
} Timing;

static Timing timing; // filled by the wrapped calls of the measuring child

static double faults_k(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt / 1e3;
}

static double cpu_ms(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The elapsed and main-thread processor time of a stretch of a start.
typedef struct Stretch {
    double wall, cpu;
} Stretch;

static Stretch stretch_begin(void) {
    return {bench_now_ms(), cpu_ms(CLOCK_THREAD_CPUTIME_ID)};
}

static void stretch_add(const Stretch &begun, int part) {
    timing.part[part] += bench_now_ms() - begun.wall;
    timing.part_cpu[part] += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - begun.cpu;
}

// Adds up, by their names, the processor time of the threads still running
// besides the main one: the software GL renderer's, and the others (sound).
// The decoding workers have ended by then; the process's total keeps theirs.
static void live_threads_cpu(double *gl, double *other) {
    *gl = *other = 0;
    DIR *tasks = opendir("/proc/self/task");
    pid_t self = (pid_t)syscall(SYS_gettid);
    for (struct dirent *e; tasks && (e = readdir(tasks));) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == self) continue;
        std::string task = std::string("/proc/self/task/") + e->d_name;
        char name[64] = "";
        unsigned long long ns = 0;
        FILE *f = fopen((task + "/comm").c_str(), "r");
        if (f) {
            if (!fgets(name, sizeof name, f)) name[0] = 0;
            fclose(f);
        }
        f = fopen((task + "/schedstat").c_str(), "r");
        if (f) {
            if (fscanf(f, "%llu", &ns) != 1) ns = 0;
            fclose(f);
        }
        *(strncmp(name, "llvmpipe", 8) == 0 ? gl : other) += ns / 1e6;
    }
    if (tasks) closedir(tasks);
}

static Stretch start_begun, sound_begun;

// The engine's and the game's functions are wrapped under their C++ names.
#define WRAPPED(name, mangled) name __asm__(mangled)

int WRAPPED(real_eng_init(int, int, int), "__real__Z8eng_initiii");
int WRAPPED(wrap_eng_init(int width, int height, int flags), "__wrap__Z8eng_initiii");
int wrap_eng_init(int width, int height, int flags) {
    stretch_add(start_begun, PART_BEFORE_WINDOW);
    Stretch s = stretch_begin();
    int opened = real_eng_init(width, height, flags);
    stretch_add(s, PART_WINDOW);
    return opened;
}
int WRAPPED(real_eng_open_audio(void), "__real__Z14eng_open_audiov");
int WRAPPED(wrap_eng_open_audio(void), "__wrap__Z14eng_open_audiov");
int wrap_eng_open_audio(void) {
    Stretch s = stretch_begin();
    int opened = real_eng_open_audio();
    stretch_add(s, PART_AUDIO);
    return opened;
}
extern "C" {
// Start-up sets the captions just before it decodes the sound, and the
// music's volume just after.
void __real_SDL_WM_SetCaption(const char *title, const char *icon);
void __wrap_SDL_WM_SetCaption(const char *title, const char *icon) {
    __real_SDL_WM_SetCaption(title, icon);
    sound_begun = stretch_begin();
}
int __real_Mix_VolumeMusic(int volume);
int __wrap_Mix_VolumeMusic(int volume) {
    if (sound_begun.wall) stretch_add(sound_begun, PART_SOUND);
    sound_begun = {};
    return __real_Mix_VolumeMusic(volume);
}
}

// A loading screen frame runs from its rtt_begin to its swap; timing every
// call of the loading callback instead would cost more than the frames.
static int loading; // while startup_load_world runs
static Stretch frame_begun;

void WRAPPED(real_rtt_begin(int), "__real__Z9rtt_begini");
void WRAPPED(wrap_rtt_begin(int arg), "__wrap__Z9rtt_begini");
void wrap_rtt_begin(int arg) {
    if (loading) frame_begun = stretch_begin();
    real_rtt_begin(arg);
}
void WRAPPED(real_eng_swap_buffers(void), "__real__Z16eng_swap_buffersv");
void WRAPPED(wrap_eng_swap_buffers(void), "__wrap__Z16eng_swap_buffersv");
void wrap_eng_swap_buffers(void) {
    real_eng_swap_buffers();
    if (!loading || !frame_begun.wall) return;
    stretch_add(frame_begun, PART_LOADING_DRAW);
    timing.loading_frames += 1;
    frame_begun = {};
}

// A wait, less the loading screen frames drawn inside it.
static int timed_wait(int (*wait)(int), int ticket) {
    Stretch s = stretch_begin();
    double drawing = timing.part[PART_LOADING_DRAW];
    double drawing_cpu = timing.part_cpu[PART_LOADING_DRAW];
    int handed = wait(ticket);
    stretch_add(s, PART_WAIT);
    timing.part[PART_WAIT] -= timing.part[PART_LOADING_DRAW] - drawing;
    timing.part_cpu[PART_WAIT] -= timing.part_cpu[PART_LOADING_DRAW] - drawing_cpu;
    return handed;
}

int WRAPPED(real_work_wait(int), "__real__Z9work_waiti");
int WRAPPED(wrap_work_wait(int ticket), "__wrap__Z9work_waiti");
int wrap_work_wait(int ticket) {
    return timed_wait(real_work_wait, ticket);
}
int WRAPPED(real_work_wait_kept(int), "__real__Z14work_wait_kepti");
int WRAPPED(wrap_work_wait_kept(int ticket), "__wrap__Z14work_wait_kepti");
int wrap_work_wait_kept(int ticket) {
    return timed_wait(real_work_wait_kept, ticket);
}

static Timing decode_floor(void) {
    Timing t = {};
    double start = bench_now_ms();
    double cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), faults = faults_k();
    for (const char *name : start_up_images) {
        // A JPEG in its own format (one byte a pixel for grey) row by row,
        // anything else whole through SDL_image.
        std::string path = std::string("mok_datos/") + name;
        JpegRows rows;
        int decoded = 0;
        if (jpeg_rows_open(&rows, path.c_str())) {
            while (jpeg_rows_next(&rows))
                ;
            decoded = rows.rows_read == rows.height;
            jpeg_rows_close(&rows);
        } else {
            SDL_Surface *image = IMG_Load(path.c_str());
            decoded = image != nullptr;
            SDL_FreeSurface(image);
        }
        if (!decoded) fprintf(stderr, "startup_bench: cannot decode %s\n", path.c_str());
    }
    t.total = bench_now_ms() - start;
    t.cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    t.faults = faults_k() - faults;
    return t;
}

// The game's window, as start-up opens it, with one empty frame shown.
static Timing window_floor(void) {
    Timing t = {};
    int width, height, flags;
    settings_locate(1); // mok.ini in the working folder, as the game finds it there
    settings_load(&width, &height, &flags);
    double start = bench_now_ms();
    double cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), faults = faults_k();
    if (!eng_init(width, height, flags)) return t;
    rtt_begin(RTT_CLEAR);
    rtt_end();
    eng_swap_buffers();
    t.total = bench_now_ms() - start;
    t.cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    t.faults = faults_k() - faults;
    eng_shutdown();
    return t;
}

// Phases: to the open window with sound, the world loaded, the first play
// frame shown.
static Timing start_up(void) {
    char program[] = "mok";
    char *args[] = {program, nullptr};
    double cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), main_cpu = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    double faults = faults_k();
    start_begun = stretch_begin();
    double start = start_begun.wall;
    if (startup_begin(1, args) != STARTUP_READY) return {};
    Stretch world = stretch_begin();
    double begun = world.wall;
    loading = 1;
    startup_load_world();
    loading = 0;
    stretch_add(world, PART_LOADING_OTHER);
    for (int k : {PART_LOADING_DRAW, PART_WAIT}) {
        timing.part[PART_LOADING_OTHER] -= timing.part[k];
        timing.part_cpu[PART_LOADING_OTHER] -= timing.part_cpu[k];
    }
    Stretch first = stretch_begin();
    double loaded = first.wall;
    play_reset();
    while (logo_fade_count == 0) // the first drawn play frame
        play_frame(0, 0);
    eng_swap_buffers();
    stretch_add(first, PART_FIRST_FRAME);
    double shown = bench_now_ms();
    Timing t = timing;
    t.total = shown - start;
    t.phase[0] = begun - start;
    t.phase[1] = loaded - begun;
    t.phase[2] = shown - loaded;
    t.cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    t.main_cpu = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - main_cpu;
    live_threads_cpu(&t.gl_cpu, &t.other_cpu);
    t.faults = faults_k() - faults;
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

// The medians of each figure over the rounds.
static Timing medians(const std::vector<Timing> &rounds) {
    Timing m = {};
    auto of = [&](double Timing::*field) {
        std::vector<double> v;
        for (const Timing &t : rounds)
            v.push_back(t.*field);
        return median(v);
    };
    auto of_part = [&](double(Timing::*field)[PARTS], int k) {
        std::vector<double> v;
        for (const Timing &t : rounds)
            v.push_back((t.*field)[k]);
        return median(v);
    };
    m.total = of(&Timing::total);
    m.cpu = of(&Timing::cpu);
    m.main_cpu = of(&Timing::main_cpu);
    m.gl_cpu = of(&Timing::gl_cpu);
    m.other_cpu = of(&Timing::other_cpu);
    m.faults = of(&Timing::faults);
    for (int k = 0; k < PARTS; k++) {
        m.part[k] = of_part(&Timing::part, k);
        m.part_cpu[k] = of_part(&Timing::part_cpu, k);
    }
    for (int k = 0; k < PHASES; k++) {
        std::vector<double> v;
        for (const Timing &t : rounds)
            v.push_back(t.phase[k]);
        m.phase[k] = median(v);
    }
    std::vector<double> frames;
    for (const Timing &t : rounds)
        frames.push_back(t.loading_frames);
    m.loading_frames = (int)median(frames);
    return m;
}

int main(int argc, char **argv) {
    if (argc < 2 || !bench_enter_world(argv[1], 1)) {
        fprintf(stderr, "usage: startup_bench BUILD_DIR (with mok_datos)\n");
        return 1;
    }
    in_child(decode_floor); // the files come from the page cache from here on

    std::vector<Timing> window, decoding, start;
    for (int round = 0; round < ROUNDS; round++) {
        Timing w = in_child(window_floor), d = in_child(decode_floor), s = in_child(start_up);
        if (!w.total || !d.total || !s.total) {
            fprintf(stderr, "startup_bench: a measurement failed\n");
            return 1;
        }
        window.push_back(w);
        decoding.push_back(d);
        start.push_back(s);
    }
    Timing w = medians(window), d = medians(decoding), s = medians(start);
    printf("start-up, medians of %d rounds, each in a fresh process (processor time and "
           "thousands of page faults in brackets):\n",
           ROUNDS);
    printf("  window floor (window, GL context, one empty frame shown): %.1f ms (%.1f, %.1fk)\n",
           w.total, w.cpu, w.faults);
    printf("  decoding floor (%zu distinct pictures, each once in its own format, on one "
           "thread): %.1f ms (%.1f, %.1fk)\n",
           sizeof start_up_images / sizeof *start_up_images, d.total, d.cpu, d.faults);
    printf("  start-up to first play frame shown: %.1f ms (%.1f, %.1fk; processor time of the "
           "main thread %.1f, decoding workers %.1f, GL renderer's threads %.1f, sound's thread "
           "%.1f)\n",
           s.total, s.cpu, s.faults, s.main_cpu, s.cpu - s.main_cpu - s.gl_cpu - s.other_cpu,
           s.gl_cpu, s.other_cpu);
    printf("    window and sound %.1f, world %.1f, first play frame %.1f\n", s.phase[0], s.phase[1],
           s.phase[2]);
    printf("    on the main thread, elapsed (its processor time):\n");
    for (int k = 0; k < PARTS; k++)
        printf("      %-22s %7.1f ms (%.1f)\n", part_names[k], s.part[k], s.part_cpu[k]);
    printf("      loading screen frames drawn: %d\n", s.loading_frames);
    printf("  processor time, start-up / both floors: %.2f\n", s.cpu / (w.cpu + d.cpu));
    // The window opens while the workers decode, so a start can go no lower
    // than the larger floor; their sum is the bound of a start on one core.
    printf("  start-up / sum of the floors: %.2f\n", s.total / (w.total + d.total));
    printf("start-up / floors: %.2f\n", s.total / std::max(w.total, d.total));
    return 0;
}
