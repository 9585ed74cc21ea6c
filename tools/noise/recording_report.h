#pragma once

#include <optional>
#include <string>

#include "tools/noise/node_noise.h"
#include "tools/noise/noise_report.h"

namespace nimbra::noise {

// A noise report, or the reason in the user's words why the recordings give none.
struct ReportOrError {
    std::optional<NoiseReport> report;
    std::string error;
};

// The report of an idle recording and, unless touchedFile is empty, a touched one of the same geometry,
// each read within limits: what 'nimbra-cli noise' measures, for every command that measures a panel.
ReportOrError MeasureRecordings(const std::string& idleFile, const std::string& touchedFile,
                                const NodeNoise::Limits& limits);

}  // namespace nimbra::noise
