// Where the game's cells are born and its algae anchored: the birth table of
// the level, in creation order (entry 0 is the player, entries 99..112 the
// school, 113 the leader), and the two algae.
#pragma once

enum {
    CELL_PLACEMENT_COUNT = 114,
    CELL_PLACEMENT_FIRST_FOLLOWER = 99, // index of the first school cell
    CELL_PLACEMENT_LEADER = 113,        // index of the leader
};

typedef struct CellPlacement {
    int image;  // cell picture 0..4 (0: the player's and the leader's)
    float x, y; // birth point (lower-left corner of the new cell), world units
    float size; // rest spacing of the cell's grid
} CellPlacement;

extern const CellPlacement cell_placements[CELL_PLACEMENT_COUNT];

enum {
    ALGA_COUNT = 2,
    ALGA_GRID = 16, // an alga is a 16 by 16 tile sprite
};

typedef struct AlgaPlacement {
    float x, y; // anchor: the sprite's position, where its grid's vertex (1, 1) is pinned
    float rest; // rest spacing of its grid
} AlgaPlacement;

extern const AlgaPlacement alga_placements[ALGA_COUNT];
