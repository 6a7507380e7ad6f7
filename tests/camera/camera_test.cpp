/*
 * Tests the camera table against a real GL context: each test opens a 320 by 240 window and
 * empties the table, then creates cameras, applies them and reads the projection and modelview
 * matrices back from GL to compare with matrices built here. Marker matrices loaded straight into
 * GL reveal whether cam_apply rebuilt the projection or left it alone, which is how the caching
 * tests tell reuse from rebuild. Globals such as proj_aspect, proj_fov and cull_tan_x show the
 * values the last apply used.
 */
#include "engine/camera/camera.h"

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

namespace {

struct Matrix {
    GLfloat m[16];
};

// GL returns the matrix in column-major order, so elements 12 to 14 hold the translation.
Matrix read_matrix(GLenum which) {
    Matrix result;
    glGetFloatv(which, result.m);
    return result;
}

// The mode goes back to GL_MODELVIEW, the mode cam_apply is expected to leave, so loading a marker
// never leaves GL in another mode.
void load_matrix(GLenum mode, const Matrix &matrix) {
    glMatrixMode(mode);
    glLoadMatrixf(matrix.m);
    glMatrixMode(GL_MODELVIEW);
}

// A recognisable matrix that no camera would build.
Matrix marker(float value) {
    // Element i holds value + i, so marker(7) runs from 7 to 22 and no element can be mistaken for
    // a camera's.
    Matrix result = {};
    for (int i = 0; i < 16; i++)
        result.m[i] = value + (float)i;
    return result;
}

void expect_matrix(const Matrix &actual, const Matrix &expected, const char *what) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << what << " element " << i;
}

// The perspective matrix for a vertical field of view in degrees.
Matrix perspective(float fov, float aspect, float near, float far) {
    Matrix result = {};
    // f is the cotangent of half the field of view, since fov * pi / 360 is half of fov in
    // radians; 45 degrees gives f of about 2.4142.
    float f = 1.0f / tanf(fov * (float)M_PI / 360.0f);
    result.m[0] = f / aspect;
    result.m[5] = f;
    // Entries 10, 11 and 14 map depth into -1..1 and copy -z into w, the usual GL perspective
    // layout.
    result.m[10] = (far + near) / (near - far);
    result.m[11] = -1.0f;
    result.m[14] = 2.0f * far * near / (near - far);
    return result;
}

Matrix translation(float x, float y, float z) {
    Matrix result = {};
    result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0f;
    result.m[12] = x;
    result.m[13] = y;
    result.m[14] = z;
    return result;
}

class Camera : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_window_open(320, 240), 1);
        // Emptying the table here makes the first camera of every test get handle 1.
        cam_reset_table();
    }
};

TEST_F(Camera, CreateFillsTheRecord) {
    // The viewport is 1024 by 768 only while the camera is created and is then restored, so an
    // aspect of 4/3 shows that creation reads the viewport size.
    viewport_width = 1024;
    viewport_height = 768;
    int cam = cam_create(1.0f, -2.0f, 3.0f);
    viewport_width = screen_surface->w;
    viewport_height = screen_surface->h;
    ASSERT_EQ(cam, 1);
    const CamRecord *r = cam_record(cam);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, CAM_KIND_PERSPECTIVE);
    EXPECT_EQ(r->x, 1.0f);
    EXPECT_EQ(r->y, -2.0f);
    EXPECT_EQ(r->z, 3.0f);
    EXPECT_EQ(r->aux_x, 0.0f);
    EXPECT_EQ(r->aux_y, 0.0f);
    EXPECT_EQ(r->aux_z, 1.0f);
    EXPECT_EQ(r->aux_w, 0.0f);
    EXPECT_EQ(r->aspect, 1.3333334f);
    EXPECT_EQ(r->fov, 45.0f);
    EXPECT_EQ(r->near, 0.001f);
    EXPECT_EQ(r->far, 1000.0f);
}

TEST_F(Camera, TableHoldsTwoHundredFiftyFiveCameras) {
    // Handles run from 1 to CAM_CAPACITY - 1, and 0 means none, so once the table is full both
    // cam_find_free and cam_create return 0.
    for (int expected = 1; expected < CAM_CAPACITY; expected++)
        ASSERT_EQ(cam_create(0, 0, 0), expected);
    EXPECT_EQ(cam_find_free(), 0);
    EXPECT_EQ(cam_create(0, 0, 0), 0);
}

TEST_F(Camera, BadHandlesAreRefused) {
    ASSERT_EQ(cam_create(0, 0, 0), 1);
    // Only handle 1 exists, so 0, the unused 2, the last slot 255 and the out-of-range -1 and 256
    // must all be refused.
    const int bad[] = {-1, 0, 2, 255, 256};
    for (int cam : bad) {
        EXPECT_EQ(cam_record(cam), nullptr) << cam;
        EXPECT_EQ(cam_set_position(cam, 1, 1, 1), 0) << cam;
        EXPECT_EQ(cam_set_aspect(cam, 2), 0) << cam;
        EXPECT_EQ(cam_apply(cam), 0) << cam;
    }
    EXPECT_EQ(cam_set_position(1, 4, 5, 6), 1);
    EXPECT_EQ(cam_record(1)->y, 5.0f);
    EXPECT_EQ(cam_set_aspect(1, -3), 1); // any value is stored
    EXPECT_EQ(cam_record(1)->aspect, -3.0f);
}

