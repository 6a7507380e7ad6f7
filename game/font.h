// The game's font: read whole from the data folder once and kept for the life
// of the game, so that every text (menu, play overlays, notices) still draws
// when the data folder has gone away during play.
#pragma once

#include <SDL.h>

// The font's name in the data folder.
inline constexpr const char *FONT_FILE = "mok.ttf";

// Reads and checks the font, once: later calls return 1 at once. 1 when it is
// kept; else 0 with the reason, a phrase that follows the file's path, in why
// (why may be null).
int font_load(char *why, int why_size);
// A new reader over the kept font for SDL_ttf (which closes it); null when
// no font is kept.
SDL_RWops *font_reader(void);
// Makes the kept font, at size points, the text renderer's current font. 1,
// or 0 (and no current font) without a kept font.
int font_open(int points);
// Lets go of the kept font (tests): the next font_load reads the file again.
void font_forget(void);
