#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbra {

// Runs tasks one after another on a thread of its own, so that callers never wait for them.
class TaskQueue {
  public:
    TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    // Runs what is queued, then ends the thread.
    ~TaskQueue();

    void Post(std::function<void()> task);
    // Waits until every task posted before this call has run. Not to be called from a task.
    void WaitUntilIdle();
    bool IsIdle();

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace nimbra
