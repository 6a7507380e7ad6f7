#include "engine/core/work_ahead.h"

#include "engine/core/loading.h"
#include "engine/core/page_pool.h"

#include <malloc.h>
#include <pthread.h>
#include <time.h>

enum {
    WORK_QUEUED = 1, // waiting for a worker
    WORK_RUNNING,
    WORK_DONE,  // its result waits for the main thread
    WORK_TAKEN, // the main thread waited for it and owns the result
};

typedef struct WorkJob {
    WorkFn run;
    WorkFn discard;
    void *data;
    int state; // WORK_QUEUED..WORK_TAKEN; 0 for a ticket not handed out
} WorkJob;

// Everything below the lock is read and written with it held, except that
// the main thread alone writes the job records before their tickets go out.
// POSIX threads rather than SDL's: the workers may start before SDL does,
// and the thread checker of the sanitized build sees these locks.
static struct {
    pthread_mutex_t lock;
    pthread_cond_t queued_cond; // a job was queued, or the workers are to stop
    pthread_cond_t done_cond;   // a job has run (timed waits on the monotonic clock)
    int ready;                  // the lock and conditions are made (by work_start)
    pthread_t threads[WORK_THREADS];
    int started;  // workers running, threads[0..started-1]
    int stopping; // work_finish asked the workers to leave once the queue is empty
    WorkJob jobs[WORK_CAPACITY + 1]; // ticket 0 is never handed out
    int queued;                      // highest ticket handed out
    int next;                        // next ticket a worker takes
} work;

static void *work_thread(void *) {
    pthread_mutex_lock(&work.lock);
    for (;;) {
        while (work.next > work.queued && !work.stopping)
            pthread_cond_wait(&work.queued_cond, &work.lock);
        if (work.next > work.queued) break; // stopping, and nothing left to run
        WorkJob *job = &work.jobs[work.next++];
        job->state = WORK_RUNNING;
        pthread_mutex_unlock(&work.lock);
        job->run(job->data);
        pthread_mutex_lock(&work.lock);
        job->state = WORK_DONE;
        pthread_cond_broadcast(&work.done_cond);
    }
    pthread_mutex_unlock(&work.lock);
    return nullptr;
}

// Workers start with the first job after each work_finish. 1 when at least
// one runs.
static int work_start(void) {
    if (work.started) return 1;
    if (!work.ready) { // made once, kept for the whole run
        pthread_condattr_t monotonic;
        if (pthread_condattr_init(&monotonic) != 0) return 0;
        pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
        work.ready = pthread_mutex_init(&work.lock, nullptr) == 0 &&
                     pthread_cond_init(&work.queued_cond, nullptr) == 0 &&
                     pthread_cond_init(&work.done_cond, &monotonic) == 0;
        pthread_condattr_destroy(&monotonic);
        if (!work.ready) return 0;
    }
    work.next = 1;
    for (int k = 0; k < WORK_THREADS; k++)
        if (pthread_create(&work.threads[work.started], nullptr, work_thread, nullptr) == 0)
            work.started += 1;
    return work.started > 0;
}

// Waits on done_cond for at most ms milliseconds; the lock is held.
static void work_wait_done(int ms) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += (long)ms * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    pthread_cond_timedwait(&work.done_cond, &work.lock, &until);
}

int work_queue(WorkFn run, WorkFn discard, void *job) {
    if (!run || work.queued >= WORK_CAPACITY || !work_start()) return 0;
    pthread_mutex_lock(&work.lock);
    int ticket = ++work.queued;
    work.jobs[ticket] = {run, discard, job, WORK_QUEUED};
    pthread_cond_signal(&work.queued_cond);
    pthread_mutex_unlock(&work.lock);
    return ticket;
}

// Waits for the ticket's job; take hands its result to the caller.
static int work_wait_for(int ticket, int take) {
    if (ticket < 1 || ticket > work.queued) return 0;
    pthread_mutex_lock(&work.lock);
    WorkJob *job = &work.jobs[ticket];
    // The loading screen keeps its pace while the main thread waits; the
    // tick runs without the lock, so workers finishing meanwhile do not wait.
    while (job->state == WORK_QUEUED || job->state == WORK_RUNNING) {
        work_wait_done(WORK_TICK_MS);
        if (job->state == WORK_DONE) break;
        pthread_mutex_unlock(&work.lock);
        eng_loading_tick();
        pthread_mutex_lock(&work.lock);
    }
    int handed = job->state == WORK_DONE;
    if (handed && take) job->state = WORK_TAKEN;
    pthread_mutex_unlock(&work.lock);
    return handed;
}

int work_wait(int ticket) {
    return work_wait_for(ticket, 1);
}

int work_wait_kept(int ticket) {
    return work_wait_for(ticket, 0);
}

void work_finish(void) {
    if (!work.started) return;
    pthread_mutex_lock(&work.lock);
    work.stopping = 1;
    pthread_cond_broadcast(&work.queued_cond);
    pthread_mutex_unlock(&work.lock);
    for (int k = 0; k < work.started; k++)
        pthread_join(work.threads[k], nullptr);
    // Every worker has left: the records are the main thread's alone.
    for (int ticket = 1; ticket <= work.queued; ticket++) {
        WorkJob *job = &work.jobs[ticket];
        if (job->state == WORK_DONE && job->discard) job->discard(job->data);
        *job = {};
    }
    work.queued = 0;
    work.next = 1;
    work.started = 0;
    work.stopping = 0;
    // The pictures' pixels came from the page pool, and malloc keeps its own
    // settings throughout: hand back what the workers' heaps and the pool
    // still hold free.
    malloc_trim(0);
    pool_trim();
}
