/*
 * Starts the program. It first parses the arguments and answers help, version or a bad argument
 * without opening a display. Otherwise it builds the settings, serial link, acquisition state and
 * other services, hands them to the main window, registers the four live-view factories and runs
 * the event loop. The services are locals declared before the window, so the window is destroyed
 * before any of them.
 */
#include <QApplication>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/port_catalogue.h"
#include "app/quit_on_signals.h"
#include "app/timed_quit.h"
#include "diag/console_window.h"
#include "link/qt_serial_port.h"
#include "settings/settings_location.h"
#include "views/array/array_view_factory.h"
#include "views/channel/channel_pass.h"
#include "views/channel/channel_view_factory.h"
#include "views/screen/screen_view_factory.h"
#include "views/tuning/tuning_view_factory.h"

// Stops the build if the number of channels --graphs can name differs from the number the channel
// view has.
static_assert(nimbra::kGraphChannelCount == nimbra::kChannelCount,
              "--graphs names the channel view's channels");

int main(int argc, char** argv) {
    // Read before anything opens, so that help and mistakes need no display.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const nimbra::CommandLine commandLine = nimbra::ParseCommandLine(arguments);
    if (commandLine.helpWanted) {
        std::fputs(nimbra::CommandLineHelp().c_str(), stdout);
        return 0;
    }
    if (commandLine.versionWanted) {
        std::printf("nimbra %s\n", NIMBRA_VERSION);
        return 0;
    }
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "nimbra: %s (see nimbra --help)\n", commandLine.error.c_str());
        // A usage mistake exits with status 2; help and version exit with 0.
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("NIMBRA");
    // Set once the application exists, so widgets made later take this 8-point font as their
    // default.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    // Made before what closes with the program, so that a signal while those close is still caught.
    nimbra::QuitOnSignals quitOnSignals;

    nimbra::SettingsFile settings(nimbra::DefaultSettingsPath());
    nimbra::QtSerialPortBackend backend;
    nimbra::DeviceLink link(backend);
    nimbra::AcquisitionState state;
    nimbra::ProcessConsoleOutput console;
    nimbra::SystemPortCatalogue ports;
    nimbra::ChimePlayer sound;
    nimbra::diag::SetConsoleOpener(nimbra::diag::ConsoleWindow::OpenConsoleWindow);

    nimbra::Demo_9 window({settings, link, state, console, ports, sound});
    // The live views' factories are set before the command line's --view asks for them.
    window.SetViewFactory(nimbra::ViewKind::Channel, nimbra::MakeChannelView);
    window.SetViewFactory(nimbra::ViewKind::Screen, nimbra::MakeScreenView);
    window.SetViewFactory(nimbra::ViewKind::Array, nimbra::MakeArrayView);
    window.SetViewFactory(nimbra::ViewKind::Tuning, nimbra::MakeTuningView);

    window.show();
    window.ApplyStartupOptions(commandLine.options);
    // The quit timer, and the latency report path that goes with it, are set before the event loop
    // starts.
    if (const std::optional<double> seconds = commandLine.options.quitAfterSeconds)
        nimbra::QuitAfter(window, *seconds, commandLine.options.latencyReport);
    return application.exec();
}
