// Notices to the player that must not stop the game: written to standard
// error, never waiting for an answer.
#pragma once

// Writes the caption and the text (UTF-8) to standard error and returns at
// once. Null texts are written as empty.
void notice_show(const char *caption, const char *text);
