/*
 * Wraps a CLI11 App for one nimbra-cli command. Each registration method adds a CLI11 option and
 * records its help entry and name. Parse answers --help first, lets CLI11 read the options, then
 * sorts what is left into positionals or a usage error. Help lays the recorded entries out at a
 * fixed column with Wrapped. The free helpers pick where reports go and catch two outputs both
 * naming standard output.
 */
#include "tools/command_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>

#include "tools/exit_codes.h"

namespace nimbra::cli {

namespace {

// Where the options' descriptions start in the help.
constexpr std::size_t kHelpColumn = 21;

// CLI11's own messages, in the words the commands have always used.
std::string InOurWords(const std::string& message) {
    // For example, "--out: 1 required TEXT missing" becomes "--out needs a value"; any message not
    // matching the whole pattern passes unchanged.
    static const std::regex missingValue(R"(^(\S+): \d+ required \S* ?missing$)");
    std::smatch match;
    if (std::regex_match(message, match, missingValue)) return match[1].str() + " needs a value";
    return message;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

// When any output names standard output, reports go to stderr so they stay out of that data.
std::FILE* ReportStream(std::initializer_list<const std::string*> outputs) {
    return std::ranges::any_of(outputs, [](const std::string* file) { return IsStandardOutput(*file); })
               ? stderr
               : stdout;
}

std::optional<std::string> StandardOutputTwice(
    std::initializer_list<std::pair<const char*, const std::string*>> outputs) {
    std::vector<std::string> named;
    for (const auto& [option, file] : outputs)
        if (IsStandardOutput(*file)) named.emplace_back(option);
    // Only the first two options naming standard output are named in the message.
    if (named.size() < 2) return std::nullopt;
    return named[0] + " and " + named[1] + " both name standard output ('-'): give one of them a file";
}

// Greedy word wrap: runs of spaces become one, the first line counts from firstLineStart, and
// later lines start with indent spaces. A word too long for the width still goes alone on its
// line. With width 5 and indent 2, "aa bb cc" gives "aa bb\n  cc\n"; empty text gives "\n".
std::string Wrapped(const std::string& text, std::size_t firstLineStart, std::size_t indent,
                    std::size_t width) {
    std::string out;
    std::size_t column = firstLineStart;
    std::size_t lineWords = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        if (lineWords > 0 && column + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineWords = 0;
        }
        if (lineWords > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        ++lineWords;
        at = end;
    }
    return out + '\n';
}

std::string ExitStatusParagraph(const std::string& exitStatus) {
    return Wrapped("Exit status: " + exitStatus, 0, 0);
}

CommandOptions::CommandOptions(std::string command, std::string usage, std::string description,
                               std::string exitStatus)
    : command_(std::move(command)),
      usage_(std::move(usage)),
      description_(std::move(description)),
      exitStatus_(std::move(exitStatus)),
      app_(std::make_unique<CLI::App>("", "nimbra-cli " + command_)) {
    // --help is answered before anything is read, wherever it stands among the arguments.
    app_->set_help_flag();
    // Unknown options and the files are sorted out after parsing, to name the first one wrong.
    app_->allow_extras();
}

void CommandOptions::Value(const std::string& name, const std::string& valueName, const std::string& help,
                           std::function<void(const std::string&)> read) {
    app_->add_option_function<std::string>(name, std::move(read))
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The help shows the option with its value name, e.g. "--frames N".
    entries_.push_back({name + " " + valueName, help});
    names_.push_back(name);
}

void CommandOptions::Text(const std::string& name, const std::string& valueName, const std::string& help,
                          std::string& target) {
    Value(name, valueName, help, [&target](const std::string& text) { target = text; });
}

void CommandOptions::Integer(const std::string& name, const std::string& valueName, const std::string& help,
                             int min, int max, int& target) {
    Integer(name, valueName, help, min, max, [&target](int value) { target = value; });
}

void CommandOptions::Integer(const std::string& name, const std::string& valueName, const std::string& help,
                             int min, int max, std::function<void(int)> take) {
    Value(name, valueName, help, [name, min, max, take = std::move(take)](const std::string& text) {
        int value = 0;
        // The whole text must parse and fall within min to max inclusive: "12x" stops before the
        // end and is refused. Refuse throws, so take is never called with a bad value.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
            Refuse(name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", not " + Quoted(text));
        take(value);
    });
}

void CommandOptions::Number(const std::string& name, const std::string& valueName, const std::string& help,
                            double min, double max, double& target) {
    Number(name, valueName, help, min, max, [&target](double value) { target = value; });
}

void CommandOptions::Number(const std::string& name, const std::string& valueName, const std::string& help,
                            double min, double max, std::function<void(double)> take) {
    Value(name, valueName, help, [name, min, max, take = std::move(take)](const std::string& text) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The negated range test also refuses a NaN, which fails both comparisons.
        if (error != std::errc() || end != text.data() + text.size() || !(value >= min && value <= max))
            Refuse(name + " takes a number from " + std::to_string(static_cast<long long>(min)) +
                   " up, not " + Quoted(text));
        take(value);
    });
}

void CommandOptions::Flag(const std::string& name, const std::string& help, bool& target) {
    app_->add_flag(name, target);
    entries_.push_back({name, help});
    names_.push_back(name);
}

void CommandOptions::Positionals(std::vector<std::string>& target, std::size_t maxCount) {
    // Only a pointer is kept, so the vector must outlive Parse.
    positionals_ = &target;
    maxPositionals_ = maxCount;
}

void CommandOptions::HelpParagraph(const std::string& text) {
    // An entry with no names is printed as a wrapped paragraph in Help, not as an option line.
    entries_.push_back({"", text});
}

void CommandOptions::Refuse(const std::string& message) {
    // Thrown from inside the option callbacks and caught by Parse as a CLI11 ParseError, so the
    // message is reported as a usage error.
    throw CLI::ValidationError(message);
}

void CommandOptions::ReportMistake(const std::string& message) const {
    std::fprintf(stderr, "nimbra-cli %s: %s (see nimbra-cli %s --help)\n", command_.c_str(), message.c_str(),
                 command_.c_str());
}

std::optional<int> CommandOptions::Parse(std::span<const std::string_view> arguments) {
    // Help wins over every other argument, even ones that would fail to parse.
    if (std::ranges::any_of(arguments, [](std::string_view a) { return a == "--help" || a == "-h"; })) {
        const std::string help = Help();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return kExitOk;
    }
    // CLI11 takes the arguments from the back.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app_->parse(reversed);
    } catch (const CLI::ParseError& error) {
        ReportMistake(InOurWords(error.what()));
        return kExitUsage;
    }
    for (const std::string& argument : app_->remaining()) {
        // A lone "-" is not an option, so it can stand as a positional naming standard output.
        const bool option = argument.size() > 1 && argument.front() == '-';
        // The first unknown option, or the first argument past maxCount or when no positionals
        // were set up, is reported.
        if (option || !positionals_ || positionals_->size() >= maxPositionals_) {
            ReportMistake("unexpected argument " + Quoted(argument));
            return kExitUsage;
        }
        positionals_->push_back(argument);
    }
    // No value means parsing succeeded and the command should go on.
    return std::nullopt;
}

std::string CommandOptions::Help() const {
    std::string help = usage_ + "\n\n" + description_ + "\n\n";
    for (const HelpEntry& entry : entries_) {
        if (entry.names.empty()) {
            help += Wrapped(entry.text, 0, 0);
            continue;
        }
        std::string line = "  " + entry.names;
        // Names are padded to column 21: "  --out FILE" is 12 characters and gets 9 spaces. Names
        // reaching column 20 get two spaces instead, and their text starts later on the first
        // line.
        line += line.size() + 1 < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
        help += line + Wrapped(entry.text, line.size(), kHelpColumn);
    }
    // Padded by hand to the same column 21: 12 characters and 9 spaces.
    help += "  -h, --help         this help\n\n";
    return help + ExitStatusParagraph(exitStatus_);
}

std::vector<std::string> CommandOptions::OptionNames() const {
    // A copy of the names, in the order they were registered.
    return names_;
}

}  // namespace nimbra::cli
