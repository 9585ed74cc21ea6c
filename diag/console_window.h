#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <string_view>

#include "diag/console_log.h"
#include "diag/console_text_buffer.h"

class QCloseEvent;
class QPlainTextEdit;

namespace nimbra::diag {

// The program's console: a text window that shows console text in the classic console's colours and
// keeps the newest lines for scrolling back. Any thread may write to it; the text reaches the screen in
// batches on the window's own thread. The user cannot close it; the program does, and so does the
// application when it quits.
//
// While it is the installed console sink it must not be deleted: CloseConsoleWindow uninstalls it first.
class ConsoleWindow : public QWidget, public ConsoleSink {
    Q_OBJECT

  public:
    static constexpr int kDefaultColumns = 160;
    static constexpr int kDefaultRows = 25;
    static constexpr int kBatchIntervalMs = 100;

    ConsoleWindow(int columns, int rows, const QString& title, QWidget* parent = nullptr);

    void Write(std::string_view text) override;
    void ApplyColour(int foreground, int keepMask) override;
    // A scrolling text window has no cells to place a cursor in.
    bool MoveCursor(int, int) override { return false; }

    // Top-left corner at the main window's bottom-left corner, with the main window's outer size.
    void PlaceUnder(const QWidget& mainWindow);
    void ResizeToCells(int columns, int rows);
    void CloseByProgram();

    // For SetConsoleOpener; called on the GUI thread. Opens the process's one console window, or retitles
    // the one already open, places it under the main window "NIMBRA" when there is one, and shows it.
    static ConsoleSink* OpenConsoleWindow(int columns, int rows, std::string_view title);
    // Uninstalls the console sink, waiting for writes in progress, then deletes the open console window.
    static void CloseConsoleWindow();
    static ConsoleWindow* OpenedConsoleWindow();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPendingText();

    ConsoleTextBuffer pending_;
    QPlainTextEdit* view_;
    QTimer batchTimer_;
    bool closingByProgram_ = false;
};

}  // namespace nimbra::diag
