/*
 * Qt Test suite for ConsoleWindow, a console sink shown as a window with a QPlainTextEdit. Each
 * test gets a fresh window from init. Cleanup closes any console opened through startConsoleWin,
 * clears the opener, closes the log and destroys the window. Writes reach the view only once the
 * event loop runs, so checks on the shown text use the QTRY macros with a ten-second limit. The
 * tests cover text and colours, the scroll-back and pending-line bounds, following new text, the
 * lack of close buttons, placement under the main window, and the startConsoleWin and
 * CloseConsoleWindow path with its log.
 */
#include "diag/console_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <QtTest>
#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diag/console_log.h"
#include "diag/console_text_buffer.h"
#include "diag/exported_printing.h"

namespace nimbra::diag {
namespace {

// Limit in milliseconds for every QTRY wait and for the quit fallback.
constexpr int kWaitMs = 10000;
// The same title the startConsoleWin calls below pass in.
const QString kConsoleTitle = QStringLiteral("NIMBRA MESSAGE");
// These match the palette's RGB values for black, yellow and white.
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

// Takes the first QPlainTextEdit child of the window.
QPlainTextEdit* TextView(const QWidget& window) {
    return window.findChild<QPlainTextEdit*>();
}

// Plain text, so line ends appear as '\n' and no formatting is included.
QString ShownText(const QWidget& window) {
    return TextView(window)->toPlainText();
}

// The newest finished line; the block after it is the empty line the last line ending started.
QString LastLine(const QWidget& window) {
    // Only right when the newest write ended with '\n'; otherwise this returns the line before the
    // unfinished one.
    return TextView(window)->document()->lastBlock().previous().text();
}

void WriteLines(ConsoleSink& console, int first, int count) {
    for (int line = first; line < first + count; ++line) console.Write("line " + std::to_string(line) + "\n");
}

// Runs a test in a temporary working folder, where the log files go, and goes back afterwards.
class TemporaryWorkingFolder {
  public:
    // previous_ is read before the body changes folder. The destructor body runs before the
    // members are destroyed, so the folder is left before QTemporaryDir removes it.
    TemporaryWorkingFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~TemporaryWorkingFolder() { QDir::setCurrent(previous_); }

    // Resolved with canonical so the comparison with the log file's folder is not thrown off by a
    // temporary path reached through a symbolic link.
    std::filesystem::path Path() const { return std::filesystem::canonical(folder_.path().toStdString()); }

  private:
    QTemporaryDir folder_;
    QString previous_;
};

std::unique_ptr<QWidget> ShowMainWindow(const QRect& geometry) {
    auto mainWindow = std::make_unique<QWidget>();
    mainWindow->setWindowTitle(QStringLiteral("NIMBRA"));
    mainWindow->setGeometry(geometry);
    // Shown so its frame geometry is real when the console places itself under it.
    mainWindow->show();
    return mainWindow;
}

int CountPixels(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Exact colour matches only, so anti-aliased edge pixels count for neither colour.
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

}  // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // Qt Test calls init before each test function, so no test sees another test's text.
        window_ = std::make_unique<ConsoleWindow>(ConsoleWindow::kDefaultColumns, ConsoleWindow::kDefaultRows,
                                                  kConsoleTitle);
    }

    void cleanup() {
        // The program-level console goes first, then the opener, so nothing can open a new one,
        // then the log, and only then this test's own window.
        ConsoleWindow::CloseConsoleWindow();
        SetConsoleOpener(nullptr);
        CloseLogFile();
        window_.reset();
    }

