/*
 * Tests the engine's image loading, from pixel conversion and clipping in surface_compose up to
 * whole files loaded into texture slots and a round trip through OpenGL. Every picture is made at
 * run time by the real JPEG and PNG encoders, or damaged from such a file. Each path comes from
 * temp_file, and the CloseWindow environment removes those files and the scratch folder after
 * shutting the engine down. HookCounter swaps in counting hooks for the composer's per-row
 * progress function and the loading callback. slots_in_use walks the shared texture table, so a
 * test can compare slot counts before and after a load. Slots claimed by one test stay claimed in
 * later ones, so each check is relative to a count taken just before.
 */
#include "engine/textures/image_loading.h"

#include "engine/core/engine.h"
#include "engine/core/work_ahead.h"
#include "engine/textures/surface.h"
#include "engine/textures/texture_table_internal.h"
#include "tests/support/test_files.h"
#include "tests/support/test_window.h"
#include "tests/textures/image_files.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Every file handed out, removed with the folder at the end of the run.
std::vector<std::string> temp_files;

// Each call records the path, even when the name repeats, as "damaged.bin" does, so the list can
// hold duplicates. A second unlink of the same path fails, and that result is ignored.
std::string temp_file(const char *name) {
    std::string path = scratch_path(name);
    temp_files.push_back(path);
    return path;
}

// If the open fails, ASSERT_NE records the failure and returns from this helper only, and the
// calling test goes on. An empty vector skips the write, which leaves an empty file.
void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

// Byte b of the pixel at (x, y) of any surface.
uint8_t pixel_byte(const SDL_Surface *s, int x, int y, int b) {
    // Rows are found through pitch, so any row padding is stepped over. Nothing checks bounds, so
    // x, y and b must lie inside the surface.
    return ((const uint8_t *)s->pixels)[y * s->pitch + x * s->format->BytesPerPixel + b];
}

// R goes in the low byte, so pack(1, 2, 3, 4) is 0x04030201. On a little-endian host that equals
// the four bytes read in memory order.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

// The RGBA bytes of a texture's RAM surface at (x, y), packed.
uint32_t texel(const SDL_Surface *s, int x, int y) {
    // This reads four bytes, so it only suits 32-bit surfaces such as the textures and
    // make_rgba's.
    return pack(pixel_byte(s, x, y, 0), pixel_byte(s, x, y, 1), pixel_byte(s, x, y, 2),
                pixel_byte(s, x, y, 3));
}

SDL_Surface *make_surface(int w, int h, int bits) {
    // Zero masks leave the channel layout to SDL. The tests read these surfaces as raw bytes only.
    // At 8 bits the surface is palettized, which the colour-key test relies on.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bits, 0, 0, 0, 0);
}

SDL_Surface *make_rgba(int w, int h) {
    // As a 32-bit value, R sits in the low byte and A in the high one. This is the RGBA
    // destination that surface_compose accepts, unlike the 24-bit one it refuses.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                0xFF000000);
}

// Fills every pixel byte with a value that depends on its place, so that a
// pixel taken from the wrong place shows.
void fill_pattern(SDL_Surface *s) {
    // Byte b of pixel (x, y) gets x*3 + y*7 + b, wrapping at 256. For example, byte 0 of (2, 1) is
    // 13, so a shift of one column or one row changes the value.
    int bpp = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            for (int b = 0; b < bpp; b++)
                ((uint8_t *)s->pixels)[y * s->pitch + x * bpp + b] = (uint8_t)(x * 3 + y * 7 + b);
}

// Each row is filled only across w pixels, so any padding past them keeps its old bytes.
void fill_bytes(SDL_Surface *s, uint8_t value) {
    for (int y = 0; y < s->h; y++)
        memset((uint8_t *)s->pixels + y * s->pitch, value, (size_t)s->w * s->format->BytesPerPixel);
}

