#include "game/game_state.h"

typedef struct GameResolution {
    int width, height;
    const char *label;
} GameResolution;

// videoresolution N is entry N - 1.
static const GameResolution game_resolutions[GAME_RESOLUTIONS] = {
    {640, 480, "640 x 480"},   {800, 600, "800 x 600"},     {1024, 768, "1024 x 768"},
    {1280, 800, "1280 x 800"}, {1280, 1024, "1280 x 1024"},
};
// videomode N is entry N - 1.
static const char *const game_mode_labels[GAME_VIDEO_MODES] = {"Windowed", "Fullscreen"};

int safe_mode = 0;
int video_mode = 1;
int video_resolution = 1;
char *settings_text = 0;
const char *mode_label = "Windowed";
const char *resolution_label = "640 x 480";

Mix_Music *music = 0;
Mix_Chunk *sound_ambient = 0;
Mix_Chunk *sound_fusion1 = 0;
Mix_Chunk *sound_fusion2 = 0;
Mix_Chunk *sound_fusion3 = 0;
Mix_Chunk *sound_fragment = 0;

int text_texture = 0;
int logo_texture = 0;
int loading_logo_texture = 0;
int background_source = 0;
int background_texture = 0;
int tex_cell[GAME_CELL_PICTURES] = {0, 0, 0, 0, 0};
int main_camera = 0;
int alga1_mesh = 0;
int alga2_mesh = 0;
int level_mesh = 0;

int show_walls = 1;
int show_background = 1;
int show_shadows = 0;
int grain_each_frame = 0;
int grain_burst = 0;

Uint32 frame_time = 0;
int menu_open = 1;

int game_resolution_size(int resolution, int *width, int *height) {
    int inside = resolution >= 1 && resolution <= GAME_RESOLUTIONS;
    *width = inside ? game_resolutions[resolution - 1].width : GAME_DEFAULT_WIDTH;
    *height = inside ? game_resolutions[resolution - 1].height : GAME_DEFAULT_HEIGHT;
    return inside;
}

void game_update_labels(void) {
    if (video_mode >= 1 && video_mode <= GAME_VIDEO_MODES)
        mode_label = game_mode_labels[video_mode - 1];
    if (video_resolution >= 1 && video_resolution <= GAME_RESOLUTIONS)
        resolution_label = game_resolutions[video_resolution - 1].label;
}
