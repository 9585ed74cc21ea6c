/*
 * Checks that LogFileName formats a std::tm as a two-digit year, an English three-letter month, a
 * two-digit day, an underscore, HHMMSS and ".txt". The same table is checked under the current
 * LC_TIME locale and under a non-English one when one is installed. A month index outside 0..11
 * must give an empty name.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

#include "diag/console_log.h"

namespace nimbra::diag {
namespace {

// Holds fields as people write them, with a full year and months 1 to 12. Fields converts them to
// std::tm conventions.
struct NameCase {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    const char* expected;
};

// Every month once, midnight and the last second of a day, and years around century boundaries.
constexpr NameCase kNameCases[] = {
    {2026, 12, 12, 14, 5, 7, "26Dec12_140507.txt"},   {2000, 1, 1, 0, 0, 0, "00Jan01_000000.txt"},
    {1999, 2, 28, 23, 59, 59, "99Feb28_235959.txt"},  {2024, 3, 31, 9, 8, 7, "24Mar31_090807.txt"},
    {2031, 4, 30, 12, 0, 0, "31Apr30_120000.txt"},    {2026, 5, 5, 5, 5, 5, "26May05_050505.txt"},
    {2027, 6, 15, 18, 30, 45, "27Jun15_183045.txt"},  {2028, 7, 4, 1, 2, 3, "28Jul04_010203.txt"},
    {2029, 8, 20, 10, 10, 10, "29Aug20_101010.txt"},  {2030, 9, 9, 21, 0, 1, "30Sep09_210001.txt"},
    {2105, 10, 10, 10, 10, 10, "05Oct10_101010.txt"}, {2026, 11, 30, 23, 0, 59, "26Nov30_230059.txt"},
};

// std::tm counts years from 1900 and months from 0. Weekday, day of year and DST stay zero.
std::tm Fields(const NameCase& time) {
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    return fields;
}

// Shared by both tests so the locale test checks the very same table. The 2105 row shows the year
// is taken modulo 100, giving "05".
void ExpectEveryNameCase() {
    for (const NameCase& time : kNameCases) {
        SCOPED_TRACE(time.expected);
        EXPECT_EQ(LogFileName(Fields(time)), time.expected);
    }
}

TEST(LogFileName, IsTwoDigitYearEnglishMonthDayUnderscoreTime) {
    ExpectEveryNameCase();
}

TEST(LogFileName, KeepsTheEnglishMonthUnderANonEnglishTimeLocale) {
    // The result of setlocale is copied at once, because a later setlocale call may overwrite the
    // string it points to.
    const std::string previousLocale = std::setlocale(LC_TIME, nullptr);
    const char* chosen = nullptr;
    // The first of these locales that setlocale accepts is used.
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "ko_KR.UTF-8"}) {
        if (std::setlocale(LC_TIME, locale) != nullptr) {
            chosen = locale;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no non-English locale is installed";
    SCOPED_TRACE(chosen);
    ExpectEveryNameCase();
    // Restores the saved LC_TIME so later tests format under the locale they started with.
    std::setlocale(LC_TIME, previousLocale.c_str());
}

TEST(LogFileName, IsEmptyForAMonthOutOfRange) {
    // -1 and 12 sit just outside the valid 0..11 month range.
    for (const int month : {-1, 12}) {
        std::tm fields = Fields(kNameCases[0]);
        fields.tm_mon = month;
        EXPECT_EQ(LogFileName(fields), "") << "tm_mon " << month;
    }
}

}  // namespace
}  // namespace nimbra::diag
