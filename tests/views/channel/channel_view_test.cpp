/*
 * Drives the channel data dialog, CDataDlg, on a ViewBench of shared state and settings, together
 * with the main window simulated around it. Tests write settings and cells first, open the dialog,
 * click its named controls, and check bar texts, positions, colours, graph windows, raw files and
 * bitmap captures. Pixels are read from the screen, not from fresh renderings, so stale paints
 * show up. Its helpers decode little-endian bitmap headers and bottom-up rows to check captured
 * pictures.
 */
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "settings/settings_location.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/simulated_main_window.h"
#include "tests/support/view_bench.h"
#include "views/channel/c_data_dlg.h"
#include "views/channel/c_memo_edit_dlg.h"
#include "views/channel/c_text_progress_ctrl.h"
#include "views/channel/channel_view_factory.h"
#include "views/channel/graph_capture.h"
#include "views/graph/c_char_dlg.h"

using namespace nimbra;

namespace {

// Reads a little-endian 32-bit field of a file's bytes.
std::uint32_t Field32(const QByteArray& bytes, int offset) {
    // Builds the value from the highest byte down, so the byte at offset + 3 ends as the top eight
    // bits.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// The pixel at (x, y) of a 32-bit bottom-up bitmap file's picture.
QColor BitmapPixel(const QByteArray& bytes, int x, int y) {
    // In a bitmap file the width is the 32-bit field at offset 18 and the height the one at offset
    // 22. The pixels start after the 54-byte header.
    const int width = static_cast<int>(Field32(bytes, 18));
    const int height = static_cast<int>(Field32(bytes, 22));
    // Rows are stored bottom-up, so picture row y is file row height − 1 − y. Four bytes per
    // pixel, in blue, green, red order.
    const int at = 54 + ((height - 1 - y) * width + x) * 4;
    return QColor(static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 1]),
                  static_cast<std::uint8_t>(bytes[at]));
}

}  // namespace

// Each test gets a fresh bench and dialog. cleanup destroys the dialog before the bench it was
// built on.
class ChannelViewTest : public QObject {
    Q_OBJECT

