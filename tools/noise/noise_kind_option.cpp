#include "tools/noise/noise_kind_option.h"

#include <string>

namespace nimbra::cli {

noise::NoiseKind ReadNoiseKind(OptionReader& reader) {
    const std::string name = reader.Text();
    if (name == "rms") return noise::NoiseKind::Rms;
    if (name != "pp" && !reader.Failed()) reader.Fail("--noise-kind takes pp or rms, not '" + name + "'");
    return noise::NoiseKind::PeakToPeak;
}

}  // namespace nimbra::cli
