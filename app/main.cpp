#include <QApplication>

#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/port_catalogue.h"
#include "diag/console_window.h"
#include "link/qt_serial_port.h"
#include "settings/settings_location.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("NIMBRA");
    QApplication::setFont(QFont("DejaVu Sans", 8));

    nimbra::SettingsFile settings(nimbra::DefaultSettingsPath());
    nimbra::QtSerialPortBackend backend;
    nimbra::DeviceLink link(backend);
    nimbra::AcquisitionState state;
    nimbra::ProcessConsoleOutput console;
    nimbra::SystemPortCatalogue ports;
    nimbra::ChimePlayer sound;
    nimbra::diag::SetConsoleOpener(nimbra::diag::ConsoleWindow::OpenConsoleWindow);

    nimbra::Demo_9 window({settings, link, state, console, ports, sound});
    window.show();
    return application.exec();
}
