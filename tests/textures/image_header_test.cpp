#include "engine/textures/image_header.h"

#include "tests/support/test_files.h"
#include "tests/textures/image_files.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// The bytes a writer left in a scratch file, which is then removed; empty
// when the writer failed.
template <typename Write> Bytes written_bytes(Write write) {
    std::string path = scratch_path("header_probe");
    Bytes bytes = write(path.c_str()) ? file_bytes(path) : Bytes();
    unlink(path.c_str());
    return bytes;
}

// A real file of the encoder, read back whole.
Bytes encoded(bool png, int width, int height) {
    std::vector<uint8_t> rgb((size_t)width * height * 3, 90);
    return written_bytes([&](const char *path) {
        return png ? write_png(path, width, height, PNG_FILE_RGB, rgb.data(), nullptr)
                   : write_jpeg(path, width, height, 3, rgb.data(), 90);
    });
}

// The same JPEG declaring another size.
Bytes jpeg_declaring(Bytes jpeg, int width, int height) {
    return jpeg_declare_size(jpeg.data(), jpeg.size(), width, height) ? jpeg : Bytes();
}

// Inserts bytes right after the start-of-image marker.
Bytes after_start(const Bytes &jpeg, const Bytes &inserted) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImageHeader, ReadsTheDeclaredSizeOfJpegAndPngFiles) {
    const Bytes jpeg = encoded(false, 24, 10), png = encoded(true, 12, 34);
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_GT(png.size(), 30u);
    Bytes progressive = jpeg;
    progressive[jpeg_frame_at(jpeg.data(), jpeg.size())] = 0xC2;
    // A comment segment, fill bytes and a segment-less marker before the
    // tables: the walk must step over each, whatever its length.
    Bytes comment = {0xFF, 0xFE, 0x01, 0x04};
    comment.resize(4 + 0x102, 'x');
    const Bytes busy = after_start(jpeg, {0xFF, 0xFF, 0xFF, 0x01});
    const Bytes jpeg_head(jpeg.begin(), jpeg.begin() + jpeg_frame_at(jpeg.data(), jpeg.size()) + 3);
    const Bytes text = {'&', 'v', 'i', 'd', 'e', 'o', 'm', 'o', 'd', 'e', '=', '2', '&'};
    const Bytes png_text_first = [&] {
        Bytes b = png;
        b[12] = 't'; // the first chunk is no header
        return b;
    }();

    const struct {
        const char *name;
        Bytes bytes;
        int found;
        long width, height;
    } cases[] = {
        {"jpeg", jpeg, 1, 24, 10},
        {"jpeg declaring 16000 x 65500", jpeg_declaring(jpeg, 16000, 65500), 1, 16000, 65500},
        {"progressive jpeg", progressive, 1, 24, 10},
        {"jpeg with a long comment first", after_start(jpeg, comment), 1, 24, 10},
        {"jpeg with fill bytes and a bare marker", busy, 1, 24, 10},
        {"png", png, 1, 12, 34},
        {"png cut after its size", Bytes(png.begin(), png.begin() + 24), 1, 12, 34},
        {"jpeg cut inside its frame header", jpeg_head, 0, 0, 0},
        {"jpeg start alone", Bytes(jpeg.begin(), jpeg.begin() + 2), 0, 0, 0},
        {"png whose first chunk is not its header", png_text_first, 0, 0, 0},
        {"text", text, 0, 0, 0},
        {"empty", {}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The reader starts past a prefix and must be put back where it was.
        Bytes file = {'p', 'r', 'e'};
        file.insert(file.end(), c.bytes.begin(), c.bytes.end());
        SDL_RWops *reader = SDL_RWFromConstMem(file.data(), (int)file.size());
        ASSERT_NE(reader, nullptr);
        SDL_RWseek(reader, 3, RW_SEEK_SET);
        long width = 0, height = 0;
        EXPECT_EQ(image_header_size(reader, &width, &height), c.found) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(SDL_RWtell(reader), 3) << c.name;
        SDL_RWclose(reader);
    }
}

// A real file of the encoders in the given kind (JPEG components, or a
// PNG_FILE_* kind), read back whole.
Bytes encoded_kind(bool png, int kind) {
    std::vector<uint8_t> pixels(8 * 8 * 4, 90);
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    PngPalette palette = {rgb, 2, nullptr, 0};
    return written_bytes([&](const char *path) {
        return png ? write_png(path, 8, 8, kind, pixels.data(), &palette)
                   : write_jpeg(path, 8, 8, kind, pixels.data(), 90);
    });
}

// The kind of pixels a header declares, as the decoder then gives them: the
// bytes a pixel agree with the decoded picture's.
TEST(ImageHeader, TellsTheBytesAPixelTheDecoderGives) {
    const struct {
        const char *name;
        bool png;
        int kind;
        int bytes_per_pixel;
        const char *colours;
    } cases[] = {
        {"colour jpeg", false, 3, 3, "colour"},
        {"greyscale jpeg", false, 1, 3, "greyscale"},
        {"cmyk jpeg", false, 4, 4, "CMYK"},
        {"colour png", true, PNG_FILE_RGB, 3, "colour"},
        {"greyscale png", true, PNG_FILE_GREY, 1, "greyscale"},
        {"png with alpha", true, PNG_FILE_RGBA, 4, "colour and alpha"},
        {"palette png", true, PNG_FILE_INDEXED, 1, "palette"},
    };
    for (const auto &c : cases) {
        Bytes bytes = encoded_kind(c.png, c.kind);
        ASSERT_FALSE(bytes.empty()) << c.name;
        SDL_RWops *reader = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
        ImageHeader header;
        ASSERT_EQ(image_header_read(reader, &header), 1) << c.name;
        EXPECT_EQ(header.width, 8) << c.name;
        EXPECT_EQ(header.height, 8) << c.name;
        EXPECT_EQ(header.bytes_per_pixel, c.bytes_per_pixel) << c.name;
        EXPECT_STREQ(header.colours, c.colours) << c.name;
        SDL_Surface *decoded = IMG_Load_RW(reader, 1);
        ASSERT_NE(decoded, nullptr) << c.name;
        EXPECT_EQ(decoded->format->BytesPerPixel, header.bytes_per_pixel) << c.name;
        SDL_FreeSurface(decoded);
    }
    // A file that stops before the kind still gives its size.
    Bytes png = encoded_kind(true, PNG_FILE_GREY);
    png.resize(24);
    SDL_RWops *reader = SDL_RWFromConstMem(png.data(), (int)png.size());
    ImageHeader header;
    EXPECT_EQ(image_header_read(reader, &header), 1);
    EXPECT_EQ(header.width, 8);
    EXPECT_EQ(header.bytes_per_pixel, 0);
    EXPECT_EQ(header.colours, nullptr);
    SDL_RWclose(reader);
}

TEST(ImageHeader, TooLargeIsMoreThanTheLoadersDecode) {
    const struct {
        long width, height;
        int too_large;
    } cases[] = {
        {2048, 4096, 0},             // a level picture
        {8192, 4096, 0},             // at the pixel limit
        {8193, 4096, 1},             // one column over it
        {IMAGE_MAX_SIDE, 1, 0},      // a long strip at the side limit
        {1, IMAGE_MAX_SIDE + 1, 1},  // past it
        {16000, 65500, 1},           // a few hundred bytes claiming gigabytes
        {0x7FFFFFFF, 0x7FFFFFFF, 1}, // no overflow on the product
        {0, 0, 0},                   // left to the decoder to refuse
    };
    for (const auto &c : cases)
        EXPECT_EQ(image_header_too_large(c.width, c.height), c.too_large)
            << c.width << " x " << c.height;
}

} // namespace
