#pragma once

#include <cstddef>

namespace nimbra::noise {

// While an object of this class lives, Ctrl-C (SIGINT), SIGTERM and SIGHUP remove its file before the
// process dies of the signal as it would have, so an interrupted write leaves no temporary file behind.
// The handlers are installed only while some file is registered and the previous ones are put back
// after, so a command's own handling of these signals (a port run stopping on Ctrl-C) is untouched
// outside the write; a signal that was ignored (nohup) stays ignored.
class RemovedOnInterrupt {
  public:
    // path must stay unchanged until this object is destroyed.
    explicit RemovedOnInterrupt(const char* path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

    // More files written at once than this are not removed on a signal.
    static constexpr std::size_t kMaxFiles = 8;

  private:
    std::size_t slot_ = kMaxFiles;
};

}  // namespace nimbra::noise