    void showsTheTextAsWritten_data() {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QString>("shown");
        // Text without a line end stays on the current line and the next write continues it.
        QTest::newRow("a line without ending continues")
            << QList<QByteArray>{"frame ", "12\n", "next"} << QStringLiteral("frame 12\nnext");
        // A '\r' at the end of one write and a '\n' at the start of the next still make a single
        // line break.
        QTest::newRow("carriage return and line feed")
            << QList<QByteArray>{"a\r\n", "b\r", "\n"} << QStringLiteral("a\nb\n");
        // Tags and entities are shown literally, not read as rich text.
        QTest::newRow("markup stays text")
            << QList<QByteArray>{"<b>&amp;</b> <br>\n"} << QStringLiteral("<b>&amp;</b> <br>\n");
        // UTF-8 bytes come out as the same characters decoded from UTF-8.
        QTest::newRow("hangul") << QList<QByteArray>{"\xED\x99\x95\xEC\x9D\xB8\n"}
                                << QString::fromUtf8("\xED\x99\x95\xEC\x9D\xB8\n");
    }

    void showsTheTextAsWritten() {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QString, shown);
        for (const QByteArray& text : writes) window_->Write(text.toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(*window_), shown, kWaitMs);
    }

    void linesFromManyThreadsArriveWhole() {
        constexpr int kThreads = 4;
        constexpr int kLinesPerThread = 2000;
        std::vector<std::thread> writers;
        for (int writer = 0; writer < kThreads; ++writer) {
            writers.emplace_back([this, writer] {
                for (int line = 0; line < kLinesPerThread; ++line) {
                    window_->Write("thread " + std::to_string(writer) + " line " + std::to_string(line) +
                                   "\n");
                }
            });
        }
        for (std::thread& writer : writers) writer.join();

        // 8000 lines, each ending in '\n', give 8001 blocks: the last block is the empty line
        // after the final line end.
        QTRY_COMPARE_WITH_TIMEOUT(TextView(*window_)->blockCount(), kThreads * kLinesPerThread + 1, kWaitMs);
        std::array<int, kThreads> nextLine{};
        // SkipEmptyParts drops the empty piece after the final '\n'.
        const QStringList lines = ShownText(*window_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // Field 1 of "thread N line M" is N.
            const int writer = line.section(QLatin1Char(' '), 1, 1).toInt();
            QVERIFY2(writer >= 0 && writer < kThreads, qPrintable(line));
            // Each thread's lines must be whole and in its own order.
            QCOMPARE(line, QStringLiteral("thread %1 line %2").arg(writer).arg(nextLine[writer]));
            ++nextLine[writer];
        }
        for (int count : nextLine) QCOMPARE(count, kLinesPerThread);
    }

    void coloursShowInTheCharacterFormats_data() {
        QTest::addColumn<int>("firstForeground");
        QTest::addColumn<int>("firstKeepMask");
        QTest::addColumn<int>("secondForeground");
        QTest::addColumn<QColor>("firstColour");
        QTest::addColumn<QColor>("secondColour");
        QTest::addColumn<QColor>("background");
        QTest::newRow("yellow then white")
            << kConsoleYellow << kConsoleKeepBackground << kConsoleWhite << kYellow << kWhite << kBlack;
        QTest::newRow("white then yellow")
            << kConsoleWhite << kConsoleKeepBackground << kConsoleYellow << kWhite << kYellow << kBlack;
        // 0x1E with keep mask 0 sets the background to index 1, (0, 0, 128). White then keeps that
        // background.
        QTest::newRow("a background from the attributes stays")
            << 0x1E << 0 << kConsoleWhite << kYellow << kWhite << QColor(0, 0, 128);
        // 0xB4 is dark red, index 4, on cyan, index 11. 0x02 with the background kept turns the
        // text green, index 2, on the same cyan.
        QTest::newRow("dark red on cyan")
            << 0xB4 << 0 << 0x02 << QColor(128, 0, 0) << QColor(0, 128, 0) << QColor(0, 255, 255);
    }

    void coloursShowInTheCharacterFormats() {
        QFETCH(int, firstForeground);
        QFETCH(int, firstKeepMask);
        QFETCH(int, secondForeground);
        QFETCH(QColor, firstColour);
        QFETCH(QColor, secondColour);
        QFETCH(QColor, background);

        window_->ApplyColour(firstForeground, firstKeepMask);
        window_->Write("first ");
        // Only the foreground changes here, so the second fragment's background shows what the
        // first colour left behind.
        window_->ApplyColour(secondForeground, kConsoleKeepBackground);
        window_->Write("second\n");
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(*window_), QStringLiteral("first second\n"), kWaitMs);

        QList<QTextFragment> fragments;
        // Walks the fragments of the first line. Its line break ends the block and is not part of
        // any fragment's text.
        for (auto it = TextView(*window_)->document()->firstBlock().begin(); !it.atEnd(); ++it) {
            fragments.append(it.fragment());
        }
        // Two fragments mean each colour run became exactly one stretch of formatting.
        QCOMPARE(fragments.size(), 2);
        QCOMPARE(fragments[0].text(), QStringLiteral("first "));
        QCOMPARE(fragments[0].charFormat().foreground().color(), firstColour);
        QCOMPARE(fragments[1].text(), QStringLiteral("second"));
        QCOMPARE(fragments[1].charFormat().foreground().color(), secondColour);
        QCOMPARE(fragments[1].charFormat().background().color(), background);
    }

    void drawsTheTextInItsColourOnBlack_data() {
        QTest::addColumn<int>("foreground");
        QTest::addColumn<QColor>("textColour");
        QTest::addColumn<QColor>("otherColour");
        QTest::newRow("yellow") << kConsoleYellow << kYellow << kWhite;
        QTest::newRow("white") << kConsoleWhite << kWhite << kYellow;
    }

    void drawsTheTextInItsColourOnBlack() {
        QFETCH(int, foreground);
        QFETCH(QColor, textColour);
        QFETCH(QColor, otherColour);
        window_->show();
        // The window must be exposed before grab can show what is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        window_->ApplyColour(foreground, kConsoleKeepBackground);
        // Full blocks cover whole pixels, so the text's own colour shows without anti-aliasing.
        window_->Write("\u2588\u2588\u2588\u2588 WAITING \u2588\u2588\u2588\u2588\n");
        // Waits until the text has reached the view before the picture is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!ShownText(*window_).isEmpty(), kWaitMs);

        const QImage picture = window_->grab().toImage();
        // The viewport's rectangle in window coordinates, so only the text area of the grabbed
        // picture is examined.
        const QRect textArea(TextView(*window_)->viewport()->mapTo(window_.get(), QPoint(0, 0)),
                             TextView(*window_)->viewport()->size());
        const QImage text = picture.copy(textArea);
        // A floor on pixels drawn exactly in the text colour.
        QVERIFY2(CountPixels(text, textColour) >= 8 * 10, "the blocks are drawn in the text's colour");
        // No pixel in the other colour, so the colour applied is the one drawn.
        QCOMPARE(CountPixels(text, otherColour), 0);
        // Most of the text area is black, and so is the bottom-right corner, which lies beyond the
        // text.
        QVERIFY2(CountPixels(text, kBlack) > text.width() * text.height() / 2, "the background is black");
        QCOMPARE(text.pixelColor(text.width() - 1, text.height() - 1), kBlack);
    }

    void keepsTheNewestLinesForScrollingBack() {
        constexpr int kLines = 15000;
        constexpr int kBatch = 1000;
        // Waiting after each batch of 1000 lets the view catch up, so the pending-line bound
        // tested below never comes into play.
        for (int first = 0; first < kLines; first += kBatch) {
            WriteLines(*window_, first, kBatch);
            QTRY_COMPARE_WITH_TIMEOUT(LastLine(*window_), QStringLiteral("line %1").arg(first + kBatch - 1),
                                      kWaitMs);
        }
        const QTextDocument& document = *TextView(*window_)->document();
        // The view holds exactly the scroll-back bound in blocks.
        QCOMPARE(document.blockCount(), int(kConsoleScrollBackLines));
        QCOMPARE(document.firstBlock().text(),
                 QStringLiteral("line %1").arg(kLines - kConsoleScrollBackLines + 1));
    }

    void saysHowManyLinesItDroppedWhenFarBehind() {
        constexpr int kLines = 12000;
        // Nothing is shown until this returns to the event loop, as if the window were busy all along.
        WriteLines(*window_, 0, kLines);
        // Waits for the last line, which survives because the oldest lines are the ones dropped.
        QTRY_COMPARE_WITH_TIMEOUT(LastLine(*window_), QStringLiteral("line %1").arg(kLines - 1), kWaitMs);

        // Everything past the pending-line bound was dropped from the front.
        const int dropped = kLines - int(kConsoleMaxPendingLines);
        const QTextBlock first = TextView(*window_)->document()->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("\u2026 %1 lines dropped \u2026").arg(dropped));
        QCOMPARE(first.next().text(), QStringLiteral("line %1").arg(dropped));
    }

    void followsTheNewestTextUnlessScrolledUp() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QScrollBar& scrollBar = *TextView(*window_)->verticalScrollBar();

        WriteLines(*window_, 0, 100);
        QTRY_COMPARE_WITH_TIMEOUT(LastLine(*window_), QStringLiteral("line 99"), kWaitMs);
        // The 100 lines overflow the view, so whether it follows the newest text can be seen.
        QVERIFY(scrollBar.maximum() > 0);
        QCOMPARE(scrollBar.value(), scrollBar.maximum());

        // At the top, as if scrolled up by the user; new text must leave the position alone.
        scrollBar.setValue(0);
        WriteLines(*window_, 100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(LastLine(*window_), QStringLiteral("line 199"), kWaitMs);
        QCOMPARE(scrollBar.value(), 0);

        // Back at the bottom, the view follows new text again.
        scrollBar.setValue(scrollBar.maximum());
        WriteLines(*window_, 200, 100);
        QTRY_COMPARE_WITH_TIMEOUT(LastLine(*window_), QStringLiteral("line 299"), kWaitMs);
        QCOMPARE(scrollBar.value(), scrollBar.maximum());
    }

    void ignoresAUserClose_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close()") << QStringLiteral("widget");
        QTest::newRow("window system close") << QStringLiteral("window");
        QTest::newRow("close event") << QStringLiteral("event");
    }

    void ignoresAUserClose() {
        QFETCH(QString, how);
        // The flags are checked before showing and checked again once shown.
        QVERIFY(!window_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(window_->windowFlags().testFlag(Qt::CustomizeWindowHint));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        if (how == QStringLiteral("widget")) {
            // close() returns false when the close is refused.
            QVERIFY(!window_->close());
        } else if (how == QStringLiteral("window")) {
            QVERIFY(!window_->windowHandle()->close());
        } else {
            QCloseEvent event;
            // sendEvent is synchronous. A QEvent starts out accepted, so false afterwards means
            // the window ignored it.
            QApplication::sendEvent(window_.get(), &event);
            QVERIFY(!event.isAccepted());
        }
        // Whichever way the close was asked for, the window is still shown.
        QVERIFY(window_->isVisible());
    }

    // A title bar and nothing to close, minimise or maximise it with, on the window itself and on the
    // one the program opens.
    void offersNoCloseMinimiseOrMaximiseButton() {
        // With the opener set, startConsoleWin opens a ConsoleWindow. The temporary folder takes
        // the log it opens.
        SetConsoleOpener(&ConsoleWindow::OpenConsoleWindow);
        const TemporaryWorkingFolder folder;
        startConsoleWin(160, 25, "NIMBRA MESSAGE");
        for (QWidget* window : {static_cast<QWidget*>(window_.get()),
                                static_cast<QWidget*>(ConsoleWindow::OpenedConsoleWindow())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // The flags the platform window carries, which decide what the window system draws.
            const Qt::WindowFlags flags = window->windowHandle()->flags();
            QVERIFY(flags.testFlag(Qt::Window));
            QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
            QVERIFY(flags.testFlag(Qt::WindowTitleHint));
            for (const Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                                Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
                // Prints the flag in hex on failure.
                QVERIFY2(!flags.testFlag(button), qPrintable(QString::number(button, 16)));
            }
        }
    }

    void closesWhenTheProgramSaysSo() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Unlike a user close, this hides the window.
        window_->CloseByProgram();
        QVERIFY(!window_->isVisible());

        window_->show();
        // Closing by the program does not make the window closable by the user afterwards.
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
    }

    void letsTheApplicationQuit() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The quit is queued to run once exec starts. The fallback makes exec return 1 if the loop
        // is still running after the wait limit.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QTimer::singleShot(kWaitMs, qApp, [] { QCoreApplication::exit(1); });

        // 0 means the quit ended the loop, not the fallback.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window_->isVisible());
    }

    void placesItselfUnderTheMainWindow() {
        // Shown and exposed first, so its frame geometry includes the decorations.
        const std::unique_ptr<QWidget> mainWindow = ShowMainWindow(QRect(120, 70, 493, 285));
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
        window_->PlaceUnder(*mainWindow);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        const QRect mainFrame = mainWindow->frameGeometry();
        // QRect's bottom() is its last row of pixels, so a frame starting at y with height h has
        // bottom y+h-1, and the console starts at y+h with the main frame's size.
        QCOMPARE(window_->frameGeometry(), QRect(mainFrame.bottomLeft() + QPoint(0, 1), mainFrame.size()));
    }

    void holdsItsCellsWithoutWrappingOrScrolling_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("the program's console") << 160 << 25;
        QTest::newRow("a small one") << 40 << 5;
    }

    void holdsItsCellsWithoutWrappingOrScrolling() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        // A local window with this row's size, not window_.
        ConsoleWindow window(columns, rows, kConsoleTitle);
        QCOMPARE(window.windowTitle(), kConsoleTitle);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const std::string fullRow(columns, '#');
        // The last row has no line end, so 25 rows give 24 lines ending in '\n' plus one without,
        // which is 25 blocks.
        for (int row = 0; row < rows; ++row) window.Write(row + 1 < rows ? fullRow + "\n" : fullRow);
        QTRY_COMPARE_WITH_TIMEOUT(TextView(window)->blockCount(), rows, kWaitMs);
        const QPlainTextEdit& view = *TextView(window);
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            // One laid-out line per block means no row wrapped.
            QCOMPARE(block.layout()->lineCount(), 1);
        }
        // No vertical scrolling is needed for exactly rows lines.
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);

        // Not much more than the cells either: two more columns or one more row would not fit.
        const QTextLine firstLine = view.document()->firstBlock().layout()->lineAt(0);
        // A full row of '#' divided by the column count gives the width of one cell, e.g. 160 '#'
        // over 160 columns.
        const qreal cellWidth = firstLine.naturalTextWidth() / columns;
        const qreal margins = 2 * view.document()->documentMargin();
        QVERIFY(view.viewport()->width() < (columns + 2) * cellWidth + margins);
        QVERIFY(view.viewport()->height() < (rows + 1) * firstLine.height() + margins);
    }

    void startConsoleWinOpensTheWindowUnderTheMainWindowAndALog() {
        const TemporaryWorkingFolder folder;
        const std::unique_ptr<QWidget> mainWindow = ShowMainWindow(QRect(50, 40, 493, 285));
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
        SetConsoleOpener(&ConsoleWindow::OpenConsoleWindow);

        // The handle returned is a void pointer to the sink.
        void* const console = startConsoleWin(160, 25, "NIMBRA MESSAGE");

        ConsoleWindow* const window = ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(window != nullptr);
        // The handle is the window's ConsoleSink subobject, so it is compared after casting
        // through ConsoleSink.
        QCOMPARE(console, static_cast<void*>(static_cast<ConsoleSink*>(window)));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), kConsoleTitle);
        // The console's frame starts one pixel below the main window's frame.
        QCOMPARE(window->frameGeometry().topLeft(), mainWindow->frameGeometry().bottomLeft() + QPoint(0, 1));
        QVERIFY(IsLogFileOpen());
        // The log is opened in a NIMBRA_LOG folder under the working folder.
        QCOMPARE(CurrentLogFilePath().parent_path(), folder.Path() / "NIMBRA_LOG");

        ApplyConsoleColour(kConsoleYellow, kConsoleKeepBackground);
        // Formatted through orvel_printf after the global colour change. The angle brackets must
        // show literally, in yellow.
        orvel_printf("frame %d <%s>\n", 7, "ok");
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(*window), QStringLiteral("frame 7 <ok>\n"), kWaitMs);
        QCOMPARE(
            TextView(*window)->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
            kYellow);
    }

    void aSecondStartKeepsTheOneWindowUnderANewTitle() {
        const TemporaryWorkingFolder folder;
        SetConsoleOpener(&ConsoleWindow::OpenConsoleWindow);
        void* const first = startConsoleWin(160, 25, "NIMBRA MESSAGE");
        // The second call returns the same handle and only renames the window.
        void* const second = startConsoleWin(160, 25, "NIMBRA MESSAGE 2");

        QCOMPARE(second, first);
        QCOMPARE(ConsoleWindow::OpenedConsoleWindow()->windowTitle(), QStringLiteral("NIMBRA MESSAGE 2"));
        int consoleWindows = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            // Counts visible top-level ConsoleWindows; exactly one may remain.
            consoleWindows += widget->isVisible() && qobject_cast<const ConsoleWindow*>(widget) ? 1 : 0;
        }
        QCOMPARE(consoleWindows, 1);
    }

    void closingTheConsoleRemovesItAndDiscardsLaterText() {
        const TemporaryWorkingFolder folder;
        SetConsoleOpener(&ConsoleWindow::OpenConsoleWindow);
        startConsoleWin(160, 25, "NIMBRA MESSAGE");
        const QPointer<ConsoleWindow> window = ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(!window.isNull());

        ConsoleWindow::CloseConsoleWindow();

        // The QPointer becomes null, so the window object itself was deleted.
        QVERIFY(window.isNull());
        QCOMPARE(ConsoleWindow::OpenedConsoleWindow(), nullptr);
        QVERIFY(!HasConsoleSink());
        // Printing still returns the character count, 13 letters and spaces plus the line end,
        // with no sink left.
        QCOMPARE(orvel_printf("after closing\n"), 14);
        ApplyConsoleColour(kConsoleWhite, kConsoleKeepBackground);
        // Colour and cursor calls with no sink must simply return.
        Goto_XY(1, 1);
    }

    void closingWhileAnotherThreadPrintsIsSafe() {
        const TemporaryWorkingFolder folder;
        SetConsoleOpener(&ConsoleWindow::OpenConsoleWindow);
        startConsoleWin(160, 25, "NIMBRA MESSAGE");
        const ConsoleWindow& window = *ConsoleWindow::OpenedConsoleWindow();
        std::atomic<bool> stop = false;
        std::thread printer([&stop] {
            // stop is checked before each frame, so the printer keeps going until after the close.
            for (int frame = 0; !stop.load(); ++frame) {
                ApplyConsoleColour(frame % 2 == 0 ? kConsoleYellow : kConsoleWhite, kConsoleKeepBackground);
                orvel_printf("frame %d\n", frame);
            }
        });
        // The printer is known to be reaching the window before the close starts.
        QTRY_VERIFY_WITH_TIMEOUT(!ShownText(window).isEmpty(), kWaitMs);

        // The close happens while the printer is still running; stop is set only afterwards.
        ConsoleWindow::CloseConsoleWindow();
        stop = true;
        printer.join();
        QCOMPARE(ConsoleWindow::OpenedConsoleWindow(), nullptr);
    }

  private:
    // Made in init and destroyed in cleanup for each test function.
    std::unique_ptr<ConsoleWindow> window_;
};

}  // namespace nimbra::diag

// Creates the QApplication and runs every private slot as a test. The moc output is included
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(nimbra::diag::ConsoleWindowTest)
#include "console_window_test.moc"
