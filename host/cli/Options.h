// A small command-line reader: options with values (`--name VALUE` or
// `--name=VALUE`), switches, and positional arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

class Options {
public:
    Options(int argc, char** argv);

    // Takes the next argument. False at the end.
    bool Next();
    // The current argument is this option (`--name`, `--name=...`, or one of
    // the aliases such as `-o`).
    bool Is(const char* name, const char* alias = nullptr) const;
    // The value of the current option: its `=VALUE` part or the next
    // argument. Sets the error when there is none.
    std::optional<std::string> Value();
    // The current argument is not an option.
    bool IsPositional() const;
    const std::string& Current() const { return current_; }

    // Parses a whole number within [min, max] for option `name`; sets the
    // error otherwise.
    std::optional<int64_t> Integer(const std::string& text, const char* name, int64_t min, int64_t max);
    std::optional<double> Number(const std::string& text, const char* name, double min, double max);

    void Fail(const std::string& message);
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    std::vector<std::string> arguments_;
    size_t next_ = 1;
    std::string current_;
    std::string error_;
};

}  // namespace host
