// Arbitrary bytes as a text to wrap, at a width and with character widths
// taken from the input: every byte lands in one line or was a space or a line
// feed the wrapping dropped, lines come in order and never split a character,
// and each line fits the width unless it holds a single character.
#include "game/text_wrap.h"
#include "fuzz/fuzz_support.h"

#include <stdint.h>
#include <string.h>
#include <string>

enum { FUZZ_LINES = 64 };

// Each character is as wide as its first byte's low bits say, zero included,
// so that the measure is neither even nor always growing.
static int fuzz_measure(void *user, const char *text, int length) {
    int mask = *(const int *)user, width = 0;
    for (int k = 0; k < length; k++)
        if (((unsigned char)text[k] & 0xC0) != 0x80) width += (unsigned char)text[k] & mask;
    return width;
}

// Where a line may begin or end: between characters, at a line feed or
// a space (a stray continuation byte may follow those), or at the text's ends.
static int fuzz_char_start(const std::string &text, int at) {
    if (at == 0 || at == (int)text.size()) return 1;
    char before = text[at - 1];
    return before == '\n' || before == ' ' || ((unsigned char)text[at] & 0xC0) != 0x80;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    int width = data[0] - 16; // a few widths below 1 as well
    int mask = data[1] & 7;
    std::string text((const char *)data + 2, size - 2);
    text = text.c_str(); // what a C string of it holds
    int n = (int)text.size();

    WrapLine lines[FUZZ_LINES];
    int count = wrap_text(text.c_str(), width, fuzz_measure, &mask, lines, FUZZ_LINES);
    fuzz_check(count == wrap_text(text.c_str(), width, fuzz_measure, &mask, nullptr, 0),
               "the count does not depend on the room for lines");
    fuzz_check(count >= 0 && count <= n, "at most one line per byte");
    int shown = count < FUZZ_LINES ? count : FUZZ_LINES;
    std::string covered(n, 0);
    int end_of_last = 0;
    for (int k = 0; k < shown; k++) {
        int start = lines[k].start, end = start + lines[k].length;
        fuzz_check(lines[k].length >= 0 && start >= end_of_last && end <= n, "lines in order");
        end_of_last = end;
        fuzz_check(memchr(text.data() + start, '\n', (size_t)lines[k].length) == nullptr,
                   "no line feed inside a line");
        fuzz_check(start == end || fuzz_char_start(text, start), "a line starts a character");
        fuzz_check(fuzz_char_start(text, end), "a line ends before a character");
        int first_end = start + 1;
        while (first_end < end && ((unsigned char)text[first_end] & 0xC0) == 0x80)
            first_end++;
        fuzz_check(start == end || first_end == end ||
                       fuzz_measure(&mask, text.data() + start, end - start) <= width,
                   "a line fits, or holds a single character (or none)");
        memset(&covered[start], 1, (size_t)(end - start));
    }
    if (count <= FUZZ_LINES)
        for (int k = 0; k < n; k++)
            fuzz_check(covered[k] || text[k] == ' ' || text[k] == '\n',
                       "only spaces and line feeds are dropped");
    return 0;
}
