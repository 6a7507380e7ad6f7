// Work done ahead on worker threads: the order jobs run in, waiting with the
// loading screen ticked, handing results over, and discarding the rest.
#include "engine/core/work_ahead.h"

#include "engine/core/loading.h"
#include "engine/core/page_pool.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// A job that records when and where it ran; a held job waits until released.
struct Job {
    int order = 0;            // 1 for the first job to start, and so on
    Uint32 thread = 0;        // where it ran
    std::atomic<int> hold{0}; // while 1, the job waits
    int discarded = 0;        // times work_finish discarded it
};

std::atomic<int> started{0};

void run_job(void *data) {
    Job *job = (Job *)data;
    job->order = ++started;
    job->thread = SDL_ThreadID();
    while (job->hold.load())
        SDL_Delay(1);
}

void discard_job(void *data) {
    ((Job *)data)->discarded += 1;
}

// The loading callback: counts ticks and releases the held job after a few.
Job *held = nullptr;
int ticks = 0;
int tick(int, int) {
    if (++ticks == 5 && held) held->hold = 0;
    return 0;
}

class WorkAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        started = 0;
        ticks = 0;
        held = nullptr;
        eng_set_loading_callback(tick);
    }
    void TearDown() override {
        work_finish();
        eng_set_loading_callback(nullptr);
    }
};

TEST_F(WorkAhead, JobsRunInQueueOrderOffTheMainThread) {
    // One worker is held on the first job, so the rest start in queue order.
    std::vector<Job> jobs(6);
    jobs[0].hold = 1;
    std::vector<int> tickets;
    for (Job &job : jobs)
        tickets.push_back(work_queue(run_job, discard_job, &job));
    for (size_t k = 0; k < jobs.size(); k++)
        EXPECT_EQ(tickets[k], (int)k + 1);
    for (size_t k = jobs.size(); k-- > 1;)
        ASSERT_EQ(work_wait(tickets[k]), 1);
    for (size_t k = 1; k < jobs.size(); k++) {
        if (k > 1) {
            EXPECT_GT(jobs[k].order, jobs[k - 1].order);
        }
        EXPECT_NE(jobs[k].thread, SDL_ThreadID());
    }
    // The held job is released by the loading screen's fifth tick: waiting
    // for it keeps the screen ticking. The worker may see the release a few
    // ticks late on a loaded machine, never early.
    ticks = 0;
    held = &jobs[0];
    EXPECT_EQ(work_wait(tickets[0]), 1);
    EXPECT_GE(ticks, 5);
    EXPECT_NE(jobs[0].thread, SDL_ThreadID());
}

TEST_F(WorkAhead, EachResultIsHandedOverOnceAndTheRestDiscarded) {
    Job waited, unwaited;
    int first = work_queue(run_job, discard_job, &waited);
    int second = work_queue(run_job, discard_job, &unwaited);
    ASSERT_EQ(work_wait(first), 1);
    EXPECT_EQ(work_wait(first), 0); // already handed over
    EXPECT_EQ(work_wait(0), 0);
    EXPECT_EQ(work_wait(second + 1), 0); // never queued
    work_finish();
    EXPECT_EQ(waited.discarded, 0);
    EXPECT_EQ(unwaited.discarded, 1);
    EXPECT_EQ(unwaited.order, 2); // it ran all the same
    EXPECT_EQ(work_wait(second), 0);
    // Tickets start again, on new workers.
    Job again;
    EXPECT_EQ(work_queue(run_job, nullptr, &again), 1);
    EXPECT_EQ(work_wait(1), 1);
    EXPECT_NE(again.order, 0);
}

// A result handed out in parts stays the job's: it can be waited for again,
// and work_finish still discards it; once taken, it is the caller's.
TEST_F(WorkAhead, AResultWaitedForAndKeptIsStillDiscarded) {
    Job kept, taken;
    int first = work_queue(run_job, discard_job, &kept);
    int second = work_queue(run_job, discard_job, &taken);
    ASSERT_EQ(work_wait_kept(first), 1);
    EXPECT_NE(kept.order, 0); // it has run
    EXPECT_EQ(work_wait_kept(first), 1);
    ASSERT_EQ(work_wait_kept(second), 1);
    EXPECT_EQ(work_wait(second), 1); // taken after all
    EXPECT_EQ(work_wait_kept(second), 0);
    EXPECT_EQ(work_wait_kept(0), 0);
    EXPECT_EQ(work_wait_kept(second + 1), 0); // never queued
    work_finish();
    EXPECT_EQ(kept.discarded, 1);
    EXPECT_EQ(taken.discarded, 0);
}

TEST_F(WorkAhead, AFullQueueRefusesTheNextJob) {
    std::vector<Job> jobs(WORK_CAPACITY + 1);
    for (int k = 0; k < WORK_CAPACITY; k++)
        ASSERT_EQ(work_queue(run_job, nullptr, &jobs[k]), k + 1);
    EXPECT_EQ(work_queue(run_job, nullptr, &jobs[WORK_CAPACITY]), 0);
    EXPECT_EQ(work_queue(nullptr, nullptr, &jobs[0]), 0);
    work_finish();
    EXPECT_EQ(jobs[WORK_CAPACITY].order, 0);
    EXPECT_EQ(started.load(), WORK_CAPACITY);
}

// Pictures' pixels come from the page pool, not from a heap whose settings
// loading would change: a large block freed while the workers run is kept,
// comes back zeroed for the next block of its size, and goes back to the
// system when loading ends.
TEST_F(WorkAhead, ThePagePoolKeepsFreedBlocksUntilLoadingEnds) {
    const size_t large = 3 * POOL_LARGE_BYTES;
    Job job;
    job.hold = 1;
    ASSERT_GE(work_queue(run_job, nullptr, &job), 1);
    size_t kept = pool_kept_bytes();
    unsigned char *block = (unsigned char *)pool_alloc(large);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % POOL_LARGE_BYTES, 0u);
    memset(block, 7, large);
    pool_free(block, large);
    EXPECT_EQ(pool_kept_bytes(), kept + large);
    unsigned char *again = (unsigned char *)pool_alloc(large);
    EXPECT_EQ(again, block) << "the kept block serves the next of its size";
    EXPECT_EQ(pool_kept_bytes(), kept);
    size_t nonzero = 0;
    for (size_t k = 0; k < large; k++)
        nonzero += again[k] != 0;
    EXPECT_EQ(nonzero, 0u);
    pool_free(again, large);
    void *small = pool_alloc(100); // small blocks come from malloc, kept by nobody
    ASSERT_NE(small, nullptr);
    pool_free(small, 100);
    EXPECT_EQ(pool_kept_bytes(), kept + large);
    job.hold = 0;
    work_finish();
    EXPECT_EQ(pool_kept_bytes(), 0u);
}

} // namespace
