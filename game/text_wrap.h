// Breaking a UTF-8 text into lines that fit a width, for any way of measuring
// it. Pure: no SDL, so it can be tested and fuzzed on its own.
#pragma once

// One line of a wrapped text: length bytes from start, without the line feed
// or the spaces it was broken at.
typedef struct WrapLine {
    int start;
    int length;
} WrapLine;

// The width of length bytes of text, in whatever unit the caller wraps to.
typedef int (*WrapMeasure)(void *user, const char *text, int length);

// Breaks text into lines no wider than width: at line feeds, and at spaces
// where a line would grow too wide. A word wider than the whole width is cut
// between characters, never inside one, and a line always holds at least one
// character. Text after the last line feed makes a line only if it is not
// empty. Writes at most capacity lines and returns how many the whole text
// needs (0 for a null or empty text, or a null measure).
int wrap_text(const char *text, int width, WrapMeasure measure, void *user, WrapLine *lines,
              int capacity);
