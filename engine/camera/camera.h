// Cameras: a position and a perspective projection looking down -z.
#pragma once

enum {
    CAM_CAPACITY = 256, // slot 0 is never handed out: handles run 1..255
    CAM_KIND_PERSPECTIVE = 4,
};

typedef struct CamRecord {
    int kind;                     // 0: free
    float x, y, z;                // position in world units
    float aux_x, aux_y, aux_z;    // kept with the camera, never read
    float aux_w;
    float fov;                    // vertical field of view in degrees, valid in (0, 180)
    float aspect;                 // width / height
    float near;
    float far;
} CamRecord;

// The projection last built, whichever camera built it (-1 at start).
extern float proj_fov, proj_aspect, proj_near, proj_far;
// View cull state of the last applied camera.
extern float cull_x, cull_y, cull_z, cull_tan_x, cull_tan_y;

// The record of a slot in use; null for a handle outside 1..255 or a free slot.
CamRecord *cam_record(int handle);
// Marks every slot free (engine start-up).
void cam_reset_table(void);
int cam_find_free(void);                  // 0 when all are in use
int cam_create(float x, float y, float z); // 0 when the table is full
int cam_set_position(int cam, float x, float y, float z); // cam, or 0
int cam_set_aspect(int cam, float aspect);                // cam, or 0
// Loads the projection (when changed) and the view; 1, or 0 when nothing
// could be applied.
int cam_apply(int cam);
