// The command line: safe mode, and the usage and version texts, which are
// answered without opening a window or needing a display.
#pragma once

#include <stdio.h>

// 1 when an argument after the program name contains "safe" (case-sensitive).
int command_line_safe(int argc, char **argv);
// Writes the usage (-h, --help) or the version (--version) to out when an
// argument asks for one. 1 when it did, and the program should end with
// status 0; else 0.
int command_line_answer(int argc, char **argv, FILE *out);
