/*
 * Qt Test suite that drives the history dialog through its widgets, found by object name, and
 * checks the table model, the CSV file it writes and its error boxes. Before each test, init makes
 * a fresh temporary folder and an owner widget. Open then builds the dialog with a callback that
 * counts how often the owner's box is cleared. Records go in through AddRecord, from the GUI
 * thread or from worker threads, and reach the list and the file in a later batch, so most checks
 * wait with QTRY_ macros rather than comparing at once.
 */
#include "views/screen/history_dialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <climits>
#include <csignal>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/views/screen/history_test_support.h"

using namespace nimbra;
using nimbra::testing::FileSizeLimit;
using nimbra::testing::Lines;
using nimbra::testing::ReadText;

namespace {

// Puts the id into the X field as " id," so a test can read it back from column 2; id 7 gives "
// 7,", and every other field is fixed.
HistoryRecord Record(const std::string& time, int id) {
    return {time, "1", " " + std::to_string(id) + ",", " 50,", "Touch", "Draw"};
}

}  // namespace

class HistoryDialogTest : public QObject {
    Q_OBJECT

  private:
    // The window must be exposed before any test clicks or types into it, or the input events may
    // not reach its widgets.
    void Open(const std::filesystem::path& folder) {
        dialog_ = std::make_unique<CHistoryDlg>(
            owner_.get(), [this] { ++boxClears_; }, folder);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    void Open() { Open(folder_->Path()); }

    template <typename Widget>
    Widget* Find(const char* name) {
        // A missing control stops the whole run through qFatal, so callers never get a null
        // pointer back.
        auto* widget = dialog_->findChild<Widget*>(name);
        if (widget == nullptr) qFatal("no control named %s", name);
        return widget;
    }
    QTableView* List() { return Find<QTableView>("historyList"); }
    QAbstractItemModel* Model() { return List()->model(); }
    int Rows() { return Model()->rowCount(); }
    QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }
    // Clicks the check box on its indicator.
    void ClickToFile() {
        auto* box = Find<QCheckBox>("toFileBox");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Records appear in the list only with a later batch, so this waits until the row count has
    // grown by exactly the number of records added.
    void Add(const std::vector<HistoryRecord>& records) {
        const int before = Rows();
        for (const HistoryRecord& record : records) dialog_->AddRecord(record);
        QTRY_COMPARE(Rows(), before + static_cast<int>(records.size()));
    }
    std::vector<std::filesystem::path> FilesInFolder() {
        // The vector is built from the iterator range, so it holds every entry in the folder in no
        // guaranteed order.
        return {std::filesystem::directory_iterator(folder_->Path()), {}};
    }
    // The one history file in the folder.
    std::filesystem::path HistoryFilePath() {
        const std::vector<std::filesystem::path> files = FilesInFolder();
        // Anything other than exactly one file stops the run, because the tests that use this
        // expect one history file per folder.
        if (files.size() != 1) qFatal("%zu files in the folder", files.size());
        return files.front();
    }
    // The expected file text is the header followed by one HistoryFileLine per record, in the
    // order given; an empty list gives the header alone.
    std::string Expected(const std::vector<HistoryRecord>& records) {
        std::string text(kHistoryFileHeader);
        for (const HistoryRecord& record : records) text += HistoryFileLine(record);
        return text;
    }
    // Null while the dialog has no child message box with this name.
    QMessageBox* ErrorBox() { return dialog_->findChild<QMessageBox*>("historyFileError"); }

    std::unique_ptr<nimbra::testing::TempFolder> folder_;
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<CHistoryDlg> dialog_;
    // Counts calls of the callback passed to the dialog, which stands for clearing the owner's
    // box.
    int boxClears_ = 0;

  private slots:
    void init() {
        folder_ = std::make_unique<nimbra::testing::TempFolder>();
        owner_ = std::make_unique<QWidget>();
        boxClears_ = 0;
    }
    void cleanup() {
        // The dialog is a child of owner_, so it is destroyed first; destroying the owner first
        // would let Qt delete the dialog that dialog_ still holds. The folder goes last, after the
        // dialog is gone.
        dialog_.reset();
        owner_.reset();
        folder_.reset();
    }

    void isAModelessWindowWithTheSixCentredColumns() {
        Open();
        QCOMPARE(dialog_->windowTitle(), QString("History"));
        // Integer arithmetic: 429 * 6 / 4 is 643 and 292 * 13 / 8 is 474.
        QCOMPARE(dialog_->size(), QSize(429 * 6 / 4, 292 * 13 / 8));
        QVERIFY(!dialog_->isModal());
        QVERIFY(dialog_->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dialog_->parentWidget(), owner_.get());
        QCOMPARE(Find<QCheckBox>("toFileBox")->text(), QString("to file"));
        QVERIFY(!Find<QCheckBox>("toFileBox")->isChecked());
        QCOMPARE(Find<QPushButton>("clearButton")->text(), QString("CLEAR"));
        QCOMPARE(Find<QPushButton>("exitButton")->text(), QString("EXIT"));
        QVERIFY(Find<QPushButton>("exitButton")->isDefault());

        QTableView* list = List();
        const QStringList headings{"  TIME", "TCnt", "X", "Y", "EVENT", "STATE"};
        QCOMPARE(Model()->columnCount(), 6);
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(Model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
            QCOMPARE(
                Model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                Qt::Alignment(Qt::AlignCenter));
        }
        // The first five columns are fixed and add up to 560 pixels; the last is checked against
        // the viewport width minus 562, which the next check requires to be positive.
        const std::vector<int> widths{60, 50, 150, 150, 150, list->viewport()->width() - 562};
        for (int column = 0; column < 6; ++column) QCOMPARE(list->columnWidth(column), widths[column]);
        QVERIFY(widths[5] > 0);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(list->showGrid());
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void showsTheLatestTimeOnTopEachRowWithItsOwnRecord() {
        Open();
        // Rows are sorted by TIME, latest first, and records with the same TIME put the one added
        // later on top. So the third record (NONE at 10:00:02) leads and the fourth (00:00:00)
        // ends up last.
        Add({{"10:00:01", "1", " 100,", " 50,", "Touch", "Draw"},
             {"10:00:02", "2", " 110, 300,", " 60, 70,", "Touch", "Draw"},
             {"10:00:02", "", "", "", "NONE", ""},
             {"00:00:00", "0", "0", "0", "No Touch", "Draw"}});
        const std::vector<QStringList> rows{{"10:00:02", "", "", "", "NONE", ""},
                                            {"10:00:02", "2", " 110, 300,", " 60, 70,", "Touch", "Draw"},
                                            {"10:00:01", "1", " 100,", " 50,", "Touch", "Draw"},
                                            {"00:00:00", "0", "0", "0", "No Touch", "Draw"}};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 6; ++column) QCOMPARE(Cell(row, column), rows[row][column]);
        }
        QCOMPARE(Model()->index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QVERIFY(!(Model()->flags(Model()->index(1, 2)) & Qt::ItemIsEditable));
    }

    void cellsShowTheirTextCentredWithinTheirCells() {
        Open();
        const std::string longX(80, '8');
        Add({{"10:00:01", "1", longX, "", "Touch", "Draw"}});
        QTableView* list = List();
        // Renders the viewport to an image; any pixel that differs from the palette's Base colour
        // counts as ink.
        const QImage picture = list->viewport()->grab().toImage();
        const QColor background = list->palette().color(QPalette::Base);
        // The columns where a cell's text left its marks, inside the cell's grid lines.
        const auto inkColumns = [&](int column) {
            // Shrinking the rectangle by 1 and 2 pixels keeps the grid lines out of the scan.
            const QRect cell = list->visualRect(Model()->index(0, column)).adjusted(1, 1, -2, -2);
            // These start values stay put when nothing is drawn, so an empty cell yields left >
            // right.
            int left = INT_MAX;
            int right = INT_MIN;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    if (picture.pixelColor(x, y) == background) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            return std::pair{left, right};
        };
        for (int column : {0, 1, 4, 5}) {
            const auto [left, right] = inkColumns(column);
            QVERIFY2(left <= right, qPrintable(QString("column %1 shows nothing").arg(column)));
            const int centre = list->visualRect(Model()->index(0, column)).center().x();
            // A cell counts as centred when the midpoint of its ink is within 2 pixels of the
            // cell's centre.
            QVERIFY2(std::abs((left + right) / 2 - centre) <= 2,
                     qPrintable(QString("column %1: text from %2 to %3, centre %4")
                                    .arg(column)
                                    .arg(left)
                                    .arg(right)
                                    .arg(centre)));
        }
        // A text too long for its cell stays in it: the empty Y beside the long X shows nothing.
        const auto [left, right] = inkColumns(3);
        QVERIFY2(left > right, qPrintable(QString("Y shows marks from %1 to %2").arg(left).arg(right)));
        // The 80-character X still draws something in its own cell.
        QVERIFY(inkColumns(2).first <= inkColumns(2).second);
    }

    void toFileWritesEveryRecordInTheOrderReceivedUntilUnchecked() {
        Open();
        ClickToFile();
        QVERIFY(dialog_->FileOpen());
        QVERIFY(Find<QCheckBox>("toFileBox")->isChecked());
        const std::filesystem::path file = HistoryFilePath();
        // The name is History[ six digits _ six digits ].csv.
        QVERIFY(QRegularExpression(R"(^History\[\d{6}_\d{6}\]\.csv$)")
                    .match(QString::fromStdString(file.filename().string()))
                    .hasMatch());
        QCOMPARE(ReadText(file), Expected({}));

        // The times are out of order on purpose: the file must keep the order received, not sort
        // by TIME.
        const std::vector<HistoryRecord> records{
            Record("10:00:03", 1), Record("10:00:01", 2), {"10:00:02", "", "", "", "NONE", ""}};
        for (const HistoryRecord& record : records) dialog_->AddRecord(record);
        // The file and the list get the records with the next batch.
        QTRY_COMPARE(ReadText(file), Expected(records));

        // EXIT hides the window; the file stays open and keeps taking records.
        QTest::mouseClick(Find<QPushButton>("exitButton"), Qt::LeftButton);
        QVERIFY(!dialog_->isVisible());
        dialog_->AddRecord(Record("10:00:04", 4));
        QTRY_COMPARE(ReadText(file), Expected({records[0], records[1], records[2], Record("10:00:04", 4)}));
        QTRY_COMPARE(Rows(), 4);

        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        ClickToFile();
        // Unchecking closes the file. After that the list keeps growing but the file does not, and
        // no second file appears.
        QVERIFY(!dialog_->FileOpen());
        dialog_->AddRecord(Record("10:00:05", 5));
        QCOMPARE(ReadText(file), Expected({records[0], records[1], records[2], Record("10:00:04", 4)}));
        QTRY_COMPARE(Rows(), 5);
        QCOMPARE(FilesInFolder().size(), std::size_t{1});
    }

    // Within one second both files ask for the same name.
    void toFileClearedAndCheckedAgainKeepsTheFileJustWritten() {
        Open();
        ClickToFile();
        const std::filesystem::path first = HistoryFilePath();
        const HistoryRecord record = Record("10:00:01", 1);
        dialog_->AddRecord(record);
        ClickToFile();
        QVERIFY(!dialog_->FileOpen());
        QCOMPARE(ReadText(first), Expected({record}));

        ClickToFile();
        QVERIFY(dialog_->FileOpen());
        dialog_->AddRecord(Record("10:00:02", 2));
        QTRY_COMPARE(Rows(), 2);
        QCOMPARE(ReadText(first), Expected({record}));
        const std::vector<std::filesystem::path> files = FilesInFolder();
        QCOMPARE(files.size(), std::size_t{2});
        // The folder is listed in no fixed order, so the new file is whichever entry is not the
        // first.
        const std::filesystem::path second = files[0] == first ? files[1] : files[0];
        QCOMPARE(ReadText(second), Expected({Record("10:00:02", 2)}));
    }

    void clearEmptiesTheListWhileTheFileKeepsGrowing() {
        Open();
        ClickToFile();
        Add({Record("10:00:01", 1)});
        // A record received before the click goes with the list, even if the list has not shown it yet.
        dialog_->AddRecord(Record("10:00:02", 2));
        QTest::mouseClick(Find<QPushButton>("clearButton"), Qt::LeftButton);
        // The count is checked at once, with no wait: record 2 was taken before the click and is
        // cleared with the list instead of appearing afterwards.
        QCOMPARE(Rows(), 0);
        Add({Record("10:00:03", 3)});
        QCOMPARE(Cell(0, 2), QString(" 3,"));
        QCOMPARE(ReadText(HistoryFilePath()),
                 Expected({Record("10:00:01", 1), Record("10:00:02", 2), Record("10:00:03", 3)}));
        QVERIFY(dialog_->FileOpen());
    }

    // Each row says where to finish: a click on EXIT, or Return on the named control. "list" is
    // handled apart because the table is found through List().
    void exitAndEnterHideTheWindowAndClearTheOwnersBox_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("EXIT") << "EXIT";
        QTest::newRow("Enter on the list") << "list";
        QTest::newRow("Enter on CLEAR") << "clearButton";
        QTest::newRow("Enter on the box") << "toFileBox";
    }
    void exitAndEnterHideTheWindowAndClearTheOwnersBox() {
        QFETCH(QString, how);
        Open();
        Add({Record("10:00:01", 1), Record("10:00:02", 2)});
        if (how == "EXIT") {
            QTest::mouseClick(Find<QPushButton>("exitButton"), Qt::LeftButton);
        } else {
            // The cast gives both branches of the conditional the same QWidget* type.
            QWidget* target = how == "list" ? static_cast<QWidget*>(List()) : Find<QWidget>(qPrintable(how));
            QTest::keyClick(target, Qt::Key_Return);
        }
        QVERIFY(!dialog_->isVisible());
        // Exactly one call of the owner's callback per hide.
        QCOMPARE(boxClears_, 1);
        // Shown again, it is the same window with the same rows.
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        QCOMPARE(Rows(), 2);
        QCOMPARE(Cell(0, 2), QString(" 2,"));
    }

