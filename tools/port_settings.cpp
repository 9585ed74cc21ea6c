/*
 * Registers the four serial-port options shared by every command that opens a port. Each option
 * writes straight into the caller's PortSettings, so those settings must outlive parsing.
 */
#include "tools/port_settings.h"

namespace nimbra::cli {

void AddPortOptions(CommandOptions& options, PortSettings& settings) {
    options.Text("--port", "PORT",
                 "the serial device, e.g. /dev/ttyUSB0 or ttyUSB0, or the path that 'nimbra-cli sim' prints",
                 settings.port);
    options.Integer("--baud", "RATE", "line speed (default 115200)", 1, 4000000, settings.baudRate);
    options.Value("--protocol", "NAME",
                  "uart (default): the controller streams frames; i2c10 or i2c7: a serial-to-I2C bridge "
                  "board with 10- or 7-bit addressing, polled for the touch points (i2c10) or the raw "
                  "array (i2c7)",
                  [&settings](const std::string& name) {
                      // Each name maps to one Protocol value; any other name is refused with the
                      // accepted names, and settings.protocol is not assigned in that branch.
                      if (name == "uart") {
                          settings.protocol = Protocol::Uart;
                      } else if (name == "i2c10") {
                          settings.protocol = Protocol::I2c10Bit;
                      } else if (name == "i2c7") {
                          settings.protocol = Protocol::I2c7Bit;
                      } else {
                          CommandOptions::Refuse("--protocol takes uart, i2c10 or i2c7, not '" + name + "'");
                      }
                  });
    // Accepted from 0 to 100; without the option, PortSettings' default of 0 stays.
    options.Integer("--model", "N", "model list index for the bridge's set-device command (default 0)", 0,
                    100, settings.model);
}

}  // namespace nimbra::cli
