// Reading a JPEG row by row in its own format: the same bytes SDL_image's
// decoder gives, one byte a pixel for grey, and the files it leaves to
// SDL_image.
#include "engine/textures/jpeg_rows.h"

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

// A JPEG of texture and edges, so that every decoding step has work to do.
std::string pattern_jpeg(const char *name, int w, int h, int components) {
    std::vector<uint8_t> px((size_t)w * h * components);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < components; c++)
                px[((size_t)y * w + x) * components + c] =
                    (uint8_t)((x * (c + 3)) ^ (y * (5 - c)) ^ ((x / 7 + y / 5) % 2 ? 200 : 0));
    std::string path = scratch_path(name);
    EXPECT_EQ(write_jpeg(path.c_str(), w, h, components, px.data(), 85), 1);
    return path;
}

// Every row the reader gives against SDL_image's decoding of the same file:
// a grey byte is the byte SDL_image repeats three times.
void expect_rows_as_sdl_image(const std::string &path, int channels) {
    SDL_Surface *decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->format->BytesPerPixel, 3);
    JpegRows rows;
    ASSERT_EQ(jpeg_rows_open(&rows, path.c_str()), 1);
    EXPECT_EQ(rows.width, decoded->w);
    EXPECT_EQ(rows.height, decoded->h);
    EXPECT_EQ(rows.channels, channels);
    long differing = 0;
    for (int y = 0; y < decoded->h; y++) {
        const Uint8 *row = jpeg_rows_next(&rows);
        ASSERT_NE(row, nullptr) << "row " << y;
        const Uint8 *want = (const Uint8 *)decoded->pixels + (size_t)y * decoded->pitch;
        for (int x = 0; x < decoded->w; x++)
            for (int c = 0; c < 3; c++)
                differing += row[x * channels + (channels == 3 ? c : 0)] != want[x * 3 + c];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(jpeg_rows_next(&rows), nullptr); // past the last row
    EXPECT_EQ(rows.rows_read, decoded->h);
    jpeg_rows_close(&rows);
    jpeg_rows_close(&rows); // harmless twice
    SDL_FreeSurface(decoded);
}

TEST(JpegRows, RowsAreSdlImagesBytesInTheFilesOwnFormat) {
    std::string grey = pattern_jpeg("grey.jpg", 83, 45, 1);
    std::string colour = pattern_jpeg("colour.jpg", 70, 52, 3);
    std::vector<uint8_t> grey_bytes = file_bytes(grey), colour_bytes = file_bytes(colour);
    const struct {
        const char *what;
        std::string path;
        int channels;
    } cases[] = {
        {"grey", grey, 1},
        {"colour", colour, 3},
        // A file cut short decodes in part, as SDL_image decodes it.
        {"grey cut short",
         scratch_file("grey_cut.jpg",
                      std::vector<uint8_t>(grey_bytes.begin(),
                                           grey_bytes.begin() + grey_bytes.size() * 2 / 3)),
         1},
        {"colour cut short",
         scratch_file("colour_cut.jpg",
                      std::vector<uint8_t>(colour_bytes.begin(),
                                           colour_bytes.begin() + colour_bytes.size() / 2)),
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_rows_as_sdl_image(c.path, c.channels);
    }
}

// The game's own level pictures, as large as they come.
TEST(JpegRows, TheLevelsPicturesReadAsSdlImageDecodesThem) {
    const struct {
        const char *file;
        int channels;
    } cases[] = {
        {"mok_datos/mapa1_color.jpg", 3},
        {"mok_datos/mapa1_alfa.jpg", 1},
        {"mok_datos/mapa1_colision.jpg", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const char *path = test_build_path(c.file);
        ASSERT_EQ(access(path, R_OK), 0) << "build the asset set (mok_assets)";
        expect_rows_as_sdl_image(path, c.channels);
    }
}

// Files the reader does not read are left to SDL_image, which fails or
// succeeds with them as before.
TEST(JpegRows, OtherFilesAreLeftToSdlImage) {
    std::string colour = pattern_jpeg("good.jpg", 16, 16, 3);
    std::vector<uint8_t> bytes = file_bytes(colour);
    std::vector<uint8_t> huge = bytes;
    ASSERT_EQ(jpeg_declare_size(huge.data(), huge.size(), 16000, 65500), 1);
    std::vector<uint8_t> cmyk(16 * 8 * 4, 90);
    std::string cmyk_path = scratch_path("cmyk.jpg");
    ASSERT_EQ(write_jpeg(cmyk_path.c_str(), 16, 8, 4, cmyk.data(), 90), 1);
    std::vector<uint8_t> rgb(8 * 8 * 3, 40);
    std::string png_path = scratch_path("picture.png");
    ASSERT_EQ(write_png(png_path.c_str(), 8, 8, PNG_FILE_RGB, rgb.data(), nullptr), 1);
    const struct {
        const char *what;
        std::string path;
    } cases[] = {
        {"missing", scratch_path("nowhere.jpg")},
        {"empty", scratch_file("empty.jpg", {})},
        {"not a picture", scratch_file("text.jpg", {'h', 'e', 'l', 'l', 'o'})},
        {"a PNG", png_path},
        {"cut in its header",
         scratch_file("header_cut.jpg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100))},
        {"declaring more pixels than the game decodes", scratch_file("huge.jpg", huge)},
        {"four components", cmyk_path},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        JpegRows rows;
        EXPECT_EQ(jpeg_rows_open(&rows, c.path.c_str()), 0);
        EXPECT_EQ(rows.decoder, nullptr);
        EXPECT_EQ(jpeg_rows_next(&rows), nullptr);
        jpeg_rows_close(&rows);
    }
    JpegRows rows;
    EXPECT_EQ(jpeg_rows_open(&rows, nullptr), 0);
}

} // namespace