    void escIsSwallowedAndTheCloseBoxHidesLeavingTheOwnersBox() {
        Open();
        Add({Record("10:00:01", 1)});
        // Esc on the list and on the dialog itself must leave the window shown and the callback
        // uncalled.
        QTest::keyClick(List(), Qt::Key_Escape);
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        QVERIFY(dialog_->isVisible());
        QCOMPARE(boxClears_, 0);

        // close() returns true and hides the window, but unlike EXIT it does not call the
        // callback, and the rows survive.
        QVERIFY(dialog_->close());
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(boxClears_, 0);
        QCOMPARE(Rows(), 1);
    }

    void recordsFromAnotherThreadReachTheListInOneBatch() {
        Open();
        // Records how many rowsInserted signals the model sends, to prove all 500 rows arrive in a
        // single insertion.
        QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
        constexpr int kRecords = 500;
        std::thread updater([this] {
            for (int id = 0; id < kRecords; ++id) dialog_->AddRecord(Record("12:00:00", id));
        });
        // Joining before any event processing means the GUI thread has had no chance to take the
        // queued records.
        updater.join();
        // The GUI thread has not run meanwhile: nothing is shown yet, and all comes in one batch.
        QCOMPARE(Rows(), 0);
        QTRY_COMPARE(Rows(), kRecords);
        QCOMPARE(inserted.count(), 1);
        // The one insertion spans rows 0 to 499, with the newest record, id 499, at row 0.
        QCOMPARE(inserted.front().at(1).toInt(), 0);
        QCOMPARE(inserted.front().at(2).toInt(), kRecords - 1);
        QCOMPARE(Cell(0, 2), QString(" %1,").arg(kRecords - 1));
        QCOMPARE(Cell(kRecords - 1, 2), QString(" 0,"));
    }

