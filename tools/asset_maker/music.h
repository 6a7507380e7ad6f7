// The game's music: a calm underwater piece that loops without a seam.
#pragma once

// Composes, renders and writes musica.ogg into folder. Returns 0 when the
// file cannot be written.
int music_write(const char *folder);
