#include "game/zoom.h"

#include "game/cells/cell_table.h"

#include <math.h>

// The cell's body is CELL_GRID rest spacings across; at distance d from the
// cells' plane the view is 2 tan(22.5 degrees) d high, so a sixth of it holds
// the body from d = 6 CELL_GRID / (2 tan(22.5 degrees)) times the size.
static const float ZOOM_DISTANCE_PER_SIZE = 6.0f * (float)CELL_GRID / (2.0f * 0.41421356f);
static const float ZOOM_EASE = 0.1f; // share of the way to the wanted depth per frame
static const float ZOOM_NO_PULL = -1.0f;
// The background, drawn one unit in front of the camera, and how far behind
// the level it must stay when the camera is farther back than that allows.
static const float BACKGROUND_DISTANCE = 1.0f;
static const float BACKGROUND_HALF = 0.9f;
static const float BACKGROUND_DEEPEST = -1.2f;

int zoom_on = 0;

static float zoom_z = ZOOM_NO_PULL; // the eased depth the zoom pulls the camera to

void zoom_reset(void) {
    zoom_z = ZOOM_NO_PULL;
}

float zoom_view_z(float view_z, float farthest) {
    float target = ZOOM_NO_PULL;
    const CellRecord *player = cell_record(player_cell);
    if (zoom_on && player) target = CELL_DEPTH + ZOOM_DISTANCE_PER_SIZE * player->size;
    if (target > farthest) target = farthest;
    zoom_z += (target - zoom_z) * ZOOM_EASE;
    return fmaxf(view_z, zoom_z);
}

void zoom_background(float view_z, float *z, float *half) {
    *z = view_z - BACKGROUND_DISTANCE;
    *half = BACKGROUND_HALF;
    if (*z <= BACKGROUND_DEEPEST) return;
    *z = BACKGROUND_DEEPEST;
    *half = BACKGROUND_HALF * (view_z - *z) / BACKGROUND_DISTANCE;
}
