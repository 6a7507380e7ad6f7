/*
 * Checks the built-in cursor pictures and their encoding into 32 by 32 data and mask bit planes.
 * encode and mask_bit read eng_cursor_encode's output back bit by bit, and test_image builds small
 * pictures in the same text layout as the built-in ones. The tests check the pictures' text first,
 * then the extents and hot spots their masks give, then how characters become bits and null
 * refusal, and last the making of SDL cursors.
 */
#include "engine/core/cursors.h"

#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

// A set mask bit marks a drawn pixel and a set data bit a black one, as
// CharactersMapToDataAndMaskBits shows.
struct Encoded {
    Uint8 data[CURSOR_BITS_BYTES];
    Uint8 mask[CURSOR_BITS_BYTES];
    int hot_x, hot_y;
};

// A result other than 1 fails the calling test but still returns whatever the planes hold.
Encoded encode(const char *const *image) {
    Encoded e;
    EXPECT_EQ(eng_cursor_encode(image, e.data, e.mask, &e.hot_x, &e.hot_y), 1);
    return e;
}

// Each row takes 4 bytes, leftmost column in the top bit: column 9 of row 2 is byte 2*4+1 = 9, bit
// 7-1 = 6.
int mask_bit(const Encoded &e, int column, int row) {
    return (e.mask[row * 4 + column / 8] >> (7 - column % 8)) & 1;
}

// A test image: blank rows except row 0, and the given hot spot line.
struct TestImage {
    const char *lines[CURSOR_IMAGE_LINES];
};

// Entry 0 is the size and colour-count header, entries 1 to 3 define black, white and transparent,
// entries 4 to 35 are the rows and entry 36 the hot spot text; all rows share one static blank
// before row 0 is replaced.
TestImage test_image(const char *row0, const char *hot_spot) {
    static const char blank[] = "                                ";
    TestImage image;
    image.lines[0] = "    32    32        3            1";
    image.lines[1] = "X c #000000";
    image.lines[2] = ". c #ffffff";
    image.lines[3] = "  c None";
    for (int r = 0; r < 32; r++)
        image.lines[4 + r] = blank;
    image.lines[4] = row0;
    image.lines[36] = hot_spot;
    return image;
}

TEST(CursorImages, EveryImageIsWellFormed) {
    for (int i = 0; i < CURSOR_IMAGE_COUNT; i++) {
        const char *const *image = cursor_images[i];
        EXPECT_STREQ(image[0], "    32    32        3            1") << "image " << i + 1;
        EXPECT_STREQ(image[1], "X c #000000") << "image " << i + 1;
        EXPECT_STREQ(image[2], ". c #ffffff") << "image " << i + 1;
        EXPECT_STREQ(image[3], "  c None") << "image " << i + 1;
        for (int r = 0; r < 32; r++) {
            EXPECT_EQ(strlen(image[4 + r]), 32u) << "image " << i + 1 << " row " << r;
            EXPECT_EQ(strspn(image[4 + r], "X. "), 32u) << "image " << i + 1 << " row " << r;
        }
    }
}

