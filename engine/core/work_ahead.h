// Work done ahead of need on worker threads while start-up goes on: loaders
// queue jobs in the order they will want the results, the workers run them
// in that order, and the main thread waits only for a result that is not
// ready yet, keeping the loading screen drawn meanwhile. Jobs never touch
// OpenGL, which stays on the main thread.
#pragma once

enum {
    WORK_THREADS = 2,   // two decoders at once, one per core of the machines we aim at
    WORK_CAPACITY = 64, // jobs queued between two calls of work_finish
    WORK_TICK_MS = 2,   // how often a waiting main thread ticks the loading screen
};

typedef void (*WorkFn)(void *job);

// Queues a job, starting the workers with the first one: run executes on a
// worker; discard (or nothing, when null) releases its result in work_finish
// when nobody waited for it. The job's ticket, 1..WORK_CAPACITY, or 0 when
// it cannot be queued (queue full, no thread): the caller then does the work
// itself.
int work_queue(WorkFn run, WorkFn discard, void *job);
// Waits until the ticket's job has run, calling eng_loading_tick every
// WORK_TICK_MS meanwhile, and hands its result to the caller. 1, or 0 for a
// ticket that is not queued or was already waited for.
int work_wait(int ticket);
// The same wait for a result handed out in parts: the result stays the job's,
// its discard still runs in work_finish, and the ticket may be waited for
// again. 1, or 0 for a ticket that is not queued or whose result was taken.
int work_wait_kept(int ticket);
// Lets every queued job run, discards the results nobody waited for and
// stops the workers. Tickets start again from 1 afterwards.
void work_finish(void);
