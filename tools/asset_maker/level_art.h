// The level's pictures: collision map, rock, colour, shading and background.
#pragma once

// Builds the cave, checks it against the cell birth table, and writes
// mapa1_colision.jpg, mapa1_pared.jpg, mapa1_pared_alfa.jpg, mapa1_color.jpg,
// mapa1_alfa.jpg, mapa1_sombras.jpg and mapa1_fondo.jpg into folder. Returns 0
// when a file cannot be written or the collision map fails the check.
int level_art_write(const char *folder);
