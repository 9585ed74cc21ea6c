#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"

namespace nimbra::testing {

// The text's lines, each with its line feed.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

}  // namespace nimbra::testing
