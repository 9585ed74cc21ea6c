// The sim command on its own, so that its tests need not wait for the whole command-line tool.
#include <string_view>
#include <vector>

#include "tools/sim_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return nimbra::cli::RunSim(arguments);
}
