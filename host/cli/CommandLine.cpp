/*
 * Walks a command's arguments from left to right and checks them against the option table. Parse
 * tells operands from options, refuses an option whose mask lacks the command's flag, and leaves
 * the rest to Take, which moves the index past the option and its value and stores the value in
 * the slot of that option's id. The first error ends the walk and becomes the usage failure. The
 * getters only read those slots, so they are meant for use after Parse has returned nullopt.
 */
#include "host/cli/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/analysis/SpectrumAnalyzer.h"
#include "host/cli/CommandHelp.h"
#include "host/report/CommandError.h"

namespace host {

namespace {

// A lone dash and an empty argument are operands. A negative number looks like an option here,
// unless Take has already consumed it as a value.
bool IsOperand(const std::string& argument) {
    return argument == "-" || argument.empty() || argument[0] != '-';
}

// Reads `text` as the value of an Integer or Number option within its
// range: a whole number stays exact in `integer`, any number is in `number`.
bool ParseValue(const OptionSpec& option, const std::string& text, int64_t* integer, double* number) {
    // The conversions set errno on overflow but do not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    if (option.kind == ValueKind::Integer) {
        const long long value = std::strtoll(text.c_str(), &end, 10);
        *integer = value;
        *number = static_cast<double>(value);
        // Empty text leaves end at the terminating null and would pass as 0 without the first
        // test; "12x" stops at the x and fails. An overflow is clamped to the type's limit, so
        // ERANGE has to be tested apart from the range.
        return !text.empty() && *end == '\0' && errno != ERANGE &&
               value >= static_cast<int64_t>(option.min) && value <= static_cast<int64_t>(option.max);
    }
    // Decimal only: strtod would also take hexadecimal, "inf" and "nan".
    if (text.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    *number = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno != ERANGE && std::isfinite(*number) &&
           *number >= option.min && *number <= option.max;
}

// "play, listen and render": the commands that take `option`.
std::string CommandsTaking(const OptionSpec& option) {
    std::string names;
    const auto commands = CommandTable();
    size_t left = 0;
    for (const CommandSpec& command : commands) left += (option.commands & command.flag) ? 1 : 0;
    for (const CommandSpec& command : commands) {
        if (!(option.commands & command.flag)) continue;
        names += command.name;
        // Counts the names still to come: with three commands it is 2 after the first, giving a
        // comma, 1 after the second, giving "and", and 0 after the last.
        --left;
        names += left > 1 ? ", " : left == 1 ? " and " : "";
    }
    return names;
}

std::string SeeHelp(const CommandSpec& command) {
    return std::string(" (see pyrewick ") + command.name + " --help)";
}

}  // namespace

std::optional<int> CommandLine::Parse(const CommandSpec& command, int argc, char** argv) {
    std::string error;
    // The index moves in the body, because an option may use up one argument or two.
    for (int next = 1; next < argc && error.empty();) {
        const std::string argument = argv[next] ? argv[next] : "";
        const OptionSpec* option = IsOperand(argument) ? nullptr : FindOption(argument);
        if (IsOperand(argument)) {
            ++next;
            if (!command.actions.empty())
                words_.push_back(argument);
            else if (!command.takesAudio)
                error = "unexpected argument " + argument + SeeHelp(command);
            else if (!audio_.empty())
                error = "one audio file at most, not also " + argument;
            else
                audio_ = argument;
        } else if (!option) {
            error = "unknown option " + argument + SeeHelp(command);
        } else if (!(option->commands & command.flag)) {
            error = std::string("option ") + option->name + " is for " + CommandsTaking(*option) + ", not " +
                    command.name;
        } else if (Take(command, *option, argc, argv, &next, &error) && option->id == OptionId::Help) {
            // Help acts as soon as it is met: arguments after it are not looked at, while an error
            // before it has already ended the loop.
            PrintCommandHelp(command, stdout);
            return kExitDone;
        }
    }
    // LengthMicros looks at the seconds first, so with both given the frames would be ignored
    // without a word.
    if (error.empty() && Has(OptionId::Seconds) && Has(OptionId::Frames))
        error = "give --seconds or --frames, not both";
    if (!error.empty()) return Fail(command.name, error, kExitUsage);
    return std::nullopt;
}

bool CommandLine::Take(const CommandSpec& command, const OptionSpec& option, int argc, char** argv, int* next,
                       std::string* error) {
    const std::string argument = argv[(*next)++];
    // Only the long form splits, and at the first equals sign: --output=a=b gives the value a=b,
    // while a short option takes its value from the next argument.
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
    OptionValue& value = values_[static_cast<size_t>(option.id)];
    value.given = true;
    if (option.kind == ValueKind::None) {
        if (equals != std::string::npos) *error = std::string("option ") + option.name + " takes no value";
        return error->empty();
    }
    if (equals != std::string::npos) {
        value.text = argument.substr(equals + 1);
    } else if (*next < argc && argv[*next]) {
        // Taken whatever it looks like, so a value may begin with a dash, as -5 does.
        value.text = argv[(*next)++];
    } else {
        *error = "option " + argument + " needs a value" + SeeHelp(command);
        return false;
    }
    value.texts.push_back(value.text);
    if (option.kind != ValueKind::Integer && option.kind != ValueKind::Number) return true;
    if (!ParseValue(option, value.text, &value.integer, &value.number)) {
        *error = std::string("option ") + option.name + " takes " +
                 (option.kind == ValueKind::Integer ? "a whole number" : "a number") + " from " +
                 RangeText(option) + ", not '" + value.text + "'";
        return false;
    }
    return true;
}

std::optional<int64_t> CommandLine::Integer(OptionId id) const {
    if (!Has(id)) return std::nullopt;
    return Value(id).integer;
}

std::optional<double> CommandLine::Number(OptionId id) const {
    if (!Has(id)) return std::nullopt;
    return Value(id).number;
}

std::optional<int64_t> CommandLine::LengthMicros() const {
    // Rounded rather than cut off, since a product that falls just below a whole number would lose
    // a microsecond; 0.5 gives 500000.
    if (const auto seconds = Number(OptionId::Seconds)) return std::llround(*seconds * 1e6);
    if (const auto frames = Integer(OptionId::Frames)) return *frames * kPulseMicros;
    return std::nullopt;
}

}  // namespace host
