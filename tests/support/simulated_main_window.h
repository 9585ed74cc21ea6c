#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

#include "app/demo9.h"
#include "link/qt_serial_port.h"
#include "tests/support/view_bench.h"

namespace nimbra::testing {

// The main window on the built-in simulated device, as a user starts it, with one live view to open.
class SimulatedMainWindow {
  public:
    SimulatedMainWindow(ViewBench& bench, ViewKind kind, LiveViewFactory factory)
        : bench_(bench), window({bench.settings, link, bench.state, console_, ports_, sound_}) {
        window.SetViewFactory(kind, std::move(factory));
    }

    // Shows the window and presses RUN; true once the device's frames are being decoded.
    bool Run() {
        window.show();
        if (!QTest::qWaitForWindowActive(&window)) return false;
        Click("runButton");
        return QTest::qWaitFor([this] { return bench_.state.Snapshot().framesDecoded > 10; }, 10000);
    }
    // Clicks a view's box in the main window.
    void ClickBox(const char* name) {
        QTest::mouseClick(window.findChild<QCheckBox*>(name), Qt::LeftButton, {}, QPoint(6, 8));
    }
    // Presses RUN again; true once the run has stopped and the port is closed.
    bool Stop() {
        Click("runButton");
        return QTest::qWaitFor([this] { return window.Controller().IsIdle() && !link.flags.portOpen; },
                               10000);
    }
    void Click(const char* name) {
        QTest::mouseClick(window.findChild<QAbstractButton*>(name), Qt::LeftButton);
    }

  private:
    ViewBench& bench_;
    SimulatedPortOnly ports_;
    NoSound sound_;
    QtSerialPortBackend backend_;
    ProcessConsoleOutput console_;

  public:
    DeviceLink link{backend_};
    Demo_9 window;
};

}  // namespace nimbra::testing
