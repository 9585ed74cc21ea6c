/*
 * Schedules the timed end of a run on a single-shot timer whose context is the window, so Qt drops
 * the call if the window is destroyed first. When it fires, it writes the latency report if a file
 * was given, then ends the event loop with 0, or with 2 when the report could not be written.
 */
#include "app/timed_quit.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/demo9.h"
#include "app/latency_report.h"
#include "tools/noise/replacing_file.h"

namespace nimbra {

void QuitAfter(Demo_9& window, double seconds, std::optional<std::string> reportFile) {
    // The seconds are rounded to whole milliseconds: 2.5 gives 2500 ms.
    const std::chrono::milliseconds delay(std::llround(seconds * 1000.0));
    // reportFile is moved into the lambda so it lives until the timer fires.
    QTimer::singleShot(delay, &window, [&window, seconds, reportFile = std::move(reportFile)] {
        int exitCode = 0;
        if (reportFile) {
            const std::string report = LatencyReportJson(seconds, window.ViewLatencies());
            if (const std::optional<std::string> failure = noise::WriteWholeFile(*reportFile, report)) {
                std::fprintf(stderr, "nimbra: the latency report: %s\n", failure->c_str());
                exitCode = 2;
            }
        }
        QCoreApplication::exit(exitCode);
    });
}

}  // namespace nimbra
