/*
 * Tests the text module that draws TrueType text into texture-table canvases: opening fonts, solid
 * and shaded rendering, colour conversion, canvas handle checks and TTF_Init failure. Each test
 * opens a 64 x 64 window through the fixture, routes log output into `logged` through a LogSink,
 * then reads the canvas surface texel by texel with `marks`. The TTF_Init wrapper counts calls and
 * can be made to fail, so the failed-initialisation path runs without breaking FreeType. A global
 * environment closes the font and the engine once all tests are done.
 */
#include "engine/text/ttf_text.h"

#include "engine/core/diagnostics.h"
#include "engine/core/engine.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

// The test links with TTF_Init wrapped, so that a failing initialisation can
// be staged; otherwise the real one runs.
extern "C" int __real_TTF_Init(void);
// init_calls counts each call into the wrapper, failed or not; while init_fails is non-zero the
// real TTF_Init is skipped.
static int init_calls = 0;
static int init_fails = 0;
extern "C" int __wrap_TTF_Init(void) {
    init_calls++;
    if (init_fails) {
        // This text is what the module logs between its brackets, checked as the middle log entry
        // in the failed-initialisation test.
        SDL_SetError("staged failure");
        return -1;
    }
    return __real_TTF_Init();
}

namespace {

// Every test that opens this font asserts success, so the font must be installed on the machine
// running the tests.
const char *FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Shuts the window at the end, so the exit handler finds the engine closed.
struct CloseWindow : ::testing::Environment {
    void TearDown() override {
        // The font goes first and ttf_font is nulled, so nothing later closes it a second time.
        if (ttf_font) TTF_CloseFont(ttf_font);
        ttf_font = nullptr;
        eng_shutdown();
    }
};
::testing::Environment *const close_window = ::testing::AddGlobalTestEnvironment(new CloseWindow);

// Each sink call appends one entry, with ints as decimal text, so a message built from text, an
// error and text gives three entries.
std::vector<std::string> logged;
void record_text(void *, const char *text) {
    logged.push_back(text);
}
void record_int(void *, int value) {
    logged.push_back(std::to_string(value));
}

struct Text : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(test_window_open(64, 64));
        // Static so the pointer handed to log_set_sink stays valid after SetUp returns.
        static const LogSink sink = {record_text, record_int, nullptr};
        log_set_sink(&sink);
        logged.clear();
        ttf_bg.r = ttf_bg.g = ttf_bg.b = 0; // as the game sets it for its menu
    }
    // Without this, logging done between tests would still land in `logged`.
    void TearDown() override { log_set_sink(nullptr); }
};

uint32_t texel(const SDL_Surface *s, int x, int y) {
    // Assumes four bytes per pixel; byte 0 becomes the lowest byte, so the bytes 255, 0, 0, 255
    // read as 0xFF0000FF, the same layout pack builds.
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * 4;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t pack(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    // For example pack(255, 255, 204, 255) gives 0xFFCCFFFF.
    return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

// What a render changed: the bounding box of non-zero texels and the count of
// texels of each kind.
struct Marks {
    // The bounds start out of range, so the first non-zero texel sets all four; on an empty
    // surface they stay there and count stays 0.
    int count = 0, min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
    int matching = 0; // of the colour asked for
};

// Zero texels are skipped, so with colour 0 `matching` stays 0 and only `count` says anything.
Marks marks(const SDL_Surface *s, uint32_t colour) {
    Marks m;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            uint32_t t = texel(s, x, y);
            if (!t) continue;
            m.count++;
            m.matching += t == colour;
            m.min_x = x < m.min_x ? x : m.min_x;
            m.min_y = y < m.min_y ? y : m.min_y;
            m.max_x = x > m.max_x ? x : m.max_x;
            m.max_y = y > m.max_y ? y : m.max_y;
        }
    return m;
}

// A square canvas from the texture table; tests read its surface through tex_record.
int canvas(int side) {
    return tex_create(side, side, 0);
}

} // namespace

TEST_F(Text, WithoutAFontNothingIsRendered) {
    ASSERT_EQ(ttf_open(FONT, 18), 1);
    ASSERT_NE(ttf_font, nullptr);
    EXPECT_TRUE(logged.empty());

    // A failed open still leaves ttf_font null, and the log gets three entries because the SDL
    // error is passed as its own piece.
    EXPECT_EQ(ttf_open("/nonexistent/font.ttf", 18), 0);
    EXPECT_EQ(ttf_font, nullptr); // the previous font is closed too
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0], "[ttffont] Cannot load font (");
    EXPECT_FALSE(logged[1].empty()); // SDL's own error text
    EXPECT_EQ(logged[2], ").\n");

    int c = canvas(64);
    EXPECT_EQ(ttf_render(c, 0, 0, "abc", 1, 1, 1, 0), 0);
    EXPECT_EQ(marks(tex_record(c)->surface, 0).count, 0);
}

