// The checks of the files the game cannot do without: what is refused before
// decoding, and why.
#include "game/asset_check.h"

#include "tests/game/game_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

const std::string JPEG_HEAD("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const std::string JPEG_TAIL("\x12\x34\xFF\xD9", 4);
const std::string PNG_HEAD("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
const std::string PNG_TAIL("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);

TEST(AssetCheck, PicturesMustBeReadableAndWhole) {
    ScratchDir dir;
    mkdir("folder.jpg", 0755);
    const struct {
        const char *name;
        const char *path;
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
        char why[128] = "untouched";
        int ok = asset_check_picture(c.path, why, sizeof why);
        EXPECT_EQ(ok, c.why == nullptr) << c.name;
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.name;
        }
        unlink(c.path);
    }
}

TEST(AssetCheck, FontsMustOpenAndDraw) {
    // The game's font is a copy of this one.
    std::string font = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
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
            EXPECT_EQ(std::string(why).rfind(c.content.empty() ? "is empty"
                                                               : "is not a font the game can use (",
                                             0),
                      0u)
                << why;
        }
    }
}

} // namespace
