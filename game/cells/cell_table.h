// The cells: the player's, the ordinary ones, the school and its leader. Each
// is a deformable sprite plus a record in a fixed table.
#pragma once

enum {
    CELL_CAPACITY = 256, // slot 0 is never handed out: 255 usable handles
    CELL_GRID = 8,       // a cell's sprite is CELL_GRID by CELL_GRID tiles, a pixel each at least
};

// Cells swim just in front of the level, at this depth.
inline constexpr float CELL_DEPTH = -0.9f;

typedef struct CellRecord {
    int mesh; // the cell's sprite; 0 or less marks the slot free
    float red, green, blue;
    float vel_x, vel_y;                             // soft-body velocity pair
    float box_left, box_right, box_bottom, box_top; // contact box (60 percent core)
    float drift_x, drift_y;                         // constant push per step (non-player cells)
    float size;                                     // rest spacing of the vertex grid
    int follower;                                   // belongs to the leader's school
    int leader;                                     // hunts the player, gathers the followers
} CellRecord;

extern int cell_new_follower; // copied into every new cell
extern int cell_new_leader;
extern int player_cell; // the player's cell handle

// The record of a slot in use; null for a handle outside 1..255 or a free slot.
CellRecord *cell_record(int handle);
int cell_clear_table(void); // always 1
int cell_find_free(void);   // 0 when all 255 are taken
// A new cell born as a dot at (x, y). The handle, or 0 (table unchanged).
int cell_create(int texture, float x, float y, float red, float green, float blue, float size);
// A random drift component in [-0.00025, 0.00025], from one draw. Cannot fail.
float cell_random_drift(void);

// The game's one random generator: integers 0..32767 (rand unless replaced).
typedef int (*RandSourceFn)(void);
void rand_set_source(RandSourceFn source); // null restores rand
int rand_int(void);                        // the next integer of the source; cannot fail
float rand_unit(void);                     // rand_int() / 32767: [0, 1]; cannot fail
float rand_coin(void);                     // 1.0 or 0.0 with equal chance; cannot fail
