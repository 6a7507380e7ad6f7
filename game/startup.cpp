#include "game/startup.h"

#include "engine/camera/camera.h"
#include "engine/core/audio_loading.h"
#include "engine/core/engine.h"
#include "engine/core/quit_request.h"
#include "engine/core/screen.h"
#include "engine/core/standard_files.h"
#include "engine/core/work_ahead.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/mesh/mesh_layers.h"
#include "engine/mesh/mesh_table.h"
#include "engine/textures/image_loading.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table.h"
#include "game/asset_check.h"
#include "game/cell_placement.h"
#include "game/cells/cell_table.h"
#include "game/command_line.h"
#include "game/data_folder.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/loading_screen.h"
#include "game/menu.h"
#include "game/notice.h"
#include "game/play_frame.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/sound_control.h"
#include "settings/settings_text.h"

#include <SDL_mixer.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum {
    LEVEL_LAYERS = 4, // colour, shadows, walls, and one left empty
    LEVEL_COLS = 32,
    LEVEL_ROWS = 64,
    LEVEL_TILE = 64, // pixels per tile side in the level images
    ALGA_LAYERS = 2,
    MUSIC_FADE_MS = 500,
    STARTUP_MESSAGE_SIZE = DATA_REPORT_CAPACITY + 512,
    STARTUP_WHY_SIZE = 512, // the reason that follows a file's name
};

static_assert(CELL_PLACEMENT_COUNT == 114, "the level has 114 cells");
static_assert((int)CELL_PLACEMENT_COUNT < (int)CELL_CAPACITY,
              "every cell of the level fits the table");

static const char *const WINDOW_TITLE = "Mok      <build 0.1.6.9.19.9>";
static const char *const ICON_TITLE = "Mok - Tarvane";
static const char *const NOTICE_CAPTION = "Aviso";
static const char *const FAILURE_CAPTION = "Mok";
static const char *const SAFE_MODE_NOTICE =
    "Se ha iniciado MOK en modo a prueba de fallos. Esto se puede deber a que se ha iniciado el "
    "programa indicando el parámetro 'safe' o bien porque el programa ha detectado un error "
    "grave. En este modo no se aplicarán las configuraciones de video y no se cargará el módulo "
    "de sonido. Si los errores persisten, póngase en contacto con los responsables de Mok a "
    "través del archivo README del proyecto para obtener ayuda con el problema.\n"
    "El programador de Mok";

static const char *const MUSIC_FILE = "musica.ogg";
static const char *const BACKGROUND_FILE = "mapa1_fondo.jpg";
static const char *const PLAYER_PICTURE_FILE = "celula0.png"; // the leader's too
static const char *const CELL_FILES[GAME_CELL_PICTURES] = {
    PLAYER_PICTURE_FILE, "celula1.png", "celula2.png", "celula3.png", "celula4.png",
};
static const char *const ALGA_FILES[ALGA_COUNT] = {"alga1.png", "alga2.png"};
static const char *const LEVEL_COLOUR_FILE = "mapa1_color.jpg";
static const char *const LEVEL_SHADOW_FILE = "mapa1_sombras.jpg";
static const char *const LEVEL_WALL_FILE = "mapa1_pared.jpg";
static const char *const LEVEL_ALPHA_FILE = "mapa1_alfa.jpg";
static const char *const LEVEL_WALL_ALPHA_FILE = "mapa1_pared_alfa.jpg";
static const char *const COLLISION_FILE = "mapa1_colision.jpg";
static const float ALGA_DEPTH = -0.94f;

// A picture loaded into a texture of its own before the loading screen shows.
// Play goes on without any of them.
typedef struct StartupPicture {
    int *texture;
    const char *file;
} StartupPicture;

static const StartupPicture startup_pictures[] = {
    {&logo_texture, "logo.png"},
    {&loading_logo_texture, "logo.jpg"},
    // Two copies: the grain rewrites one from the other.
    {&background_source, BACKGROUND_FILE},
    {&background_texture, BACKGROUND_FILE},
};

// The algae's sprites, in the order of alga_placements and ALGA_FILES.
static int *const ALGA_MESHES[ALGA_COUNT] = {&alga1_mesh, &alga2_mesh};

