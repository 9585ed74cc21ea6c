#pragma once

#include <ostream>

#include "views/array/array_analysis.h"

namespace nimbra {

// Colours print as RGB(r,g,b) in failure messages, the way the tables write them.
inline void PrintTo(const Rgb& colour, std::ostream* out) {
    *out << "RGB(" << int{colour.red} << ',' << int{colour.green} << ',' << int{colour.blue} << ')';
}

inline void PrintTo(const CellColours& colours, std::ostream* out) {
    PrintTo(colours.background, out);
    *out << " text ";
    PrintTo(colours.text, out);
}

}  // namespace nimbra
