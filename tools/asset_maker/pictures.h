// The game's small pictures: cell membranes, algae and the two logos.
#pragma once

// Writes celula0.png .. celula4.png, alga1.png, alga2.png, logo.png and
// logo.jpg into folder. Returns 0 when a file cannot be written.
int picture_write_all(const char *folder);
