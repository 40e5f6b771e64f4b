/*
 * Prints one-line messages for the user on standard error: Tell, Fail and Warn all go through
 * PrintLine, and Fail hands back the status so that a caller can print and return in one
 * statement.
 */
#include "host/report/CommandError.h"

#include <cstdio>

namespace host {

namespace {

void PrintLine(std::string_view command, std::string_view prefix, std::string_view message) {
    // A string_view need not end in a null character, so each is printed with its length.
    std::fprintf(stderr, "pyrewick %.*s: %.*s%.*s\n", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(message.size()),
                 message.data());
}

}  // namespace

void Tell(std::string_view command, std::string_view message) {
    PrintLine(command, "", message);
}

int Fail(std::string_view command, std::string_view message, int status) {
    Tell(command, message);
    return status;
}

void Warn(std::string_view command, std::string_view message) {
    PrintLine(command, "warning: ", message);
}

}  // namespace host
