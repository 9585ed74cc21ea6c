#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/decode_command.h"
#include "tools/exit_codes.h"
#include "tools/monitor_command.h"
#include "tools/noise/compare_command.h"
#include "tools/noise/export_command.h"
#include "tools/noise/limits_command.h"
#include "tools/noise/noise_command.h"
#include "tools/noise/noise_live.h"
#include "tools/sim_command.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: nimbra-cli COMMAND [ARGUMENTS]\n"
        "\n"
        "The headless side of NIMBRA, the touch-controller evaluation tool.\n"
        "\n"
        "commands:\n"
        "  compare A.dat B.dat [opts]            how every node's noise changed between two recordings,\n"
        "                                        with --max-increase a verdict on its growth\n"
        "  decode FILE.dat [--stats] [--quiet]   decode a recorded packet file and print its console lines\n"
        "  export FILE.dat --csv OUT             write every array frame and touch report of a file as CSV\n"
        "  limits GOOD1.dat GOOD2.dat ... --out FILE\n"
        "                                        per-node limits from recordings of known-good panels\n"
        "  monitor --port PORT [options]         run the device on a serial port and print what arrives\n"
        "  noise IDLE.dat [--touch FILE] [opts]  noise, signal and SNR of every node, with pass/fail\n"
        "                                        against thresholds or per-node limits (--limits)\n"
        "  sim [options]                         start a simulated device on a pseudo-terminal and print\n"
        "                                        its path, for monitor or the program to open\n"
        "  help, --help                          this text\n"
        "  --version                             the tool's name and version\n"
        "\n"
        "Run 'nimbra-cli COMMAND --help' for the details of a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "help" || arguments[0] == "--help" || arguments[0] == "-h") {
        PrintHelp();
        return arguments.empty() ? nimbra::cli::kExitUsage : nimbra::cli::kExitOk;
    }
    if (arguments[0] == "--version") {
        std::printf("nimbra-cli %s\n", NIMBRA_VERSION);
        return nimbra::cli::kExitOk;
    }
    const std::string_view command = arguments[0];
    const std::span<const std::string_view> rest(arguments.begin() + 1, arguments.end());
    if (command == "compare") return nimbra::cli::RunCompare(rest);
    if (command == "decode") return nimbra::cli::RunDecode(rest);
    if (command == "export") return nimbra::cli::RunExport(rest);
    if (command == "limits") return nimbra::cli::RunLimits(rest);
    if (command == "monitor") return nimbra::cli::RunMonitor(rest);
    if (command == "noise") return nimbra::cli::RunNoise(rest, nimbra::cli::RecordNoiseFromDevice);
    if (command == "sim") return nimbra::cli::RunSim(rest);
    std::fprintf(stderr, "nimbra-cli: unknown command '%.*s' (see nimbra-cli --help)\n",
                 static_cast<int>(command.size()), command.data());
    return nimbra::cli::kExitUsage;
}
