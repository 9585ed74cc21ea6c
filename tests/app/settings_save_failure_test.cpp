#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/demo9.h"
#include "link/qt_serial_port.h"
#include "settings/settings_location.h"
#include "tests/support/view_bench.h"

using namespace nimbra;
using namespace nimbra::testing;

// The main window whose settings file stops being saveable after it opened, even for root: the file's
// place is taken by a folder.
class SettingsSaveFailureTest : public QObject {
    Q_OBJECT

  private:
    QList<QMessageBox*> VisibleBoxes(QWidget& window) {
        QList<QMessageBox*> visible;
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible()) visible.push_back(box);
        return visible;
    }
    void CloseBoxes(QWidget& window) {
        for (QMessageBox* box : VisibleBoxes(window)) box->close();
    }

  private slots:
    // Told once a run, with the path and the reason, however often saving fails afterwards, also after
    // it worked in between; the choice holds in memory meanwhile.
    void unsaveableSettingsAreToldOnce() {
        QTemporaryDir folder;
        const QString ini = folder.path() + "/nimbra.ini";
        const auto block = [&ini] { return QFile::remove(ini) && QDir().mkpath(ini); };
        const auto unblock = [&ini] { return QDir(ini).removeRecursively(); };
        SettingsFile settings(ini.toStdString());
        QtSerialPortBackend backend;
        DeviceLink link(backend);
        AcquisitionState state;
        ProcessConsoleOutput console;
        SimulatedPortOnly ports;
        NoSound sound;
        Demo_9 window({settings, link, state, console, ports, sound});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(VisibleBoxes(window).size(), 0);
        const bool checked = FindControl<QCheckBox>(window, "sixteenBitBox")->isChecked();

        QVERIFY(block());
        ClickControl(window, "sixteenBitBox");
        QTRY_COMPARE_WITH_TIMEOUT(VisibleBoxes(window).size(), 1, 5000);
        const QString text = VisibleBoxes(window).front()->text();
        QVERIFY2(text.contains("cannot be saved") && text.contains(ini), qPrintable(text));
        QCOMPARE(settings.GetInt(kNimbraSection, "16Bit", -1), checked ? 0 : 1);
        CloseBoxes(window);

        ClickControl(window, "sixteenBitBox");
        QCoreApplication::processEvents();
        QCOMPARE(VisibleBoxes(window).size(), 0);
        QCOMPARE(settings.GetInt(kNimbraSection, "16Bit", -1), checked ? 1 : 0);

        // Saving works again, then fails again: the settings report the new failure, the user has
        // been told already.
        QVERIFY(unblock());
        ClickControl(window, "sixteenBitBox");
        {
            QFile saved(ini);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains(QByteArray("\n16Bit=") + (checked ? "0" : "1")));
        }
        QVERIFY(block());
        ClickControl(window, "sixteenBitBox");
        QCoreApplication::processEvents();
        QCOMPARE(VisibleBoxes(window).size(), 0);
    }
};

QTEST_MAIN(SettingsSaveFailureTest)
#include "settings_save_failure_test.moc"
