#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli compare A.dat B.dat [--frames N] [--skip N] [--csv FILE] [--png FILE] [--max-increase N|P%]
int RunCompare(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
