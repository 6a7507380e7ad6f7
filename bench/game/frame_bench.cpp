// The play frame's body with the full world, pacing off, against its floor
// drawn in the same run: only the primitives the frame drew (level tiles, cells, ring, marks, the
// play overlays' text) whose corners and texels can pass the alpha test, with the same textures,
// already uploaded, at the same depths, with the same blend modes and depth test and in the same
// order, cleared and swapped as a frame is. The frame's primitives are recorded through wrapped GL
// calls (linked with --wrap). Usage: frame_bench BUILD_DIR RESOLUTION
// [SIZE] (1: 640 x 480, 3: 1024 x 768); with a size, the player's cell is held at that shown size
// with the zoom on, so the camera stands back and more of the level's tiles are in view.
#include "bench/game/bench_world.h"
#include "engine/camera/camera.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table_internal.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/game_state.h"
#include "game/play_frame.h"
#include "game/size_units.h"
#include "game/startup.h"
#include "game/zoom.h"

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <map>
#include <string.h>
#include <vector>

enum {
    WARM_UP_FRAMES = 60,
    MEASURED_FRAMES = 200,
};

// A fragment whose alpha is at most this fails the engine's alpha test.
static const float ALPHA_TEST = 0.1f;

// --- recording the frame's primitives ----------------------------------------

typedef struct Vertex {
    float rgba[4], st[2], xyz[3];
} Vertex;

typedef struct Prim {
    GLenum mode;
    int textured, depth_test;
    GLuint texture;
    GLenum blend_src, blend_dst;
    int matrices; // index into Frame::matrices
    std::vector<Vertex> v;
} Prim;

typedef struct Matrices {
    float projection[16], modelview[16];
} Matrices;

typedef struct Frame {
    std::vector<Prim> prims;
    std::vector<Matrices> matrices;
} Frame;

// GL state as the wrapped calls leave it.
static struct {
    int recording;
    Frame frame;
    int textured, depth_test = 1;
    GLuint texture;
    GLenum mode;
    GLenum blend_src = GL_SRC_ALPHA, blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    float rgba[4] = {1, 1, 1, 1}, st[2];
    int in_strip;
    std::vector<Vertex> strip;
} gl;

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd(void);
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glVertex2f(GLfloat x, GLfloat y);
void __real_glTexCoord2f(GLfloat s, GLfloat t);
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glBindTexture(GLenum target, GLuint texture);
void __real_glBlendFunc(GLenum src, GLenum dst);
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);

void __wrap_glBegin(GLenum mode) {
    if (gl.recording) {
        Matrices m;
        glGetFloatv(GL_PROJECTION_MATRIX, m.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview);
        std::vector<Matrices> &all = gl.frame.matrices;
        if (all.empty() || memcmp(&all.back(), &m, sizeof m) != 0) all.push_back(m);
        gl.in_strip = 1;
        gl.mode = mode;
        gl.strip.clear();
    }
    __real_glBegin(mode);
}

void __wrap_glEnd(void) {
    __real_glEnd();
    if (!gl.recording || !gl.in_strip) return;
    gl.in_strip = 0;
    Prim p = {gl.mode,         gl.textured,  gl.depth_test,
              gl.texture,      gl.blend_src, gl.blend_dst,
              (int)gl.frame.matrices.size() - 1, gl.strip};
    gl.frame.prims.push_back(p);
}

static void record_vertex(GLfloat x, GLfloat y, GLfloat z) {
    if (!gl.recording || !gl.in_strip) return;
    Vertex v = {{gl.rgba[0], gl.rgba[1], gl.rgba[2], gl.rgba[3]}, {gl.st[0], gl.st[1]}, {x, y, z}};
    gl.strip.push_back(v);
}

void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    record_vertex(x, y, z);
    __real_glVertex3f(x, y, z);
}

void __wrap_glVertex2f(GLfloat x, GLfloat y) {
    record_vertex(x, y, 0.0f);
    __real_glVertex2f(x, y);
}

void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
    gl.st[0] = s, gl.st[1] = t;
    __real_glTexCoord2f(s, t);
}

void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    gl.rgba[0] = r, gl.rgba[1] = g, gl.rgba[2] = b, gl.rgba[3] = a;
    __real_glColor4f(r, g, b, a);
}

