#include "views/screen/history_dialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <array>
#include <ctime>
#include <utility>

#include "ui/dialog_units.h"
#include "views/screen/history_rows.h"

namespace nimbra {

namespace {

// At most one batch of records reaches the list per screen refresh.
constexpr int kShowIntervalMs = 17;

struct Column {
    const char* heading;
    int width;
};
constexpr std::array<Column, 5> kFixedColumns = {
    {{"  TIME", 60}, {"TCnt", 50}, {"X", 150}, {"Y", 150}, {"EVENT", 150}}};
constexpr const char* kStateHeading = "STATE";
constexpr int kColumnCount = static_cast<int>(kFixedColumns.size()) + 1;
// What the fixed columns take of the list's width; STATE gets the rest.
constexpr int kFixedColumnsWidth = 562;

const std::string& Field(const HistoryRecord& record, int column) {
    switch (column) {
        case 0:
            return record.time;
        case 1:
            return record.touchCount;
        case 2:
            return record.x;
        case 3:
            return record.y;
        case 4:
            return record.event;
        default:
            return record.state;
    }
}

// Paints a cell's text centred, cut with an ellipsis where it does not fit, without the general
// delegate's per-cell text layout: the list repaints whole at every batch.
class HistoryCellPainter final : public QAbstractItemDelegate {
  public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected) painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        const QString text =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignCenter, text);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return option.fontMetrics.size(Qt::TextSingleLine, index.data().toString()) +
               QSize(2 * kTextMargin, 4);
    }

  private:
    static constexpr int kTextMargin = 3;
};

}  // namespace

// The list's rows for the table view.
class HistoryTableModel final : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : toldRows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumnCount;
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.Count()) return {};
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role != Qt::DisplayRole) return {};
        return QString::fromStdString(
            Field(rows_.Row(static_cast<std::size_t>(index.row())), index.column()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role != Qt::DisplayRole) return {};
        return QString(section < static_cast<int>(kFixedColumns.size()) ? kFixedColumns[section].heading
                                                                        : kStateHeading);
    }

    void Add(std::vector<HistoryRecord> batch) {
        if (batch.empty()) return;
        // The rows change first and the views hear of it afterwards, block by block: the count they are
        // told follows what they heard, and data() answers only for rows that exist.
        const HistoryRowsChange change = rows_.Add(std::move(batch));
        if (change.reset) {
            beginResetModel();
            toldRows_ = static_cast<int>(rows_.Count());
            endResetModel();
            return;
        }
        if (change.removedCount > 0) {
            const int first = static_cast<int>(change.removedFirst);
            beginRemoveRows({}, first, first + static_cast<int>(change.removedCount) - 1);
            toldRows_ -= static_cast<int>(change.removedCount);
            endRemoveRows();
        }
        if (change.insertedCount > 0) {
            const int first = static_cast<int>(change.insertedFirst);
            beginInsertRows({}, first, first + static_cast<int>(change.insertedCount) - 1);
            toldRows_ += static_cast<int>(change.insertedCount);
            endInsertRows();
        }
    }

    void Clear() {
        beginResetModel();
        rows_.Clear();
        toldRows_ = 0;
        endResetModel();
    }

  private:
    HistoryRows rows_;
    int toldRows_ = 0;
};

CHistoryDlg::CHistoryDlg(QWidget* owner, std::function<void()> clearOwnersBox, std::filesystem::path folder)
    : QDialog(owner), clearOwnersBox_(std::move(clearOwnersBox)), folder_(std::move(folder)) {
    setObjectName("historyDialog");
    setWindowTitle("History");
    setModal(false);
    setFixedSize(SmallDialogRect(0, 0, 429, 292).size());
    // The dialog units are those of a narrow 8-point face; our wider one fits the same boxes at 7. Set
    // through a style sheet, as an owner's sheet, which this window inherits, decides fonts.
    setStyleSheet("QWidget { font: 7pt \"DejaVu Sans\"; }");

    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(kShowIntervalMs);
    connect(showTimer_, &QTimer::timeout, this, &CHistoryDlg::ShowPending);

    BuildControls();
}

