// ALSA's and SDL's own messages. Both libraries print to standard error on
// their own (with no sound card ALSA prints a dozen lines while SDL probes
// for an output), where the live commands already say in one line of their
// own what went wrong. One handler takes both: it shows them, with the
// library's name, only when asked to.
#pragma once

namespace host {

// Routes ALSA's and SDL's messages to standard error when `verbose`, else
// nowhere. Call it first, before SDL starts.
void RouteLibraryMessages(bool verbose);

}  // namespace host