void __wrap_glBindTexture(GLenum target, GLuint texture) {
    if (target == GL_TEXTURE_2D) gl.texture = texture;
    __real_glBindTexture(target, texture);
}

void __wrap_glBlendFunc(GLenum src, GLenum dst) {
    gl.blend_src = src, gl.blend_dst = dst;
    __real_glBlendFunc(src, dst);
}

void __wrap_glEnable(GLenum cap) {
    if (cap == GL_TEXTURE_2D) gl.textured = 1;
    if (cap == GL_DEPTH_TEST) gl.depth_test = 1;
    __real_glEnable(cap);
}

void __wrap_glDisable(GLenum cap) {
    if (cap == GL_TEXTURE_2D) gl.textured = 0;
    if (cap == GL_DEPTH_TEST) gl.depth_test = 0;
    __real_glDisable(cap);
}
}

// The largest alpha of each texture in GL, by its GL name, from the RAM
// surface its GL copy was made from (no GL call, which would stall the floor).
static std::map<GLuint, float> texture_alpha;

static void find_texture_alpha(void) {
    texture_alpha.clear();
    for (int t = 1; tex_record(t); t++) {
        const TexRecord *r = tex_record(t);
        const SDL_Surface *s = r->surface;
        if (!(r->flags & TEX_IN_GL) || !s) continue;
        Uint8 most = 0;
        for (int y = 0; y < s->h; y++) {
            const Uint8 *row = (const Uint8 *)s->pixels + (size_t)y * s->pitch;
            for (int x = 0; x < s->w; x++)
                most = std::max(most, row[x * 4 + 3]);
        }
        texture_alpha[r->gl_name] = most / 255.0f;
    }
}

static float texture_max_alpha(GLuint name) {
    auto known = texture_alpha.find(name);
    return known == texture_alpha.end() ? 1.0f : known->second;
}

// A fragment's alpha is the corners' alpha (clamped to 1, interpolated)
// times the texel's, which filtering keeps within the texture's own: a
// primitive can show only if the largest of both passes the alpha test.
static int prim_can_show(const Prim &q) {
    float corner = 0.0f;
    for (const Vertex &v : q.v)
        corner = std::max(corner, std::min(v.rgba[3], 1.0f));
    float texel = q.textured ? texture_max_alpha(q.texture) : 1.0f;
    return corner * texel > ALPHA_TEST;
}

// Which of the frame's primitives can show, found before the floor is timed.
static std::vector<char> showing_prims(const Frame &f) {
    find_texture_alpha();
    std::vector<char> showing;
    for (const Prim &q : f.prims)
        showing.push_back((char)prim_can_show(q));
    return showing;
}

