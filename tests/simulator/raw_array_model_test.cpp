#include "tools/simulator/raw_array_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {
namespace {

struct Shape {
    int columns;
    int rows;
    int sampleWidth;
};

const std::vector<Shape> kShapes = {{21, 13, 2}, {21, 13, 1}, {32, 18, 2}, {8, 5, 1}, {1, 1, 2}};

TEST(RawArrayModel, WithoutFingersEveryCellStaysWithinTheNoiseOfTheBaseline) {
    for (const Shape& shape : kShapes) {
        RawArrayModel model(shape.columns, shape.rows, shape.sampleWidth, 7);
        const std::vector<std::int32_t>& samples = model.Render({});
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(shape.columns * shape.rows));
        for (std::int32_t sample : samples) {
            EXPECT_LE(std::abs(sample - model.Baseline()), model.NoiseAmplitude())
                << shape.columns << "x" << shape.rows << " width " << shape.sampleWidth;
        }
    }
}

TEST(RawArrayModel, AFingerRaisesTheCellUnderItAndLeavesDistantCellsAlone) {
    const std::vector<TouchPoint> places = {
        {0, 0, 0}, {799, 479, 0}, {400, 240, 0}, {17, 470, 0}, {650, 3, 0}};
    for (const Shape& shape : kShapes) {
        RawArrayModel model(shape.columns, shape.rows, shape.sampleWidth, 3);
        for (const TouchPoint& finger : places) {
            const std::vector<std::int32_t>& samples = model.Render(std::span(&finger, 1));
            const int under = model.CellIndexUnder(finger);
            EXPECT_GE(samples[static_cast<std::size_t>(under)], model.Baseline() + model.FingerPeak() / 2)
                << "finger at " << finger.x << "," << finger.y;
            for (int cell = 0; cell < shape.columns * shape.rows; ++cell) {
                const int columnsAway = std::abs(cell % shape.columns - under % shape.columns);
                const int rowsAway = std::abs(cell / shape.columns - under / shape.columns);
                if (std::max(columnsAway, rowsAway) < 4) continue;
                EXPECT_LE(std::abs(samples[static_cast<std::size_t>(cell)] - model.Baseline()),
                          model.NoiseAmplitude() + 1)
                    << "cell " << cell << ", finger at " << finger.x << "," << finger.y;
            }
        }
    }
}

TEST(RawArrayModel, FingersOnTheSameSpotStayWithinTheSampleRange) {
    const std::vector<TouchPoint> crowd(kMaxScriptFingers, TouchPoint{400, 240, 0});
    RawArrayModel narrow(21, 13, 1, 1);
    const std::vector<std::int32_t>& eightBit = narrow.Render(crowd);
    EXPECT_EQ(*std::max_element(eightBit.begin(), eightBit.end()), 127);
    RawArrayModel wide(21, 13, 2, 1);
    const std::vector<std::int32_t>& sixteenBit = wide.Render(crowd);
    EXPECT_GE(*std::max_element(sixteenBit.begin(), sixteenBit.end()),
              wide.Baseline() + 2 * wide.FingerPeak());
    EXPECT_LE(*std::max_element(sixteenBit.begin(), sixteenBit.end()), 32767);
}

TEST(RawArrayModel, TheSeedDecidesTheNoise) {
    RawArrayModel first(21, 13, 2, 42);
    RawArrayModel second(21, 13, 2, 42);
    RawArrayModel other(21, 13, 2, 43);
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<std::int32_t> a = first.Render({});
        EXPECT_EQ(a, second.Render({}));
        EXPECT_NE(a, other.Render({}));
        EXPECT_NE(std::count(a.begin(), a.end(), a.front()), static_cast<long>(a.size())) << "no noise";
    }
}

}  // namespace
}  // namespace nimbra::sim
