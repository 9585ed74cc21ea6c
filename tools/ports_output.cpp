/*
 * Formats the listed serial ports either as aligned text columns or as a JSON array. For text,
 * helpers render each port's USB id, holders and description, using "-" where the port tells
 * nothing. The JSON keeps the raw fields, with null for absent ids and pids. Both forms keep the
 * order of the input.
 */
#include "tools/ports_output.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

namespace nimbra::cli {

namespace {

std::string UsbId(const SystemSerialPort& port) {
    if (!port.vendorId || !port.productId) return "-";
    char text[16];
    // %04x pads each id to four hex digits, so vendor 0x403 and product 0x6001 give "0403:6001".
    std::snprintf(text, sizeof text, "%04x:%04x", *port.vendorId, *port.productId);
    return text;
}

std::string HolderText(const PortHolder& holder) {
    if (!holder.pid) return "a lock file naming no process";
    const std::string pid = "pid " + std::to_string(*holder.pid);
    return holder.program.empty() ? pid : holder.program + " (" + pid + ")";
}

std::string State(const ListedPort& listed) {
    if (listed.holders.empty()) return "free";
    std::string text = "held by ";
    for (std::size_t index = 0; index < listed.holders.size(); ++index) {
        if (index > 0) text += ", ";
        text += HolderText(listed.holders[index]);
    }
    return text;
}

std::string Description(const SystemSerialPort& port) {
    std::string text = port.description;
    // The manufacturer follows the description in parentheses, or stands alone when there is no
    // description: "USB Serial" and "Maker" give "USB Serial (Maker)".
    if (!port.manufacturer.empty()) text += text.empty() ? port.manufacturer : " (" + port.manufacturer + ")";
    return text.empty() ? "-" : text;
}

template <typename Value>
nlohmann::ordered_json OrNull(const std::optional<Value>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string PortsText(std::span<const ListedPort> ports) {
    constexpr std::size_t kColumns = 5;
    std::vector<std::array<std::string, kColumns>> rows;
    std::array<std::size_t, kColumns> widths{};
    for (const ListedPort& listed : ports) {
        const SystemSerialPort& port = listed.port;
        rows.push_back({port.path, UsbId(port), port.serialNumber.empty() ? "-" : port.serialNumber,
                        State(listed), Description(port)});
        // A first pass over all rows finds the longest cell of each column before anything is
        // written.
        for (std::size_t column = 0; column < kColumns; ++column)
            widths[column] = std::max(widths[column], rows.back()[column].size());
    }
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t column = 0; column + 1 < kColumns; ++column) {
            text += row[column];
            // Each column but the last is padded to its width plus two spaces, so a 10-character
            // path in a column 12 wide gets 4 spaces.
            text.append(widths[column] - row[column].size() + 2, ' ');
        }
        // The last column is not padded, so lines carry no trailing spaces.
        text += row[kColumns - 1];
        text += '\n';
    }
    return text;
}

std::string PortsJson(std::span<const ListedPort> ports) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const ListedPort& listed : ports) {
        const SystemSerialPort& port = listed.port;
        nlohmann::ordered_json holders = nlohmann::ordered_json::array();
        for (const PortHolder& holder : listed.holders)
            holders.push_back({{"pid", OrNull(holder.pid)}, {"program", holder.program}});
        array.push_back({{"path", port.path},
                         {"name", port.name},
                         {"vendor_id", OrNull(port.vendorId)},
                         {"product_id", OrNull(port.productId)},
                         {"description", port.description},
                         {"manufacturer", port.manufacturer},
                         {"serial_number", port.serialNumber},
                         {"held", !listed.holders.empty()},
                         {"holders", std::move(holders)}});
    }
    // A USB string that is not UTF-8 must not cost the whole list.
    return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

}  // namespace nimbra::cli
