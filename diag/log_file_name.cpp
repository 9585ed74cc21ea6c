/*
 * Builds a log file name from the local time: a two-digit year, the English month abbreviation,
 * the day, and then hours, minutes and seconds.
 */
#include <array>
#include <cstdio>
#include <string>

#include "diag/console_log.h"

namespace nimbra::diag {
namespace {

// strftime's %b follows the process locale; the log names always use these.
constexpr std::array<const char*, 12> kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string LogFileName(const std::tm& localTime) {
    // The month indexes kEnglishMonths, so an out-of-range month gives an empty name, and the
    // caller then opens no file.
    if (localTime.tm_mon < 0 || localTime.tm_mon >= static_cast<int>(kEnglishMonths.size())) return {};
    // The second +100 keeps the result within 0..99 for years before 0: tm_year -1901 gives year
    // -1, -1 % 100 is -1, and (-1 + 100) % 100 is 99.
    const int twoDigitYear = ((localTime.tm_year + 1900) % 100 + 100) % 100;
    char name[64];
    std::snprintf(name, sizeof name, "%02d%s%02d_%02d%02d%02d.txt", twoDigitYear,
                  kEnglishMonths[localTime.tm_mon], localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return name;
}

}  // namespace nimbra::diag
