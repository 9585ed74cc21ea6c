#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli export FILE.dat --csv OUT
int RunExport(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
