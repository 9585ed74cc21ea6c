#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace nimbra {
namespace {

using testing::RunProcess;

// The man page is made from these two answers, so both must work before any command is chosen.
TEST(CliMainTest, HelpAndVersionAnswerWithoutACommand) {
    struct Case {
        std::vector<std::string> arguments;
        std::string outStart;
    };
    const std::vector<Case> cases = {
        {{"--version"}, "nimbra-cli " NIMBRA_VERSION "\n"},
        {{"--help"}, "Usage: nimbra-cli COMMAND"},
        {{"help"}, "Usage: nimbra-cli COMMAND"},
    };
    for (const Case& c : cases) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments[0];
        EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart) << c.arguments[0];
        EXPECT_EQ(result.err, "") << c.arguments[0];
    }
}

}  // namespace
}  // namespace nimbra