// A sound chunk global and its file, in loading order.
typedef struct StartupSound {
    Mix_Chunk **chunk;
    const char *file;
} StartupSound;

static const StartupSound startup_sounds[] = {
    {&sound_ambient, "sonido_ambiente2.ogg"},      {&sound_fusion1, "sonido_fusion1.ogg"},
    {&sound_fusion2, "sonido_fusion2.ogg"},        {&sound_fusion3, "sonido_fusion3.ogg"},
    {&sound_fragment, "sonido_fragmentacion.ogg"},
};

// A level layer and its images.
typedef struct StartupLayer {
    int layer;
    const char *colour_file;
    const char *alpha_file;
} StartupLayer;

static const StartupLayer startup_layers[] = {
    {0, LEVEL_COLOUR_FILE, LEVEL_ALPHA_FILE},
    {1, LEVEL_SHADOW_FILE, LEVEL_ALPHA_FILE},
    {2, LEVEL_WALL_FILE, LEVEL_WALL_ALPHA_FILE},
};

// A file without which there is no game, and how it is checked before the
// window opens. The rest (sounds, music, background, logos, algae, the other
// cell pictures) may be lost: play goes on without them.
typedef struct StartupEssential {
    const char *file;
    AssetCheck check;
} StartupEssential;

static const StartupEssential startup_essentials[] = {
    {LEVEL_COLOUR_FILE, asset_check_picture},     {LEVEL_SHADOW_FILE, asset_check_picture},
    {LEVEL_WALL_FILE, asset_check_picture},       {LEVEL_ALPHA_FILE, asset_check_picture},
    {LEVEL_WALL_ALPHA_FILE, asset_check_picture}, {COLLISION_FILE, asset_check_picture},
    {PLAYER_PICTURE_FILE, asset_check_picture},
};

// A picture the level is cut from, checked before the window opens for what
// would show wrongly, which is told and then played as it is.
typedef struct StartupLevelPicture {
    const char *file;
    int mask; // an alpha image: its pixels must be of three bytes
} StartupLevelPicture;

static const StartupLevelPicture startup_level_pictures[] = {
    {LEVEL_COLOUR_FILE, 0}, {LEVEL_SHADOW_FILE, 0},     {LEVEL_WALL_FILE, 0},
    {LEVEL_ALPHA_FILE, 1},  {LEVEL_WALL_ALPHA_FILE, 1}, {COLLISION_FILE, 0},
};

// Why the game cannot start, kept for the player until the engine is down.
static char startup_failure[STARTUP_MESSAGE_SIZE];

// Records why the game cannot start. 0, for the caller to return.
__attribute__((format(printf, 1, 2))) static int startup_fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(startup_failure, sizeof startup_failure, format, args);
    va_end(args);
    return 0;
}

// An essential file is damaged or missing; why follows its path.
static int startup_fail_file(const char *file, const char *why) {
    return startup_fail("The game cannot start: its file %s %s. Installing the game again "
                        "brings its files back.",
                        data_path(file).text, why);
}

// An essential file the decoder refused, with the decoder's reason.
static int startup_fail_decode(const char *file) {
    char why[STARTUP_WHY_SIZE];
    snprintf(why, sizeof why, "could not be read as a picture (%s)", SDL_GetError());
    return startup_fail_file(file, why);
}

// A file play can go without, told in one line; not once the game is
// quitting, when loading stops without any file being lost.
static void startup_tell_missing(const char *file) {
    if (eng_quit_requested()) return;
    fprintf(stderr, "mok: %s could not be loaded (%s); the game goes on without it\n",
            data_path(file).text, SDL_GetError());
}

void startup_open_sound(void) {
    // Without a mixer every file fails alike; start-up has told that once.
    music = audio_load_music(data_path(MUSIC_FILE).text);
    if (!music && audio_opened) startup_tell_missing(MUSIC_FILE);
    Mix_FadeInMusic(music, -1, MUSIC_FADE_MS);
    for (const StartupSound &sound : startup_sounds) {
        *sound.chunk = audio_load_sound(data_path(sound.file).text);
        if (!*sound.chunk && audio_opened) startup_tell_missing(sound.file);
    }
    // The music starts again with a new fade-in, under the ambient loop.
    Mix_FadeInMusic(music, -1, MUSIC_FADE_MS);
    if (sound_ambient) Mix_PlayChannelTimed(-1, sound_ambient, -1, -1);
}

