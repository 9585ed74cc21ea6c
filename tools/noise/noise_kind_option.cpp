/*
 * Registers --noise-kind on a command. Its handler writes the chosen kind and the given flag
 * through captured references, so both must outlive the option parsing.
 */
#include "tools/noise/noise_kind_option.h"

namespace nimbra::cli {

void AddNoiseKindOption(CommandOptions& command, const std::string& help, noise::NoiseKind& kind,
                        bool& given) {
    command.Value("--noise-kind", "pp|rms", help, [&kind, &given](const std::string& name) {
        if (name == "rms") {
            kind = noise::NoiseKind::Rms;
        } else if (name == "pp") {
            kind = noise::NoiseKind::PeakToPeak;
        } else {
            CommandOptions::Refuse("--noise-kind takes pp or rms, not '" + name + "'");
        }
        given = true;
    });
}

}  // namespace nimbra::cli