TEST_F(Camera, ApplyLoadsProjectionAndView) {
    int cam = cam_create(1, 2, -3);
    cam_set_aspect(cam, 2.0f);
    ASSERT_EQ(cam_apply(cam), 1);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX), perspective(45, 2, 0.001f, 1000),
                  "projection");
    expect_matrix(read_matrix(GL_MODELVIEW_MATRIX), translation(-1, -2, 3), "view");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(proj_aspect, 2.0f);
    EXPECT_EQ(proj_fov, 45.0f);
}

TEST_F(Camera, ProjectionIsRebuiltOnlyWhenItsValuesChange) {
    int cam = cam_create(0, 0, 0);
    int twin = cam_create(5, 5, 5); // the same projection values
    ASSERT_EQ(cam_apply(cam), 1);
    // The marker survives both applies because cam and twin share fov, aspect, near and far, so
    // the cached projection is kept even across cameras.
    load_matrix(GL_PROJECTION, marker(7));
    ASSERT_EQ(cam_apply(cam), 1);
    ASSERT_EQ(cam_apply(twin), 1);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX), marker(7), "cached projection");

    cam_set_aspect(cam, 1.5f);
    ASSERT_EQ(cam_apply(cam), 1);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX), perspective(45, 1.5f, 0.001f, 1000),
                  "rebuilt projection");

    cam_record(twin)->near = 0.5f; // a far/near change counts too
    load_matrix(GL_PROJECTION, marker(7));
    ASSERT_EQ(cam_apply(twin), 1);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX),
                  perspective(45, cam_record(twin)->aspect, 0.5f, 1000), "other camera");
}

// Engine start-up resets the table for a new GL context, whose projection
// must be built again even for the values the previous context had.
TEST_F(Camera, TableResetForgetsTheCachedProjection) {
    int cam = cam_create(0, 0, 0);
    ASSERT_EQ(cam_apply(cam), 1);
    // After the reset the same values must rebuild the projection, so the marker loaded next is
    // overwritten.
    cam_reset_table();
    cam = cam_create(0, 0, 0);
    load_matrix(GL_PROJECTION, marker(3));
    ASSERT_EQ(cam_apply(cam), 1);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX),
                  perspective(45, cam_record(cam)->aspect, 0.001f, 1000), "projection");
}

TEST_F(Camera, FieldOfViewOutsideTheOpenRangeIsRefused) {
    const float fovs[] = {0.0f, 180.0f, -10.0f, 200.0f};
    int good = cam_create(0, 0, 0);
    for (float fov : fovs) {
        // Applying the good camera first sets proj_fov to 45, so a refused apply can be seen to
        // leave it there.
        ASSERT_EQ(cam_apply(good), 1);
        int cam = cam_create(1, 1, 1);
        cam_record(cam)->fov = fov;
        cam_record(cam)->near = 0.25f;
        // Markers in both matrices show that a refused apply loads neither of them.
        load_matrix(GL_PROJECTION, marker(3));
        load_matrix(GL_MODELVIEW, marker(9));
        EXPECT_EQ(cam_apply(cam), 0) << "fov " << fov;
        expect_matrix(read_matrix(GL_PROJECTION_MATRIX), marker(3), "projection");
        expect_matrix(read_matrix(GL_MODELVIEW_MATRIX), marker(9), "view");
        EXPECT_EQ(proj_fov, 45.0f) << "fov " << fov;
        EXPECT_EQ(proj_near, 0.25f) << "fov " << fov; // taken before the check
    }
}

TEST_F(Camera, ZeroAspectIsReplacedByOneAfterUse) {
    int cam = cam_create(0, 0, 0);
    cam_set_aspect(cam, 0.0f);
    ASSERT_EQ(cam_apply(cam), 1);
    // The first apply uses the stored 0 and then writes 1 into the record, so the second apply
    // sees a changed aspect and rebuilds with 1.
    EXPECT_EQ(proj_aspect, 0.0f);
    EXPECT_EQ(cam_record(cam)->aspect, 1.0f);
    EXPECT_FLOAT_EQ(cull_tan_y, cull_tan_x);
    ASSERT_EQ(cam_apply(cam), 1);
    EXPECT_EQ(proj_aspect, 1.0f);
    expect_matrix(read_matrix(GL_PROJECTION_MATRIX), perspective(45, 1, 0.001f, 1000),
                  "projection with aspect 1");
}

TEST_F(Camera, ApplyLeavesTheViewCullState) {
    const struct {
        float fov, aspect, tan_x, tan_y;
    } cases[] = {{45, 1, 0.41421f, 0.41421f}, {90, 2, 1.0f, 0.5f}, {60, 0.5f, 0.57735f, 1.1547f}};
    for (const auto &c : cases) {
        int cam = cam_create(1, 2, -3);
        cam_record(cam)->fov = c.fov;
        cam_set_aspect(cam, c.aspect);
        ASSERT_EQ(cam_apply(cam), 1);
        EXPECT_EQ(cull_x, 1.0f);
        EXPECT_EQ(cull_y, 2.0f);
        EXPECT_EQ(cull_z, -3.0f);
        EXPECT_NEAR(cull_tan_x, c.tan_x, 1e-4f) << "fov " << c.fov;
        EXPECT_NEAR(cull_tan_y, c.tan_y, 1e-4f) << "fov " << c.fov;
    }
}

TEST_F(Camera, ApplyNeedsAWindow) {
    int cam = cam_create(0, 0, 0);
    // Once the engine is shut down there is no window, and cam_apply then returns 0.
    eng_shutdown();
    EXPECT_EQ(cam_apply(cam), 0);
}

} // namespace
