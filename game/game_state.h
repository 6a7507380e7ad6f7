// The game's globals: the objects start-up makes once and play uses until
// exit, and the view toggles. The settings live in game/settings.h.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

enum {
    GAME_CELL_PICTURES = 5, // celula0.png .. celula4.png
};

extern int safe_mode; // the command line asked for safe mode

// Sound (all null in safe mode or without audio).
extern Mix_Music *music;
extern Mix_Chunk *sound_ambient;
extern Mix_Chunk *sound_fusion1;
extern Mix_Chunk *sound_fusion2;
extern Mix_Chunk *sound_fusion3;
extern Mix_Chunk *sound_fragment;

// Textures, camera and meshes made at start-up (0 when their file failed).
extern int text_texture;         // 512 by 512 canvas of the menu text
extern int logo_texture;         // shown while the menu is open
extern int loading_logo_texture; // the loading screen's logo, faded out at the start of play
extern int background_source;    // clean copy of the background, source of the grain
extern int background_texture;   // the drawn copy that the grain rewrites
extern int tex_cell[GAME_CELL_PICTURES];
extern int main_camera;
extern int alga1_mesh;
extern int alga2_mesh;
extern int level_mesh;

// View toggles (keys 1 to 4 and 9 during play).
extern int show_walls;
extern int show_background;
extern int show_shadows;
extern int grain_each_frame;
extern int grain_burst;

extern Uint32 frame_time; // clock at the last drawn frame, loading screen or play
extern int menu_open;     // the in-game menu is shown; play starts with it open
