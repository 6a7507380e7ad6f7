/*
 * Defines the game's shared globals with their starting values: sound and picture handles stay
 * null or 0 until start-up fills them, walls and background start shown, and play starts with the
 * menu open.
 */
#include "game/game_state.h"

int safe_mode = 0;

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
