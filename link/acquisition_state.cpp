/*
 * Holds the state's operations that are too long for the header. Each changing method declares its
 * ChangeNotice before the lock. Locals are destroyed in reverse order, so the lock is released
 * before the notice wakes the waiting readers.
 */
#include "link/acquisition_state.h"

#include "link/array_frame_tap.h"

namespace nimbra {

void AcquisitionState::SetInitialValues() {
    const ChangeNotice notice(changed_);
    std::lock_guard lock(mutex_);
    data_.screenSizeCode = 2;
    data_.geometry = ArrayGeometry{};
    data_.currentTouch.numPoints = 0;
    data_.currentTouch.auxByte = 0;
    ++version_;
}

void AcquisitionState::ClearTouchHistory() {
    const ChangeNotice notice(changed_);
    std::lock_guard lock(mutex_);
    for (TouchReport& entry : data_.touchHistory) {
        entry.numPoints = 0;
        entry.auxByte = 0;
        entry.points.fill(TouchPoint{-1, -1, -1});
    }
    ++version_;
}

void AcquisitionState::SetArrayFrameTap(std::shared_ptr<ArrayFrameTap> tap) {
    std::lock_guard lock(mutex_);
    arrayTap_ = std::move(tap);
}

// Takes no lock of its own: it is called only from ModifyFrame, which already holds the lock and
// has checked that a tap is set.
void AcquisitionState::PublishArray() {
    arrayTap_->Publish(data_);
}

void AcquisitionState::ClearRawArray() {
    const ChangeNotice notice(changed_);
    std::lock_guard lock(mutex_);
    data_.rawArray.fill(0);
    ++version_;
}

}  // namespace nimbra