TEST_F(Text, SolidTextWritesOpaqueGlyphPixelsOnly) {
    ASSERT_EQ(ttf_open(FONT, 24), 1);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeText(ttf_font, "0.1", &w, &h), 0);
    // Every mode but shaded (mode & 3 == 2) renders solid.
    const int modes[] = {0, 1, 3, 4, 7};
    // mode & 3 gives 0, 1, 3, 0, 3 for these, so none of them selects shaded.
    for (int mode : modes) {
        int c = canvas(512);
        ASSERT_EQ(tex_upload(c), c);
        EXPECT_EQ(ttf_render(c, 375, 260, "0.1", 1, 1, 0.8f, mode), 1) << mode;
        EXPECT_FALSE(tex_record(c)->flags & TEX_IN_GL) << mode; // rebuilt at the next bind
        // Blue 0.8f times 255 gives just over 204, which truncates to 204, so every glyph texel
        // must be exactly 255, 255, 204, 255.
        Marks m = marks(tex_record(c)->surface, pack(255, 255, 204, 255));
        EXPECT_GT(m.count, 20) << mode;
        EXPECT_EQ(m.matching, m.count) << mode;
        EXPECT_GE(m.min_x, 375) << mode;
        EXPECT_GE(m.min_y, 260) << mode;
        EXPECT_LT(m.max_x, 375 + w) << mode;
        EXPECT_LT(m.max_y, 260 + h) << mode;
        EXPECT_LT(m.count, w * h) << mode; // the background of the box is left alone
    }
}

// Modes 2 and 6 both have mode & 3 == 2; red on the black ttf_bg from SetUp makes every texel in
// the w x h box opaque, with only its red byte between 0 and 255.
TEST_F(Text, ShadedTextFillsItsWholeBoxOpaque) {
    ASSERT_EQ(ttf_open(FONT, 18), 1);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeText(ttf_font, "Mok", &w, &h), 0);
    const int modes[] = {2, 6};
    for (int mode : modes) {
        int c = canvas(128);
        EXPECT_EQ(ttf_render(c, 10, 20, "Mok", 1, 0, 0, mode), 1);
        SDL_Surface *s = tex_record(c)->surface;
        int opaque = 0, background = 0, full = 0, outside = 0;
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++) {
                uint32_t t = texel(s, x, y);
                bool inside = x >= 10 && x < 10 + w && y >= 20 && y < 20 + h;
                if (!inside) {
                    outside += t != 0;
                    continue;
                }
                opaque += t >> 24 == 255 && (t & 0xFFFF00) == 0; // only red varies
                background += t == pack(0, 0, 0, 255);
                full += t == pack(255, 0, 0, 255);
            }
        EXPECT_EQ(opaque, w * h) << mode;
        EXPECT_GT(background, 0) << mode;
        EXPECT_GT(full, 0) << mode;
        EXPECT_EQ(outside, 0) << mode;
    }
}

// The small canvas is rendered first so that clearing `c` and the bad handles can be shown to
// leave its texels alone.
TEST_F(Text, RendersAccumulateUntilCleared) {
    ASSERT_EQ(ttf_open(FONT, 24), 1);
    int c = canvas(64);
    int other = canvas(16);
    ASSERT_EQ(ttf_render(other, 0, 0, "x", 1, 1, 1, 0), 1);
    ASSERT_EQ(ttf_render(c, 4, 4, "I", 1, 0, 0, 0), 1);
    // Drawn over the "I" at the same origin; the red texels must survive, so renders accumulate
    // rather than replace.
    ASSERT_EQ(ttf_render(c, 4, 4, "-", 0, 1, 0, 0), 1);
    SDL_Surface *s = tex_record(c)->surface;
    EXPECT_GT(marks(s, pack(255, 0, 0, 255)).matching, 0);
    EXPECT_GT(marks(s, pack(0, 255, 0, 255)).matching, 0);

    tex_clear(c);
    EXPECT_EQ(marks(s, 0).count, 0);
    // Bad handles are ignored and touch no other canvas.
    const int bad[] = {0, -1, TEX_CAPACITY, TEX_CAPACITY - 1};
    for (int h : bad)
        tex_clear(h);
    EXPECT_GT(marks(tex_record(other)->surface, 0).count, 0);
}

