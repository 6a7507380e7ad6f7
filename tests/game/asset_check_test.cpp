// The checks of the files the game cannot do without: what is refused before
// decoding, and why.
#include "game/asset_check.h"

#include "tests/game/game_test_support.h"
#include "tests/textures/image_files.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Short starts and ends of a JPEG and a PNG stream: a whole picture is head, filler and tail, and
// the cut cases leave out the tail or only its last byte.
const std::string JPEG_HEAD("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const std::string JPEG_TAIL("\x12\x34\xFF\xD9", 4);
const std::string PNG_HEAD("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
const std::string PNG_TAIL("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);

TEST(AssetCheck, PicturesMustBeReadableAndWhole) {
    ScratchDir dir;
    // Made before the loop in the scratch folder, so the "folder" case names a directory and is
    // refused as not a file.
    mkdir("folder.jpg", 0755);
    const struct {
        const char *name;
        const char *path;
        // Only the names a.jpg and a.png are written; none.jpg is never created, and folder.jpg
        // stays the directory made above.
        std::string content; // written unless the path is the folder or missing
        const char *why;     // null: accepted
    } cases[] = {
        {"whole JPEG", "a.jpg", JPEG_HEAD + "data" + JPEG_TAIL, nullptr},
        {"cut JPEG", "a.jpg", JPEG_HEAD + "data",
         "is cut short (the JPEG picture stops before its end)"},
        {"whole PNG", "a.png", PNG_HEAD + "data" + PNG_TAIL, nullptr},
        {"cut PNG", "a.png", PNG_HEAD + "data" + PNG_TAIL.substr(0, 11),
         "is cut short (the PNG picture stops before its end)"},
        {"JPEG mark alone", "a.jpg", "\xFF\xD8\xFF",
         "is cut short (the JPEG picture stops before its end)"},
        {"empty", "a.jpg", "", "is empty"},
        {"missing", "none.jpg", "", "cannot be read (No such file or directory)"},
        {"folder", "folder.jpg", "", "is not a file"},
        // Neither JPEG nor PNG: left for the decoder to judge.
        {"other content", "a.jpg", "BM and so on", nullptr},
    };
    for (const auto &c : cases) {
        std::string path = c.path;
        if (path == "a.jpg" || path == "a.png") write_file(c.path, c.content);
        // Prefilled so that a failing case must have its reason written by the check itself; for
        // accepted cases the text is not compared.
        char why[128] = "untouched";
        int ok = asset_check_picture(c.path, why, sizeof why);
        EXPECT_EQ(ok, c.why == nullptr) << c.name;
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.name;
        }
        // Clears the case's file so the next case starts fresh; for the missing name and the
        // folder this removes nothing.
        unlink(c.path);
    }
}

// Level pictures are checked from their headers: the level's size (here 16
// by 32), and for a mask, pixels of three bytes as the decoder gives them.
TEST(AssetCheck, LevelPicturesOfAnotherSizeAndMasksNot24BitAreTold) {
    ScratchDir dir;
    // Large enough for the biggest picture written, 32 by 32 pixels of 4 bytes; the values are all
    // the same because only the headers are judged.
    std::vector<uint8_t> pixels(32 * 32 * 4, 120);
    const struct {
        const char *name;
        bool png;
        // For JPEG the number of components (1 grey, 3 colour, 4 CMYK); for PNG one of the
        // PNG_FILE_* kinds.
        int kind; // JPEG components, or a PNG_FILE_* kind
        int width, height, mask;
        const char *why; // null: accepted
    } cases[] = {
        {"colour jpeg", false, 3, 16, 32, 0, nullptr},
        {"colour jpeg mask", false, 3, 16, 32, 1, nullptr},
        {"greyscale jpeg mask, decoded to colour", false, 1, 16, 32, 1, nullptr},
        {"colour png mask", true, PNG_FILE_RGB, 16, 32, 1, nullptr},
        {"greyscale png, not a mask", true, PNG_FILE_GREY, 16, 32, 0, nullptr},
        {"half size", false, 3, 8, 16, 0, "is 8 by 16 pixels where the level needs 16 by 32"},
        {"twice the width", true, PNG_FILE_RGB, 32, 32, 1,
         "is 32 by 32 pixels where the level needs 16 by 32"},
        {"greyscale png mask", true, PNG_FILE_GREY, 16, 32, 1,
         "has greyscale pixels of 1 byte where a mask needs 24-bit colour ones"},
        {"cmyk jpeg mask", false, 4, 16, 32, 1,
         "has CMYK pixels of 4 bytes where a mask needs 24-bit colour ones"},
        {"png mask with alpha", true, PNG_FILE_RGBA, 16, 32, 1,
         "has colour and alpha pixels of 4 bytes where a mask needs 24-bit colour ones"},
        {"both", true, PNG_FILE_GREY, 8, 8, 1,
         "is 8 by 8 pixels where the level needs 16 by 32, and has greyscale pixels of 1 byte "
         "where a mask needs 24-bit colour ones"},
    };
    for (const auto &c : cases) {
        // Each case overwrites the same file a.pic at the case's size and kind, as PNG or as JPEG
        // at quality 90.
        ASSERT_TRUE(c.png ? write_png("a.pic", c.width, c.height, c.kind, pixels.data(), nullptr)
                          : write_jpeg("a.pic", c.width, c.height, c.kind, pixels.data(), 90))
            << c.name;
        char why[256] = "untouched";
        // The level always needs 16 by 32 here, so the "half size" case at 8 by 16 is told both
        // sizes; in "both", the size and pixel reasons are joined by ", and".
        EXPECT_EQ(asset_check_level_picture("a.pic", 16, 32, c.mask, why, sizeof why),
                  c.why == nullptr)
            << c.name;
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.name;
        }
    }
    // What the header reader cannot tell is left alone: the damaged files'
    // own check and the decoder speak for those.
    write_file("other.pic", "BM and so on");
    for (const char *path : {"other.pic", "missing.pic"}) {
        char why[256] = "untouched";
        // Accepted even with the mask flag set: a non-picture and a missing file both give 1 here.
        EXPECT_EQ(asset_check_level_picture(path, 16, 32, 1, why, sizeof why), 1) << path;
    }
}

TEST(AssetCheck, FontsMustOpenAndDraw) {
    // The game's font is a copy of this one.
    std::string font = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The test reads an installed system font, so without that package it stops here instead of
    // failing every case.
    ASSERT_GT(font.size(), 1000u) << "install fonts-dejavu-core";
    const struct {
        const char *name;
        std::string content;
        bool ok;
    } cases[] = {
        {"the game's font", font, true},
        {"cut in half", font.substr(0, font.size() / 2), false},
        {"empty", "", false},
        {"not a font", JPEG_HEAD + JPEG_TAIL, false},
    };
    for (const auto &c : cases) {
        char why[128] = "";
        EXPECT_EQ(asset_check_font((const unsigned char *)c.content.data(), c.content.size(), why,
                                   sizeof why),
                  c.ok)
            << c.name;
        if (!c.ok) {
            // rfind with position 0 is a starts-with test; only the prefix is compared because the
            // text after "(" comes from the font reader.
            EXPECT_EQ(std::string(why).rfind(
                          c.content.empty() ? "is empty" : "is not a font the game can use (", 0),
                      0u)
                << why;
        }
    }
}

} // namespace