  private:
    // The raw-file chooser returns rawChoice_, so an empty choice stands for a cancelled dialog.
    void Open() {
        view_ = std::make_unique<CDataDlg>(
            bench_->owner, bench_->Services(),
            ChannelViewDialogs{.chooseRawFile = [this](QWidget&) { return rawChoice_; }});
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    template <typename Widget>
    Widget* Find(const char* name) {
        return testing::FindControl<Widget>(*view_, name);
    }
    void Click(const char* name) { testing::ClickControl(*view_, name); }
    // "(missing)" comes back when the key was never written.
    QString Saved(const char* key) {
        return QString::fromStdString(bench_->settings.GetString(kNimbraSection, key, "(missing)", 300));
    }
    // Cells as a frame of that payload length leaves them.
    void Frame(std::vector<std::int32_t> cells, std::int32_t length = 64) {
        bench_->state.Modify(
            [&](AcquisitionData& data) { std::copy(cells.begin(), cells.end(), data.rawArray.begin()); });
        bench_->declaredLength.Publish(length);
    }
    // Sets the same "16Bit" key the main window's box writes, so passes pair cells into 16-bit
    // channels.
    void SixteenBit() { bench_->settings.WriteInt(kNimbraSection, "16Bit", 1); }
    // Returns once passes that began after this call have ended.
    void WaitForPassesAfterThis() {
        // Waits for two more pass completions, so one whole pass started after the call.
        const std::uint64_t passes = view_->Updater().Passes();
        QTRY_VERIFY(view_->Updater().Passes() > passes + 1);
    }
    // The window as the screen shows it: what its paints have put there, not a fresh rendering.
    QImage OnScreen() { return view_->screen()->grabWindow(view_->winId()).toImage(); }
    // One pixel of a bar on screen, x pixels in from its left edge and just above its bottom edge.
    QColor BarPixel(int channel, int x) {
        CTextProgressCtrl& bar = view_->Bar(channel);
        return OnScreen().pixelColor(bar.geometry().left() + x, bar.geometry().bottom() - 1);
    }

    std::unique_ptr<testing::ViewBench> bench_;
    std::unique_ptr<CDataDlg> view_;
    QString rawChoice_;

  private slots:
    // A new bench for each test, so settings and cells do not carry over between tests.
    void init() { bench_ = std::make_unique<testing::ViewBench>(); }
    void cleanup() {
        view_.reset();
        bench_.reset();
        rawChoice_.clear();
    }

    // An X Max too large to keep is expected to come back as kLargestXMax. Unset keys show the
    // defaults: range 1000, limit 100.
    void opensWithTheSavedRangesNamesAndGraphSettings() {
        bench_->settings.WriteString(kNimbraSection, "MAX_RANGE2", "500");
        bench_->settings.WriteString(kNimbraSection, "ch07", "Left");
        bench_->settings.WriteString(kNimbraSection, "GraphXmax", "123456789012");
        bench_->settings.WriteString(kNimbraSection, "GraphWidth", "77");
        Open();
        QCOMPARE(Find<QLineEdit>("range1Edit")->text(), QString("1000"));
        QCOMPARE(Find<QLineEdit>("range2Edit")->text(), QString("500"));
        // MAX_RANGE2 is the range of channels 8 to 15; channel 7 keeps range 1 at 1000.
        QCOMPARE(view_->Bar(7).Maximum(), 1000);
        QCOMPARE(view_->Bar(8).Maximum(), 500);
        QCOMPARE(view_->Bar(7).Text(), QString("Left"));
        QCOMPARE(view_->Bar(31).Text(), QString("ch31"));
        // More than a graph window keeps is shown as what it keeps.
        QCOMPARE(Find<QLineEdit>("xMaxEdit")->text(), QString::number(GraphFeed::kLargestXMax));
        QCOMPARE(Find<QLineEdit>("widthEdit")->text(), QString("77"));
        QCOMPARE(Find<QLineEdit>("limitEdit")->text(), QString("100"));
        // Filling the edits saved each value back.
        QCOMPARE(Saved("MAX_RANGE1"), QString("1000"));
        QCOMPARE(Saved("GraphXmax"), QString::number(GraphFeed::kLargestXMax));
        QCOMPARE(Saved("GraphLimit"), QString("100"));
        // GraphDataMax is expected to be written when the dialog opens, though this test sets no
        // such key.
        QCOMPARE(Saved("GraphDataMax"), QString("65535"));
        QVERIFY(!Find<QCheckBox>("rawBox")->isChecked());
        QVERIFY(!view_->IsUpdating());
    }

    // Typing into range 2's edit changes only channels 8 to 15, and saves at once.
    void aConditionsEditSetsItsGroupsRange() {
        Open();
        QLineEdit* edit = Find<QLineEdit>("range2Edit");
        edit->selectAll();
        QTest::keyClicks(edit, "500");
        QCOMPARE(Saved("MAX_RANGE2"), QString("500"));
        for (int channel = 8; channel < 16; ++channel) QCOMPARE(view_->Bar(channel).Maximum(), 500);
        QCOMPARE(view_->Bar(7).Maximum(), 1000);
        QCOMPARE(view_->Bar(16).Maximum(), 1000);
        // Text that does not read as a number gives a range of 0, both on the bars and in the
        // settings.
        edit->setText("x1");
        QCOMPARE(view_->Bar(9).Maximum(), 0);
        QCOMPARE(Saved("MAX_RANGE2"), QString("0"));
    }

    void runningBarsShowValuesInHexAndDeltas() {
        SixteenBit();
        // Channel 0 = 500, channel 1 = -40, channel 3 = 500, channel 11 = 200 (16-bit, two cells each).
        std::vector<std::int32_t> cells(64, 0);
        // 16-bit pairs: 0x01 × 256 + 0xF4 = 500 for channels 0 and 3, 0 × 256 − 40 = −40 for
        // channel 1, and 200 for channel 11 from cells 22 and 23.
        cells[0] = 0x01;
        cells[1] = 0xF4;
        cells[2] = 0;
        cells[3] = -40;
        cells[6] = 0x01;
        cells[7] = 0xF4;
        cells[22] = 0;
        cells[23] = 200;
        Frame(cells);
        Open();
        Click("startButton");
        QVERIFY(view_->IsUpdating());
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("STOP"));
        QTRY_COMPARE(view_->Bar(0).Text(), QString("ch00 : 500"));
        QCOMPARE(view_->Bar(1).Text(), QString("ch01 : -40"));
        // Half of channel 0's bar is filled in the colour of a positive value, the rest is white.
        const int width = view_->Bar(0).width();
        // 500 out of 1000 fills half the bar, so pixels three on either side of the middle fall on
        // the bar and on the white part.
        QTRY_COMPARE(BarPixel(0, width / 2 - 3), QColor(255, 100, 100));
        QCOMPARE(BarPixel(0, width / 2 + 3), QColor(Qt::white));
        // Channel 1 is negative, so its bar uses the non-positive colour.
        QTRY_COMPARE(BarPixel(1, 1), QColor(100, 100, 255));

        Click("hexBox");
        // 500 is 0x01F4, padded to four digits.
        QTRY_COMPARE(view_->Bar(0).Text(), QString("ch00 : 0x01F4"));
        Click("hexBox");
        Click("deltaBox");
        // Delta bar 19 shows channel 3 minus channel 11: 500 − 200 = 300. Bar 24 begins the
        // blanked group.
        QTRY_COMPARE(view_->Bar(19).Text(), QString("300"));
        QCOMPARE(view_->Bar(19).Pos(), 300);
        QCOMPARE(view_->Bar(19).BarColour(), QColor(255, 100, 100));
        QCOMPARE(view_->Bar(24).Text(), QString("0"));
        QCOMPARE(view_->Bar(24).Pos(), 0);
        QCOMPARE(view_->Bar(3).Text(), QString("ch03 : 500"));
        QVERIFY(view_->PaintCount() > 0);

        Click("startButton");
        QVERIFY(!view_->IsUpdating());
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
    }

