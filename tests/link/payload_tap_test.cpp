/*
 * Tests PayloadTap, a bounded ring of published payloads that a listener takes in batches. When
 * the ring is full the tap drops the oldest payloads, and the next taken payload says how many
 * were dropped before it. Take is called here with a 0ms wait, so it returns only what is already
 * queued.
 */
#include "link/payload_tap.h"

#include <gtest/gtest.h>

#include <thread>

#include "link/frame_format.h"

namespace nimbra {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What a test checks of one taken payload: its first byte names it, and droppedBefore is the count
// lost just ahead of it.
struct Taken {
    std::uint8_t firstByte;
    std::uint64_t droppedBefore;
    bool operator==(const Taken&) const = default;
};

std::vector<Taken> Take(PayloadTap& tap) {
    std::vector<TappedPayload> payloads;
    tap.Take(payloads, 0ms);
    std::vector<Taken> taken;
    for (const TappedPayload& payload : payloads)
        taken.push_back({payload.bytes.at(0), payload.droppedBefore});
    return taken;
}

// A two-byte payload whose first byte tells it apart from the others published.
void Publish(PayloadTap& tap, std::uint8_t firstByte) {
    const std::uint8_t bytes[] = {firstByte, 0xAA};
    tap.Publish(bytes, Clock::now());
}

// A listener that falls behind loses the oldest payloads, and the first payload it gets after them says
// how many it lost, so that the frames keep their numbers.
TEST(PayloadTapTest, DroppedPayloadsAreCountedBeforeTheNextOneTaken) {
    struct Case {
        const char* name;
        std::size_t capacity;
        int published;
        std::vector<Taken> taken;
    };
    // With capacity 3 and 5 published, 3, 4 and 5 are kept and 3 carries the 2 dropped; a ring of
    // one fed 4 payloads keeps only 4, with 3 dropped.
    const std::vector<Case> cases = {
        {"all fit", 3, 3, {{1, 0}, {2, 0}, {3, 0}}},
        {"two too many", 3, 5, {{3, 2}, {4, 0}, {5, 0}}},
        {"a ring of one", 1, 4, {{4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayloadTap tap(c.capacity);
        for (int n = 1; n <= c.published; ++n) Publish(tap, static_cast<std::uint8_t>(n));
        EXPECT_EQ(Take(tap), c.taken);
        Publish(tap, 9);
        // The drop count is reported once; the first payload after a take starts again at zero.
        EXPECT_EQ(Take(tap), (std::vector<Taken>{{9, 0}})) << "counted once only";
    }
}

TEST(PayloadTapTest, KeepsTheArrivalTimeAndTheWholePayload) {
    PayloadTap tap;
    const Clock::time_point arrived = Clock::now() - 5s;
    // A payload of the largest size, to show it is kept whole.
    const std::vector<std::uint8_t> bytes(kMaxPayloadBytes, 7);
    tap.Publish(bytes, arrived);
    std::vector<TappedPayload> payloads;
    tap.Take(payloads, 0ms);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].arrived, arrived);
    EXPECT_EQ(payloads[0].bytes, bytes);
}

TEST(PayloadTapTest, WakeEndsAWaitingTake) {
    PayloadTap tap;
    std::thread waker([&] { tap.Wake(); });
    // Starts with one element so the test shows that Take empties the vector it is given when
    // nothing arrives.
    std::vector<TappedPayload> payloads(1);
    // The waker may run before Take begins to wait; if that wake were lost, Take would sit out its
    // full 60 seconds.
    tap.Take(payloads, 60s);
    waker.join();
    EXPECT_TRUE(payloads.empty());
}

}  // namespace
}  // namespace nimbra
