#include "game/play_frame.h"

#include "engine/camera/camera.h"
#include "engine/core/clock.h"
#include "engine/core/input.h"
#include "engine/mesh/mesh_deform.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_render.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/render_target.h"
#include "engine/textures/texture_table.h"
#include "game/cell_placement.h"
#include "game/cells/cell_simulation.h"
#include "game/cells/cell_table.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/session.h"
#include "game/zoom.h"

#include <GL/gl.h>
#include <math.h>

// Camera: rest depth, how far fast motion pulls it back, look-ahead.
static const float VIEW_Z_START = -0.3f;
static const float VIEW_Z_REST = -0.6f;
static const float VIEW_Z_FARTHEST = -0.4f;
static const float FOLLOW_LEAD_STEPS = 20.0f; // the follow point leads by this many steps
static const float FOLLOW_GAIN = 0.1f;        // share of the gap closed per step
static const float FOLLOW_SPEED_GAIN = 0.03f;
static const float VIEW_PULL_BACK = 30.0f;
static const float VIEW_LOOK_AHEAD = 40.0f;
// The level's extent the view is kept inside, and the view widening it allows.
static const float LEVEL_LIMIT_X = 0.99f;
static const float LEVEL_LIMIT_Y = 2.0f;
static const float VIEW_MARGIN = 1.25f;
static const float LEVEL_STEP = 0.001f; // depth per unit of a tile's level byte

// A view toggle key and the flag it flips.
typedef struct PlayToggle {
    int sdl_key;
    int *flag;
} PlayToggle;

static const PlayToggle play_toggles[] = {
    {SDLK_1, &show_walls},       {SDLK_2, &show_background}, {SDLK_3, &show_shadows},
    {SDLK_4, &grain_each_frame}, {SDLK_9, &grain_burst},
};

// A sound request of the cell step and the chunk it plays.
typedef struct PlayCue {
    int *flag;
    Mix_Chunk **chunk;
} PlayCue;

static const PlayCue play_cues[] = {
    {&cue_fusion1, &sound_fusion1},
    {&cue_fusion2, &sound_fusion2},
    {&cue_fusion3, &sound_fusion3},
    {&cue_fragment, &sound_fragment},
};

float algae_vel_x = 0.0f, algae_vel_y = 0.0f;
float follow_x = 0.0f, follow_y = 0.0f;
float follow_vx = 0.0f, follow_vy = 0.0f;
float view_x = 0.0f, view_y = 0.0f, view_z = VIEW_Z_START;
int logo_fade_count = 0;
int grain_calls = 0;

// The texture whose pixels the grain rewrote after its GL copy was last
// made, 0 when none: the copy is refreshed before it is next shown.
static int grain_unsent = 0;

// The player's contact box as the previous cell step left it (centre).
static float player_centre_x = 0.0f, player_centre_y = 0.0f;

void play_reset(void) {
    algae_vel_x = algae_vel_y = 0.0f;
    follow_x = follow_y = 0.0f;
    follow_vx = follow_vy = 0.0f;
    view_x = view_y = 0.0f;
    view_z = VIEW_Z_START;
    logo_fade_count = 0;
    grain_calls = 0;
    player_centre_x = player_centre_y = 0.0f;
    menu_reset();
    session_reset();
}

