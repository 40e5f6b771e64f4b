// A command's arguments read against the option table: each option it
// takes, checked for its kind and range, and its AUDIO operand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/OptionTable.h"

namespace host {

class CommandLine {
public:
    // Reads the arguments of `command` (argv[0] is its name). --help prints
    // the command's usage on standard output; an option the command does not
    // take, a missing or bad value, or a stray operand prints one line on
    // standard error. Returns the exit status to stop with (0 after --help,
    // 2 for bad usage), or nullopt to go on.
    std::optional<int> Parse(const CommandSpec& command, int argc, char** argv);

    bool Has(OptionId id) const { return Value(id).given; }
    // The option's argument as given, the last one when it was given more
    // than once; empty when the option is absent.
    const std::string& Text(OptionId id) const { return Value(id).text; }
    // Every argument of the option, in order.
    const std::vector<std::string>& Texts(OptionId id) const { return Value(id).texts; }
    // The value of an Integer or Number option, when given.
    std::optional<int64_t> Integer(OptionId id) const;
    std::optional<double> Number(OptionId id) const;
    // The AUDIO operand; empty when none.
    const std::string& Audio() const { return audio_; }
    // The operands of a command with actions, in order.
    const std::vector<std::string>& Words() const { return words_; }
    // The length --seconds or --frames asks for, in microseconds.
    std::optional<int64_t> LengthMicros() const;

private:
    struct OptionValue {
        bool given = false;
        std::string text;
        std::vector<std::string> texts;
        int64_t integer = 0;
        double number = 0;
    };

    const OptionValue& Value(OptionId id) const { return values_[static_cast<size_t>(id)]; }
    // Takes the option at argv[*next]; false with *error set when it is bad.
    bool Take(const CommandSpec& command, const OptionSpec& option, int argc, char** argv, int* next,
              std::string* error);

    std::array<OptionValue, kOptionCount> values_{};
    std::string audio_;
    std::vector<std::string> words_;
};

}  // namespace host