    // A value above its group's range fills the bar whatever it is; the number on it must still be the
    // newest, as a fresh drawing of the bar shows it.
    void aFullBarShowsItsNewestNumber() {
        // Each value goes above the range of 1000, so the position stays at the maximum while the
        // text changes.
        SixteenBit();
        Open();
        Click("startButton");
        CTextProgressCtrl& bar = view_->Bar(0);
        const auto onScreen = [&] { return OnScreen().copy(bar.geometry()); };
        for (int value : {5000, 6000, 7000}) {
            // The high byte and the low byte of value go into the two cells of channel 0, so 5000
            // becomes 19 and 136.
            Frame({value >> 8, value & 0xFF});
            QTRY_COMPARE(bar.Text(), QString("ch00 : %1").arg(value));
            QCOMPARE(bar.Pos(), bar.Maximum());
            // Compares the screen with a fresh grab of the bar. If a change to the text alone were
            // not painted, the old number would stay on screen.
            QTRY_COMPARE(onScreen(), bar.grab().toImage().convertToFormat(onScreen().format()));
        }
        Click("startButton");
    }

    void theUpArrowRenamesTheChannel() {
        Open();
        // The box opens with the current name selected, so typing replaces it.
        view_->OpenRenameBox(7);
        CMemoEditDlg* box = view_->RenameBox();
        QVERIFY(box != nullptr);
        QCOMPARE(box->Edit().text(), QString("ch07"));
        QCOMPARE(box->Edit().selectedText(), QString("ch07"));
        // "Left 7" on channel 7 is trimmed to "Left" before it is saved and shown.
        QTest::keyClicks(&box->Edit(), "Left 7");
        QCOMPARE(Saved("ch07"), QString("Left"));
        QCOMPARE(view_->Bar(7).Text(), QString("Left"));
        // A second box replaces the first.
        view_->OpenRenameBox(8);
        // QTRY, since the first box is replaced later in the event loop; afterwards only one box
        // may remain.
        QTRY_VERIFY(view_->RenameBox() != nullptr && view_->RenameBox()->Channel() == 8);
        QCOMPARE(view_->findChildren<CMemoEditDlg*>().size(), 1);
    }