TEST(CursorImages, ExtentsAndHotSpotsMatchTheirPictures) {
    const struct {
        int left, top, width, height, hot_x, hot_y;
    } cases[CURSOR_IMAGE_COUNT] = {
        {0, 0, 14, 14, 0, 0}, {1, 0, 9, 17, 4, 8},  {0, 0, 11, 11, 4, 5}, {0, 0, 11, 11, 4, 5},
        {0, 0, 11, 11, 4, 5}, {3, 3, 5, 5, 4, 5},   {0, 0, 0, 0, 4, 5},   {0, 0, 10, 15, 0, 0},
        {0, 0, 17, 24, 0, 0}, {0, 0, 27, 18, 0, 0},
    };
    for (int i = 0; i < CURSOR_IMAGE_COUNT; i++) {
        Encoded e = encode(cursor_images[i]);
        // Starting outside the grid lets the first set bit move all four edges; right still -1
        // afterwards means an empty mask.
        int left = 32, top = 32, right = -1, bottom = -1;
        for (int row = 0; row < 32; row++)
            for (int column = 0; column < 32; column++)
                if (mask_bit(e, column, row)) {
                    left = column < left ? column : left;
                    right = column > right ? column : right;
                    top = row < top ? row : top;
                    bottom = row > bottom ? row : bottom;
                }
        const auto &c = cases[i];
        // A width of 0 marks the picture expected to draw nothing, image 7.
        if (c.width == 0) {
            EXPECT_EQ(right, -1) << "image " << i + 1 << " has a pixel";
        } else {
            EXPECT_EQ(left, c.left) << "image " << i + 1;
            EXPECT_EQ(top, c.top) << "image " << i + 1;
            EXPECT_EQ(right - left + 1, c.width) << "image " << i + 1;
            EXPECT_EQ(bottom - top + 1, c.height) << "image " << i + 1;
        }
        EXPECT_EQ(e.hot_x, c.hot_x) << "image " << i + 1;
        EXPECT_EQ(e.hot_y, c.hot_y) << "image " << i + 1;
    }
}

TEST(CursorEncoding, BlankCursorIsAllZeroWithItsHotSpot) {
    // The blank cursor is the very array of image 7, not a copy of it.
    EXPECT_EQ(blank_cursor, (const char *const *)cursor_images[6]);
    Encoded e = encode(blank_cursor);
    for (int i = 0; i < CURSOR_BITS_BYTES; i++) {
        ASSERT_EQ(e.data[i], 0) << i;
        ASSERT_EQ(e.mask[i], 0) << i;
    }
    EXPECT_EQ(e.hot_x, 4);
    EXPECT_EQ(e.hot_y, 5);
}

TEST(CursorEncoding, ArrowTipIsOneBlackPixel) {
    Encoded e = encode(cursor_images[7]);
    // Only column 0 of row 0 is set, in both planes.
    const Uint8 first_row[4] = {0x80, 0, 0, 0};
    EXPECT_EQ(memcmp(e.data, first_row, 4), 0);
    EXPECT_EQ(memcmp(e.mask, first_row, 4), 0);
}

TEST(CursorEncoding, CharactersMapToDataAndMaskBits) {
    // Black, white, transparent, an unknown character, then black at column 31.
    TestImage image = test_image("X. ?                           X", "31,31");
    Encoded e = encode(image.lines);
    // X sets both bits, '.' only the mask bit, space and the unknown '?' neither: byte 0 gives
    // data 0x80 and mask 0xC0, and column 31 gives 0x01 in byte 3 of both.
    const Uint8 data[4] = {0x80, 0, 0, 0x01};
    const Uint8 mask[4] = {0xC0, 0, 0, 0x01};
    EXPECT_EQ(memcmp(e.data, data, 4), 0);
    EXPECT_EQ(memcmp(e.mask, mask, 4), 0);
    EXPECT_EQ(e.hot_x, 31);
    EXPECT_EQ(e.hot_y, 31);
}

TEST(CursorEncoding, NullImageIsRefused) {
    Encoded e;
    EXPECT_EQ(eng_cursor_encode(nullptr, e.data, e.mask, &e.hot_x, &e.hot_y), 0);
    EXPECT_EQ(eng_make_cursor(nullptr), nullptr);
}

TEST(CursorMaking, EveryImageBecomesAnSdlCursor) {
    // After every picture becomes a cursor, the corner image checks that a 31,31 hot spot reaches
    // the SDL cursor unchanged.
    ASSERT_EQ(test_window_open(64, 64), 1);
    for (int i = 0; i < CURSOR_IMAGE_COUNT; i++) {
        SDL_Cursor *cursor = eng_make_cursor(cursor_images[i]);
        ASSERT_NE(cursor, nullptr) << "image " << i + 1;
        SDL_FreeCursor(cursor);
    }
    TestImage corner = test_image("X                               ", "31,31");
    SDL_Cursor *cursor = eng_make_cursor(corner.lines);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hot_x, 31);
    EXPECT_EQ(cursor->hot_y, 31);
    SDL_FreeCursor(cursor);
}

} // namespace
