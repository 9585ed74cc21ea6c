#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/acquisition_state.h"
#include "link/replay_source.h"
#include "link/reply_assembler.h"
#include "link/shared_declared_length.h"
#include "settings/settings_file.h"
#include "ui/paint_latency.h"

namespace nimbra {

// One of the live views the main window opens with its DATA, SCREEN, ARRAY and TUNE boxes.
class LiveView {
  public:
    virtual ~LiveView() = default;
    virtual QWidget& Window() = 0;
    // The view's START/STOP button: starts its updating when stopped, stops it when running.
    virtual void StartStop() = 0;
    virtual void SetRunning(bool running) = 0;
    // The screen view asks the device for its line mode ("n") instead of the dot mode ("m").
    virtual bool WantsLineMode() const { return false; }
    // Repaints of the view so far; the main window shows the rate. Read on the GUI thread.
    virtual std::uint64_t PaintCount() const = 0;
    // Windows the view opens of its own (the channel view's graph windows): their name on the health
    // line, empty for none, and their repaints so far, as one total.
    virtual std::string_view OwnedWindowsName() const { return {}; }
    virtual std::uint64_t OwnedWindowsPaintCount() const { return 0; }
    // Opens the view's own window of that number, counting from 0 (the channel view: the channel's graph
    // window), unless it is open; what a click on its button does.
    virtual void OpenOwnedWindow(int number) { static_cast<void>(number); }
    // The player moved to another frame of a recording and replaced the shared state with what playing
    // to it would have left; `extremes` are the cells' lowest and highest values up to that frame, for
    // figures a view accumulates over frames. Called on the GUI thread.
    virtual void ReplaySought(const CellExtremes& extremes) { static_cast<void>(extremes); }
};

// What a view reads, keeps and sends, and its way back to the main window. The main window outlives
// its views, so all of it stays valid for the view's whole life; any thread may use it
// unless said otherwise.
struct ViewServices {
    AcquisitionState& state;
    // ReplyText(): the bridge board's latest reply, which the views show in the I2C modes.
    const ReplyAssembler& replies;
    // The protocol list's index: 0 UART, 1 I2C(10BIT), 2 I2C(7BIT).
    const std::atomic<int>& protocolMode;
    // The payload length declared by the latest frame, live or played back.
    const SharedDeclaredLength& declaredLength;
    SettingsFile& settings;
    // Sends a device command, and again 100 ms later, while a run is active.
    std::function<void(const std::string&)> sendTwice;
    // Unchecks the view's box in the main window without running the box's handler: for a view that
    // has stopped and hidden itself (its own X button or a system close).
    std::function<void()> clearBox;
    // Where the view's window and its own windows (the channel view's graph windows) record how old the
    // input they show is when painted; kept by the main window across the view's closing and opening.
    // GUI thread only.
    PaintLatency& latency;
    PaintLatency& ownedWindowsLatency;
};

using LiveViewFactory = std::function<std::unique_ptr<LiveView>(QWidget& owner, ViewServices services)>;

}  // namespace nimbra
