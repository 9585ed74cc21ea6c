#include "link/i2c_values.h"
#include "views/array/array_analysis.h"

namespace nimbra {

// The array view's boxes read their numbers the way the I2C panel's fields do.
std::int32_t LeadingDecimal(std::string_view text) {
    return ParseDecimalPrefix(text);
}

}  // namespace nimbra