    void graphWindowsOpenInTilesAreFedAndClose() {
        SixteenBit();
        // 16-bit: channel 0 reads 10 and channel 1 reads 20.
        Frame({0, 10, 0, 20});
        Open();
        Click("startButton");
        // Opened in the order 3, 0, 9, the windows stack down one column in that order, each one
        // graph height lower.
        for (int channel : {3, 0, 9}) view_->ToggleGraph(channel);
        const int height = view_->SharedGraphSettings().graphHeight;
        QVERIFY(height > 0);
        QCOMPARE(view_->Graph(3)->frameGeometry().topLeft().y(), 0);
        QCOMPARE(view_->Graph(0)->frameGeometry().topLeft().y(), height);
        QCOMPARE(view_->Graph(9)->frameGeometry().topLeft().y(), 2 * height);
        // Each window's outer frame is its tile, so none covers the next one's title bar.
        for (int channel : {3, 0, 9})
            QCOMPARE(view_->Graph(channel)->frameGeometry().size(),
                     QSize(view_->SharedGraphSettings().graphWidth, height));
        QCOMPARE(view_->Graph(0)->windowTitle(), QString("ch00"));
        QVERIFY(view_->GraphOpen(3));
        QTRY_VERIFY(view_->Graph(0)->Chart()->Data().Count() > 3);
        QCOMPARE(view_->Graph(0)->Chart()->Data().At(0).value, 10.0f);
        QTRY_VERIFY(view_->OwnedWindowsPaintCount() > 0);

        // The Graph group's PAUSE and Clear act on every shown graph window.
        Click("pauseButton");
        // A pass that began before the pause can still add one point. Clearing only after it ends
        // leaves a count that must stay 0.
        WaitForPassesAfterThis();  // a pass that saw no pause yet may still add its value
        view_->Graph(0)->Chart()->Data().RemoveAll();
        WaitForPassesAfterThis();
        QCOMPARE(view_->Graph(0)->Chart()->Data().Count(), 0);
        Click("pauseButton");
        QTRY_VERIFY(view_->Graph(0)->Chart()->Data().Count() > 0);
        QTRY_VERIFY(view_->Graph(9)->Chart()->Data().Count() > 0);
        Click("pauseButton");
        WaitForPassesAfterThis();
        // Clear is pressed while paused, so no pass refills the graphs before they are counted.
        Click("clearButton");
        for (int channel : {3, 0, 9}) QCOMPARE(view_->Graph(channel)->Chart()->Data().Count(), 0);
        Click("pauseButton");

        // Toggling an open graph closes it. The remaining windows keep their places, so channel 0
        // stays one height down.
        view_->ToggleGraph(3);
        QVERIFY(view_->Graph(3) == nullptr);
        QVERIFY(!view_->GraphOpen(3));
        QCOMPARE(view_->Graph(0)->frameGeometry().topLeft().y(), height);
    }