int startup_create_cells(void) {
    int created = 0;
    for (int n = 0; n < CELL_PLACEMENT_COUNT; n++) {
        const CellPlacement *p = &cell_placements[n];
        if (n == CELL_PLACEMENT_FIRST_FOLLOWER) cell_new_follower = 1;
        if (n == CELL_PLACEMENT_LEADER) cell_new_leader = 1;
        float red = 1.0f, green = 1.0f, blue = 1.0f; // the player is white
        if (n > 0) {
            // One coin per channel, drawn blue first.
            blue = 1.0f - rand_coin();
            green = 1.0f - rand_coin();
            red = 1.0f - rand_coin();
        }
        int cell = cell_create(tex_cell[p->image], p->x, p->y, red, green, blue, p->size);
        if (n == 0) player_cell = cell;
        if (cell) created += 1;
    }
    cell_new_follower = 0;
    cell_new_leader = 0;
    return created;
}

int startup_check_files(void) {
    char why[STARTUP_WHY_SIZE];
    for (const StartupEssential &essential : startup_essentials)
        if (!essential.check(data_path(essential.file).text, why, sizeof why))
            return startup_fail_file(essential.file, why);
    // The font is read once, here, and kept: text draws from memory from now on.
    if (!font_load(why, sizeof why)) return startup_fail_file(FONT_FILE, why);
    return 1;
}

// Appends to text (size bytes, *used of them written); what does not fit is
// cut off.
__attribute__((format(printf, 4, 5))) static void startup_append(char *text, int size, int *used,
                                                                 const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text + *used, (size_t)(size - *used), format, args);
    va_end(args);
    *used = n < 0 || n >= size - *used ? size - 1 : *used + n;
}

int startup_check_level(void) {
    char told[STARTUP_MESSAGE_SIZE] = "";
    int count = 0, used = 0;
    for (const StartupLevelPicture &picture : startup_level_pictures) {
        char why[STARTUP_WHY_SIZE];
        if (asset_check_level_picture(data_path(picture.file).text, LEVEL_COLS * LEVEL_TILE,
                                      LEVEL_ROWS * LEVEL_TILE, picture.mask, why, sizeof why))
            continue;
        if (!count)
            startup_append(told, sizeof told, &used,
                           "The level will show wrongly: some of its pictures are not as the "
                           "game needs them.\n");
        startup_append(told, sizeof told, &used, "%s %s.\n", data_path(picture.file).text, why);
        count += 1;
    }
    if (!count) return 0;
    startup_append(told, sizeof told, &used,
                   "The game plays on with them. Installing the game again brings its files "
                   "back.");
    notice_show(NOTICE_CAPTION, told);
    return count;
}

// The layer's image that does not decode, told with the decoder's reason.
static int startup_fail_layer(const StartupLayer *layer) {
    const char *const files[] = {layer->colour_file, layer->alpha_file};
    for (const char *file : files) {
        SDL_Surface *image = surface_load(data_path(file).text);
        if (!image) return startup_fail_decode(file);
        SDL_FreeSurface(image);
    }
    return startup_fail("The game cannot start: its level layer from %s could not be made.",
                        data_path(layer->colour_file).text);
}

int startup_load_level(void) {
    // A failed step returns 0; the level keeps what it had, and start-up stops.
    level_mesh = mesh_create(-1, LEVEL_LAYERS, LEVEL_COLS, LEVEL_ROWS);
    for (const StartupLayer &layer : startup_layers)
        if (!mesh_load_layer(level_mesh, layer.layer, data_path(layer.colour_file).text,
                             data_path(layer.alpha_file).text, LEVEL_TILE, LEVEL_TILE, 0, 0, 0))
            return startup_fail_layer(&layer);
    if (!mesh_load_collision(level_mesh, data_path(COLLISION_FILE).text, LEVEL_TILE, LEVEL_TILE, 0,
                             0))
        return startup_fail_decode(COLLISION_FILE);
    mesh_set_rect(level_mesh, -1.0f, -2.0f, 1.0f, 2.0f, -1.0f);
    return 1;
}

