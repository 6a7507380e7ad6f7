#include "game/text_wrap.h"

#include <limits.h>
#include <string.h>

// Where lines go while a text is wrapped.
typedef struct WrapOut {
    const char *text;
    int width;
    WrapMeasure measure;
    void *user;
    WrapLine *lines;
    int capacity;
    int count; // lines the text needs so far
} WrapOut;

static void wrap_emit(WrapOut *out, int start, int end) {
    if (out->lines && out->count < out->capacity) out->lines[out->count] = {start, end - start};
    if (out->count < INT_MAX) out->count++;
}

static int wrap_fits(const WrapOut *out, int start, int end) {
    return out->measure(out->user, out->text + start, end - start) <= out->width;
}

// UTF-8 continuation bytes belong to the character before them.
static int wrap_next_char(const char *text, int at, int end) {
    at++;
    while (at < end && ((unsigned char)text[at] & 0xC0) == 0x80)
        at++;
    return at;
}

// The end of the longest run of whole characters from start that fits, at
// least one character so that every line moves the text on.
static int wrap_cut(const WrapOut *out, int start, int end) {
    int cut = wrap_next_char(out->text, start, end);
    for (int next; cut < end; cut = next) {
        next = wrap_next_char(out->text, cut, end);
        if (!wrap_fits(out, start, next)) break;
    }
    return cut;
}

// One paragraph, [start, end) without its line feed. Its leading spaces stay
// (they indent it); the spaces at a break are dropped.
static void wrap_paragraph(WrapOut *out, int start, int end) {
    const char *text = out->text;
    int line = start;
    for (;;) {
        // Grow the line word by word while it fits; break after the last word that did.
        int line_end = -1;
        int at = line;
        for (;;) {
            while (at < end && text[at] == ' ')
                at++;
            if (at == end) break;
            int word_end = at;
            while (word_end < end && text[word_end] != ' ')
                word_end++;
            if (!wrap_fits(out, line, word_end)) {
                // A first word too wide for any line is cut between characters.
                if (line_end < 0) line_end = wrap_cut(out, line, word_end);
                break;
            }
            line_end = word_end;
            at = word_end;
        }
        if (line_end < 0) line_end = line; // nothing but spaces left
        wrap_emit(out, line, line_end);
        line = line_end;
        while (line < end && text[line] == ' ')
            line++;
        if (line == end) return;
    }
}

int wrap_text(const char *text, int width, WrapMeasure measure, void *user, WrapLine *lines,
              int capacity) {
    if (!text || !measure) return 0;
    size_t size = strlen(text);
    int total = size > INT_MAX ? INT_MAX : (int)size;
    WrapOut out = {text, width, measure, user, lines, capacity, 0};
    for (int start = 0; start < total;) {
        const char *feed = (const char *)memchr(text + start, '\n', (size_t)(total - start));
        int end = feed ? (int)(feed - text) : total;
        wrap_paragraph(&out, start, end);
        start = end + 1;
    }
    return out.count;
}
