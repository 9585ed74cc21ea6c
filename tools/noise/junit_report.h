#pragma once

#include <string>
#include <string_view>

#include "tools/noise/node_limits.h"

namespace nimbra::noise {

// The verdict of a limits check as JUnit XML, which production-line and CI servers read: one test suite,
// one test case per quantity checked, each failure naming the nodes that broke the limit; a quantity
// limited but not measured is a skipped case, and a check that could not run is one case in error.
std::string JUnitReport(const LimitsVerdict& verdict, std::string_view suiteName);

// text with the characters XML reserves escaped and those it cannot hold at all replaced by '?'.
std::string XmlEscaped(std::string_view text);

}  // namespace nimbra::noise
