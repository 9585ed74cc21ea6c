/*
 * Checks that StdoutConsoleSink puts each written text into its stream at once, so a read of the
 * file sees it straight away, while a colour change adds nothing and a cursor move is refused.
 */
#include "diag/stdout_console_sink.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

using StdoutConsoleSinkTest = WorkingFolderTest;

TEST_F(StdoutConsoleSinkTest, EachWriteReachesTheStreamAtOnceAndNothingElseDoes) {
    const std::filesystem::path path = folder_ / "stdout.txt";
    std::FILE* stream = std::fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    StdoutConsoleSink sink(stream);

    sink.Write("frame 1, ");
    EXPECT_EQ(ReadFile(path), "frame 1, ");
    sink.ApplyColour(kConsoleYellow, kConsoleKeepBackground);
    EXPECT_FALSE(sink.MoveCursor(0, 0));
    sink.Write("50% done\n");
    EXPECT_EQ(ReadFile(path), "frame 1, 50% done\n");

    std::fclose(stream);
}

}  // namespace
}  // namespace nimbra::diag
