// Notices to the player: a small box of its own with the text and one OK
// button, shown before the game's window opens, and the same text on
// standard error.
#pragma once

#include <SDL.h>

// What shows a notice on screen; tests install one that records instead.
typedef void (*NoticeBox)(const char *caption, const char *text);

// Writes the caption and the text (UTF-8) to standard error, then shows them
// in the box and returns once the player has closed it. Without a display, or
// while SDL's video is in use (the game's window is open), standard error is
// all. Null texts are written as empty.
void notice_show(const char *caption, const char *text);
// Installs the box notice_show uses; null restores the one drawn with SDL.
void notice_set_box(NoticeBox box);
// 1 when the event closes a box whose OK button covers button: Return, Space
// or Escape pressed, a left click released on the button, or the box closed.
int notice_event_closes(const SDL_Event *event, const SDL_Rect *button);
