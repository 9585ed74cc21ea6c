/*
 * Writes the shown grid as text, one CR LF line per row, each value preceded by a comma; a row of
 * 3 and 4 gives ",3,4\r\n".
 */
#include "views/array/array_analysis.h"
#include "views/array/decimal_text.h"

namespace nimbra {

std::string ArrayAnalysis::ShownValuesCsv() const {
    std::string csv;
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            csv += ',';
            AppendDecimal(csv, display_[static_cast<std::size_t>(row * columns_ + column)]);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace nimbra
