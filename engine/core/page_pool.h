// Memory for large pixel stores (the level's tiles, its collision map, large
// textures) on large pages, shared by every thread. A block freed while
// loading goes on is kept for the next one of its size, so that a picture's
// pages are cleared by the kernel once rather than for every picture.
#pragma once

#include <stddef.h>

enum {
    POOL_LARGE_BYTES = 2 << 20, // blocks from here up are mapped, in whole large pages
    POOL_KEPT_BLOCKS = 16,      // freed blocks kept for reuse until pool_trim
};

// Zeroed memory of at least bytes, null on failure (or for 0 bytes). Blocks
// of POOL_LARGE_BYTES and more are aligned to a large page. Safe on any thread.
void *pool_alloc(size_t bytes);
// Takes a block back; bytes as allocated. Large blocks are kept for reuse.
void pool_free(void *block, size_t bytes);
// Hands every kept block back to the system (when loading ends).
void pool_trim(void);
// The large blocks kept for reuse, in bytes.
size_t pool_kept_bytes(void);
