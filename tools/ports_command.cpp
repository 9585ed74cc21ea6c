#include "tools/ports_command.h"

#include <cstdio>
#include <string>

#include "tools/exit_codes.h"
#include "tools/option_reader.h"
#include "tools/ports_output.h"

namespace nimbra::cli {

void PrintPortsHelp() {
    std::printf(
        "Usage: nimbra-cli ports [--json]\n"
        "\n"
        "Lists the serial ports, one line per port: its device file, USB vendor:product id, serial\n"
        "number, whether another program holds it, and its description (\"-\" where the port tells\n"
        "nothing). Pseudo-terminals, such as the simulated device of 'nimbra-cli sim' or of the\n"
        "program, are not serial ports and are not listed. No port is opened, so listing never\n"
        "disturbs one.\n"
        "\n"
        "A port is held when a running program has its device open, or holds its lock file\n"
        "(LCK..NAME in /var/lock, as nimbra, minicom and cu take it). Without root, only your own\n"
        "programs' open files can be seen; programs of other users are seen by their lock files.\n"
        "\n"
        "  --json   a JSON array instead, one object per port: path, name, vendor_id and product_id\n"
        "           (numbers, null unless USB), description, manufacturer, serial_number (\"\" when\n"
        "           unknown), held (true or false), holders (each with pid and program)\n"
        "\n"
        "With no serial port, standard output stays empty (\"[]\" with --json), \"no serial ports\n"
        "found\" goes to standard error, and the exit code is 0.\n"
        "\n"
        "Exit codes: 0 listed (also when there is no port), %d bad arguments or standard output cannot\n"
        "be written.\n",
        kExitUsage);
}

int ListPorts(bool json, std::span<const SystemSerialPort> ports, const PortHolderSources& sources) {
    const std::vector<ListedPort> listed = ListSerialPorts(ports, sources);
    if (listed.empty()) std::fprintf(stderr, "nimbra-cli ports: no serial ports found\n");
    const std::string text = json ? PortsJson(listed) : PortsText(listed);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "nimbra-cli ports: cannot write the list to standard output\n");
        return kExitUsage;
    }
    return kExitOk;
}

int RunPorts(std::span<const std::string_view> arguments) {
    if (AsksForHelp(arguments)) {
        PrintPortsHelp();
        return kExitOk;
    }
    bool json = false;
    OptionReader reader("ports", arguments);
    while (reader.Next()) {
        if (reader.Is("--json"))
            json = true;
        else
            reader.Unknown();
    }
    if (reader.Failed()) return kExitUsage;
    return ListPorts(json, SystemSerialPorts());
}

}  // namespace nimbra::cli
