// Ogg Vorbis files of the asset maker.
#pragma once

// Encodes interleaved float samples (-1..1, frames × channels) as Ogg Vorbis
// at the given rate and VBR quality (-0.1..1), in a logical stream with the
// given fixed serial number so that the file is the same on every run.
// Returns 0 on failure.
int oggfile_write(const char *path, const float *samples, long frames, int channels, int rate,
                  float quality, int serial);
