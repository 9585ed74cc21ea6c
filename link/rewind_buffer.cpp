/*
 * Keeps the recent frames of a live run in memory for rewinding. Frames go into blocks, and each
 * block starts from a snapshot of the acquisition state taken when it was begun. Keep() appends to
 * the newest block, starts a new block when that one is closed, too long in time or too full, and
 * then drops the oldest whole blocks beyond the byte or time limit. Freeze() closes the newest
 * block and hands the blocks, shared and no longer changed, to a FrozenFrames source. Restart()
 * empties the buffer.
 */
#include "link/rewind_buffer.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "link/frame_format.h"

namespace nimbra {

// Where a payload sits in its block's bytes, and its arrival time, which is never earlier than the
// frame before it.
struct KeptFrame {
    std::size_t offset = 0;
    std::uint32_t length = 0;
    RewindBuffer::Clock::time_point arrived;
};

struct RewindBuffer::Block {
    AcquisitionData start;
    std::vector<std::uint8_t> bytes;
    std::vector<KeptFrame> frames;

    // Counts capacities rather than sizes, so bytes_ follows the memory actually reserved.
    std::size_t Footprint() const {
        return sizeof(Block) + start.deviceMessage.capacity() + bytes.capacity() +
               frames.capacity() * sizeof(KeptFrame);
    }
};

namespace {

using Block = RewindBuffer::Block;

RewindLimits Raised(RewindLimits limits) {
    limits.bytes = std::max(limits.bytes, kSmallestRewindBytes);
    return limits;
}

// A block's payloads and frame table stay well inside the byte limit, so that the block being filled
// always fits, however small and frequent its frames.
std::size_t BlockBytes(const RewindLimits& limits) {
    // Every block can hold at least one payload of the largest size, even under the smallest
    // limit.
    return std::max(limits.bytes / 16, kMaxPayloadBytes);
}

// Room for a little more than the block before, so that a steady stream fills blocks without
// growing them.
std::size_t RoomAfter(std::size_t previous) {
    // For example, a block before with 1000 bytes gives room for 1251.
    return previous + previous / 4 + 1;
}

// The kept frames as they were when frozen. The blocks are never changed again, so reading needs no lock.
class FrozenFrames final : public ReplaySource {
  public:
    // firstFrames_ holds running totals. Blocks of 3 and 5 frames give {0, 3} and 8 frames. Each
    // block is pushed together with its first frame under one lock, so front() is never empty.
    explicit FrozenFrames(std::vector<std::shared_ptr<const Block>> blocks) : blocks_(std::move(blocks)) {
        firstFrames_.reserve(blocks_.size());
        for (const auto& block : blocks_) {
            firstFrames_.push_back(frameCount_);
            frameCount_ += block->frames.size();
        }
        if (!blocks_.empty()) first_ = blocks_.front()->frames.front().arrived;
    }

    std::size_t FrameCount() const override { return frameCount_; }
    bool HasRecordedTimes() const override { return true; }

    std::uint64_t Microseconds(std::size_t frame) const override {
        if (frame >= frameCount_) return 0;
        const auto since = Find(frame).arrived - first_;
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(since).count());
    }

    bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                     std::string& problem) const override {
        if (frame >= frameCount_) {
            problem = "frame " + std::to_string(frame + 1) + " is not among the " +
                      std::to_string(frameCount_) + " frames kept";
            return false;
        }
        const std::size_t index = BlockOf(frame);
        const Block& block = *blocks_[index];
        const KeptFrame& kept = block.frames[frame - firstFrames_[index]];
        const auto begin = block.bytes.begin() + kept.offset;
        payload.assign(begin, begin + kept.length);
        return true;
    }

    std::optional<AcquisitionData> StartState() const override {
        if (blocks_.empty()) return std::nullopt;
        return blocks_.front()->start;
    }

  private:
    // The block before the first block that starts after the frame. With {0, 3}, frame 3 finds
    // end() and yields block 1. frame must be below frameCount_.
    std::size_t BlockOf(std::size_t frame) const {
        const auto after = std::upper_bound(firstFrames_.begin(), firstFrames_.end(), frame);
        return static_cast<std::size_t>(after - firstFrames_.begin()) - 1;
    }
    const KeptFrame& Find(std::size_t frame) const {
        const std::size_t index = BlockOf(frame);
        return blocks_[index]->frames[frame - firstFrames_[index]];
    }

    std::vector<std::shared_ptr<const Block>> blocks_;
    std::vector<std::size_t> firstFrames_;  // per block, the number of its first frame
    std::size_t frameCount_ = 0;
    RewindBuffer::Clock::time_point first_;
};

}  // namespace

RewindBuffer::RewindBuffer(RewindLimits limits) : limits_(Raised(limits)) {}

RewindBuffer::~RewindBuffer() = default;

