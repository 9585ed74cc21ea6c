/*
 * Checks where the array, screen and channel view windows and the console open relative to the
 * main window on a 1920 × 1080 screen. Each test gets a fresh bench and a simulated main window
 * fitted with the real factories for all three views. Placement tests start a run, move the main
 * window, tick boxes and then compare frame geometries. cleanup stops the run only where running_
 * says a test started one, and it destroys the main window before the bench.
 */
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <array>
#include <memory>

#include "diag/console_window.h"
#include "tests/support/simulated_main_window.h"
#include "tests/support/view_bench.h"
#include "ui/window_placement.h"
#include "views/array/array_view_factory.h"
#include "views/channel/channel_view_factory.h"
#include "views/screen/screen_view_factory.h"

namespace nimbra {
namespace {

using testing::SimulatedMainWindow;
using testing::ViewBench;

// The boxes in the order a user ticks them, and the windows they open.
constexpr std::array<const char*, 3> kBoxes = {"arrayBox", "screenBox", "dataBox"};
// kViews[i] is the object name of the window that ticking kBoxes[i] opens.
constexpr std::array<const char*, 3> kViews = {"arrayView", "screenView", "channelView"};

}  // namespace

// The real views opened from the main window on the simulated device, on a 1920 × 1080 screen.
class ViewPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        bench_ = std::make_unique<ViewBench>();
        main_ = std::make_unique<SimulatedMainWindow>(*bench_, ViewKind::Array, MakeArrayView);
        main_->window.SetViewFactory(ViewKind::Screen, MakeScreenView);
        main_->window.SetViewFactory(ViewKind::Channel, MakeChannelView);
    }

    // The main window is released before the bench it was built on.
    void cleanup() {
        if (running_) QVERIFY(main_->Stop());
        running_ = false;
        main_.reset();
        bench_.reset();
    }

    // The corner rows below use this geometry directly; on any other screen size, they would no
    // longer sit at the corners.
    void theScreenIsFullHd() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
    }

    void viewsOpenedTogetherStayInsideTheScreen_data() {
        QTest::addColumn<QPoint>("mainAt");
        QTest::newRow("main window centred") << QPoint(713, 397);
        QTest::newRow("main window at the top-left corner") << QPoint(0, 0);
        QTest::newRow("main window at the top-right corner") << QPoint(1920 - 493, 0);
        QTest::newRow("main window at the bottom-right corner") << QPoint(1920 - 493, 1080 - 285);
        QTest::newRow("main window at the bottom-left corner") << QPoint(0, 1080 - 285);
    }

    void viewsOpenedTogetherStayInsideTheScreen() {
        QFETCH(QPoint, mainAt);
        running_ = true;
        QVERIFY(main_->Run());
        main_->window.move(mainAt);
        // The move must have reached the frame before the boxes are ticked, because views are
        // placed from this position.
        QCOMPARE(main_->window.frameGeometry().topLeft(), mainAt);
        for (const char* box : kBoxes) main_->ClickBox(box);

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        std::array<QWidget*, 3> views{};
        for (std::size_t i = 0; i < kViews.size(); ++i) {
            views[i] = main_->window.findChild<QWidget*>(kViews[i]);
            QVERIFY(views[i] != nullptr);
            QVERIFY(views[i]->isVisible());
            // The whole frame must lie inside the available area, not just its top-left corner.
            QVERIFY2(screen.contains(views[i]->frameGeometry()), kViews[i]);
        }
        // Opened together, none lies on another.
        QVERIFY(views[0]->pos() != views[1]->pos());
        QVERIFY(views[1]->pos() != views[2]->pos());
        QVERIFY(views[0]->pos() != views[2]->pos());

        // The screen view grows by its margins around the simulated panel's 800 × 480 once the device's
        // frames tell it, and stays inside.
        QTRY_COMPARE_WITH_TIMEOUT(views[1]->size(), QSize(980, 730), 10000);
        QVERIFY2(screen.contains(views[1]->frameGeometry()), "screenView after growing");
    }

    void aViewOpensAtTheMainWindowsTopRightCornerWhereItFits() {
        running_ = true;
        QVERIFY(main_->Run());
        main_->window.move(0, 0);
        main_->ClickBox("arrayBox");
        auto* array = main_->window.findChild<QWidget*>("arrayView");
        QVERIFY(array != nullptr);
        const QRect mainFrame = main_->window.frameGeometry();
        // With the main window at (0, 0), there is room on its right, so the view starts at x +
        // width, one pixel past QRect::right(), at the same top.
        QCOMPARE(array->frameGeometry().topLeft(), QPoint(mainFrame.x() + mainFrame.width(), mainFrame.y()));
    }

    void theConsoleOpensUnderTheMainWindowInsideTheScreen() {
        const QString previous = QDir::currentPath();
        // The current folder is the bench's while the console is open. The guard below restores
        // it.
        QDir::setCurrent(bench_->folder.path());
        diag::SetConsoleOpener(diag::ConsoleWindow::OpenConsoleWindow);
        // The guard also runs when a QVERIFY returns early, so the console opener and current
        // folder never carry over into later tests.
        const auto restore = qScopeGuard([&previous] {
            diag::ConsoleWindow::CloseConsoleWindow();
            diag::SetConsoleOpener(nullptr);
            QDir::setCurrent(previous);
        });
        main_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main_->window));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        main_->window.move(300, 100);
        main_->ClickBox("messageBox");
        const diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(console != nullptr);
        const QRect mainFrame = main_->window.frameGeometry();
        // Below means the same left edge, with the top at the main window's y + height.
        QCOMPARE(console->frameGeometry().topLeft(),
                 QPoint(mainFrame.x(), mainFrame.y() + mainFrame.height()));
        // A second click closes the console, so the next click opens it again at the new place.
        main_->ClickBox("messageBox");

        // Only 100 px are left below the main window, too few for the console, so only containment
        // is checked, not its exact position.
        main_->window.move(300, screen.height() - 100);
        main_->ClickBox("messageBox");
        console = diag::ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(console != nullptr);
        QVERIFY(screen.contains(console->frameGeometry()));
        main_->ClickBox("messageBox");
    }

  private:
    std::unique_ptr<ViewBench> bench_;
    std::unique_ptr<SimulatedMainWindow> main_;
    bool running_ = false;
};

}  // namespace nimbra

QTEST_MAIN(nimbra::ViewPlacementTest)
#include "view_placement_test.moc"
