#include "tools/port_settings.h"

namespace nimbra::cli {

bool ReadPortOption(OptionReader& reader, PortSettings& settings) {
    if (reader.Is("--port")) {
        settings.port = reader.Text();
    } else if (reader.Is("--baud")) {
        settings.baudRate = reader.Integer(1, 4000000);
    } else if (reader.Is("--protocol")) {
        const std::string name = reader.Text();
        if (name == "uart") {
            settings.protocol = Protocol::Uart;
        } else if (name == "i2c10") {
            settings.protocol = Protocol::I2c10Bit;
        } else if (name == "i2c7") {
            settings.protocol = Protocol::I2c7Bit;
        } else {
            reader.Fail("--protocol takes uart, i2c10 or i2c7");
        }
    } else if (reader.Is("--model")) {
        settings.model = reader.Integer(0, 100);
    } else {
        return false;
    }
    return true;
}

}  // namespace nimbra::cli