// The old blocks are freed after the lock is released. The restarts_ count tells a Keep that was
// building a block without the lock that its frame belongs to the run before.
void RewindBuffer::Restart(RewindLimits limits) {
    std::deque<std::shared_ptr<Block>> dropped;
    {
        std::lock_guard lock(mutex_);
        limits_ = Raised(limits);
        dropped.swap(blocks_);
        lastClosed_ = false;
        frameCount_ = 0;
        bytes_ = 0;
        ++restarts_;
    }
}

void RewindBuffer::Keep(std::span<const std::uint8_t> payload, Clock::time_point arrived,
                        const AcquisitionState& state) {
    assert(payload.size() <= kMaxPayloadBytes);
    std::unique_lock lock(mutex_);
    // Clamps the arrival time so that Microseconds() never decreases.
    if (!blocks_.empty()) arrived = std::max(arrived, blocks_.back()->frames.back().arrived);
    if (StartsBlockLocked(arrived, payload.size())) {
        const std::uint64_t restarts = restarts_;
        const std::size_t previousBytes = blocks_.empty() ? payload.size() : blocks_.back()->bytes.size();
        const std::size_t previousFrames = blocks_.empty() ? 1 : blocks_.back()->frames.size();
        // The state's copy and the block's memory are made without the lock, so that a reader is not
        // kept waiting for them.
        lock.unlock();
        auto block = std::make_shared<Block>();
        block->start = state.Snapshot();
        block->bytes.reserve(std::max(RoomAfter(previousBytes), payload.size()));
        block->frames.reserve(RoomAfter(previousFrames));
        lock.lock();
        // A Restart happened while the lock was free; the frame and its snapshot are abandoned.
        if (restarts != restarts_) return;
        // The block before was never shared unless it was closed by a freeze, so it can be trimmed.
        if (!blocks_.empty() && !lastClosed_) {
            Block& previous = *blocks_.back();
            bytes_ -= previous.Footprint();
            previous.bytes.shrink_to_fit();
            previous.frames.shrink_to_fit();
            bytes_ += previous.Footprint();
        }
        bytes_ += block->Footprint();
        blocks_.push_back(std::move(block));
        lastClosed_ = false;
    }
    // The frame goes in before old blocks are dropped, so the newest block always holds the newest
    // frame.
    AppendLocked(payload, arrived);
    DropOldBlocksLocked();
}

bool RewindBuffer::StartsBlockLocked(Clock::time_point arrived, std::size_t payloadBytes) const {
    // The table size counts the entry about to be added.
    if (blocks_.empty() || lastClosed_) return true;
    const Block& last = *blocks_.back();
    const std::size_t tableBytes = (last.frames.size() + 1) * sizeof(KeptFrame);
    return arrived - last.frames.front().arrived >= kBlockSpan ||
           last.bytes.size() + payloadBytes + tableBytes > BlockBytes(limits_);
}

void RewindBuffer::AppendLocked(std::span<const std::uint8_t> payload, Clock::time_point arrived) {
    Block& block = *blocks_.back();
    const std::size_t before = block.Footprint();
    block.frames.push_back({block.bytes.size(), static_cast<std::uint32_t>(payload.size()), arrived});
    block.bytes.insert(block.bytes.end(), payload.begin(), payload.end());
    // The change in footprint also captures any reallocation that push_back or insert made.
    bytes_ += block.Footprint() - before;
    ++frameCount_;
}

// At least one block is always kept, so the frame just added survives even above the limits. A
// block is dropped only once its last frame is older than the span. A frozen source still holds
// dropped blocks alive, but bytes_ no longer counts them.
void RewindBuffer::DropOldBlocksLocked() {
    const Clock::time_point newest = blocks_.back()->frames.back().arrived;
    while (blocks_.size() > 1 &&
           (bytes_ > limits_.bytes || blocks_.front()->frames.back().arrived < newest - limits_.span)) {
        bytes_ -= blocks_.front()->Footprint();
        frameCount_ -= blocks_.front()->frames.size();
        blocks_.pop_front();
    }
}

// The next Keep starts a new block.
void RewindBuffer::EndBlock() {
    std::lock_guard lock(mutex_);
    lastClosed_ = true;
}

// Closing the last block means no later Keep appends to a block that the frozen source reads.
std::unique_ptr<ReplaySource> RewindBuffer::Freeze() {
    std::vector<std::shared_ptr<const Block>> blocks;
    {
        std::lock_guard lock(mutex_);
        lastClosed_ = true;
        blocks.assign(blocks_.begin(), blocks_.end());
    }
    return std::make_unique<FrozenFrames>(std::move(blocks));
}

std::size_t RewindBuffer::FrameCount() const {
    std::lock_guard lock(mutex_);
    return frameCount_;
}

std::size_t RewindBuffer::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::chrono::microseconds RewindBuffer::Span() const {
    std::lock_guard lock(mutex_);
    if (blocks_.empty()) return std::chrono::microseconds::zero();
    return std::chrono::duration_cast<std::chrono::microseconds>(blocks_.back()->frames.back().arrived -
                                                                 blocks_.front()->frames.front().arrived);
}

RewindLimits RewindBuffer::Limit() const {
    std::lock_guard lock(mutex_);
    return limits_;
}

}  // namespace nimbra
