// The shape of the level's cave: where the rock stands and where the water is.
#pragma once

// The level images: 32 by 64 tiles of 64 pixels over world x -1..1, y -2..2.
constexpr int LEVEL_WIDTH = 2048;
constexpr int LEVEL_HEIGHT = 4096;
constexpr int LEVEL_PIXELS_PER_UNIT = 1024;
static_assert(LEVEL_WIDTH == 2 * LEVEL_PIXELS_PER_UNIT && LEVEL_HEIGHT == 2 * LEVEL_WIDTH,
              "the level spans 2 by 4 world units");

// Fills room (LEVEL_WIDTH * LEVEL_HEIGHT floats, rows from the top) with the
// signed room at each pixel in world units: about the distance to the rock in
// the water, minus the distance to the water inside the rock.
void level_layout_build(float *room);
// World coordinates of the centre of pixel (px, py).
float level_world_x(int px);
float level_world_y(int py);
