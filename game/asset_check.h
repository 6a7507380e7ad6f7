// Checks of the files the game cannot do without, made before the window
// opens and before anything is decoded, so that a damaged install is told at
// once and by name.
#pragma once

#include <stddef.h>

// Checks one file; 1 when it looks usable, else 0 with the reason, a phrase
// that follows the file's name ("is empty"), in why.
typedef int (*AssetCheck)(const char *path, char *why, int why_size);

// A picture: a readable, non-empty file; a JPEG or PNG picture must also be
// whole (its end marker present), since a cut JPEG would decode as a picture
// with its lower part grey. Other content is left to the decoder.
int asset_check_picture(const char *path, char *why, int why_size);
// A picture of the level: of the size the level is cut from (width by
// height), and for a mask, of pixels of three bytes (the layer takes its
// alpha from their middle byte; other pixels replace the layer's colours).
// 1 when its header says so, or says nothing the game can check (a format
// other than JPEG and PNG, or a header cut short); else 0 with what is wrong,
// a phrase that follows the file's name, in why.
int asset_check_level_picture(const char *path, int width, int height, int mask, char *why,
                              int why_size);
// A font, as read whole (size bytes): SDL_ttf opens it and renders the
// letters, digits and signs the game writes with it.
int asset_check_font(const unsigned char *bytes, size_t size, char *why, int why_size);