    void theFileAndTheListTakeRecordsFromTwoThreadsInTheSameOrder() {
        Open();
        ClickToFile();
        constexpr int kPerThread = 2000;
        // Thread 1 adds ids 2000 to 3999 while this thread adds 0 to 1999 at the same time, so the
        // two streams interleave in an order only the dialog knows.
        const auto addFrom = [this](int thread) {
            for (int id = 0; id < kPerThread; ++id)
                dialog_->AddRecord(Record("12:00:00", thread * kPerThread + id));
        };
        std::thread updater(addFrom, 1);
        addFrom(0);
        updater.join();
        QTRY_COMPARE(Rows(), 2 * kPerThread);

        // Rows of one TIME stand newest on top: the list read upwards is the order received.
        std::vector<HistoryRecord> received;
        for (int row = Rows() - 1; row >= 0; --row) {
            // Rebuilds each record from its X cell, " 2047," becoming "2047," after trimming and
            // 2047 after chopping the comma.
            received.push_back(Record("12:00:00", Cell(row, 2).trimmed().chopped(1).toInt()));
        }
        // Reading the list from the bottom row upward must give the same records in the same order
        // as the file.
        QCOMPARE(Lines(ReadText(HistoryFilePath())), Lines(Expected(received)));
    }

    void aFolderThatCannotHoldTheFileIsToldInABox() {
        // A subfolder that was never created, so the history file cannot be opened there.
        const std::filesystem::path missing = folder_->Path() / "missing";
        Open(missing);
        ClickToFile();
        QVERIFY(!dialog_->FileOpen());
        QVERIFY(!Find<QCheckBox>("toFileBox")->isChecked());
        QMessageBox* box = ErrorBox();
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        // The error box does not block the dialog or the rest of the application.
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QVERIFY2(box->text().contains("could not be created") &&
                     box->text().contains(QString::fromStdString(missing.string())),
                 qPrintable(box->text()));
        // The list goes on without the file.
        Add({Record("10:00:01", 1)});
        // The failed attempt leaves no file anywhere in the temporary folder.
        QVERIFY(FilesInFolder().empty());
    }

    void aFailedWriteUnchecksTheBoxAndIsToldInABox() {
        Open();
        ClickToFile();
        const std::filesystem::path file = HistoryFilePath();
        {
            // The file is written with the list's batch.
            FileSizeLimit full(std::filesystem::file_size(file));
            dialog_->AddRecord(Record("10:00:01", 1));
            QTRY_VERIFY(ErrorBox() != nullptr);
        }
        QVERIFY(!dialog_->FileOpen());
        QVERIFY(!Find<QCheckBox>("toFileBox")->isChecked());
        QVERIFY2(ErrorBox()->text().contains("failed"), qPrintable(ErrorBox()->text()));
        QCOMPARE(Rows(), 1);
        // The failed record is missing from the file, which holds only its header, while the list
        // still shows that record.
        QCOMPARE(ReadText(file), Expected({}));
    }
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(HistoryDialogTest)
#include "history_dialog_test.moc"
