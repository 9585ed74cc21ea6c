#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nimbra::cli {

// nimbra-cli limits GOOD1.dat GOOD2.dat ... --out FILE [options]: per-node limits from recordings of
// known-good panels.
int RunLimits(std::span<const std::string_view> arguments);

}  // namespace nimbra::cli
