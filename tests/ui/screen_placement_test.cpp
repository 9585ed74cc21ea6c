#include "ui/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace nimbra {

// Real windows on a 1920 × 1080 screen, moved by what the placement arithmetic decides.
class ScreenPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void theScreenIsFullHd() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
    }

    void aWindowOpensBesideTheMainWindowAndInsideTheScreen() {
        QWidget mainWindow(nullptr, Qt::FramelessWindowHint);
        mainWindow.setFixedSize(493, 285);
        mainWindow.move(1400, 800);
        mainWindow.show();
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(876, 467);
        window.show();
        PlaceBeside(window, mainWindow, {});
        QCOMPARE(window.frameGeometry(), QRect(1920 - 876, 800 - 467, 876, 467));

        // A second one does not lie on the first where there is room.
        QWidget second(nullptr, Qt::FramelessWindowHint);
        second.resize(632, 432);
        second.show();
        PlaceBeside(second, mainWindow, {&window, &second});
        QVERIFY(!second.frameGeometry().intersects(window.frameGeometry()));
        QVERIFY(QRect(0, 0, 1920, 1080).contains(second.frameGeometry()));
    }

    void aWindowThatGrowsIsMovedBackInside() {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(660, 536);
        window.move(1200, 500);
        window.show();
        KeepOnScreenWhenResized(window);
        window.resize(700, 540);
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(1200, 500));
        window.resize(980, 730);
        QCOMPARE(window.frameGeometry(), QRect(1920 - 980, 1080 - 730, 980, 730));
        // Moved by the user, it stays where it was put.
        window.move(1500, 900);
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(1500, 900));
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::ScreenPlacementTest)
#include "screen_placement_test.moc"
