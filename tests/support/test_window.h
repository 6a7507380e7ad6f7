// A real OpenGL window for tests, opened through the engine (under Xvfb in
// make check), and small helpers to read back what was drawn.
#pragma once

#include <SDL.h>

// Opens the engine's window at the given size once per process (later calls
// with another size reopen it). Returns 1 when a window is open.
int test_window_open(int width, int height);
// Reads the framebuffer pixel at (x, y), counted from the bottom-left corner,
// as R, G, B, A bytes.
void test_window_pixel(int x, int y, Uint8 rgba[4]);
// Path of a file under the source tree (MOK_SOURCE_DIR) or build tree (MOK_BUILD_DIR).
const char *test_source_path(const char *relative);
const char *test_build_path(const char *relative);