void startup_load_ahead(void) {
    for (const StartupPicture &picture : startup_pictures)
        surface_load_ahead(data_path(picture.file).text);
    if (!safe_mode) {
        audio_music_ahead(data_path(MUSIC_FILE).text);
        for (const StartupSound &sound : startup_sounds)
            audio_sound_ahead(data_path(sound.file).text);
    }
    for (const char *file : CELL_FILES)
        surface_load_ahead(data_path(file).text);
    for (const char *file : ALGA_FILES)
        surface_load_ahead(data_path(file).text);
    // Layers after one another that share an alpha image are cut by one
    // job, which reads it once for them.
    const int layers = (int)(sizeof startup_layers / sizeof *startup_layers);
    for (int first = 0, end = 0; first < layers; first = end) {
        DataPath colours[LEVEL_LAYERS];
        const char *files[LEVEL_LAYERS];
        const char *alpha = startup_layers[first].alpha_file;
        for (end = first; end < layers && startup_layers[end].alpha_file == alpha; end++) {
            colours[end - first] = data_path(startup_layers[end].colour_file);
            files[end - first] = colours[end - first].text;
        }
        mesh_load_layers_ahead(files, end - first, data_path(alpha).text, LEVEL_TILE, LEVEL_TILE, 0,
                               0, LEVEL_COLS, LEVEL_ROWS);
    }
    mesh_load_collision_ahead(data_path(COLLISION_FILE).text, LEVEL_TILE, LEVEL_TILE, 0, 0,
                              LEVEL_COLS, LEVEL_ROWS);
}

// The camera, and the loading screen's first frame at once.
static void startup_show_loading(void) {
    main_camera = cam_create(0.0f, 0.0f, 0.0f);
    cam_set_aspect(main_camera, 4.0f / 3.0f);
    eng_set_loading_callback(loading_screen_draw);
    eng_loading_tick();
}

// A picture play can go without; 0 after telling why it is missing.
static int startup_optional_texture(const char *file) {
    int texture = tex_load(-1, data_path(file).text, 0, 0, 0, 0);
    if (!texture) startup_tell_missing(file);
    return texture;
}

// The player's picture makes the player and the leader; without them there is no game.
static int startup_check_player(void) {
    if (cell_record(player_cell)) return 1;
    // The picture's own size: its texture's sides are cut down to powers of two.
    SDL_Surface *picture = surface_load(data_path(PLAYER_PICTURE_FILE).text);
    char why[STARTUP_WHY_SIZE];
    snprintf(why, sizeof why, "is too small: %d by %d pixels, where a cell needs %d by %d",
             picture ? picture->w : 0, picture ? picture->h : 0, CELL_GRID, CELL_GRID);
    SDL_FreeSurface(picture);
    return startup_fail_file(PLAYER_PICTURE_FILE, why);
}

static int startup_make_world(void) {
    text_texture = tex_create(MENU_TEXT_SIZE, MENU_TEXT_SIZE, 0);
    const char *told = nullptr; // the background's second copy fails as the first did
    for (const StartupPicture &picture : startup_pictures) {
        *picture.texture = tex_load(-1, data_path(picture.file).text, 0, 0, 0, 0);
        if (!*picture.texture && picture.file != told) {
            startup_tell_missing(picture.file);
            told = picture.file;
        }
        // The loading screen shows as soon as its logo is in.
        if (picture.texture == &loading_logo_texture) startup_show_loading();
    }
    // Decoded ahead: a wait for them keeps the loading screen moving.
    if (!safe_mode) startup_open_sound();
    tex_cell[0] = tex_load(-1, data_path(PLAYER_PICTURE_FILE).text, 0, 0, 0, 0);
    if (!tex_cell[0]) return startup_fail_decode(PLAYER_PICTURE_FILE);
    for (int k = 1; k < GAME_CELL_PICTURES; k++)
        tex_cell[k] = startup_optional_texture(CELL_FILES[k]);
    startup_create_cells();
    if (!startup_check_player()) return 0;
    for (int k = 0; k < ALGA_COUNT; k++) {
        *ALGA_MESHES[k] =
            sprite_create(-1, data_path(ALGA_FILES[k]).text, 0, ALGA_LAYERS, ALGA_GRID,
                          alga_placements[k].x, alga_placements[k].y, ALGA_DEPTH);
        if (!*ALGA_MESHES[k]) startup_tell_missing(ALGA_FILES[k]);
    }
    return startup_load_level();
}

