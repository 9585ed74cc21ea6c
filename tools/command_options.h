#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbra::cli {

// The options of one nimbra-cli command, parsed by CLI11, and the help made from the same entries, so
// that every command answers --help, mistakes and exit codes alike. A value that does not read is
// refused in the user's words through Refuse, inside the reading function.
class CommandOptions {
  public:
    // usage: the "Usage: ..." lines; description: the paragraphs between usage and options;
    // exitStatus: when the command returns 0, 1, 2 and 3, as a sentence after "Exit status: ".
    CommandOptions(std::string command, std::string usage, std::string description, std::string exitStatus);

    // "--name VALUE" read by read (which refuses what does not read).
    void Value(const std::string& name, const std::string& valueName, const std::string& help,
               std::function<void(const std::string&)> read);
    void Text(const std::string& name, const std::string& valueName, const std::string& help,
              std::string& target);
    void Integer(const std::string& name, const std::string& valueName, const std::string& help, int min,
                 int max, int& target);
    void Integer(const std::string& name, const std::string& valueName, const std::string& help, int min,
                 int max, std::function<void(int)> take);
    void Number(const std::string& name, const std::string& valueName, const std::string& help, double min,
                double max, double& target);
    void Number(const std::string& name, const std::string& valueName, const std::string& help, double min,
                double max, std::function<void(double)> take);
    void Flag(const std::string& name, const std::string& help, bool& target);
    // Arguments that are no option, in order (files); more than maxCount are refused.
    void Positionals(std::vector<std::string>& target, std::size_t maxCount);
    // A paragraph of its own among the options' help, e.g. before a group of options.
    void HelpParagraph(const std::string& text);

    // nullopt when the command is to run with what was read; otherwise its exit code: 0 after the help
    // (asked for with --help or -h anywhere), 2 after the mistake on standard error.
    std::optional<int> Parse(std::span<const std::string_view> arguments);
    // Says "nimbra-cli COMMAND: message (see nimbra-cli COMMAND --help)" on standard error.
    void ReportMistake(const std::string& message) const;

    std::string Help() const;
    // The names of the options, as completion offers them.
    std::vector<std::string> OptionNames() const;

    // Called by a reading function for a value that does not read.
    [[noreturn]] static void Refuse(const std::string& message);

  private:
    struct HelpEntry {
        std::string names;  // "--csv FILE"; empty for a paragraph
        std::string text;
    };
    std::string command_;
    std::string usage_;
    std::string description_;
    std::string exitStatus_;
    std::unique_ptr<CLI::App> app_;
    std::vector<HelpEntry> entries_;
    std::vector<std::string> names_;
    std::vector<std::string>* positionals_ = nullptr;
    std::size_t maxPositionals_ = 0;
};

// "-" as an output file: standard output.
inline bool IsStandardOutput(const std::string& file) {
    return file == "-";
}

// Where a command's own text goes: standard output, unless one of the outputs is written there.
std::FILE* ReportStream(std::initializer_list<const std::string*> outputs);

// The mistake when more than one of the named outputs is "-": they would mix on standard output.
std::optional<std::string> StandardOutputTwice(
    std::initializer_list<std::pair<const char*, const std::string*>> outputs);

// The words of text in lines of at most width characters, every line after the first indented by
// indent spaces, each line ended by a newline.
std::string Wrapped(const std::string& text, std::size_t firstLineStart, std::size_t indent,
                    std::size_t width = 100);

// The help's closing paragraph, shared by nimbra-cli and its commands.
std::string ExitStatusParagraph(const std::string& exitStatus);

}  // namespace nimbra::cli
