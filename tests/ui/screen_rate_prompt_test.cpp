#include "ui/screen_rate_prompt.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace nimbra {

// A worker's prompts reaching the GUI thread, merged and held to the screen's rate.
class ScreenRatePromptTest : public QObject {
    Q_OBJECT

  private slots:
    void promptsFromAWorkerShowOnTheGuiThreadAndMergeWhilePending() {
        const QThread* guiThread = QThread::currentThread();
        std::atomic<int> shows{0};
        bool shownOnGuiThread = true;
        ScreenRatePrompt prompt(1, [&] {
            shownOnGuiThread = shownOnGuiThread && QThread::currentThread() == guiThread;
            ++shows;
        });
        std::thread worker([&] {
            for (int i = 0; i < 1000; ++i) prompt.Prompt();
        });
        worker.join();
        QTRY_COMPARE(shows.load(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(shows.load(), 1);  // a thousand prompts before the GUI thread looked are one show
        QVERIFY(shownOnGuiThread);

        prompt.Prompt();
        QTRY_COMPARE(shows.load(), 2);  // a prompt after a show is shown again
    }

    void aPromptSoonerThanARefreshAfterTheLastShowWaitsForIt() {
        int shows = 0;
        ScreenRatePrompt prompt(60'000, [&] { ++shows; });
        prompt.Prompt();
        QTRY_COMPARE(shows, 1);
        prompt.Prompt();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(shows, 1);  // the second show waits out the refresh period
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::ScreenRatePromptTest)
#include "screen_rate_prompt_test.moc"
