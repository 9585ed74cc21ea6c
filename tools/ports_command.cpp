/*
 * Implements the ports command. RunPorts declares its one flag and lets CommandOptions parse the
 * arguments, returning early when parsing yields an exit code. Otherwise it passes the system's
 * serial ports to ListPorts. ListPorts pairs the ports with their holders, formats them as text or
 * JSON, and writes the result in one go. A failed flush or a stream error gives the usage exit
 * code.
 */
#include "tools/ports_command.h"

#include <cstdio>
#include <string>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/ports_output.h"

namespace nimbra::cli {

int ListPorts(bool json, std::span<const SystemSerialPort> ports, const PortHolderSources& sources) {
    const std::vector<ListedPort> listed = ListSerialPorts(ports, sources);
    // The notice goes to standard error, while standard output still gets the formatted empty
    // list: nothing for text, "[]" and a newline for JSON.
    if (listed.empty()) std::fprintf(stderr, "nimbra-cli ports: no serial ports found\n");
    const std::string text = json ? PortsJson(listed) : PortsText(listed);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Checked after fflush so that a write error held in the buffer, such as from a closed pipe,
    // is still noticed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "nimbra-cli ports: cannot write the list to standard output\n");
        return kExitUsage;
    }
    return kExitOk;
}

int RunPorts(std::span<const std::string_view> arguments) {
    bool json = false;
    CommandOptions command(
        "ports", "Usage: nimbra-cli ports [--json]",
        "Lists the serial ports, one line per port: its device file, USB vendor:product id, serial\n"
        "number, whether another program holds it, and its description (\"-\" where the port tells\n"
        "nothing). Pseudo-terminals, such as the simulated device of 'nimbra-cli sim' or of the\n"
        "program, are not serial adapters and are not listed. No port is opened, so listing never\n"
        "disturbs one.\n"
        "\n"
        "A port is held when a running program has its device open, or holds its lock file (LCK..NAME\n"
        "in /var/lock, as nimbra, minicom and cu take it). Without root, only your own programs' open\n"
        "files can be seen; programs of other users are seen by their lock files.\n"
        "\n"
        "With no serial port, standard output stays empty (\"[]\" with --json), \"no serial ports\n"
        "found\" goes to standard error, and the exit status is 0.",
        "0 listed, also when there is no port; 2 a usage error, or standard output cannot be written.");
    command.Flag("--json",
                 "a JSON array instead, one object per port: path, name, vendor_id and product_id (numbers, "
                 "null unless USB), description, manufacturer, serial_number (\"\" when unknown), held "
                 "(true or false), holders (each with pid, null when a lock file names none, and program)",
                 json);
    // When Parse yields an exit code, the command ends with it and lists nothing.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    return ListPorts(json, SystemSerialPorts());
}

}  // namespace nimbra::cli
