#pragma once

#include <gtest/gtest.h>

#include <string>

#include "link/run_flags.h"

namespace nimbra::testing {

// Names a test that runs once per protocol after the protocol, as the protocol list shows it.
inline std::string ProtocolTestName(const ::testing::TestParamInfo<Protocol>& info) {
    switch (info.param) {
        case Protocol::Uart:
            return "Uart";
        case Protocol::I2c10Bit:
            return "I2c10Bit";
        case Protocol::I2c7Bit:
            return "I2c7Bit";
    }
    return "Protocol" + std::to_string(static_cast<int>(info.param));
}

}  // namespace nimbra::testing
