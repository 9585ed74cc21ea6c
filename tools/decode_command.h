#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli decode FILE [--stats] [--quiet]
int RunDecode(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
