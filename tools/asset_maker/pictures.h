// The game's small pictures: cell membranes, algae, the two logos, and the
// desktop icons of an installed game.
#pragma once

// File name of every desktop icon; the install names the game by it.
#define PICTURE_ICON_NAME "net.mokgame.Mok.png"

// Writes celula0.png .. celula4.png, alga1.png, alga2.png, logo.png and
// logo.jpg into folder. Returns 0 when a file cannot be written.
int picture_write_all(const char *folder);
// Writes the desktop icon at 16, 32, 48, 64, 128 and 256 pixels as
// <folder>/<N>x<N>/apps/PICTURE_ICON_NAME, making the folders. Returns 0 when
// a folder or file cannot be made.
int picture_write_icons(const char *folder);
