#include "diag/console_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include "diag/console_palette.h"

namespace nimbra::diag {
namespace {

constexpr QLatin1String kMainWindowTitle("NIMBRA");

QPointer<ConsoleWindow>& OpenedWindow() {
    static QPointer<ConsoleWindow> window;
    return window;
}

QColor ToQColor(ConsoleRgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QTextCharFormat FormatFor(int attributes) {
    QTextCharFormat format;
    format.setForeground(ToQColor(ConsoleForeground(attributes)));
    format.setBackground(ToQColor(ConsoleBackground(attributes)));
    return format;
}

QFont ConsoleFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

const QWidget* FindMainWindow() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == kMainWindowTitle) return window;
    }
    return nullptr;
}

}  // namespace

ConsoleWindow::ConsoleWindow(int columns, int rows, const QString& title, QWidget* parent)
    // A title bar without close, minimise or maximise buttons: the console comes and goes with the
    // main window's Message box, beside the main window, at the size of its cells.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      view_(new QPlainTextEdit(this)) {
    setWindowTitle(title);
    // The console belongs to the main window: it must never keep the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    view_->setReadOnly(true);
    view_->setUndoRedoEnabled(false);
    view_->setMaximumBlockCount(static_cast<int>(kConsoleScrollBackLines));
    view_->setFrameShape(QFrame::NoFrame);
    // Always there, so that the text width, and with it the line wrapping, never changes with the amount
    // of text.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFont(ConsoleFont());
    QPalette colours = view_->palette();
    colours.setColor(QPalette::Base, ToQColor(ConsoleBackground(kConsoleDefaultAttributes)));
    colours.setColor(QPalette::Text, ToQColor(ConsoleForeground(kConsoleDefaultAttributes)));
    view_->setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    ResizeToCells(columns, rows);

    // A quitting application first closes every window and gives up when one refuses; only the
    // application sees the quit coming, so the window listens to all its events.
    qApp->installEventFilter(this);

    connect(&batchTimer_, &QTimer::timeout, this, &ConsoleWindow::ShowPendingText);
    batchTimer_.start(kBatchIntervalMs);
}

void ConsoleWindow::Write(std::string_view text) {
    pending_.Append(text);
}

void ConsoleWindow::ApplyColour(int foreground, int keepMask) {
    pending_.ApplyColour(foreground, keepMask);
}

void ConsoleWindow::PlaceUnder(const QWidget& mainWindow) {
    const QRect mainFrame = mainWindow.frameGeometry();
    // Until this window is shown its frame is unknown; the same window manager frames the main window.
    const QWidget& framed = isVisible() ? static_cast<const QWidget&>(*this) : mainWindow;
    const QSize frameExtent = framed.frameGeometry().size() - framed.size();
    move(mainFrame.left(), mainFrame.top() + mainFrame.height());
    resize(mainFrame.size() - frameExtent);
}

void ConsoleWindow::ResizeToCells(int columns, int rows) {
    // Laid out as the text view lays out a line, whose height is rounded up from the font's line spacing.
    QTextLayout fullRow(QString(columns, QLatin1Char('M')), view_->font());
    fullRow.beginLayout();
    const QTextLine line = fullRow.createLine();
    fullRow.endLayout();
    const qreal margins = 2 * view_->document()->documentMargin();
    const int textWidth = qCeil(line.naturalTextWidth() + margins);
    // The text view counts a line as visible only with one pixel to spare below it.
    const int textHeight = qCeil(rows * line.height() + margins) + 1;
    resize(textWidth + view_->verticalScrollBar()->sizeHint().width(), textHeight);
}

void ConsoleWindow::CloseByProgram() {
    const QScopedValueRollback closing(closingByProgram_, true);
    close();
}

ConsoleSink* ConsoleWindow::OpenConsoleWindow(int columns, int rows, std::string_view title) {
    QPointer<ConsoleWindow>& window = OpenedWindow();
    const QString windowTitle = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    if (window == nullptr) {
        window = new ConsoleWindow(columns, rows, windowTitle);
    } else {
        window->setWindowTitle(windowTitle);
        window->ResizeToCells(columns, rows);
    }
    if (const QWidget* mainWindow = FindMainWindow()) window->PlaceUnder(*mainWindow);
    window->show();
    return window.data();
}

void ConsoleWindow::CloseConsoleWindow() {
    SetConsoleSink(nullptr);
    delete OpenedWindow().data();
}

ConsoleWindow* ConsoleWindow::OpenedConsoleWindow() {
    return OpenedWindow().data();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    if (closingByProgram_) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) CloseByProgram();
    return false;
}

void ConsoleWindow::ShowPendingText() {
    const std::vector<ConsoleSegment> segments = pending_.Take();
    if (segments.empty()) return;
    QScrollBar* scrollBar = view_->verticalScrollBar();
    const bool followingNewest = scrollBar->value() == scrollBar->maximum();
    QTextCursor end(view_->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (const ConsoleSegment& segment : segments) {
        end.insertText(QString::fromUtf8(segment.text.data(), static_cast<qsizetype>(segment.text.size())),
                       FormatFor(segment.attributes));
    }
    end.endEditBlock();
    if (followingNewest) scrollBar->setValue(scrollBar->maximum());
}

}  // namespace nimbra::diag
