#pragma once

#include <span>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli decode FILE [--stats] [--quiet]
int RunDecode(std::span<const std::string_view> arguments);
void PrintDecodeHelp();

}  // namespace nimbra::cli
