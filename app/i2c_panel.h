#pragma once

#include <array>
#include <string>
#include <string_view>

#include "link/i2c_values.h"
#include "settings/settings_file.h"

namespace nimbra {

// The I2C panel's fields: each change is parsed into the value the bridge worker uses and saved.
class I2cPanel {
  public:
    static constexpr int kAddressFields = 5;

    struct FieldTexts {
        std::array<std::string, kAddressFields> addresses;
        std::string readLength;
        std::string byteIndex;
        std::string write1;
        std::string write2;
    };

    I2cPanel(SettingsFile& settings, I2cValues& values) : settings_(settings), values_(values) {}

    // The fields' texts as the saved values show them: addresses and writes as two lower-case
    // hexadecimal digits, lengths in decimal.
    FieldTexts SavedTexts() const;

    void OnAddressChanged(int field, std::string_view text);
    void OnReadLengthChanged(std::string_view text);
    void OnByteIndexChanged(std::string_view text);
    // SEND: the two WRITE fields become a write for the next poll.
    void OnSend(std::string_view write1, std::string_view write2);

  private:
    SettingsFile& settings_;
    I2cValues& values_;
};

}  // namespace nimbra
