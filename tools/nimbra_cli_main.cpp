/*
 * Entry point of the tool: main turns the arguments after the program's name into string_views,
 * and Main dispatches on the first of them. help, --help and -h print the help built from the
 * command table plus fixed entries, and --version prints the version. Any other name is looked up
 * in the table and run with the remaining arguments, and its return value becomes the process's
 * exit status. No command at all, or an unknown one, is reported on standard error with
 * kExitUsage.
 */
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_options.h"
#include "tools/decode_command.h"
#include "tools/exit_codes.h"
#include "tools/monitor_command.h"
#include "tools/noise/compare_command.h"
#include "tools/noise/export_command.h"
#include "tools/noise/limits_command.h"
#include "tools/noise/noise_command.h"
#include "tools/noise/noise_live.h"
#include "tools/sim_command.h"

namespace nimbra::cli {
namespace {

// One row of the table: name is matched exactly, synopsis and summary feed the help, and run gets
// the arguments after the name.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // the arguments, after the name
    std::string_view summary;
    // A std::function rather than a plain function pointer, so a row can bind extra arguments, as
    // the noise row does with a lambda.
    std::function<int(std::span<const std::string_view>)> run;
};

// Every command, in the order the help lists them; a new command is one more row.
const std::vector<Command>& Commands() {
    // Built once on first use, so Help and Main read the same table.
    static const std::vector<Command> commands = {
        {"compare", "A.dat B.dat [OPTIONS]",
         "how every node's noise changed between two recordings, with --max-increase a verdict on its "
         "growth",
         RunCompare},
        {"decode", "FILE.dat [--stats] [--quiet]",
         "decode a recorded packet file and print its console lines", RunDecode},
        {"export", "FILE.dat --csv OUT", "write every array frame and touch report of a file as CSV",
         RunExport},
        {"limits", "GOOD1.dat GOOD2.dat ... --out FILE",
         "per-node limits from recordings of known-good panels", RunLimits},
        {"monitor", "--port PORT [OPTIONS]", "run the device on a serial port and print what arrives",
         RunMonitor},
        {"noise", "IDLE.dat [--touch FILE] [OPTIONS]",
         "noise, signal and SNR of every node, with pass/fail against thresholds or per-node limits "
         "(--limits)",
         [](std::span<const std::string_view> arguments) {
             // The lambda adds RecordNoiseFromDevice as RunNoise's second argument, fitting it to
             // the one-argument signature of run.
             return RunNoise(arguments, RecordNoiseFromDevice);
         }},
        {"sim", "[OPTIONS]",
         "start a simulated device on a pseudo-terminal and print its path, for monitor or the program to "
         "open",
         RunSim},
    };
    return commands;
}

std::string Help() {
    std::string help =
        "Usage: nimbra-cli COMMAND [ARGUMENTS]\n"
        "\n"
        "The headless side of NIMBRA, the touch-controller evaluation tool. Data goes to standard output,\n"
        "messages, prompts and statistics to standard error; an output file named - is standard output.\n"
        "\n"
        "Commands:\n";
    // Per command: name and synopsis on one line, then its summary through Wrapped with 6 and 6
    // after a six-space indent.
    for (const Command& command : Commands()) {
        help += "  " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
        help += "      " + Wrapped(std::string(command.summary), 6, 6);
    }
    // help and --version are handled in Main, not in the table, so they are listed by hand; -h is
    // accepted but not listed.
    help +=
        "  help, --help\n"
        "      this text\n"
        "  --version\n"
        "      the tool's name and version\n"
        "\n"
        "Run 'nimbra-cli COMMAND --help' for the details of a command.\n"
        "\n";
    return help + ExitStatusParagraph(
                      "0 success; 1 a check failed (thresholds, limits, comparisons); 2 a usage error or "
                      "unusable input (a bad option, a file that cannot be read or written); 3 a device or "
                      "port failure (the port cannot be opened or failed, no frame arrived). Each command's "
                      "help says when it returns which.");
}

int Main(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        std::fprintf(stderr, "nimbra-cli: no command given (see nimbra-cli --help)\n");
        return kExitUsage;
    }
    const std::string_view first = arguments[0];
    // Help is the requested output, so it goes to standard output with status 0; mistakes go to
    // standard error.
    if (first == "help" || first == "--help" || first == "-h") {
        const std::string help = Help();
        // fwrite rather than printf, as the help text is not a format string.
        std::fwrite(help.data(), 1, help.size(), stdout);
        return kExitOk;
    }
    if (first == "--version") {
        std::printf("nimbra-cli %s\n", NIMBRA_VERSION);
        return kExitOk;
    }
    // The first row whose name equals the first argument runs, and its status is returned
    // unchanged; e.g. "nimbra-cli decode x.dat" calls RunDecode with just "x.dat".
    for (const Command& command : Commands())
        if (command.name == first) return command.run(arguments.subspan(1));
    // %.*s with the length, because a string_view need not end in a NUL.
    std::fprintf(stderr, "nimbra-cli: unknown command '%.*s' (see nimbra-cli --help)\n",
                 static_cast<int>(first.size()), first.data());
    return kExitUsage;
}

}  // namespace
}  // namespace nimbra::cli

int main(int argc, char** argv) {
    // argv[0] is skipped; with argc 1 the vector is empty and Main reports that no command was
    // given.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return nimbra::cli::Main(arguments);
}
