/*
 * Builds the line shown while a recording is being made: the file's name, the time since its first
 * frame, the frame count with its digits grouped, and the size in decimal units.
 * RecordingStatusReport::Update returns that line as the tooltip on each call while recording. On
 * every kConsoleLinePeriod-th call (every fifth) it also returns it as a console line. A call made
 * while not recording resets its counter, so the next recording counts its updates from zero.
 */
#include "link/recording_status.h"

#include <cstdio>
#include <iterator>

namespace nimbra {

namespace {

// 1234567 as "1 234 567".
std::string GroupedDigits(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes before each digit that has a multiple of three digits after it; for 1234567
        // (seven digits) that is before index 1 (six left) and index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}

// "0:07", "12:34", "1:02:03".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // A negative duration, with now before began, shows as 0:00.
    const long long whole = seconds < 0 ? 0 : seconds;
    char text[32];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// Decimal units, one decimal place: "512 bytes", "12.3 kB", "1.4 MB", "2.0 GB".
std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr struct {
        std::uint64_t size;
        const char* name;
    } kUnits[] = {{1'000, "kB"}, {1'000'000, "MB"}, {1'000'000'000, "GB"}, {1'000'000'000'000, "TB"}};
    for (const auto& unit : kUnits) {
        // Rounded as printed, so that 999 950 bytes reads "1.0 MB", not "1000.0 kB".
        const std::uint64_t tenths = bytes / (unit.size / 10) + (bytes % (unit.size / 10) >= unit.size / 20);
        // The last unit takes any size, so sizes past 999.9 TB still print in TB.
        if (tenths < 10'000 || &unit == &kUnits[std::size(kUnits) - 1])
            return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + ' ' + unit.name;
    }
    return {};
}

}  // namespace

std::string RecordingStatusText(const RecordingProgress& progress,
                                std::chrono::steady_clock::time_point now) {
    std::string text = "Recording " + progress.file.filename().string() + ": ";
    if (!progress.begun) return text + "waiting for the first frame";
    return text + ElapsedText(now - progress.began) + ", " + GroupedDigits(progress.frames) +
           (progress.frames == 1 ? " frame, " : " frames, ") + SizeText(progress.bytes);
}

RecordingStatusReport::Shown RecordingStatusReport::Update(bool recording, const RecordingProgress& progress,
                                                           std::chrono::steady_clock::time_point now) {
    if (!recording) {
        updates_ = 0;
        return {};
    }
    Shown shown{.tip = RecordingStatusText(progress, now), .consoleLine = {}};
    if (++updates_ % kConsoleLinePeriod == 0) shown.consoleLine = shown.tip;
    return shown;
}

}  // namespace nimbra