    // The Graph group's X Max goes to every shown graph window, its Limit to those scaled by
    // Center ± Limit; AUTO windows keep their range.
    void theGraphGroupsXMaxAndLimitReachEveryShownGraph() {
        Open();
        // Taken before the graph windows, which have edits of the same names.
        QLineEdit* xMax = Find<QLineEdit>("xMaxEdit");
        QLineEdit* limit = Find<QLineEdit>("limitEdit");
        const std::vector<int> channels = {2, 5, 9};
        for (int channel : channels) view_->ToggleGraph(channel);
        const auto graphEdit = [this](int channel, const char* name) {
            return testing::FindControl<QLineEdit>(*view_->Graph(channel), name)->text();
        };
        // After this click, channel 5 is the one expected to take the Limit. Channels 2 and 9 keep
        // their AUTO range.
        QTest::mouseClick(testing::FindControl<QCheckBox>(*view_->Graph(5), "autoBox"), Qt::LeftButton);
        const QString autoRange = graphEdit(2, "yMaxEdit");

        xMax->selectAll();
        QTest::keyClicks(xMax, "250");
        limit->selectAll();
        QTest::keyClicks(limit, "30");
        for (int channel : channels) {
            QCOMPARE(graphEdit(channel, "xMaxEdit"), QString("250"));
            QCOMPARE(view_->Graph(channel)->Feed()->XMax(), 250);
        }
        QCOMPARE(graphEdit(5, "yMaxEdit"), QString("30"));
        QCOMPARE(graphEdit(2, "yMaxEdit"), autoRange);
        QCOMPARE(graphEdit(9, "yMaxEdit"), autoRange);
    }

    void windowsBeyondTheScreensRightEdgeAreTiledNarrowerInChannelOrder() {
        Open();
        // Thirteen windows, opened from 12 down to 0, do not fit at the stored width. The width
        // becomes a quarter of the screen.
        for (int channel = 12; channel >= 0; --channel) view_->ToggleGraph(channel);
        const QRect screen = view_->screen()->geometry();
        const int width = screen.width() / 4;
        QCOMPARE(Find<QLineEdit>("widthEdit")->text(), QString::number(width));
        QCOMPARE(Saved("GraphWidth"), QString::number(width));
        const int height = view_->SharedGraphSettings().graphHeight;
        for (int channel = 0; channel <= 12; ++channel) {
            const QRect frame = view_->Graph(channel)->frameGeometry();
            // Columns of four in channel order: channel 6 is column 1, row 2, whatever order the
            // windows were opened in.
            QCOMPARE(frame.topLeft(), QPoint(channel / 4 * width, channel % 4 * height));
            QCOMPARE(frame.width(), width);
        }
    }

