// Starting a worker thread that owns its job: the job goes to the thread when it starts, or is
// freed here when no thread could be had. The thread function takes the job back with TakeJob.
#pragma once

#include <memory>

#include "OS.h"

// The thread's id, or the negative status when none could be started.
template <typename Job>
thread_id StartWorker(thread_func function, const char* name, std::unique_ptr<Job> job) {
    const thread_id thread = spawn_thread(function, name, B_NORMAL_PRIORITY, job.get());
    if (thread < 0) return thread;
    job.release();
    resume_thread(thread);
    return thread;
}

template <typename Job>
std::unique_ptr<Job> TakeJob(void* data) {
    return std::unique_ptr<Job>(static_cast<Job*>(data));
}
