#pragma once

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "app/countdown_sound.h"
#include "app/port_catalogue.h"
#include "app/simulated_port.h"
#include "link/byte_queue.h"
#include "settings/settings_location.h"
#include "ui/live_view.h"

namespace nimbra::testing {

// A main window's sound that stays silent.
class NoSound final : public SoundPlayer {
  public:
    void Play() override {}
};

// A port list of the built-in simulated device only.
class SimulatedPortOnly final : public PortCatalogue {
  public:
    std::vector<PortEntry> Ports() override { return {{SimulatedPort::kPortName, "test port"}}; }
};

// What a live view gets from the main window, kept by a test: the shared state, a reply text the test
// writes, a settings file of its own, and what the view sent and asked of the main window.
struct ViewBench {
    QTemporaryDir folder;
    SettingsFile settings{(folder.path() + "/nimbra.ini").toStdString()};
    AcquisitionState state;
    ReplyAssembler replies;
    std::atomic<int> protocolMode{0};
    SharedDeclaredLength declaredLength;
    std::vector<std::string> sent;
    int boxClears = 0;
    PaintLatency latency;
    PaintLatency ownedWindowsLatency;
    QWidget owner;

    ViewBench() { state.SetInitialValues(); }

    ViewServices Services() {
        return {.state = state,
                .replies = replies,
                .protocolMode = protocolMode,
                .declaredLength = declaredLength,
                .settings = settings,
                .sendTwice = [this](const std::string& text) { sent.push_back(text); },
                .clearBox = [this] { ++boxClears; },
                .latency = latency,
                .ownedWindowsLatency = ownedWindowsLatency};
    }
    // The bridge board's reply as the view reads it.
    void Reply(std::string_view text) {
        ByteQueue queue;
        for (char byte : text) queue.Push(static_cast<std::uint8_t>(byte));
        replies.PumpReplyBytes(queue);
    }
    int Saved(const char* key) { return settings.GetInt(kNimbraSection, key, -12345); }
};

template <typename Widget>
Widget* FindControl(QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(name);
    if (widget == nullptr) qFatal("no control named %s", name);
    return widget;
}

// Clicks near the left end, where a check box or a radio has its indicator.
inline void ClickControl(QWidget& window, const char* name) {
    auto* button = FindControl<QAbstractButton>(window, name);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

}  // namespace nimbra::testing
