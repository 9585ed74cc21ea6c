/*
 * Test doubles for the screen view's canvas, screen functions and History sink turn every call
 * into a text line or a stored record, so tests can compare what a cycle did with an expected
 * list. The canvas and history fakes guard their lists with a mutex, letting an updater thread
 * write while the test thread reads. The canvas also notes which thread began each frame and
 * whether a frame began inside another. The functions fake is steered through public fields: the
 * key LightKey returns, the gesture name, and a hook run inside GestureEntry.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "views/screen/history_record.h"
#include "views/screen/screen_functions.h"
#include "views/screen/touch_canvas.h"

namespace nimbra::testing {

// Formats a colour as "red,green,blue" in decimal.
inline std::string ColourText(Rgb colour) {
    return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue);
}

// Writes down every drawing call as a line of text, and which thread drew each frame. Any thread may
// draw; a frame that begins inside another one is counted as an overlap.
class RecordingCanvas final : public TouchCanvas {
  public:
    void Resize(int width, int height) override {
        Add("Resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void FillBackground(int left, int top, int right, int bottom) override {
        Add("Fill " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
            std::to_string(bottom));
    }
    void Line(int x1, int y1, int x2, int y2, int width, Rgb colour) override {
        Add("Line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
            std::to_string(y2) + " w" + std::to_string(width) + " " + ColourText(colour));
    }
    void Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                 bool hollow) override {
        Add("Ellipse " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
            " " + std::to_string(bottom) + " w" + std::to_string(penWidth) + " " + ColourText(pen) +
            (hollow ? " hollow" : " fill " + ColourText(fill)));
    }
    // Keeps only the latest arrival time, which LastInput returns.
    void FrameInput(InputClock::time_point arrived) override {
        std::lock_guard lock(mutex_);
        lastInput_ = arrived;
    }
    // A second BeginFrame before EndFrame counts one overlap. Thread ids are stored in call order,
    // so FrameThreads shows the sequence of drawing threads.
    void BeginFrame() override {
        std::lock_guard lock(mutex_);
        if (inFrame_) ++overlaps_;
        inFrame_ = true;
        frameThreads_.push_back(std::this_thread::get_id());
    }
    void EndFrame() override {
        std::lock_guard lock(mutex_);
        inFrame_ = false;
    }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Returns the calls so far and leaves the list empty, so a later check sees only newer calls.
    std::vector<std::string> TakeCalls() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }
    std::vector<std::thread::id> FrameThreads() const {
        std::lock_guard lock(mutex_);
        return frameThreads_;
    }
    int Overlaps() const {
        std::lock_guard lock(mutex_);
        return overlaps_;
    }
    // When the input of the latest frame that said so arrived.
    InputClock::time_point LastInput() const {
        std::lock_guard lock(mutex_);
        return lastInput_;
    }

  private:
    // Every drawing override funnels through here, so calls from any thread are appended under the
    // one lock in the order they arrive.
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> frameThreads_;
    bool inFrame_ = false;
    int overlaps_ = 0;
    InputClock::time_point lastInput_{};
};

// Writes down every call into the key panel, the gesture recognizer and the picture viewer.
class RecordingFunctions final : public ScreenFunctions {
  public:
    // Logs the point, then returns kNoKey for (0,0) and otherwise the key the test set.
    int LightKey(std::int32_t x, std::int32_t y) override {
        calls.push_back("LightKey " + std::to_string(x) + " " + std::to_string(y));
        return x == 0 && y == 0 ? kNoKey : key;
    }
    void GestureEntry(int touchCount) override {
        calls.push_back("GestureEntry " + std::to_string(touchCount));
        // The hook runs after the call is logged and inside the cycle, so a test can change the
        // shared state mid-cycle.
        if (onGestureEntry) onGestureEntry();
    }
    void GestureRelease() override { calls.push_back("GestureRelease"); }
    std::string GestureName() const override { return gestureName; }
    void StartGesture(std::int32_t windowX, std::int32_t windowY) override {
        calls.push_back("StartGesture " + std::to_string(windowX) + " " + std::to_string(windowY));
    }
    void BinaryGestureStep(int touchCount, std::string& event, std::string& state) override {
        calls.push_back("BinaryGestureStep " + std::to_string(touchCount));
        // Logs the call, then defers to the base class so event and state get its behaviour.
        ScreenFunctions::BinaryGestureStep(touchCount, event, state);
    }
    void PictureNoTouch() override { calls.push_back("PictureNoTouch"); }
    void PinchStart(int touchCount, PanelPoint p0, PanelPoint p1) override {
        calls.push_back("PinchStart " + Points(touchCount, p0, p1));
    }
    void PictureStep(int touchCount, PanelPoint p0, PanelPoint p1) override {
        calls.push_back("PictureStep " + Points(touchCount, p0, p1));
    }

    // Set by tests before a cycle and read by LightKey.
    int key = kNoKey;
    std::string gestureName = "ENTER-1st";
    std::function<void()> onGestureEntry;
    std::vector<std::string> calls;

  private:
    // Formats the count and the two points, as in "2 (100,50) (200,160)".
    static std::string Points(int touchCount, PanelPoint p0, PanelPoint p1) {
        return std::to_string(touchCount) + " (" + std::to_string(p0.x) + "," + std::to_string(p0.y) + ") (" +
               std::to_string(p1.x) + "," + std::to_string(p1.y) + ")";
    }
};

// Stores every record under a lock; Records returns a copy taken under the same lock.
class RecordingHistory final : public HistorySink {
  public:
    void AddRecord(const HistoryRecord& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<HistoryRecord> Records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<HistoryRecord> records_;
};

}  // namespace nimbra::testing