int startup_load_world(void) {
    int loaded = startup_make_world();
    eng_set_loading_callback(0);
    work_finish(); // what nobody loaded is freed, a failed start's too
    return loaded;
}

// Finds the data folder, and with it where the settings live. Without one,
// 0 with where it looked kept for startup_tell_failure, before any window opens.
static int startup_find_data(void) {
    char looked[DATA_REPORT_CAPACITY];
    int source = data_find(looked, sizeof looked);
    if (source == DATA_NOT_FOUND)
        return startup_fail("The game's data was not found. Looked in:\n%s"
                            "Set MOK_DATA_DIR to the folder that holds the game's files, or "
                            "start mok in the folder that holds mok_datos.",
                            looked);
    settings_locate(source == DATA_FROM_WORKING_FOLDER);
    return 1;
}

int startup_begin(int argc, char **argv) {
    srand((unsigned)time(0));
    safe_mode = command_line_safe(argc, argv);
    if (!startup_find_data()) return STARTUP_FAILED;
    if (safe_mode) notice_show(NOTICE_CAPTION, SAFE_MODE_NOTICE);
    if (eng_quit_requested()) return STARTUP_QUIT; // asked while the notice was up

    cell_clear_table();
    mesh_clear_table();
    show_walls = show_background = 1;
    show_shadows = grain_each_frame = grain_burst = 0;
    tex_clamp = 0;
    layer_texture_flags = 0; // level tiles filter linearly

    int width, height, flags;
    settings_load(&width, &height, &flags);
    if (!startup_check_files()) return STARTUP_FAILED;
    startup_check_level();
    if (eng_quit_requested()) return STARTUP_QUIT; // asked while the notice was up
    startup_load_ahead();                          // the workers decode while the window opens
    // A screen too small for the window asked for gets the largest that fits.
    eng_offer_window_sizes(settings_window_sizes, SETTINGS_RESOLUTIONS);
    if (!eng_init(width, height, flags)) {
        startup_fail("The game cannot start: its %d by %d OpenGL window could not open (%s).",
                     width, height, SDL_GetError());
        work_finish();
        return STARTUP_FAILED;
    }
    if (screen_surface->w != width || screen_surface->h != height)
        settings_tell_fallback(width, height, eng_screen_width, eng_screen_height,
                               screen_surface->w, screen_surface->h);
    if (!safe_mode && !eng_open_audio())
        fprintf(stderr, "mok: the game plays without sound (%s)\n", SDL_GetError());
    SDL_WM_SetCaption(WINDOW_TITLE, ICON_TITLE);
    sound_control_apply(); // the music at a quarter of full volume, or the player's choice
    session_start();
    return STARTUP_READY;
}

void startup_tell_failure(void) {
    // The notice box needs SDL to itself, so the game's window goes first.
    eng_shutdown();
    notice_show(FAILURE_CAPTION, startup_failure);
}

int game_main(int argc, char **argv) {
    // Before any file or the display's connection takes the number of a
    // closed standard file. Without /dev/null there is nowhere to say so.
    if (!eng_open_standard_files()) return 1;
    // A write past the file-size limit then fails (and is told) instead of
    // ending the game.
    signal(SIGXFSZ, SIG_IGN);
    // First of all, so a quit request is honoured from the first moment.
    eng_catch_quit_requests();
    if (command_line_answer(argc, argv, stdout)) return 0;
    // A failure stays a failure when a quit arrives as it is told. A quit
    // request during loading stops it early: the loaders refuse further
    // files, which is no failure, and play is not entered.
    int begun = startup_begin(argc, argv);
    if (begun == STARTUP_QUIT) return 0;
    if (begun == STARTUP_FAILED || (!startup_load_world() && !eng_quit_requested())) {
        startup_tell_failure();
        return 1;
    }
    play_reset();
    eng_set_frame_callback(play_frame);
    if (!eng_quit_requested()) eng_run();
    session_end();
    eng_shutdown();
    return 0;
}
