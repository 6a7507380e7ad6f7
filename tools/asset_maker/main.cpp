// The asset maker: writes every picture, sound and level of the game into the
// data folder named on the command line, and the desktop icons of an installed
// game into the icon folder. The same build writes the same bytes on every run.
#include "tools/asset_maker/level_art.h"
#include "tools/asset_maker/music.h"
#include "tools/asset_maker/pictures.h"
#include "tools/asset_maker/sound_effects.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <data folder> <icon folder>\n", argv[0]);
        return 2;
    }
    const char *folder = argv[1];
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "asset maker: cannot make folder %s\n", folder);
        return 1;
    }
    // The icons are quick: a bad icon folder fails before the long work.
    if (!picture_write_icons(argv[2]) || !picture_write_all(folder) || !sfx_write_all(folder) ||
        !music_write(folder) || !level_art_write(folder))
        return 1;
    return 0;
}
