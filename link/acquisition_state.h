#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace nimbra {

struct TouchPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
};

inline constexpr int kMaxTouchPoints = 10;

// One touch report as the device sent it: the point count, a second byte kept as received, and up
// to ten points (z is 0 in 2D reports).
struct TouchReport {
    std::int8_t numPoints = 0;
    std::uint8_t auxByte = 0;
    std::array<TouchPoint, kMaxTouchPoints> points{};
};
static_assert(sizeof(TouchReport) == 62, "a touch report is 62 bytes, as the views and files expect");

// Which part of the sensor array a raw-array block covers, and how wide a sample is.
struct ArrayGeometry {
    std::int32_t arraySampleWidth = 1;  // 1 = 8-bit, 2 = 16-bit samples
    std::int32_t arrayColumns = 21;     // also the row stride of rawArray
    std::int32_t arrayRows = 13;
    std::int32_t arrayColumnOffset = 0;
    std::int32_t arrayRowOffset = 0;
    std::int32_t arrayWindowColumns = 21;
    std::int32_t arrayWindowRows = 13;
};

class ArrayFrameTap;

// The clock that stamps device input as it arrives, so that a view can tell how old what it shows is.
using InputClock = std::chrono::steady_clock;

inline constexpr int kRawArrayCells = 3000;
inline constexpr int kTouchHistoryEntries = 1200;

// Everything decoded from the device, as one value that can be copied whole.
struct AcquisitionData {
    std::array<std::int32_t, kRawArrayCells> rawArray{};
    std::int32_t historyCount = 0;
    std::int32_t historyWriteIndex = 0;
    std::int32_t screenSizeY = 0;
    std::int32_t screenSizeX = 0;
    std::int32_t screenSizeCode = 2;
    ArrayGeometry geometry;
    TouchReport currentTouch;
    std::array<TouchReport, kTouchHistoryEntries> touchHistory{};
    std::string deviceMessage;
    // Counts decoded frames, so that readers can tell whether anything changed since their last look.
    std::uint64_t framesDecoded = 0;
    // When the newest input decoded into this state arrived: a frame's last byte, or for a played
    // recording the frame's decoding. The clock's epoch until the first one.
    InputClock::time_point newestInput{};
};

// The decoded device data shared by the decoder and the views. Every access goes through the lock, so
// a reader never sees half of a frame's update.
class AcquisitionState {
  public:
    AcquisitionData Snapshot() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    template <typename Reader>
    auto Read(Reader&& reader) const {
        std::lock_guard lock(mutex_);
        return reader(static_cast<const AcquisitionData&>(data_));
    }
    template <typename Writer>
    auto Modify(Writer&& writer) {
        const ChangeNotice notice(changed_);
        std::lock_guard lock(mutex_);
        ++version_;
        return writer(data_);
    }
    // The decoder's change for one frame: like Modify, and when `writer` returns true (the frame stored
    // raw-array samples) the tap, if one is set, gets the array before the lock is released, so the tap
    // sees every array frame in order and never a later frame's samples.
    template <typename Writer>
    void ModifyFrame(Writer&& writer) {
        const ChangeNotice notice(changed_);
        std::lock_guard lock(mutex_);
        ++version_;
        if (writer(data_) && arrayTap_) PublishArray();
    }
    // The one tap that gets each array frame from now on; nullptr for none.
    void SetArrayFrameTap(std::shared_ptr<ArrayFrameTap> tap);

    // Grows with every change, so that a reader can tell whether anything changed since its last look.
    std::uint64_t Version() const {
        std::lock_guard lock(mutex_);
        return version_;
    }

    // Waits until the version differs from `seenVersion` or `timeout` has passed, and returns the version
    // then: a reader that would otherwise poll sleeps until there is something new to read.
    std::uint64_t WaitForChange(std::uint64_t seenVersion, std::chrono::milliseconds timeout) const {
        return WaitForChangeOr(seenVersion, timeout, [] { return false; });
    }
    // As WaitForChange, and also ends as soon as `news()` holds: for a reader that waits for news of its
    // own as well (a stop, a new choice of the user), which it announces with WakeReaders(). `news` runs
    // under the state's lock: it may only read atomics.
    template <typename News>
    std::uint64_t WaitForChangeOr(std::uint64_t seenVersion, std::chrono::milliseconds timeout,
                                  News&& news) const {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return version_ != seenVersion || news(); });
        return version_;
    }
    // Wakes the readers in WaitForChangeOr to look at their news; the state stays as it is. Taking the
    // lock first means a reader that has just found no news is already waiting, and hears this.
    void WakeReaders() const {
        { const std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    // The values the main window gives the state when it starts.
    void SetInitialValues();
    // Empties every history entry (no points, every coordinate -1); counts and current touch stay.
    void ClearTouchHistory();
    void ClearRawArray();

  private:
    // Wakes the waiting readers once the change is done and the lock released, so they do not wake only
    // to block on it.
    class ChangeNotice {
      public:
        explicit ChangeNotice(std::condition_variable& changed) : changed_(changed) {}
        ~ChangeNotice() { changed_.notify_all(); }
        ChangeNotice(const ChangeNotice&) = delete;
        ChangeNotice& operator=(const ChangeNotice&) = delete;

      private:
        std::condition_variable& changed_;
    };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    void PublishArray();

    AcquisitionData data_;
    std::uint64_t version_ = 0;
    std::shared_ptr<ArrayFrameTap> arrayTap_;
};

}  // namespace nimbra
