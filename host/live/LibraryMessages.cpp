/*
 * Hands ALSA and SDL one callback each, and both end in the same printing function, which stays
 * silent unless the verbose flag is set. The flag is stored before the callbacks go in, so no
 * message is judged by an older choice.
 */
#include "host/live/LibraryMessages.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>

namespace host {
namespace {

bool gVerbose = false;

void Show(const char* library, const char* text) {
    if (gVerbose) std::fprintf(stderr, "pyrewick: %s: %s\n", library, text);
}

// ALSA's error handler; SDL loads the same libasound, so it reaches SDL's
// use of ALSA too.
void AlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
    if (!gVerbose) return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    char whole[768];
    // With error 0 the last two strings are empty; otherwise the line ends in a colon and ALSA's
    // text for the code.
    std::snprintf(whole, sizeof whole, "%s:%d (%s) %s%s%s", file, line, function, text, error ? ": " : "",
                  error ? snd_strerror(error) : "");
    Show("ALSA", whole);
}

void SdlMessage(void*, int, SDL_LogPriority, const char* message) {
    Show("SDL", message);
}

}  // namespace

void RouteLibraryMessages(bool verbose) {
    gVerbose = verbose;
    snd_lib_error_set_handler(&AlsaMessage);
    SDL_LogSetOutputFunction(&SdlMessage, nullptr);
}

}  // namespace host
