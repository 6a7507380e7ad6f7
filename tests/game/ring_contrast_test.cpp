// The player's ring can always be found: over places all across the level as
// the game draws it (water, rock, algae and cells beneath), for every colour a
// cell can have and at the smallest size a cell has before it breaks up, the
// ring stands out from what lies under it.
//
// The measure is the contrast ratio of relative luminance, (L1 + 0.05) /
// (L2 + 0.05), between a point of the ring and the same point of the frame
// drawn without it; a point counts its best band, since the ring's light band
// and its dark bands are there so that one of them stands out on any ground.
// The bound is 3:1, what accessibility guidance asks of the graphics a user
// must make out: it holds on a grey screenshot too, since luminance is all it
// measures.
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/mesh/mesh_geometry.h"
#include "engine/camera/camera.h"
#include "game/cells/cell_table.h"
#include "game/contact_cues.h"
#include "game/game_state.h"
#include "game/hud.h"
#include "game/pause.h"
#include "game/play_frame.h"
#include "game/startup.h"
#include "tests/game/game_test_support.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>
#include <vector>

namespace {

const double LEAST_CONTRAST = 3.0;
const float SMALLEST = 0.001f; // below this a cell breaks up
const int DASHES = 8;          // sampled at the middle of the ring's dashes
const float DASH_MIDDLE = 0.275f;
// The ring of a speck, in pixels of a 640 by 480 window: its least radius,
// 13, the light band 3 wide, a dark band 1.75 wide on either side.
const float LIGHT_MIDDLE = 14.5f, DARK_INSIDE = 12.1f, DARK_OUTSIDE = 16.9f;

double luminance(const Uint8 *p) {
    double sum = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; k++) {
        double c = p[k] / 255.0;
        c = c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
        sum += weight[k] * c;
    }
    return sum;
}

double contrast(const Uint8 *a, const Uint8 *b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The back buffer's pixels round the window's middle, at the given radii and
// angles, in that order.
std::vector<Uint8> read_ring(void) {
    std::vector<Uint8> out;
    glReadBuffer(GL_BACK);
    for (int k = 0; k < DASHES; k++) {
        float a = 6.2831853f * (k + DASH_MIDDLE) / DASHES;
        for (float r : {LIGHT_MIDDLE, DARK_INSIDE, DARK_OUTSIDE}) {
            Uint8 rgba[4];
            test_window_pixel(320 + (int)lroundf(r * cosf(a)), 240 + (int)lroundf(r * sinf(a)),
                              rgba);
            out.insert(out.end(), rgba, rgba + 4);
        }
    }
    return out;
}

class RingContrast : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        // The world as the game makes it, in a folder that sees the build's data.
        ASSERT_EQ(symlink(test_build_path("mok_datos"), "mok_datos"), 0);
        write_file("mok.ini", "&videomode=1&videoresolution=1&howtoplayseen=1&");
        char name[] = "mok";
        char *args[] = {name, nullptr};
        ASSERT_EQ(startup_begin(1, args), STARTUP_READY);
        ASSERT_EQ(startup_load_world(), 1);
        play_reset();
        menu_open = 0;
        logo_fade_count = PLAY_LOGO_FADE_FRAMES;
        use_stepped_clock(1000);
        // The world held, so a frame draws it as it stands.
        pause_key = 1;
    }
    void TearDown() override {
        eng_set_clock(nullptr, nullptr);
        eng_shutdown();
    }
    // One frame of the held world with the camera at rest over (x, y).
    static std::vector<Uint8> frame_over(float x, float y, int ring) {
        view_x = x;
        view_y = y;
        view_z = -0.6f;
        cam_set_position(main_camera, x, y, view_z);
        hud_shown = ring;
        stepped_now += PLAY_STEP_MS;
        play_frame(0, 0);
        return read_ring();
    }
};

TEST_F(RingContrast, TheRingStandsOutOnEveryGroundForEveryColourAtTheSmallestSize) {
    CellRecord *player = cell_record(player_cell);
    ASSERT_NE(player, nullptr);
    std::vector<double> worst;
    double least = 1e9;
    std::string where;
    for (float y = -1.75f; y <= 1.76f; y += 0.5f)
        for (float x = -0.75f; x <= 0.76f; x += 0.375f)
            for (int colour = 0; colour < 8; colour++) {
                player->red = (float)(colour & 1);
                player->green = (float)((colour >> 1) & 1);
                player->blue = (float)((colour >> 2) & 1);
                player->size = SMALLEST;
                // The speck laid out as its rest lattice, centred on the point.
                mesh_fit(player->mesh, x - 4 * SMALLEST, y - 4 * SMALLEST, 8 * SMALLEST,
                         8 * SMALLEST);
                contact_cues_reset(); // the ring shows this colour's state at once
                contact_cues_update(player_cell);
                std::vector<Uint8> with = frame_over(x, y, 1), without = frame_over(x, y, 0);
                double ring_least = 1e9;
                for (int k = 0; k < DASHES; k++) {
                    double best = 0;
                    for (int band = 0; band < 3; band++) {
                        size_t at = (size_t)(k * 3 + band) * 4;
                        best = std::max(best, contrast(&with[at], &without[at]));
                    }
                    ring_least = std::min(ring_least, best);
                }
                worst.push_back(ring_least);
                if (ring_least < least) {
                    least = ring_least;
                    where = std::to_string(x) + ", " + std::to_string(y) + " colour " +
                            std::to_string(colour);
                }
            }
    std::sort(worst.begin(), worst.end());
    printf("ring contrast over %zu rings: least %.2f (at %s), median %.2f\n", worst.size(), least,
           where.c_str(), worst[worst.size() / 2]);
    EXPECT_GE(least, LEAST_CONTRAST) << where;
}

} // namespace
