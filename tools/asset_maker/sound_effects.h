// The game's sound effects and water ambience.
#pragma once

// Writes sonido_fusion1.ogg, sonido_fusion2.ogg, sonido_fusion3.ogg,
// sonido_fragmentacion.ogg and sonido_ambiente2.ogg into folder. Returns 0
// when a file cannot be written.
int sfx_write_all(const char *folder);
