/*
 * Runs posted functions in posting order on one worker thread started by the constructor; one
 * mutex guards the queue and both flags, and one condition variable wakes the worker and every
 * waiter on each change.
 */
#include "link/task_queue.h"

namespace nimbra {

TaskQueue::TaskQueue() : thread_([this] { Run(); }) {}

TaskQueue::~TaskQueue() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TaskQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void TaskQueue::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

bool TaskQueue::IsIdle() {
    std::lock_guard lock(mutex_);
    return tasks_.empty() && !busy_;
}

void TaskQueue::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !tasks_.empty() || ending_; });
        // Only an empty queue ends the thread, so the destructor lets pending tasks run first.
        if (tasks_.empty()) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // Unlocked while the task runs, so Post and IsIdle need not wait for it.
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace nimbra
