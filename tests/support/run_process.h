#pragma once

#include <string>
#include <vector>

namespace nimbra::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end and collects what it printed.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace nimbra::testing
