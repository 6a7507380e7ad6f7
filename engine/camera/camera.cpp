#include "engine/camera/camera.h"

#include "engine/core/screen.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

enum { CAM_FIRST_HANDLE = 1 }; // slot 0 is never handed out: 0 means "no camera"

static CamRecord cam_table[CAM_CAPACITY];

float proj_fov = -1.0f, proj_aspect = -1.0f, proj_near = -1.0f, proj_far = -1.0f;
float cull_x, cull_y, cull_z, cull_tan_x, cull_tan_y;

static const float CAM_HALF_DEGREE_RADIANS = 0.008726646f; // pi / 360

CamRecord *cam_record(int handle) {
    if (handle < CAM_FIRST_HANDLE || handle >= CAM_CAPACITY) return nullptr;
    CamRecord *record = &cam_table[handle];
    if (record->kind == 0) // free slot
        return nullptr;
    return record;
}

void cam_reset_table(void) {
    for (int i = 0; i < CAM_CAPACITY; i++)
        cam_table[i].kind = 0;
    // A new window brings a new GL context whose projection is the identity,
    // so the first cam_apply after start-up must build it again.
    proj_fov = proj_aspect = proj_near = proj_far = -1.0f;
}

int cam_find_free(void) {
    for (int i = CAM_FIRST_HANDLE; i < CAM_CAPACITY; i++)
        if (cam_table[i].kind == 0) return i;
    return 0;
}

int cam_create(float x, float y, float z) {
    int slot = cam_find_free();
    if (!slot) return 0;
    CamRecord *record = &cam_table[slot];
    record->kind = CAM_KIND_PERSPECTIVE;
    record->x = x;
    record->y = y;
    record->z = z;
    record->aux_x = 0.0f;
    record->aux_y = 0.0f;
    record->aux_z = 1.0f;
    record->aux_w = 0.0f;
    record->fov = 45.0f;
    record->aspect = (float)viewport_width / (float)viewport_height;
    record->near = 0.001f;
    record->far = 1000.0f;
    return slot;
}

int cam_set_position(int cam, float x, float y, float z) {
    CamRecord *record = cam_record(cam);
    if (!record) return 0;
    record->x = x;
    record->y = y;
    record->z = z;
    return cam;
}

int cam_set_aspect(int cam, float aspect) {
    CamRecord *record = cam_record(cam);
    if (!record) return 0;
    record->aspect = aspect;
    return cam;
}

int cam_apply(int cam) {
    CamRecord *record = cam_record(cam);
    if (!record || !screen_surface) // no camera, or no GL context yet
        return 0;
    // The projection is rebuilt only when it differs from the one last built.
    if (record->near != proj_near || record->far != proj_far || record->aspect != proj_aspect ||
        record->fov != proj_fov) {
        proj_near = record->near;
        proj_far = record->far;
        if (!(record->fov > 0.0f && record->fov < 180.0f)) return 0;
        proj_aspect = record->aspect;
        proj_fov = record->fov;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(record->fov, record->aspect, record->near, record->far);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-record->x, -record->y, -record->z);
    // Used as given for this projection; the next apply rebuilds it with 1.
    if (!(record->aspect > 0.0f)) record->aspect = 1.0f;
    cull_x = record->x;
    cull_y = record->y;
    cull_z = record->z;
    cull_tan_x = tanf(record->fov * CAM_HALF_DEGREE_RADIANS);
    cull_tan_y = cull_tan_x / record->aspect;
    return 1;
}
