#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nimbra::cli {

// True when the arguments ask for the command's help ("--help" or "-h" anywhere among them).
bool AsksForHelp(std::span<const std::string_view> arguments);

// Walks "--name value" arguments of one command and reports the first mistake on standard error.
class OptionReader {
  public:
    OptionReader(std::string_view command, std::span<const std::string_view> arguments)
        : command_(command), arguments_(arguments) {}

    // Moves to the next option; false at the end or after a mistake.
    bool Next();
    bool Is(std::string_view name) const { return !failed_ && arguments_[index_] == name; }
    // The value behind the current option.
    std::string Text();
    int Integer(int min, int max);
    double Number(double min, double max);

    void Fail(const std::string& message);
    void Unknown() { Fail("unexpected argument '" + std::string(arguments_[index_]) + "'"); }
    bool Failed() const { return failed_; }

  private:
    std::string_view command_;
    std::span<const std::string_view> arguments_;
    std::size_t index_ = 0;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace nimbra::cli
