/*
 * Reads one command's arguments one option at a time and reports only the first mistake. Next
 * advances the cursor, and Text consumes the following argument as the current option's value.
 * Integer and Number parse that value within bounds. Any failure sets failed_, after which Next
 * ends the caller's loop and the parsers return min.
 */
#include "tools/option_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace nimbra::cli {

bool AsksForHelp(std::span<const std::string_view> arguments) {
    return std::ranges::any_of(
        arguments, [](std::string_view argument) { return argument == "--help" || argument == "-h"; });
}

bool OptionReader::Next() {
    if (failed_) return false;
    // The first call stays on argument 0; later calls step past the option and past any value Text
    // consumed.
    if (started_) ++index_;
    started_ = true;
    return index_ < arguments_.size();
}

std::string OptionReader::Text() {
    const std::string_view option = arguments_[index_];
    if (index_ + 1 >= arguments_.size()) {
        Fail(std::string(option) + " needs a value");
        return {};
    }
    return std::string(arguments_[++index_]);
}

int OptionReader::Integer(int min, int max) {
    // The option's name is captured here because Text moves index_ onto the value.
    const std::string_view option = arguments_[index_];
    const std::string text = Text();
    if (failed_) return min;
    int value = 0;
    // The whole text must parse: "12x" stops early, so end falls short and the value is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        Fail(std::string(option) + " takes a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not '" + text + "'");
        return min;
    }
    return value;
}

double OptionReader::Number(double min, double max) {
    const std::string_view option = arguments_[index_];
    const std::string text = Text();
    if (failed_) return min;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        Fail(std::string(option) + " takes a number from " + std::to_string(static_cast<long long>(min)) +
             " up, not '" + text + "'");
        return min;
    }
    return value;
}

void OptionReader::Fail(const std::string& message) {
    // Later calls print nothing, so a cascade of errors shows as one line.
    if (failed_) return;
    failed_ = true;
    std::fprintf(stderr, "nimbra-cli %.*s: %s (see nimbra-cli %.*s --help)\n",
                 static_cast<int>(command_.size()), command_.data(), message.c_str(),
                 static_cast<int>(command_.size()), command_.data());
}

}  // namespace nimbra::cli