// The checksum of a PNG chunk over its type and data.
uint32_t png_crc(const uint8_t *bytes, size_t n) {
    // This is the bitwise CRC-32 with the reflected polynomial 0xEDB88320, as PNG uses it: the
    // register starts at all ones, and the result is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// A copy of a PNG file whose header claims other sizes, with a valid checksum,
// so the decoder gets as far as the sizes.
std::vector<uint8_t> png_resized(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
    // In a PNG file the 8-byte signature comes first, then IHDR's length at 8, its type at 12, its
    // width at 16 and its height at 20, both big-endian. Shift 24 - 8*b puts the most significant
    // byte first, so 40000 (0x9C40) is written as 00 00 9C 40.
    const uint32_t values[2] = {w, h};
    for (int v = 0; v < 2; v++)
        for (int b = 0; b < 4; b++)
            png[16 + v * 4 + b] = (uint8_t)(values[v] >> (24 - 8 * b));
    // The checksum covers the chunk type and its data but not the length field. It therefore
    // starts at offset 12 and is written just after the 13 data bytes, at offset 29.
    uint32_t crc = png_crc(&png[12], 17); // "IHDR" and its 13 bytes
    for (int b = 0; b < 4; b++)
        png[29 + b] = (uint8_t)(crc >> (24 - 8 * b));
    return png;
}

// Counts the composer's per-row hook and the loaders' ticks for one test.
int rows_seen = 0;
// Both counters are reset by each HookCounter, so a count covers only the loads made while one is
// alive.
int ticks_seen = 0;
void count_row(void) {
    rows_seen++;
}
// This ignores both arguments and returns 0 on every tick.
int count_tick(int, int) {
    ticks_seen++;
    return 0;
}

// Hooks are swapped for the lifetime of one object. The destructor restores them even when an
// ASSERT leaves the test early, so later tests get the engine's own hooks back.
struct HookCounter {
    void (*saved_progress)(void);
    EngCallback saved_loading;
    // The old hooks are read in the initializer list, before the constructor body installs the
    // counting ones, so the right values are restored.
    HookCounter() : saved_progress(progress_function), saved_loading(loading_callback) {
        rows_seen = ticks_seen = 0;
        progress_function = count_row;
        eng_set_loading_callback(count_tick);
    }
    ~HookCounter() {
        progress_function = saved_progress;
        eng_set_loading_callback(saved_loading);
    }
};

// Number of slots in use, to show that a failed load claims none.
int slots_in_use() {
    int n = 0;
    // Handle 0 is skipped and the loop stops below TEX_CAPACITY. tex_load refuses both handles, as
    // BadHandlesAndPathsClaimNothing shows.
    for (int h = 1; h < TEX_CAPACITY; h++)
        n += tex_record(h) != nullptr;
    return n;
}

// An RGB image whose colour changes with x and y.
std::vector<uint8_t> gradient_rgb(int w, int h) {
    // Each channel climbs slowly: pixel (9, 4) is (3, 2, 2). Red only wraps past x = 767, which is
    // wider than any caller's picture.
    std::vector<uint8_t> px((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &px[((size_t)y * w + x) * 3];
            p[0] = (uint8_t)(x / 3);
            p[1] = (uint8_t)(y / 2);
            p[2] = (uint8_t)((x + y) / 5);
        }
    return px;
}

std::string gradient_jpeg(const char *name, int w, int h) {
    std::string path = temp_file(name);
    std::vector<uint8_t> px = gradient_rgb(w, h);
    // The encoder's result is not checked here. Tests that use the path check the decode or the
    // load instead.
    write_jpeg(path.c_str(), w, h, 3, px.data(), 95);
    return path;
}

// Shuts the window at the end, so the exit handler finds the engine closed,
// and removes the files the tests wrote.
struct CloseWindow : ::testing::Environment {
    // Shutdown comes first, as the struct's comment says. Files go next, because rmdir only
    // removes an empty folder, so any file left out of temp_files keeps the folder.
    void TearDown() override {
        eng_shutdown();
        for (const std::string &path : temp_files)
            unlink(path.c_str());
        rmdir(scratch_folder());
    }
};
::testing::Environment *const close_window = ::testing::AddGlobalTestEnvironment(new CloseWindow);

} // namespace

// ---- pixel conversion

struct ConvertCase {
    const char *what;
    int bits;
    uint8_t src[4];
    // Bit flags: 0 copies the colour. With a 24-bit source, bit 1, 2 or 4 writes only alpha, taken
    // from source byte 0, 1 or 2, and the lowest set bit wins.
    int mode;
    uint32_t want; // packed RGBA written over a destination of 0x11 bytes
};

TEST(ImageCompose, ConvertsEachSourceDepthAndMode) {
    // This is the fill value of the destination, which every byte the composer leaves alone must
    // keep.
    const uint32_t old = 0x11111111;
    // A 16-bit source gives its two bytes as R and G, then B 128 and alpha 255, and it ignores the
    // mode. A 32-bit source is copied as it is. Alpha modes on 24 bits keep the old 0x11 colour
    // bytes.
    const ConvertCase cases[] = {
        {"2 bytes taken as they are", 16, {10, 20}, 0, pack(10, 20, 128, 255)},
        {"2 bytes ignore the mode", 16, {10, 20}, 2, pack(10, 20, 128, 255)},
        {"3 bytes colour", 24, {200, 100, 50}, 0, pack(200, 100, 50, 255)},
        {"3 bytes alpha from 0", 24, {200, 100, 50}, 1, pack(0x11, 0x11, 0x11, 200)},
        {"3 bytes alpha from 1", 24, {200, 100, 50}, 2, pack(0x11, 0x11, 0x11, 100)},
        {"3 bytes alpha from 2", 24, {200, 100, 50}, 4, pack(0x11, 0x11, 0x11, 50)},
        {"bit 1 wins over bit 2", 24, {200, 100, 50}, 3, pack(0x11, 0x11, 0x11, 200)},
        {"bit 2 wins over bit 4", 24, {200, 100, 50}, 6, pack(0x11, 0x11, 0x11, 100)},
        {"4 bytes copied", 32, {1, 2, 3, 4}, 0, pack(1, 2, 3, 4)},
        {"4 bytes ignore the mode", 32, {1, 2, 3, 4}, 2, pack(1, 2, 3, 4)},
    };
    for (const ConvertCase &c : cases) {
        // Two pixels wide, so the second one lies outside the 1 x 1 rectangle and shows any write
        // past it.
        SDL_Surface *src = make_surface(2, 1, c.bits);
        SDL_Surface *dst = make_rgba(2, 1);
        ASSERT_TRUE(src && dst) << c.what;
        // The whole source is zeroed before its first pixel is set, so the second pixel holds
        // known bytes.
        fill_bytes(src, 0);
        memcpy(src->pixels, c.src, src->format->BytesPerPixel);
        fill_bytes(dst, 0x11);
        SDL_Rect one = {0, 0, 1, 1};
        // A null destination point puts the rectangle at the origin, as the check of pixel (0, 0)
        // shows.
        EXPECT_EQ(surface_compose(src, &one, dst, nullptr, c.mode), 0) << c.what;
        EXPECT_EQ(texel(dst, 0, 0), c.want) << c.what;
        EXPECT_EQ(texel(dst, 1, 0), old) << c.what << ": outside the rectangle";
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

TEST(ImageCompose, PaletteIndicesUseTheColourKeyWhetherOrNotKeyingIsOn) {
    SDL_Surface *src = make_surface(4, 1, 8);
    SDL_Surface *dst = make_rgba(4, 1);
    ASSERT_TRUE(src && dst);
    // The fourth member of each colour is not used as alpha: opacity comes only from the colour
    // key.
    SDL_Color colours[4] = {{1, 2, 3, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {7, 8, 9, 0}};
    SDL_SetColors(src, colours, 0, 4);
    const uint8_t indices[4] = {0, 1, 2, 3};
    memcpy(src->pixels, indices, 4);

    // A fresh surface has key value 0 with keying off: index 0 is still clear.
    surface_compose(src, nullptr, dst, nullptr, 0);
    EXPECT_EQ(texel(dst, 0, 0), pack(1, 2, 3, 0));
    EXPECT_EQ(texel(dst, 1, 0), pack(40, 50, 60, 255));
    // surface_get_pixel follows the same rule, returning index 0 with alpha 0 rather than the
    // default given as its last argument.
    EXPECT_EQ(surface_get_pixel(src, 0, 0, 7), pack(1, 2, 3, 0));

    // With the key moved to 3, index 0 turns opaque and index 3 clear. The composer reads the key
    // value whether or not SDL_SRCCOLORKEY is set.
    SDL_SetColorKey(src, SDL_SRCCOLORKEY, 3);
    ASSERT_EQ(src->format->colorkey, 3u);
    surface_compose(src, nullptr, dst, nullptr, 0);
    EXPECT_EQ(texel(dst, 0, 0), pack(1, 2, 3, 255));
    EXPECT_EQ(texel(dst, 2, 0), pack(70, 80, 90, 255));
    EXPECT_EQ(texel(dst, 3, 0), pack(7, 8, 9, 0));
    EXPECT_EQ(surface_get_pixel(src, 3, 0, 7), pack(7, 8, 9, 0));
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// ---- clipping

struct ClipCase {
    const char *what;
    SDL_Rect src_rect;
    SDL_Rect dst_point;
    // the destination rectangle written, and the source pixel its corner takes
    int dst_x, dst_y, cols, lines, from_x, from_y;
};

TEST(ImageCompose, ClipsToBothSurfaces) {
    const ClipCase cases[] = {
        {"whole source at the origin", {0, 0, 100, 100}, {0, 0, 0, 0}, 0, 0, 100, 100, 0, 0},
        {"left of the destination", {0, 0, 100, 100}, {-10, 0, 0, 0}, 0, 0, 90, 100, 10, 0},
        {"above the destination", {0, 0, 100, 100}, {0, -30, 0, 0}, 0, 0, 100, 70, 0, 30},
        {"past the right and bottom", {0, 0, 100, 100}, {60, 90, 0, 0}, 60, 90, 68, 38, 0, 0},
        {"inner rectangle", {20, 30, 10, 5}, {3, 4, 0, 0}, 3, 4, 10, 5, 20, 30},
        {"negative source corner becomes 0", {-5, -5, 10, 10}, {0, 0, 0, 0}, 0, 0, 10, 10, 0, 0},
        {"rectangle wider than the source", {90, 0, 500, 2}, {0, 0, 0, 0}, 0, 0, 10, 2, 90, 0},
        {"shift and inner rectangle", {10, 10, 20, 20}, {-5, -15, 0, 0}, 0, 0, 15, 5, 15, 25},
        {"source corner past the source", {100, 0, 10, 10}, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {"shifted past the source", {90, 0, 10, 10}, {-20, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {"shifted past the rectangle", {0, 0, 10, 10}, {-10, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {"point past the destination", {0, 0, 10, 10}, {128, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {"empty rectangle", {0, 0, 0, 10}, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
    };
    // The destination is larger than the source, so both the source edge and the destination edge
    // clip in different cases.
    SDL_Surface *src = make_surface(100, 100, 24);
    SDL_Surface *dst = make_rgba(128, 128), *quiet = make_rgba(128, 128);
    ASSERT_TRUE(src && dst && quiet);
    fill_pattern(src);
    for (const ClipCase &c : cases) {
        fill_bytes(dst, 0xAB);
        // Declared inside the loop, so each case starts with the row count at 0.
        HookCounter hooks;
        EXPECT_EQ(surface_compose(src, &c.src_rect, dst, &c.dst_point, 0), 0) << c.what;
        EXPECT_EQ(rows_seen, c.lines) << c.what << ": one hook call per row";
        // The workers' copy: the same pixels, its rows counted instead of hooked.
        fill_bytes(quiet, 0xAB);
        // The rows variant returns its row count instead of calling the hook, which is why
        // rows_seen must not change past the first compose.
        EXPECT_EQ(surface_compose_rows(src, &c.src_rect, quiet, &c.dst_point, 0), c.lines)
            << c.what;
        EXPECT_EQ(rows_seen, c.lines) << c.what;
        // Both destinations are 128 x 128 at 4 bytes with the same fill, so comparing whole
        // buffers shows any difference between the two composers.
        EXPECT_EQ(memcmp(quiet->pixels, dst->pixels, (size_t)dst->pitch * dst->h), 0) << c.what;
        int wrong = 0;
        for (int y = 0; y < dst->h; y++)
            for (int x = 0; x < dst->w; x++) {
                bool inside =
                    x >= c.dst_x && x < c.dst_x + c.cols && y >= c.dst_y && y < c.dst_y + c.lines;
                // Pixels outside the written rectangle keep the 0xAB fill. Inside, the expected
                // value is the source pattern's three bytes with alpha 255.
                uint32_t want = 0xABABABAB;
                if (inside) {
                    int fx = c.from_x + x - c.dst_x, fy = c.from_y + y - c.dst_y;
                    want = pack(pixel_byte(src, fx, fy, 0), pixel_byte(src, fx, fy, 1),
                                pixel_byte(src, fx, fy, 2), 255);
                }
                wrong += texel(dst, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(quiet);
}

TEST(ImageCompose, RefusesMissingSurfacesAndNonRgbaDestinations) {
    SDL_Surface *src = make_surface(4, 4, 24);
    SDL_Surface *dst24 = make_surface(4, 4, 24);
    ASSERT_TRUE(src && dst24);
    fill_pattern(src);
    fill_bytes(dst24, 0x5A);
    SDL_Rect all = {0, 0, 4, 4};
    HookCounter hooks;
    // The composer returns 0 even when it refuses. Only the untouched bytes and the hook count,
    // which must stay 0, show that nothing was done.
    EXPECT_EQ(surface_compose(nullptr, &all, dst24, nullptr, 0), 0);
    EXPECT_EQ(surface_compose(src, &all, nullptr, nullptr, 0), 0);
    EXPECT_EQ(surface_compose(src, &all, dst24, nullptr, 0), 0);
    EXPECT_EQ(rows_seen, 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(pixel_byte(dst24, x, y, 1), 0x5A);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst24);
}

// ---- pixel reading and clearing

TEST(ImagePixels, GetPixelReadsEachDepth) {
    SDL_Surface *s24 = make_surface(3, 2, 24);
    SDL_Surface *s16 = make_surface(2, 1, 16);
    SDL_Surface *s32 = make_rgba(2, 1);
    ASSERT_TRUE(s24 && s16 && s32);
    fill_bytes(s24, 0xEE);
    // Pixel (1, 1) of a 24-bit surface starts one pitch down and 3 bytes in.
    uint8_t *p = (uint8_t *)s24->pixels + s24->pitch + 3; // pixel (1, 1)
    p[0] = 200, p[1] = 100, p[2] = 50;
    memcpy(s16->pixels, "\x0a\x14", 2);
    memcpy(s32->pixels, "\x01\x02\x03\x04", 4);
    struct {
        SDL_Surface *s;
        int x, y;
        uint32_t want;
    } cases[] = {
        {s24, 1, 1, pack(200, 100, 50, 255)}, // no bleeding into neighbours
        {s24, 0, 1, pack(0xEE, 0xEE, 0xEE, 255)},
        {s24, 2, 1, pack(0xEE, 0xEE, 0xEE, 255)},
        {s24, -1, 0, 0xDEADBEEF},
        {s24, 0, -1, 0xDEADBEEF},
        {s24, 3, 0, 0xDEADBEEF},
        {s24, 0, 2, 0xDEADBEEF},
        {s16, 0, 0, pack(10, 20, 128, 255)},
        {s32, 0, 0, pack(1, 2, 3, 4)},
        {nullptr, 0, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(surface_get_pixel(c.s, c.x, c.y, 0xDEADBEEF), c.want) << c.x << "," << c.y;
    SDL_FreeSurface(s24);
    SDL_FreeSurface(s16);
    SDL_FreeSurface(s32);
}

TEST(ImagePixels, ClearZeroesEveryPixelOfEveryRow) {
    // 3 x 3 pixels of 3 bytes: rows are padded, so whole rows must be walked.
    const int sizes[][3] = {{3, 3, 24}, {5, 2, 32}, {7, 3, 8}};
    // Rows are padded when w times the bytes per pixel is not a multiple of 4. For example, 3 x 3
    // at 24 bits fills 9 bytes of a longer row.
    for (const auto &size : sizes) {
        SDL_Surface *s = make_surface(size[0], size[1], size[2]);
        ASSERT_NE(s, nullptr);
        fill_bytes(s, 0x77);
        EXPECT_EQ(surface_clear(s), 0);
        int nonzero = 0;
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++)
                for (int b = 0; b < s->format->BytesPerPixel; b++)
                    nonzero += pixel_byte(s, x, y, b) != 0;
        EXPECT_EQ(nonzero, 0) << size[0] << "x" << size[1] << "x" << size[2];
        SDL_FreeSurface(s);
    }
    // A null surface is refused with -1, while success returns 0.
    EXPECT_EQ(surface_clear(nullptr), -1);
}

// ---- loading files

TEST(ImageLoad, JpegBecomesAPowerOfTwoTextureOfItsTopLeft) {
    // 640 x 480 becomes 512 x 256: each side is cut to a power of two no greater than it, keeping
    // the top-left corner.
    std::string path = gradient_jpeg("wide.jpg", 640, 480);
    SDL_Surface *decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->format->BytesPerPixel, 3);

    HookCounter hooks;
    int used = slots_in_use();
    // Handle -1 asks for a new slot, and the return is its handle, above 0.
    int handle = tex_load(-1, path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(slots_in_use(), used + 1);
    // One hook call for each of the 256 composed rows.
    EXPECT_EQ(rows_seen, 256);
    EXPECT_EQ(ticks_seen, 6); // decode, create and compose, each between two ticks
    SDL_Surface *s = tex_record(handle)->surface;
    ASSERT_EQ(s->w, 512);
    ASSERT_EQ(s->h, 256);
    EXPECT_FALSE(tex_record(handle)->flags & TEX_IN_GL); // loading never touches GL
    int wrong = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 512; x++)
            wrong +=
                texel(s, x, y) != pack(pixel_byte(decoded, x, y, 0), pixel_byte(decoded, x, y, 1),
                                       pixel_byte(decoded, x, y, 2), 255);
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(decoded);
}

TEST(ImageLoad, AlphaImageGivesAlphaFromItsGreenAndKeepsTheColour) {
    const int w = 64, h = 32;
    // The colour image is an ordinary gradient. The alpha image is a greyscale JPEG, black on its
    // left half and white on its right.
    std::string colour = gradient_jpeg("colour.jpg", w, h);
    std::vector<uint8_t> grey((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            grey[(size_t)y * w + x] = x < w / 2 ? 0 : 255;
    std::string alpha = temp_file("alpha.jpg");
    ASSERT_TRUE(write_jpeg(alpha.c_str(), w, h, 1, grey.data(), 100));

    // The plain load comes before the HookCounter, so the counts cover only the masked load: 10
    // ticks, and one row per line for each of the colour and alpha composes.
    int plain = tex_load(-1, colour.c_str(), nullptr, 0, 0, 0);
    HookCounter hooks;
    int masked = tex_load(-1, colour.c_str(), alpha.c_str(), 0, 0, 0);
    ASSERT_GT(plain, 0);
    ASSERT_GT(masked, 0);
    EXPECT_EQ(ticks_seen, 10);
    EXPECT_EQ(rows_seen, 2 * h);

    SDL_Surface *decoded_alpha = IMG_Load(alpha.c_str());
    ASSERT_NE(decoded_alpha, nullptr);
    ASSERT_EQ(decoded_alpha->format->BytesPerPixel, 3); // greyscale JPEG decodes to 3 bytes
    SDL_Surface *a = tex_record(plain)->surface, *b = tex_record(masked)->surface;
    int wrong_colour = 0, wrong_alpha = 0, clear_left = 0, solid_right = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            wrong_colour += (texel(a, x, y) & 0xFFFFFF) != (texel(b, x, y) & 0xFFFFFF);
            uint8_t alpha_byte = pixel_byte(b, x, y, 3);
            // The alpha byte must equal the green byte of the decoded grey picture, which
            // SDL_image gives as 3 equal-looking channels.
            wrong_alpha += alpha_byte != pixel_byte(decoded_alpha, x, y, 1);
            // A margin of 2 either side allows for JPEG's loss even at quality 100.
            clear_left += x < w / 2 && alpha_byte <= 2;
            solid_right += x >= w / 2 && alpha_byte >= 253;
        }
    EXPECT_EQ(wrong_colour, 0);
    EXPECT_EQ(wrong_alpha, 0);
    EXPECT_EQ(clear_left, w * h / 2);
    EXPECT_EQ(solid_right, w * h / 2);
    SDL_FreeSurface(decoded_alpha);

    // A missing alpha image leaves the texture as the colour image made it.
    int unmasked = tex_load(-1, colour.c_str(), temp_file("missing.jpg").c_str(), 0, 0, 0);
    ASSERT_GT(unmasked, 0);
    EXPECT_EQ(memcmp(tex_record(unmasked)->surface->pixels, a->pixels, (size_t)w * h * 4), 0);
}

TEST(ImageLoad, PngKeepsItsOwnAlphaAndPalette) {
    const int w = 8, h = 4;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); i++)
        rgba[i] = (uint8_t)(i * 37 + 5);
    std::string rgba_path = temp_file("rgba.png");
    ASSERT_TRUE(write_png(rgba_path.c_str(), w, h, PNG_FILE_RGBA, rgba.data(), nullptr));
    int t = tex_load(-1, rgba_path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(t, 0);
    // At 8 pixels by 4 bytes each row is exactly 32 bytes, so the texture's buffer can be compared
    // with the source pixels whole.
    EXPECT_EQ(memcmp(tex_record(t)->surface->pixels, rgba.data(), rgba.size()), 0);

    // Five colours, index 3 transparent; index 7 lies past the palette.
    const uint8_t rgb[5 * 3] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52};
    const uint8_t trns[4] = {255, 255, 255, 0};
    PngPalette palette = {rgb, 5, trns, 4};
    std::vector<uint8_t> indices((size_t)w * h);
    for (int i = 0; i < w * h; i++)
        indices[i] = (uint8_t)(i % 6 == 5 ? 7 : i % 6);
    std::string indexed = temp_file("indexed.png");
    ASSERT_TRUE(write_png(indexed.c_str(), w, h, PNG_FILE_INDEXED, indices.data(), &palette));
    int p = tex_load(-1, indexed.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(p, 0);
    SDL_Surface *s = tex_record(p)->surface;
    for (int i = 0; i < w * h; i++) {
        int k = indices[i];
        uint32_t want =
            k >= 5 ? 0 : pack(rgb[k * 3], rgb[k * 3 + 1], rgb[k * 3 + 2], k == 3 ? 0 : 255);
        EXPECT_EQ(texel(s, i % w, i / w), want) << "index " << k;
    }
}

TEST(ImageLoad, CmykJpegIsCopiedByteForByte) {
    const int w = 16, h = 8;
    std::vector<uint8_t> cmyk((size_t)w * h * 4);
    for (size_t i = 0; i < cmyk.size(); i++)
        cmyk[i] = (uint8_t)(i * 13);
    std::string path = temp_file("cmyk.jpg");
    ASSERT_TRUE(write_jpeg(path.c_str(), w, h, 4, cmyk.data(), 95));
    SDL_Surface *decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->format->BytesPerPixel, 4);
    int t = tex_load(-1, path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(t, 0);
    SDL_Surface *s = tex_record(t)->surface;
    // The comparison goes row by row through each surface's own pitch, so differing row padding
    // cannot matter.
    for (int y = 0; y < h; y++)
        EXPECT_EQ(memcmp((uint8_t *)s->pixels + y * s->pitch,
                         (uint8_t *)decoded->pixels + y * decoded->pitch, (size_t)w * 4),
                  0)
            << "row " << y;
    SDL_FreeSurface(decoded);
}

TEST(ImageLoad, OversizedImageIsCroppedTo4096) {
    const int w = 5000, h = 2;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int x = 0; x < w; x++)
        rgb[(size_t)x * 3] = rgb[((size_t)w + x) * 3] = (uint8_t)(x % 251);
    std::string path = temp_file("long.png");
    ASSERT_TRUE(write_png(path.c_str(), w, h, PNG_FILE_RGB, rgb.data(), nullptr));
    int t = tex_load(-1, path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(t, 0);
    SDL_Surface *s = tex_record(t)->surface;
    // The width is cut to 4096, not to a smaller power of two, and the height of 2 is kept.
    EXPECT_EQ(s->w, 4096);
    EXPECT_EQ(s->h, 2);
    EXPECT_EQ(pixel_byte(s, 4095, 1, 0), 4095 % 251);
}

TEST(ImageLoad, IntoAnExistingTextureAtAPoint) {
    std::string path = gradient_jpeg("part.jpg", 64, 64);
    SDL_Surface *decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr);
    int t = tex_create(32, 32, 0);
    ASSERT_GT(t, 0);
    SDL_Surface *s = tex_record(t)->surface;
    fill_bytes(s, 0x33);
    int used = slots_in_use();
    // Reading the check below, this copies an 8 x 4 rectangle from source (10, 20) to texture
    // point (5, 6) and returns the same handle. Loading into an existing texture claims no new
    // slot.
    EXPECT_EQ(tex_load_ex(t, path.c_str(), nullptr, 10, 20, 8, 4, 5, 6, 0), t);
    EXPECT_EQ(slots_in_use(), used);
    int wrong = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            bool inside = x >= 5 && x < 13 && y >= 6 && y < 10;
            int fx = x - 5 + 10, fy = y - 6 + 20;
            uint32_t want =
                inside ? pack(pixel_byte(decoded, fx, fy, 0), pixel_byte(decoded, fx, fy, 1),
                              pixel_byte(decoded, fx, fy, 2), 255)
                       : 0x33333333;
            wrong += texel(s, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    // Sizes below 0 stand for the texture's own: the whole 32 x 32 is written.
    EXPECT_EQ(tex_load_ex(t, path.c_str(), nullptr, 0, 0, -1, -1, 0, 0, 0), t);
    EXPECT_EQ(texel(s, 31, 31), pack(pixel_byte(decoded, 31, 31, 0), pixel_byte(decoded, 31, 31, 1),
                                     pixel_byte(decoded, 31, 31, 2), 255));
    SDL_FreeSurface(decoded);
}

TEST(ImageLoad, BadHandlesAndPathsClaimNothing) {
    std::string path = gradient_jpeg("small.jpg", 8, 8);
    // This handle is free now and must stay free after every case.
    int free_slot = tex_find_free();
    ASSERT_GT(free_slot, 0);
    const struct {
        int handle;
        const char *path;
    } cases[] = {
        {0, path.c_str()},         {-2, path.c_str()},         {TEX_CAPACITY, path.c_str()},
        {free_slot, path.c_str()}, {-1, "/nonexistent/x.jpg"}, {-1, nullptr},
    };
    int used = slots_in_use();
    for (const auto &c : cases) {
        EXPECT_EQ(tex_load(c.handle, c.path, nullptr, 0, 0, 0), 0) << c.handle;
        EXPECT_EQ(slots_in_use(), used) << c.handle;
        EXPECT_EQ(tex_record(free_slot), nullptr);
    }
}

// Every kind of damaged file goes through the real decoders: as a colour image
// it loads nothing and claims no slot; as an alpha image it is skipped.
TEST(ImageLoad, DamagedFilesLoadNothingAndLeakNothing) {
    std::string jpeg_path = gradient_jpeg("good.jpg", 32, 32);
    std::vector<uint8_t> rgb = gradient_rgb(32, 32);
    std::string png_path = temp_file("good.png");
    ASSERT_TRUE(write_png(png_path.c_str(), 32, 32, PNG_FILE_RGB, rgb.data(), nullptr));
    const std::vector<uint8_t> jpeg = file_bytes(jpeg_path), png = file_bytes(png_path);
    ASSERT_GT(jpeg.size(), 200u);
    ASSERT_GT(png.size(), 60u);

    // The first 100 bytes end inside the JPEG header segments.
    std::vector<uint8_t> jpeg_header_cut(jpeg.begin(), jpeg.begin() + 100);
    std::vector<uint8_t> png_cut(png.begin(), png.begin() + png.size() / 2);
    // 33 bytes are the signature plus the whole IHDR chunk: 8 + 4 + 4 + 13 + 4.
    std::vector<uint8_t> png_header_only(png.begin(), png.begin() + 33);
    std::vector<uint8_t> png_bad_crc = png;
    png_bad_crc[29] ^= 0xFF; // IHDR checksum
    // Sizes the decoder must refuse or cannot fill: the image data is the
    // original 32 x 32 one.
    std::vector<uint8_t> png_huge = png_resized(png, 100000, 100000);
    std::vector<uint8_t> png_vast = png_resized(png, 0x7FFFFFFF, 0x7FFFFFFF);
    std::vector<uint8_t> png_zero = png_resized(png, 0, 0);
    std::vector<uint8_t> jpeg_garbage = jpeg;
    // Bytes from offset 20 on are overwritten, so only the start of the file stays valid.
    for (size_t i = 20; i < jpeg_garbage.size(); i++)
        jpeg_garbage[i] = (uint8_t)(i * 97);
    std::vector<uint8_t> noise(500);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = (uint8_t)(i * 131 + 7);
    const std::string text = "&videomode=2&videoresolution=3&";

    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"empty", {}},
        {"jpeg cut in its header", jpeg_header_cut},
        {"jpeg with garbage after its start", jpeg_garbage},
        {"png cut in half", png_cut},
        {"png header only", png_header_only},
        {"png with a broken checksum", png_bad_crc},
        {"png claiming a huge size", png_huge},
        {"png claiming the largest size", png_vast},
        {"png of zero size", png_zero},
        {"noise", noise},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
    };
    // This is the reference each masked load must match exactly.
    int good = tex_load(-1, jpeg_path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(good, 0);
    for (const auto &d : damaged) {
        std::string path = temp_file("damaged.bin");
        write_file(path, d.bytes);
        int used = slots_in_use();
        EXPECT_EQ(tex_load(-1, path.c_str(), nullptr, 0, 0, 0), 0) << d.name;
        EXPECT_EQ(slots_in_use(), used) << d.name;

        // Each damaged file tried as an alpha image must leave the colour texture byte for byte as
        // the good one. At 32 x 4 bytes per row the buffers are contiguous.
        int masked = tex_load(-1, jpeg_path.c_str(), path.c_str(), 0, 0, 0);
        ASSERT_GT(masked, 0) << d.name;
        EXPECT_EQ(memcmp(tex_record(masked)->surface->pixels, tex_record(good)->surface->pixels,
                         32 * 32 * 4),
                  0)
            << d.name << " changed the texture";
    }
}

// A path queued ahead is decoded on a worker and handed to its loads in
// queue order, failures included; other paths decode in line, and what no
// load took is freed when the work finishes (the sanitized build checks).
TEST(ImageLoad, DecodedAheadImagesGoToTheirLoadsInOrder) {
    std::string a = gradient_jpeg("ahead_a.jpg", 24, 16), b = gradient_jpeg("ahead_b.jpg", 8, 8);
    std::string missing = temp_file("ahead_missing.jpg");
    // Decoded before anything is queued, as the reference for the queued decodes of the same file.
    SDL_Surface *in_line = surface_load(a.c_str());
    ASSERT_NE(in_line, nullptr);
    for (const std::string &path : {a, b, a, missing, b})
        ASSERT_EQ(surface_load_ahead(path.c_str()), 1);
    // b is asked for before a: each path's queued results go to that path's loads in order,
    // whatever order the paths are asked in.
    SDL_Surface *first_b = surface_load(b.c_str());
    SDL_Surface *first_a = surface_load(a.c_str()), *second_a = surface_load(a.c_str());
    ASSERT_TRUE(first_b && first_a && second_a);
    EXPECT_EQ(first_b->w, 8);
    for (SDL_Surface *image : {first_a, second_a}) {
        ASSERT_EQ(image->w, in_line->w);
        ASSERT_EQ(image->pitch, in_line->pitch);
        EXPECT_EQ(memcmp(image->pixels, in_line->pixels, (size_t)in_line->pitch * in_line->h), 0);
    }
    EXPECT_EQ(surface_load(missing.c_str()), nullptr);
    // Both queued a's are used up, so this one decodes in line.
    SDL_Surface *third_a = surface_load(a.c_str()); // queued no more: decoded here
    ASSERT_NE(third_a, nullptr);
    EXPECT_EQ(third_a->w, 24);
    work_finish(); // the second b, never loaded
    for (SDL_Surface *image : {in_line, first_b, first_a, second_a, third_a})
        SDL_FreeSurface(image);
}

// A path queued twice is decoded once: both loads get the same picture,
// each with a reference of its own, and a failure is told to both.
TEST(ImageLoad, APictureQueuedTwiceIsDecodedOnceForBothLoads) {
    std::string a = gradient_jpeg("twice.jpg", 20, 10);
    std::string missing = temp_file("twice_missing.jpg");
    for (const std::string &path : {a, a, missing, missing})
        ASSERT_EQ(surface_load_ahead(path.c_str()), 1);
    // Two loads of a path queued twice get one surface.
    SDL_Surface *first = surface_load(a.c_str()), *second = surface_load(a.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    // Each load holds its own reference, so freeing one leaves the picture live for the other.
    EXPECT_EQ(first->refcount, 2);
    SDL_FreeSurface(first);
    EXPECT_EQ(second->w, 20); // still held by the second load
    SDL_FreeSurface(second);
    // Both queued failures of the missing path report to a load, each with a non-empty SDL error.
    for (int load = 0; load < 2; load++) {
        SDL_ClearError();
        EXPECT_EQ(surface_load(missing.c_str()), nullptr);
        EXPECT_STRNE(SDL_GetError(), "") << "load " << load;
    }
    work_finish();
}

// A few hundred bytes declaring gigabytes of pixels are refused from their
// header, before the decoder allocates or fills anything, and say why, also
// when the refusal happened on a worker decoding ahead.
TEST(ImageLoad, PicturesDeclaringMoreThanTheGameUsesAreRefusedUndecoded) {
    std::vector<uint8_t> jpeg = file_bytes(gradient_jpeg("small.jpg", 16, 16));
    std::vector<uint8_t> rgb = gradient_rgb(16, 16);
    std::string png_path = temp_file("small.png");
    ASSERT_TRUE(write_png(png_path.c_str(), 16, 16, PNG_FILE_RGB, rgb.data(), nullptr));
    std::vector<uint8_t> png = file_bytes(png_path);
    // The small JPEG now declares 16000 x 65500 while keeping its 16 x 16 data.
    ASSERT_TRUE(jpeg_declare_size(jpeg.data(), jpeg.size(), 16000, 65500));
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"jpeg", jpeg, "16000x65500"},
        {"png", png_resized(png, 40000, 40000), "40000x40000"},
    };
    for (const auto &c : cases) {
        std::string path = temp_file("declared.bin");
        write_file(path, c.bytes);
        SDL_ClearError();
        int used = slots_in_use();
        EXPECT_EQ(surface_load(path.c_str()), nullptr) << c.name;
        // The SDL error names the declared size, as width "x" height.
        EXPECT_NE(strstr(SDL_GetError(), c.reason), nullptr) << c.name << ": " << SDL_GetError();
        EXPECT_EQ(tex_load(-1, path.c_str(), nullptr, 0, 0, 0), 0) << c.name;
        EXPECT_EQ(slots_in_use(), used) << c.name;
        // The same refusal must come through a load decoded ahead on a worker, with the same
        // reason.
        ASSERT_EQ(surface_load_ahead(path.c_str()), 1) << c.name;
        SDL_ClearError();
        EXPECT_EQ(surface_load(path.c_str()), nullptr) << c.name;
        EXPECT_NE(strstr(SDL_GetError(), c.reason), nullptr) << c.name << ": " << SDL_GetError();
        // Freeing the work here lets each case start with an empty queue.
        work_finish();
    }
}

// ---- through OpenGL

TEST(ImageLoadGl, ConvertedPixelsSurviveTheRoundTripThroughGl) {
    // Upload and download need a GL context, which the small test window provides.
    ASSERT_TRUE(test_window_open(64, 64));
    const int w = 16, h = 8;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); i++)
        rgba[i] = (uint8_t)(i * 53 + 1);
    std::string path = temp_file("gl.png");
    ASSERT_TRUE(write_png(path.c_str(), w, h, PNG_FILE_RGBA, rgba.data(), nullptr));
    int t = tex_load(-1, path.c_str(), nullptr, 0, 0, 0);
    ASSERT_GT(t, 0);
    ASSERT_EQ(tex_upload(t), t);
    SDL_Surface *s = tex_record(t)->surface;
    // The RAM surface is zeroed between upload and download, so matching bytes afterwards can only
    // have come back from GL.
    surface_clear(s);
    ASSERT_EQ(tex_download(t), t);
    EXPECT_EQ(memcmp(s->pixels, rgba.data(), rgba.size()), 0);
}