// Keeps one coordinate of the view inside [-limit, limit] narrowed by the
// visible half-extent; the upper bound wins when both apply.
static float play_clamp_view(float value, float tan_half, float d, float limit) {
    float low = VIEW_MARGIN * tan_half * d - limit;
    float high = limit - VIEW_MARGIN * tan_half * d;
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

void play_follow_camera(float cx, float cy, float vx, float vy) {
    float px = follow_x, py = follow_y;
    follow_x = (cx + vx * FOLLOW_LEAD_STEPS) * FOLLOW_GAIN + follow_x * (1.0f - FOLLOW_GAIN);
    follow_y = (cy + vy * FOLLOW_LEAD_STEPS) * FOLLOW_GAIN + follow_y * (1.0f - FOLLOW_GAIN);
    follow_vx = (follow_x - px) * FOLLOW_SPEED_GAIN + follow_vx * (1.0f - FOLLOW_SPEED_GAIN);
    follow_vy = (follow_y - py) * FOLLOW_SPEED_GAIN + follow_vy * (1.0f - FOLLOW_SPEED_GAIN);
    view_z = VIEW_PULL_BACK * (fabsf(follow_vx) + fabsf(follow_vy)) + VIEW_Z_REST;
    if (view_z > VIEW_Z_FARTHEST) view_z = VIEW_Z_FARTHEST;
    view_x = follow_x + follow_vx * VIEW_LOOK_AHEAD;
    view_y = follow_y + follow_vy * VIEW_LOOK_AHEAD;
    // The projection's field of view is vertical: the view's half-height per
    // unit of depth is tan(fov / 2), which the cull state keeps as cull_tan_x,
    // and its half-width that times the aspect (cull_tan_x / cull_tan_y).
    float tan_half_height = cull_tan_x;
    float tan_half_width = cull_tan_y > 0.0f ? cull_tan_x * (cull_tan_x / cull_tan_y) : cull_tan_x;
    // The zoom, when chosen, pulls the camera back no farther than the depth
    // at which the clamp below has the view as wide as the level.
    view_z = zoom_view_z(view_z, LEVEL_LIMIT_X / (VIEW_MARGIN * tan_half_width) - 1.0f);
    float d = view_z + 1.0f;
    view_x = play_clamp_view(view_x, tan_half_width, d, LEVEL_LIMIT_X);
    view_y = play_clamp_view(view_y, tan_half_height, d, LEVEL_LIMIT_Y);
    cam_set_position(main_camera, view_x, view_y, view_z);
    cam_apply(main_camera);
}

// Stores a tile of the level with a new level byte and plain alpha blending.
static void play_set_relief(int layer, int col, int row, int level) {
    Uint32 word = mesh_get_tile(level_mesh, layer, col, row);
    word = tile_set_blend(tile_set_level(word, level), BLEND_ALPHA);
    mesh_set_tile(level_mesh, layer, col, row, word);
}

void play_animate_level(Uint32 t) {
    int rows = mesh_rows(level_mesh);
    int cols = mesh_cols(level_mesh);
    for (int i = 0; i < rows; i++) {
        float s = sinf(i * 0.5f);
        for (int j = 0; j < cols; j++) {
            float c = sinf(j / 3.0f);
            play_set_relief(0, j, i, (int)(2.0f * s + 65.0f + 3.0f * c));
            play_set_relief(1, j, i, (int)(2.0f * s + 80.0f + 3.0f * c));
            play_set_relief(2, j, i, (int)(20.0f - 2.0f * s + 3.0f * c));
            // The sums are 32-bit integers, so the ripple wraps with the clock.
            int wave_x = (int)(Uint32)(100 * j + t);
            int wave_y = (int)(Uint32)(120 * i + t);
            float a = 0.15f * sinf(wave_x * 0.001f) + 0.3f + 0.15f * cosf(wave_y * 0.002f);
            mesh_set_tile_colour(level_mesh, 1, j, i, 1.0f, 1.0f, 1.0f, a);
        }
    }
}

// Refreshes the texture's GL copy when the grain has rewritten its pixels
// since the copy was last made; an unchanged picture is not sent again.
static void grain_upload(int texture) {
    if (!texture || texture != grain_unsent) return;
    tex_reload(texture);
    grain_unsent = 0;
}

void background_grain(int source, int destination) {
    grain_calls += 1;
    if (grain_calls < PLAY_GRAIN_PERIOD) return;
    grain_calls = 0;
    SDL_Surface *from = tex_surface(source), *to = tex_surface(destination);
    if (!from || !to) return;
    grain_upload(grain_unsent); // another picture's noise is not left unshown
    // Shows the noise of the previous effective call.
    grain_upload(destination);
    if (from->w != to->w || from->h != to->h) return;
    if (from->format->BytesPerPixel != 4 || to->format->BytesPerPixel != 4) return;
    if (SDL_LockSurface(from) < 0) return;
    if (SDL_LockSurface(to) < 0) {
        SDL_UnlockSurface(from);
        return;
    }
    for (int y = 0; y < from->h; y++) {
        const Uint8 *in = (const Uint8 *)from->pixels + y * from->pitch;
        Uint8 *out = (Uint8 *)to->pixels + y * to->pitch;
        for (int x = 0; x < from->w; x++, in += 4, out += 4) {
            // Colour bytes only; a byte below the noise wraps round to a bright one.
            for (int k = 0; k < 3; k++)
                out[k] = (Uint8)(in[k] - rand_int() % PLAY_GRAIN_NOISE);
        }
    }
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
    grain_unsent = destination;
}

static void play_draw_overlays(void) {
    // With the menu closed its logo and text would be drawn with alpha 0,
    // which the alpha test discards at every pixel: the picture is the same
    // without drawing them, and two quads most of the view's size are saved.
    if (!menu_open) return;
    // Darken the whole view behind the menu.
    tile_apply_blend(BLEND_MULTIPLY);
    tex_bind(0);
    float z = view_z - 0.12f;
    glColor4f(0.4f, 0.4f, 0.5f, 0.2f);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(view_x - 0.3f, view_y - 0.3f, z);
    glVertex3f(view_x + 0.3f, view_y - 0.3f, z);
    glVertex3f(view_x - 0.3f, view_y + 0.3f, z);
    glVertex3f(view_x + 0.3f, view_y + 0.3f, z);
    glEnd();
    // With its blend bits a failed texture's word is still above 0, and would
    // draw as a plain white square: a missing picture must draw nothing.
    if (logo_texture > 0)
        tex_draw_quad((Uint32)logo_texture | BLEND_ADD, view_x, view_y, view_z - 0.11f, 0.03f,
                      0.03f, 1.0f, 1.0f, 1.0f, 1.0f);
    if (text_texture > 0)
        tex_draw_quad((Uint32)text_texture | BLEND_ADD, view_x, view_y, view_z - 0.1f, 0.03f, 0.03f,
                      1.0f, 1.0f, 1.0f, 1.0f);
}

static void play_sounds(void) {
    for (const PlayCue &cue : play_cues) {
        if (!*cue.flag) continue;
        // A sound that finds no free channel (or failed to load) is not heard.
        if (*cue.chunk) Mix_PlayChannelTimed(-1, *cue.chunk, 0, -1);
        *cue.flag = 0;
    }
}

static void play_respawn(void) {
    respawn_request = 0;
    CellRecord *player = cell_record(player_cell);
    if (!player) return;
    const CellPlacement *start = &cell_placements[0];
    mesh_fit(player->mesh, start->x, start->y, 0.001f, 0.001f);
    player->red = player->green = player->blue = 1.0f;
    player->size = start->size;
}

// The algae, the background and the level, over the cells just drawn. The
// grain works only on frames that step.
static void play_draw_scenery(int grain) {
    mesh_draw_deformed(alga1_mesh, 0);
    mesh_draw_deformed(alga2_mesh, 0);

    if (show_background) {
        if (grain && grain_each_frame) background_grain(background_source, background_texture);
        if (grain && grain_burst) {
            for (int k = 0; k < 6; k++)
                background_grain(background_source, background_texture);
            grain_burst = 0;
        }
        grain_upload(background_texture);
        float z, half; // one unit in front of the camera, behind the level when it zooms out
        zoom_background(view_z, &z, &half);
        tex_draw_quad_kept((Uint32)background_texture, view_x, view_y, z, half, half, 1.0f, 1.0f,
                           1.0f, 1.0f);
    }
    if (show_walls) mesh_draw(level_mesh, 2);
    mesh_draw(level_mesh, 0);
    if (show_shadows) mesh_draw(level_mesh, 1);
}

// The loading logo at its fade so far; frames that step fade it further.
static void play_draw_logo(int advance) {
    if (logo_fade_count >= PLAY_LOGO_FADE_FRAMES) return;
    if (advance) logo_fade_count += 1;
    // Its pixels never change: the GL copy the loading screen made serves.
    tex_draw_quad_kept((Uint32)loading_logo_texture, view_x, view_y, view_z - 0.09f, 0.056f, 0.042f,
                       1.0f, 1.0f, 1.0f, 1.0f - logo_fade_count * 0.02f);
}

// A frame while the world waits: everything where it stands, nothing stepped.
static void play_draw_still(void) {
    rtt_begin(RTT_CLEAR);
    cam_apply(main_camera);
    blend_override = BLEND_ADD;
    cell_draw_all();
    blend_override = 0;
    play_draw_scenery(0);
    play_draw_overlays();
    play_draw_logo(0);
    session_draw();
    rtt_end();
}

int play_frame(int, int) {
    if (eng_ticks() - frame_time < PLAY_STEP_MS) {
        eng_delay(PLAY_IDLE_SLEEP_MS);
        return 0;
    }
    if (input_released[INPUT_QUIT] > 0) return 1;
    frame_time = eng_ticks();

    // What the game adds may hold the world: a pause, a card, a break-up.
    if (session_holds()) {
        session_update(0);
        play_draw_still();
        return 0;
    }

    // Both algae sway on one velocity pair, alga 1 first.
    mesh_deform(alga1_mesh, level_mesh, 0, 0, 0, 0, &algae_vel_x, &algae_vel_y, 0.0f, 0.001f, 0.4f,
                alga_placements[0].rest);
    mesh_pin_vertex(alga1_mesh, 1, 1, 0.0f, 0.0f, 0);
    mesh_deform(alga2_mesh, level_mesh, 0, 0, 0, 0, &algae_vel_x, &algae_vel_y, 0.0f, 0.001f, 0.2f,
                alga_placements[1].rest);
    mesh_pin_vertex(alga2_mesh, 1, 1, 0.0f, 0.0f, 0);

    menu_escape_toggle();

    CellRecord *player = cell_record(player_cell);
    if (player) {
        algae_vel_x = player->vel_x;
        algae_vel_y = player->vel_y;
        player_centre_x = (player->box_left + player->box_right) / 2.0f;
        player_centre_y = (player->box_bottom + player->box_top) / 2.0f;
    }

    if (menu_open && menu_step()) return 1;

    for (const PlayToggle &toggle : play_toggles)
        if (input_take_release(toggle.sdl_key)) *toggle.flag = !*toggle.flag;

    rtt_begin(RTT_CLEAR);
    play_follow_camera(player_centre_x, player_centre_y, algae_vel_x, algae_vel_y);
    play_animate_level(frame_time);
    mesh_set_level_step(level_mesh, LEVEL_STEP);

    blend_override = BLEND_ADD; // the cells glow
    int steer = !menu_open;
    cell_update_all(player_cell, steer && controls_held(CONTROL_UP),
                    steer && controls_held(CONTROL_DOWN), steer && controls_held(CONTROL_LEFT),
                    steer && controls_held(CONTROL_RIGHT), level_mesh);
    blend_override = 0;
    session_update(1);

    play_draw_scenery(1);
    play_draw_overlays();
    play_draw_logo(1);
    session_draw();
    rtt_end();

    if (!safe_mode) play_sounds();
    if (respawn_request) play_respawn();
    return 0;
}