// The floor: the frame's showing primitives on a cleared screen, then the
// swap. State is set only where it changes.
static void floor_frame(const Frame &f, const std::vector<char> &showing) {
    rtt_begin(RTT_CLEAR);
    int textured = -1, depth_test = -1, matrices = -1;
    GLuint texture = 0;
    GLenum src = 0, dst = 0;
    for (size_t k = 0; k < f.prims.size(); k++) {
        const Prim &q = f.prims[k];
        if (!showing[k]) continue;
        if (q.matrices != matrices) {
            matrices = q.matrices;
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(f.matrices[matrices].projection);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(f.matrices[matrices].modelview);
        }
        if (q.textured != textured) {
            textured = q.textured;
            if (textured)
                __real_glEnable(GL_TEXTURE_2D);
            else
                __real_glDisable(GL_TEXTURE_2D);
        }
        if (q.depth_test != depth_test) {
            depth_test = q.depth_test;
            if (depth_test)
                __real_glEnable(GL_DEPTH_TEST);
            else
                __real_glDisable(GL_DEPTH_TEST);
        }
        if (textured && q.texture != texture)
            __real_glBindTexture(GL_TEXTURE_2D, texture = q.texture);
        if (q.blend_src != src || q.blend_dst != dst)
            __real_glBlendFunc(src = q.blend_src, dst = q.blend_dst);
        __real_glBegin(q.mode);
        for (const Vertex &v : q.v) {
            __real_glColor4f(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
            __real_glTexCoord2f(v.st[0], v.st[1]);
            __real_glVertex3f(v.xyz[0], v.xyz[1], v.xyz[2]);
        }
        __real_glEnd();
    }
    rtt_end();
    eng_swap_buffers();
}

// --- the frame --------------------------------------------------------------

// The player's size while the zoom is measured; 0: the zoom stays off.
static float held_size = 0.0f;

static void full_frame(void) {
    if (held_size > 0.0f) cell_record(player_cell)->size = held_size;
    bench_full_frame();
}

// Every call of the clock is a step later, so no frame waits.
static Uint32 bench_clock = 0;
static Uint32 bench_ticks(void) {
    return bench_clock += PLAY_STEP_MS;
}
static void bench_delay(Uint32) {}

// The cell step with the camera looking away: every cell tile is culled
// before any GL call, leaving the simulation's own cost.
static void cell_step(void) {
    cam_set_position(main_camera, 50.0f, 50.0f, -0.5f);
    cam_apply(main_camera);
    cell_update_all(player_cell, 0, 0, 0, 0, level_mesh);
    cue_fusion1 = cue_fusion2 = cue_fusion3 = cue_fragment = respawn_request = 0;
}

static void level_animation(void) {
    play_animate_level(bench_clock += PLAY_STEP_MS);
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static double median_ms(void (*body)(void)) {
    std::vector<double> times;
    for (int k = 0; k < MEASURED_FRAMES; k++) {
        double start = bench_now_ms();
        body();
        times.push_back(bench_now_ms() - start);
    }
    return median(times);
}

int main(int argc, char **argv) {
    int resolution = argc > 2 ? atoi(argv[2]) : 1;
    int shown_size = argc > 3 ? atoi(argv[3]) : 0;
    if (argc < 2 || !bench_enter_world(argv[1], resolution)) {
        fprintf(stderr, "usage: frame_bench BUILD_DIR RESOLUTION [SIZE]\n");
        return 1;
    }
    char program[] = "mok";
    char *args[] = {program, nullptr};
    if (startup_begin(1, args) != STARTUP_READY) return 1;
    startup_load_world();
    play_reset();
    menu_open = 0;
    if (shown_size > 0) {
        zoom_on = 1;
        held_size = (float)shown_size / (float)SIZE_UNIT_SCALE;
    }
    eng_set_clock(bench_ticks, bench_delay);
    for (int k = 0; k < WARM_UP_FRAMES; k++)
        full_frame();

    // Each frame is drawn, then its floor replayed at once, while every
    // texture it used still has its GL copy; then a frame as it was before it
    // kept the background's GL copy, sending it again.
    std::vector<double> frames, floors, resents, prims, shown;
    for (int k = 0; k < WARM_UP_FRAMES / 4 + MEASURED_FRAMES; k++) {
        gl.frame = Frame();
        gl.recording = 1;
        double start = bench_now_ms();
        full_frame();
        double drawn = bench_now_ms();
        gl.recording = 0;
        std::vector<char> showing = showing_prims(gl.frame);
        double floor_start = bench_now_ms();
        floor_frame(gl.frame, showing);
        double floored = bench_now_ms();
        tex_release_gl(background_texture);
        full_frame();
        double resent = bench_now_ms();
        if (k < WARM_UP_FRAMES / 4) continue; // the floor's own first draws
        frames.push_back(drawn - start);
        floors.push_back(floored - floor_start);
        resents.push_back(resent - floored);
        prims.push_back((double)gl.frame.prims.size());
        shown.push_back((double)std::count(showing.begin(), showing.end(), 1));
    }
    double frame = median(frames), floor = median(floors), resent = median(resents);
    double cells = median_ms(cell_step);
    double level = median_ms(level_animation);
    int w = screen_surface->w, h = screen_surface->h;
    printf("frame at %dx%d, medians of %d: frame body %.3f ms (%.1f steps/s possible), "
           "floor %.3f ms\n",
           w, h, MEASURED_FRAMES, frame, 1000.0 / frame, floor);
    printf("  primitives drawn %.0f, of which can show %.0f; cell step %.3f ms, level animation "
           "%.3f ms\n",
           median(prims), median(shown), cells, level);
    printf("  with the background sent to GL on every frame: %.3f ms, %.2f times the frame\n",
           resent, resent / frame);
    if (shown_size > 0)
        printf("frame / floor at %dx%d zoomed out at size %d: %.2f\n", w, h, shown_size,
               frame / floor);
    else
        printf("frame / floor at %dx%d: %.2f\n", w, h, frame / floor);
    eng_shutdown();
    return 0;
}
