// Wrapping: breaks at line feeds and spaces, cuts only words wider than a
// line, never inside a UTF-8 character, and counts every line it needs.
#include "game/text_wrap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One unit per character: continuation bytes are free.
int characters(void *, const char *text, int length) {
    int n = 0;
    for (int k = 0; k < length; k++)
        n += ((unsigned char)text[k] & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> wrap(const char *text, int width) {
    WrapLine lines[16];
    int count = wrap_text(text, width, characters, nullptr, lines, 16);
    std::vector<std::string> out;
    for (int k = 0; k < count && k < 16; k++)
        out.push_back(std::string(text + lines[k].start, (size_t)lines[k].length));
    return out;
}

TEST(TextWrap, BreaksAtFeedsAndSpacesAndCutsOnlyWideWords) {
    using Lines = std::vector<std::string>;
    const struct {
        const char *text;
        int width;
        Lines expected;
    } cases[] = {
        {"", 10, {}},
        {"hello", 10, {"hello"}},
        {"hello world", 11, {"hello world"}},
        {"hello world", 10, {"hello", "world"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"ab   cd", 3, {"ab", "cd"}},                 // the spaces at a break are dropped
        {"word   ", 10, {"word"}},                    // and so are trailing ones
        {"  indented text", 20, {"  indented text"}}, // leading ones indent
        {"a\n\nb", 10, {"a", "", "b"}},
        {"a\n", 10, {"a"}}, // a final feed ends the text
        {"\n", 10, {""}},
        {"   \nx", 10, {"", "x"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
        {"ab", 0, {"a", "b"}}, // at least one character per line
        {"\xC3\xB1\xC3\xB1\xC3\xB1", 2, {"\xC3\xB1\xC3\xB1", "\xC3\xB1"}},
        {"a\xE2\x80\xA6\xE2\x80\xA6", 1, {"a", "\xE2\x80\xA6", "\xE2\x80\xA6"}},
        {"\x80\x80xy", 1, {"\x80\x80x", "y"}}, // stray continuation bytes start no line
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrap(c.text, c.width), c.expected) << '"' << c.text << "\" in " << c.width;
}

TEST(TextWrap, CountsEveryLineButWritesOnlyWhatFits) {
    WrapLine lines[2] = {{-1, -1}, {-1, -1}};
    EXPECT_EQ(wrap_text("a b c d", 1, characters, nullptr, lines, 1), 4);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[0].length, 1);
    EXPECT_EQ(lines[1].start, -1) << "nothing past the capacity";
    EXPECT_EQ(wrap_text("a b", 1, characters, nullptr, nullptr, 0), 2);
    EXPECT_EQ(wrap_text(nullptr, 10, characters, nullptr, lines, 2), 0);
    EXPECT_EQ(wrap_text("a b", 10, nullptr, nullptr, lines, 2), 0);
}

// The measure's user pointer reaches it, and it is asked about line starts
// only, never about a piece that begins with the spaces of a break.
TEST(TextWrap, MeasuresWholeLinePrefixes) {
    std::vector<std::string> asked;
    auto record = [](void *user, const char *text, int length) {
        static_cast<std::vector<std::string> *>(user)->push_back(std::string(text, length));
        return length;
    };
    WrapLine lines[4];
    ASSERT_EQ(wrap_text("ab cd", 3, record, &asked, lines, 4), 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"ab", "ab cd", "cd"}));
}

} // namespace
