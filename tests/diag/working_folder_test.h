#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diag/console_log.h"
#include "diag/exported_printing.h"

namespace nimbra::diag {

// Runs each test in a fresh temporary working folder with no console, opener or log left over from
// another test, and puts everything back afterwards.
class WorkingFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbra-diag-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        ResetDiagnostics();
    }

    void TearDown() override {
        ResetDiagnostics();
        std::filesystem::current_path(previousFolder_);
        std::filesystem::remove_all(folder_);
    }

    static void ResetDiagnostics() {
        SetConsoleSink(nullptr);
        SetConsoleOpener(nullptr);
        CloseLogFile();
        array_fileclose();
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // The local time given as calendar fields, as the clock would report it.
    static std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        fields.tm_isdst = -1;
        return std::mktime(&fields);
    }

    std::filesystem::path folder_;

  private:
    std::filesystem::path previousFolder_;
};

}  // namespace nimbra::diag