CHistoryDlg::~CHistoryDlg() = default;

void CHistoryDlg::BuildControls() {
    model_ = new HistoryTableModel(this);
    list_ = new QTableView(this);
    list_->setObjectName("historyList");
    list_->setGeometry(SmallDialogRect(7, 7, 415, 256));
    list_->setModel(model_);
    list_->setItemDelegate(new HistoryCellPainter(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setCornerButtonEnabled(false);
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setStretchLastSection(false);

    toFileBox_ = new QCheckBox("to file", this);
    toFileBox_->setObjectName("toFileBox");
    toFileBox_->setGeometry(SmallDialogRect(7, 271, 50, 12));
    connect(toFileBox_, &QCheckBox::clicked, this, &CHistoryDlg::OnToFileClicked);

    auto* clear = new QPushButton("CLEAR", this);
    clear->setObjectName("clearButton");
    clear->setGeometry(SmallDialogRect(310, 269, 50, 14));
    // Enter means EXIT, wherever the focus is.
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &CHistoryDlg::OnClear);

    auto* exit = new QPushButton("EXIT", this);
    exit->setObjectName("exitButton");
    exit->setGeometry(SmallDialogRect(372, 269, 50, 14));
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &CHistoryDlg::OnExit);

    // The font and the frame come with the style sheet; the widths and heights that depend on them follow.
    ensurePolished();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    for (int column = 0; column < static_cast<int>(kFixedColumns.size()); ++column) {
        list_->setColumnWidth(column, kFixedColumns[column].width);
    }
    const int clientWidth = list_->width() - 2 * list_->frameWidth();
    list_->setColumnWidth(kColumnCount - 1, clientWidth - kFixedColumnsWidth);
}

void CHistoryDlg::AddRecord(const HistoryRecord& record) {
    bool scheduleShowing = false;
    {
        std::lock_guard lock(pendingMutex_);
        // Kept under the list's lock, so the file and the list take the records in the same order. The
        // file is written with the list's next batch, on the window's thread: the screen view hands
        // records over under a lock its window waits on.
        file_.Append(record);
        pending_.push_back(record);
        scheduleShowing = !std::exchange(showingScheduled_, true);
    }
    if (scheduleShowing) {
        QMetaObject::invokeMethod(
            showTimer_, [timer = showTimer_] { timer->start(); }, Qt::QueuedConnection);
    }
}

bool CHistoryDlg::FileOpen() const {
    return file_.IsOpen();
}

void CHistoryDlg::reject() {
    hide();
}

void CHistoryDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CHistoryDlg::OnToFileClicked(bool checked) {
    if (!checked) {
        if (auto failure = file_.Close()) ReportFileProblem(*failure);
        return;
    }
    if (file_.IsOpen()) return;
    const std::time_t now = std::time(nullptr);
    std::tm localTime{};
    ::localtime_r(&now, &localTime);
    if (auto failure = file_.Open(folder_, localTime)) {
        toFileBox_->setChecked(false);
        ReportFileProblem(*failure);
    }
}

void CHistoryDlg::OnClear() {
    {
        // Records received before the click belong to the list being cleared.
        std::lock_guard lock(pendingMutex_);
        pending_.clear();
    }
    model_->Clear();
}

void CHistoryDlg::OnExit() {
    clearOwnersBox_();
    hide();
}

void CHistoryDlg::ShowPending() {
    std::vector<HistoryRecord> batch;
    {
        std::lock_guard lock(pendingMutex_);
        batch.swap(pending_);
        showingScheduled_ = false;
    }
    model_->Add(std::move(batch));
    if (auto failure = file_.Flush()) {
        // The failed file is closed; a file opened since then keeps the box checked.
        toFileBox_->setChecked(file_.IsOpen());
        ReportFileProblem(*failure);
    }
}

void CHistoryDlg::ReportFileProblem(const std::string& reason) {
    auto* box = new QMessageBox(QMessageBox::Warning, "History", QString::fromStdString(reason),
                                QMessageBox::Ok, this);
    box->setObjectName("historyFileError");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

}  // namespace nimbra
