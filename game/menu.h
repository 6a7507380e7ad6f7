// The in-game menu: a small key-driven state machine run by the play frame,
// with its main, controls and graphics pages and the video settings it saves.
#pragma once

enum {
    MENU_PAGE_MAIN = 1,
    MENU_PAGE_CONTROLS = 2,
    MENU_PAGE_GRAPHICS = 3,
    MENU_TEXT_SIZE = 512, // sides of the text canvas, pixels
};

extern int menu_dirty;   // the text must be rendered again
extern int menu_page;    // MENU_PAGE_*
extern int menu_cursor;  // highlighted item of the page, from 1
extern int menu_select;  // a select action is pending
extern int menu_left;    // a step-left action is pending
extern int menu_right;   // a step-right action is pending
extern int restart_note; // the graphics page shows the restart note; only menu_reset clears it

// Puts the menu back to its start state: open on the main page, to be rendered.
void menu_reset(void);
// Escape: consumes one pending release and opens or closes the menu.
void menu_escape_toggle(void);
// One step of the open menu: keys, render, select and change. 1 when the
// exit item was chosen (the play frame must stop), else 0.
int menu_step(void);
// Renders the current page into text_texture; does nothing visible without a
// canvas or font.
void menu_render(void);
