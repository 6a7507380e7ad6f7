// Standard input, output and error as the game needs them: open. A program
// started with one of them closed would hand its number to the next file or
// socket it opens, and what it writes to standard error would then land in
// that file or in the X connection.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; those
// open stay as they are. Called before anything else opens a file. 1, or 0
// when /dev/null cannot be opened (a closed one then stays closed).
int eng_open_standard_files(void);