    void captureWritesTheShownGraphsAsTheyDrawThemselves() {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        // Capture writes into the current folder, so it is pointed at a temporary one and restored
        // at the end.
        QDir::setCurrent(folder.path());
        Frame({0, 10, 0, 20});
        Open();
        // Nothing to capture: the user is told so.
        QCOMPARE(view_->Capture(), QString());
        QTRY_VERIFY(view_->findChild<QMessageBox*>("captureNothingBox") != nullptr);
        QVERIFY(view_->findChild<QMessageBox*>("captureNothingBox")->text().contains("no graph window"));
        // Hidden files are listed too, so a leftover temporary file would also fail the check.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        delete view_->findChild<QMessageBox*>("captureNothingBox");
        view_->ToggleGraph(0);
        view_->ToggleGraph(1);
        Click("startButton");
        QTRY_VERIFY(view_->Graph(1)->Chart()->Data().Count() > 3);
        // Stopped before the capture, so the charts do not change between the picture and the
        // grabs it is compared with.
        Click("startButton");
        QVERIFY(QTest::qWaitForWindowExposed(view_->Graph(1)));

        const QString path = view_->Capture();
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).fileName().startsWith("["));
        QVERIFY(QFileInfo(path).fileName().endsWith("].bmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The offscreen windows' frames are thinner than a title: the picture adds the band above each.
        const auto outline = [this](int channel) {
            const CCharDlg& graph = *view_->Graph(channel);
            // Raises each frame's top to kCaptureTitleBand above the client area, the band the
            // picture adds.
            return graph.frameGeometry().adjusted(
                0, graph.geometry().top() - kCaptureTitleBand - graph.frameGeometry().top(), 0, 0);
        };
        QVERIFY(view_->Graph(0)->geometry().top() - view_->Graph(0)->frameGeometry().top() <
                kCaptureTitleBand);
        // The picture covers the smallest rectangle holding both outlines; its size is checked
        // against the header and the file length.
        const QRect area = outline(0) | outline(1);
        QCOMPARE(Field32(bytes, 18), static_cast<std::uint32_t>(area.width()));
        QCOMPARE(Field32(bytes, 22), static_cast<std::uint32_t>(area.height()));
        QCOMPARE(bytes.size(), 54 + area.width() * area.height() * 4);
        // The second window's chart, where it lies in the picture, as it draws itself.
        CCharDlg& graph = *view_->Graph(1);
        const QImage drawn = graph.grab().toImage();
        // Where the window's client area starts within the picture, so chart pixels can be
        // compared point by point.
        const QPoint offset = graph.geometry().topLeft() - area.topLeft();
        for (QPoint at : {QPoint(80, 120), QPoint(graph.width() / 2, graph.height() - 30), QPoint(5, 60)})
            QCOMPARE(BitmapPixel(bytes, offset.x() + at.x(), offset.y() + at.y()), drawn.pixelColor(at));
        QTRY_VERIFY(view_->findChild<QMessageBox*>("captureDoneBox") != nullptr);
        QCOMPARE(view_->findChild<QMessageBox*>("captureDoneBox")->text(), QString("Create Bitmap File"));
        QVERIFY(view_->findChild<QMessageBox*>("captureDoneBox")
                    ->informativeText()
                    .contains(QFileInfo(path).fileName()));
        // Each window's title is written in white into the dark band above it; the band's far end is bare.
        for (int channel : {0, 1}) {
            const QRect band = outline(channel).translated(-area.topLeft());
            int white = 0;
            // Counts white pixels in the first 60 columns of the band, where the title is written.
            for (int x = band.left(); x < band.left() + 60; ++x)
                for (int y = band.top(); y < band.top() + kCaptureTitleBand; ++y)
                    white += BitmapPixel(bytes, x, y) == QColor(Qt::white) ? 1 : 0;
            QVERIFY2(white > 10, qPrintable(QString::number(channel)));
            QCOMPARE(BitmapPixel(bytes, band.right() - 2, band.top() + kCaptureTitleBand / 2),
                     QColor(48, 48, 48));
        }

        // A full disk: no picture cut short, and the user is told.
        QDir::setCurrent(folder.path());
        // The earlier capture is removed, so an empty folder afterwards shows the failed write
        // left no file.
        QFile::remove(path);
        {
            // The size limit holds only inside this block, and later writes are no longer cut off.
            testing::FileSizeLimit fullDisk(1000);
            QCOMPARE(view_->Capture(), QString());
        }
        QTRY_VERIFY(view_->findChild<QMessageBox*>("captureErrorBox") != nullptr);
        delete view_->findChild<QMessageBox*>("captureErrorBox");
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

        // A working folder that is gone: nothing written, and the user is told.
        QTemporaryDir gone;
        // The folder is removed while it is still current, so the capture has nowhere to write.
        QDir::setCurrent(gone.path());
        gone.remove();
        QCOMPARE(view_->Capture(), QString());
        QTRY_VERIFY(view_->findChild<QMessageBox*>("captureErrorBox") != nullptr);
        QDir::setCurrent(previous);
    }

    void theRawBoxRecordsARowPerPass() {
        SixteenBit();
        // 16-bit cells give channel 0 = 1 and channel 1 = 2. Length 2 stops each pass after
        // channel 1.
        Frame({0, 1, 0, 2}, 2);
        Open();
        // Cancelled: nothing is recorded.
        Click("rawBox");
        QVERIFY(!Find<QCheckBox>("rawBox")->isChecked());

        // A folder that does not exist: the file cannot be created, the box stays clear, and an
        // error box names the path.
        rawChoice_ = bench_->folder.path() + "/missing/raw.csv";
        Click("rawBox");
        QVERIFY(!Find<QCheckBox>("rawBox")->isChecked());
        auto* box = view_->findChild<QMessageBox*>("rawErrorBox");
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QString("Cannot create file"));
        QVERIFY(box->informativeText().contains("missing/raw.csv"));

        rawChoice_ = bench_->folder.path() + "/raw.csv";
        Click("rawBox");
        QVERIFY(Find<QCheckBox>("rawBox")->isChecked());
        Click("startButton");
        const std::uint64_t passes = view_->Updater().Passes();
        QTRY_VERIFY(view_->Updater().Passes() > passes + 3);
        // Clearing the box closes the file before the dialog stops, so every row is whole.
        Click("rawBox");
        Click("startButton");
        QFile file(rawChoice_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines are split on '\n' only, so each keeps its '\r'. The last piece is the empty text
        // after the final newline.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 4);
        QVERIFY(lines[0].startsWith("ch00,ch01,ch02,"));
        QVERIFY(lines[0].endsWith("ch31,\r"));
        // The declared length of 2 refreshes channels 0 and 1 only.
        for (qsizetype row = 1; row + 1 < lines.size(); ++row) QCOMPARE(lines[row], QByteArray("1,2,\r"));
    }

    void xStopsAndClearsTheBoxWhileEscOnlyHides() {
        Open();
        Click("startButton");
        // Escape hides the dialog but passes keep running, and the main window's box is left set.
        QTest::keyClick(view_.get(), Qt::Key_Escape);
        QVERIFY(!view_->isVisible());
        QVERIFY(view_->IsUpdating());
        QCOMPARE(bench_->boxClears, 0);

        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        // X stops the passes, hides the dialog and clears the main window's box once.
        QTest::mouseClick(Find<QPushButton>("closeButton"), Qt::LeftButton);
        QVERIFY(!view_->IsUpdating());
        QTRY_COMPARE(bench_->boxClears, 1);
        QVERIFY(!view_->isVisible());

        // Enter in an edit acts as X.
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        Click("startButton");
        Find<QLineEdit>("range1Edit")->setFocus();
        // Return in an edit does what X does, and clears the box a second time.
        QTest::keyClick(Find<QLineEdit>("range1Edit"), Qt::Key_Return);
        QVERIFY(!view_->IsUpdating());
        QTRY_COMPARE(bench_->boxClears, 2);
    }

    // With no settings file the main window's "16Bit" box is clear, and the bars read each cell as a
    // channel; ticking the box makes them pairs of cells, unticking it single cells again.
    void onAFreshMachineTheBarsReadTheCellsAsTheSixteenBitBoxShows() {
        // No "16Bit" key has been written, so the main window's box starts clear.
        testing::SimulatedMainWindow main(*bench_, ViewKind::Channel, MakeChannelView);
        QVERIFY(main.Run());
        main.ClickBox("dataBox");
        auto* view = main.window.findChild<CDataDlg*>("channelView");
        QVERIFY(view != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(view->Bar(3).Text().startsWith("ch03 : "), 10000);
        // Stopped, the cells stay as the last frame left them.
        QVERIFY(main.Stop());
        auto* sixteenBit = main.window.findChild<QCheckBox*>("sixteenBitBox");
        const AcquisitionData cells = bench_->state.Snapshot();
        const auto shown = [&](bool wide) {
            QStringList texts;
            for (int channel = 0; channel < 4; ++channel) {
                // The same pairing as the passes: the high cell × 256 plus the low cell when wide,
                // one cell per channel otherwise.
                const std::int32_t value =
                    wide ? cells.rawArray[2 * channel] * 256 + cells.rawArray[2 * channel + 1]
                         : cells.rawArray[channel];
                texts << QString("ch%1 : %2").arg(channel, 2, 10, QChar('0')).arg(value);
            }
            return texts;
        };
        const auto bars = [view] {
            QStringList texts;
            for (int channel = 0; channel < 4; ++channel) texts << view->Bar(channel).Text();
            return texts;
        };
        // Clear, then ticked, then clear again. Each state must show its own reading of the same
        // cells.
        for (bool wide : {false, true, false}) {
            if (sixteenBit->isChecked() != wide) main.ClickBox("sixteenBitBox");
            QCOMPARE(sixteenBit->isChecked(), wide);
            QTRY_COMPARE(bars(), shown(wide));
        }
        main.ClickBox("dataBox");
    }

    // --graphs opens the data view and exactly the graph windows it lists; one already open stays open.
    void startupGraphsOpenTheDataViewWithThoseGraphWindows() {
        testing::SimulatedMainWindow main(*bench_, ViewKind::Channel, MakeChannelView);
        main.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        StartupOptions options;
        options.views = {ViewKind::Channel};
        options.graphs = {0, 4, 31};
        // Startup options open the channel view and the graph windows for channels 0, 4 and 31,
        // and no others.
        main.window.ApplyStartupOptions(options);
        auto* view = main.window.findChild<CDataDlg*>("channelView");
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const bool listed = channel == 0 || channel == 4 || channel == 31;
            QCOMPARE(view->GraphOpen(channel), listed);
            if (listed) QVERIFY(view->Graph(channel)->isVisible());
        }
        // Opening an owned window that is already open leaves it open; it does not toggle it
        // closed.
        view->OpenOwnedWindow(4);
        QVERIFY(view->GraphOpen(4));
        main.ClickBox("dataBox");
    }

    void theMainWindowsDataBoxShowsTheSimulatedDevicesChannels() {
        // Ranges above the device's values, so that the bars' lengths follow them.
        for (const char* key : {"MAX_RANGE1", "MAX_RANGE2", "MAX_RANGE3", "MAX_RANGE4"})
            bench_->settings.WriteInt(kNimbraSection, key, 70000);
        testing::SimulatedMainWindow main(*bench_, ViewKind::Channel, MakeChannelView);
        QVERIFY(main.Run());
        Demo_9& window = main.window;
        main.ClickBox("dataBox");
        auto* view = window.findChild<CDataDlg*>("channelView");
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        QVERIFY(view->IsUpdating());
        // The bars follow the device's changing cells.
        QTRY_VERIFY_WITH_TIMEOUT(view->Bar(0).Text().startsWith("ch00 : "), 10000);
        // Three channels from different groups, joined, so any change among them ends the wait.
        const QString first = view->Bar(0).Text() + view->Bar(5).Text() + view->Bar(20).Text();
        QTRY_VERIFY_WITH_TIMEOUT(view->Bar(0).Text() + view->Bar(5).Text() + view->Bar(20).Text() != first,
                                 20000);
        view->ToggleGraph(5);
        QTRY_VERIFY_WITH_TIMEOUT(view->Graph(5)->Chart()->Data().Count() > 10, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->Graph(5)->PaintCount() > 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->PaintCount() > 3, 10000);
        // The health line counts the view's paints, and its graph windows' as one total.
        auto* runButton = window.findChild<QAbstractButton*>("runButton");
        // The run button's tooltip carries the paint rates: the data view's and, as one total, its
        // graph windows'. The graph rate must be above zero.
        QTRY_VERIFY_WITH_TIMEOUT(runButton->toolTip().contains(QRegularExpression(
                                     " \\| data \\d+/s( \\d+/\\d+ ms)? \\| graphs [1-9]\\d*/s")),
                                 10000);

        // Clearing the data box hides the view and stops its passes before the device is stopped.
        main.ClickBox("dataBox");
        QVERIFY(!view->isVisible());
        QVERIFY(!view->IsUpdating());
        QVERIFY(main.Stop());
    }
};

QTEST_MAIN(ChannelViewTest)
#include "channel_view_test.moc"
