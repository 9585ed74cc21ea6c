/*
 * Turns the I2C panel's edited texts into the values in I2cValues and writes each one to the
 * settings file under the Nimbra section. SavedTexts goes the other way, rebuilding the field
 * texts from the settings and using the defaults for keys never saved. The five address fields
 * index the key table, the default table and the value list by the same position, so all three
 * must stay in the same order.
 */
#include "app/i2c_panel.h"

#include <cstdio>

#include "settings/settings_location.h"

namespace nimbra {

namespace {

constexpr std::array<const char*, I2cPanel::kAddressFields> kAddressKeys = {
    "addr_7bit", "addr_7bit2", "addr_7bit3", "addr_7bit4", "addr_7bit5"};
// These line up with kAddressKeys by position.
constexpr std::array<int, I2cPanel::kAddressFields> kAddressDefaults = {142, 128, 129, 130, 131};

std::string TwoHexDigits(int value) {
    char text[16];
    // %2.2x writes at least two lower-case digits, so 5 becomes "05"; a value above 0xff gives
    // more than two.
    std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(value));
    return text;
}

// field must already be 0 to 4, since it indexes the array directly; OnAddressChanged checks the
// range before calling.
std::atomic<int>& AddressValue(I2cValues& values, int field) {
    std::atomic<int>* fields[] = {&values.addr7bit, &values.addr7bit2, &values.addr7bit3, &values.addr7bit4,
                                  &values.addr7bit5};
    return *fields[field];
}

}  // namespace

I2cPanel::FieldTexts I2cPanel::SavedTexts() const {
    FieldTexts texts;
    for (int field = 0; field < kAddressFields; ++field)
        texts.addresses[field] =
            TwoHexDigits(settings_.GetInt(kNimbraSection, kAddressKeys[field], kAddressDefaults[field]));
    texts.readLength = std::to_string(settings_.GetInt(kNimbraSection, "7bitByte", 8));
    texts.byteIndex = std::to_string(settings_.GetInt(kNimbraSection, "7bitByteIndex", 0));
    texts.write1 = TwoHexDigits(settings_.GetInt(kNimbraSection, "7bitWrite1", 0));
    texts.write2 = TwoHexDigits(settings_.GetInt(kNimbraSection, "7bitWrite2", 0));
    return texts;
}

void I2cPanel::OnAddressChanged(int field, std::string_view text) {
    if (field < 0 || field >= kAddressFields) return;
    const int value = ParseHexPrefix(text);
    AddressValue(values_, field) = value;
    settings_.WriteInt(kNimbraSection, kAddressKeys[field], value);
}

void I2cPanel::OnReadLengthChanged(std::string_view text) {
    values_.readLength = ParseDecimalPrefix(text);
    settings_.WriteInt(kNimbraSection, "7bitByte", values_.readLength);
}

void I2cPanel::OnByteIndexChanged(std::string_view text) {
    values_.byteIndex = ParseDecimalPrefix(text);
    settings_.WriteInt(kNimbraSection, "7bitByteIndex", values_.byteIndex);
}

void I2cPanel::OnSend(std::string_view write1, std::string_view write2) {
    const int first = ParseHexPrefix(write1);
    const int second = ParseHexPrefix(write2);
    // Both parsed values go over together as one pending write, and are then saved.
    values_.SetPendingWrite(first, second);
    settings_.WriteInt(kNimbraSection, "7bitWrite1", first);
    settings_.WriteInt(kNimbraSection, "7bitWrite2", second);
}

}  // namespace nimbra
