#pragma once

#include <array>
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
        std::lock_guard lock(mutex_);
        ++version_;
        return writer(data_);
    }
    // The decoder's change for one frame: like Modify, and when `writer` returns true (the frame stored
    // raw-array samples) the tap, if one is set, gets the array before the lock is released, so the tap
    // sees every array frame in order and never a later frame's samples.
    template <typename Writer>
    void ModifyFrame(Writer&& writer) {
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

    // The values the main window gives the state when it starts.
    void SetInitialValues();
    // Empties every history entry (no points, every coordinate -1); counts and current touch stay.
    void ClearTouchHistory();
    void ClearRawArray();

  private:
    mutable std::mutex mutex_;
    void PublishArray();

    AcquisitionData data_;
    std::uint64_t version_ = 0;
    std::shared_ptr<ArrayFrameTap> arrayTap_;
};

}  // namespace nimbra
