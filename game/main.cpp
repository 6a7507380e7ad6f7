/*
 * Passes the command-line arguments to game_main and returns its exit status.
 */
#include "game/startup.h"

int main(int argc, char **argv) {
    return game_main(argc, argv);
}
