#include "engine/core/page_pool.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

// A large block kept for reuse.
typedef struct PoolBlock {
    void *start;
    size_t length; // whole large pages
} PoolBlock;

// The kept blocks are read and written with the lock held.
static struct {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    PoolBlock kept[POOL_KEPT_BLOCKS];
    int count;
} pool;

// A large block's length in whole large pages: what is mapped, kept and unmapped.
static size_t pool_length(size_t bytes) {
    return (bytes + POOL_LARGE_BYTES - 1) & ~(size_t)(POOL_LARGE_BYTES - 1);
}

// A fresh mapping aligned to a large page: map one large page more and trim.
static void *pool_map(size_t length) {
    void *mapped = mmap(nullptr, length + POOL_LARGE_BYTES, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    uintptr_t start =
        ((uintptr_t)mapped + POOL_LARGE_BYTES - 1) & ~(uintptr_t)(POOL_LARGE_BYTES - 1);
    size_t before = start - (uintptr_t)mapped;
    if (before) munmap(mapped, before);
    munmap((void *)(start + length), POOL_LARGE_BYTES - before);
    // A hint: where large pages are not offered, plain pages serve as well.
    madvise((void *)start, length, MADV_HUGEPAGE);
    return (void *)start;
}

// A kept block of exactly this length, taken off the list; null when none.
static void *pool_take_kept(size_t length) {
    void *block = nullptr;
    pthread_mutex_lock(&pool.lock);
    for (int k = 0; k < pool.count && !block; k++)
        if (pool.kept[k].length == length) {
            block = pool.kept[k].start;
            pool.kept[k] = pool.kept[--pool.count];
        }
    pthread_mutex_unlock(&pool.lock);
    return block;
}

void *pool_alloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes < POOL_LARGE_BYTES) return calloc(bytes, 1);
    size_t length = pool_length(bytes);
    void *block = pool_take_kept(length);
    if (block) return memset(block, 0, length); // its pages are resident already
    return pool_map(length);                    // fresh pages read as zero
}

void pool_free(void *block, size_t bytes) {
    if (!block) return;
    if (bytes < POOL_LARGE_BYTES) {
        free(block);
        return;
    }
    size_t length = pool_length(bytes);
    pthread_mutex_lock(&pool.lock);
    int kept = pool.count < POOL_KEPT_BLOCKS;
    if (kept) pool.kept[pool.count++] = {block, length};
    pthread_mutex_unlock(&pool.lock);
    if (!kept) munmap(block, length);
}

void pool_trim(void) {
    pthread_mutex_lock(&pool.lock);
    for (int k = 0; k < pool.count; k++)
        munmap(pool.kept[k].start, pool.kept[k].length);
    pool.count = 0;
    pthread_mutex_unlock(&pool.lock);
}

size_t pool_kept_bytes(void) {
    size_t bytes = 0;
    pthread_mutex_lock(&pool.lock);
    for (int k = 0; k < pool.count; k++)
        bytes += pool.kept[k].length;
    pthread_mutex_unlock(&pool.lock);
    return bytes;
}