// Expectations show truncation, not rounding: 0.999 times 255 is 254.7 and gives 254, 0.5 gives
// 127; values below 0 and NaN give 0, values above 1 give 255.
TEST_F(Text, ColourComponentsAreTruncatedToBytes) {
    ASSERT_EQ(ttf_open(FONT, 24), 1);
    const struct {
        float in;
        Uint8 want;
    } cases[] = {
        {0.999f, 254}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-0.3f, 0}, {1.5f, 255}, {NAN, 0},
    };
    for (const auto &k : cases) {
        int c = canvas(32);
        ASSERT_EQ(ttf_render(c, 0, 0, "W", k.in, 0, 1, 0), 1);
        EXPECT_EQ(ttf_fg.r, k.want) << k.in;
        EXPECT_EQ(ttf_fg.b, 255) << k.in;
        Marks m = marks(tex_record(c)->surface, pack(k.want, 0, 255, 255));
        EXPECT_GT(m.count, 0) << k.in;
        EXPECT_EQ(m.matching, m.count) << k.in;
    }
}

TEST_F(Text, CanvasHandlesAreChecked) {
    ASSERT_EQ(ttf_open(FONT, 18), 1);
    // Only -1 is special (see below); 0, other negatives, the capacity and the last slot are all
    // refused with 0.
    const int bad[] = {0, -2, TEX_CAPACITY, TEX_CAPACITY - 1};
    for (int h : bad)
        EXPECT_EQ(ttf_render(h, 0, 0, "abc", 1, 1, 1, 0), 0) << h;

    // -1 makes a new 256 x 256 canvas and hands it back.
    int made = ttf_render(-1, 0, 0, "abc", 1, 1, 1, 0);
    ASSERT_GT(made, 1);
    ASSERT_NE(tex_record(made), nullptr);
    EXPECT_EQ(tex_record(made)->surface->w, 256);
    EXPECT_EQ(tex_record(made)->surface->h, 256);
    EXPECT_GT(marks(tex_record(made)->surface, 0).count, 0);

    // A canvas that lives only in GL is fetched back before the render.
    int c = canvas(64);
    ASSERT_EQ(ttf_render(c, 0, 0, "old", 0, 0, 1, 0), 1);
    ASSERT_EQ(tex_upload(c), c);
    TexRecord *record = tex_record(c);
    // Freeing the RAM copy and clearing TEX_IN_RAM leaves the canvas only in GL, so the next
    // render has to fetch it back; blue "old" surviving beside red "new" at row 32 shows that it
    // did.
    SDL_FreeSurface(record->surface);
    record->surface = nullptr;
    record->flags &= ~(Uint32)TEX_IN_RAM;
    EXPECT_EQ(ttf_render(c, 0, 32, "new", 1, 0, 0, 0), 1);
    ASSERT_TRUE(record->flags & TEX_IN_RAM);
    EXPECT_GT(marks(record->surface, pack(0, 0, 255, 255)).matching, 0); // kept from GL
    EXPECT_GT(marks(record->surface, pack(255, 0, 0, 255)).matching, 0);
}

TEST_F(Text, FailedInitialisationIsReportedOnceAndNotRetried) {
    // Two successful opens in a row show TTF_Init is called again on each open while it keeps
    // succeeding.
    ASSERT_EQ(ttf_open(FONT, 18), 1); // FreeType is up from here on
    int calls = init_calls;
    ASSERT_EQ(ttf_open(FONT, 18), 1);
    EXPECT_EQ(init_calls, calls + 1); // repeated while it succeeds
    logged.clear();

    init_fails = 1;
    // The open still succeeds because FreeType is already up from the earlier opens; only the
    // failure message and the flag are checked.
    EXPECT_EQ(ttf_open(FONT, 24), 1);
    init_fails = 0;
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0], "[ttffont/lib-init] Cannot init TTF (");
    EXPECT_EQ(logged[1], "staged failure");
    EXPECT_EQ(logged[2], ").\n");
    EXPECT_EQ(ttf_init_failed, 1);

    calls = init_calls;
    int c = canvas(32);
    EXPECT_EQ(ttf_open(FONT, 18), 1);
    EXPECT_EQ(ttf_render(c, 0, 0, "a", 1, 1, 1, 0), 1);
    EXPECT_EQ(init_calls, calls); // never tried again
    EXPECT_EQ(logged.size(), 3u);
    // Cleared so that later tests in the same process call TTF_Init again.
    ttf_init_failed = 0;
}
