/*
 * Checks PrintableText case by case: printable text and line ends pass through, other bytes become
 * \xNN, tab and a lone CR become \t and \r, CR before LF is dropped, and a backslash is doubled.
 */
#include "tools/printable_console_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbra::cli {
namespace {

TEST(PrintableTextTest, ShowsEveryByteThatIsNotPrintableAsAnEscape) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a bridge reply", "$QV52,008e,0080#QV\n", "$QV52,008e,0080#QV\n"},
        {"control bytes", std::string("a\x00\x1b[2Jb\x7f", 8), "a\\x00\\x1b[2Jb\\x7f"},
        {"bytes above ASCII", "\x80\xc3\xa9\xff", "\\x80\\xc3\\xa9\\xff"},
        {"tab and a lone carriage return", "a\tb\rc", "a\\tb\\rc"},
        {"CR LF ends a line", "one\r\ntwo\n", "one\ntwo\n"},
        {"CR at the very end", "one\r", "one\\r"},
        {"a backslash stays unambiguous", "\\x41", "\\\\x41"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace nimbra::cli
