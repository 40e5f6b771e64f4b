/*
 * Walks the arguments with a cursor: Next makes one current, Is and IsPositional classify it, and
 * Value may move the cursor past a further one. The first error sticks and makes Next return
 * false, so a caller must look at Failed after its loop to tell an error from the end.
 */
#include "host/cli/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {

Options::Options(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i] ? argv[i] : "");
}

bool Options::Next() {
    if (Failed() || next_ >= arguments_.size()) return false;
    current_ = arguments_[next_++];
    return true;
}

bool Options::Is(const char* name, const char* alias) const {
    if (alias && current_ == alias) return true;
    const size_t length = std::strlen(name);
    // The character after the name decides: "--zoom=2" is --zoom, "--zoomer" is not.
    return current_.compare(0, length, name) == 0 && (current_.size() == length || current_[length] == '=');
}

std::optional<std::string> Options::Value() {
    const size_t equals = current_.find('=');
    // "--name=" yields an empty value, not an error.
    if (current_.rfind("--", 0) == 0 && equals != std::string::npos) return current_.substr(equals + 1);
    if (next_ >= arguments_.size()) {
        Fail("option " + current_ + " needs a value");
        return std::nullopt;
    }
    return arguments_[next_++];
}

bool Options::IsPositional() const {
    // A lone "-" counts as an operand, as does an empty argument.
    return current_ == "-" || current_.empty() || current_[0] != '-';
}

std::optional<int64_t> Options::Integer(const std::string& text, const char* name, int64_t min, int64_t max) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // `end` must reach the terminator, so "8x" is refused.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max) {
        Fail(std::string("option ") + name + " takes a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not '" + text + "'");
        return std::nullopt;
    }
    return value;
}

std::optional<double> Options::Number(const std::string& text, const char* name, double min, double max) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod accepts "nan", which would pass both range comparisons.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < min ||
        value > max) {
        Fail(std::string("option ") + name + " takes a number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not '" + text + "'");
        return std::nullopt;
    }
    return value;
}

void Options::Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

}  // namespace host
