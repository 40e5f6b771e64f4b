/*
 * Describes the command line as constant tables and answers questions about them: a typed name is
 * turned into a pointer to its row, an OptionId into a reference, and a row's limits and kind into
 * text. Options and commands are tied by bits, so one option row can serve several commands, and
 * the settings command points to its own table of actions. The order of the option rows matters,
 * because Option uses the id as an index; a compile-time check guards it. The tables are constexpr
 * with static storage, so the spans, pointers and references handed out stay valid for the whole
 * run.
 */
#include "host/cli/OptionTable.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace host {

namespace {

// Groups of CommandFlag bits that option rows share: with play 1, listen 2 and render 4, this one
// is 7. An option that belongs here reaches all three commands through one row.
constexpr unsigned kAddOn = kPlay | kListen | kRender;
// Render 4 and analyze 8 make 12. Rows widen a group with a further bit: kPlay | kWriters is 13,
// which gives --seconds and --frames to play but not to listen.
constexpr unsigned kWriters = kRender | kAnalyze;
// A new command needs its bit added here too, or the --help row will not cover it.
constexpr unsigned kAll = kPlay | kListen | kRender | kAnalyze | kSettings;

// A day: long enough for any sound, short enough that microseconds fit.
constexpr double kMaxSeconds = 24.0 * 60 * 60;
// The pulses of a day, 16,777 us each, rounded up.
constexpr double kMaxFrames = 5'149'908;
// Far from overflow when the clock advances by a day of pulses.
constexpr double kMaxClockStart = 4'611'686'018'427'387'904.0;  // 2^62

// One row per OptionId, in the order of the enum. The two numbers after the kind are limits that
// count only for Integer and Number; rows of the other kinds put 0, 0 there. Integer limits are
// stored as double as well, which loses nothing even for 2^62, a power of two. Long help texts are
// adjacent literals that the compiler joins, so each piece must carry its own space at the seam.
constexpr OptionSpec kOptions[] = {
    {OptionId::Help, "--help", "-h", "", ValueKind::None, 0, 0, kAll, "show this help and stop"},
    {OptionId::SettingsDir, "--settings-dir", "", "DIR", ValueKind::Directory, 0, 0, kAddOn | kSettings,
     "where the settings file lives (default: $XDG_CONFIG_HOME/pyrewick, else ~/.config/pyrewick, made "
     "with mode 0700)"},
    {OptionId::Plugin, "--plugin", "", "PATH", ValueKind::File, 0, 0, kAddOn,
     "the add-on to load (default: vis_Pyrewick.so beside this program, else in its private library folder "
     "once installed)"},
    {OptionId::Zoom, "--zoom", "", "N", ValueKind::Integer, 1, 8, kAddOn,
     "draw the picture N times larger, pixels kept sharp (render's default: 2 for .mp4, .mkv and .webm, "
     "whose colour is kept once per 2 x 2 pixels; 1 for .gif and .png)"},
    {OptionId::Size, "--size", "", "WxH", ValueKind::Name, 0, 0, kRender,
     "make frames of W x H pixels (both even, at least 276x116), or 720p, 1080p, square (1080x1080), "
     "vertical (1080x1920): the picture enlarged by the largest whole factor that fits, pixels kept sharp, "
     "centred on the background; not with --zoom"},
    {OptionId::Background, "--background", "", "COLOR/IMAGE", ValueKind::File, 0, 0, kRender,
     "what surrounds the picture in a --size frame: a colour #rrggbb (default: black) or an image file, "
     "scaled to cover the frame (not in a .gif)"},
    {OptionId::Output, "--output", "-o", "FILE", ValueKind::File, 0, 0, kWriters,
     "where to write: render makes FILE.mp4, .mkv or .webm (a video with sound, by ffmpeg), .gif (a "
     "silent one) or .png (the last picture); analyze writes the level records ('-' for standard "
     "output). The file appears only when complete"},
    {OptionId::Yes, "--yes", "-y", "", ValueKind::None, 0, 0, kWriters | kSettings,
     "replace the output (the FILE of settings export) if it exists"},
    {OptionId::Seconds, "--seconds", "", "S", ValueKind::Number, 0.001, kMaxSeconds, kPlay | kWriters,
     "the length: the first S seconds (default: the whole input; the demo lasts 15 s). A render or "
     "analysis longer than its input gives the pulses past its end no data"},
    {OptionId::Frames, "--frames", "", "N", ValueKind::Integer, 1, kMaxFrames, kPlay | kWriters,
     "the length in pulses of 16,777 us, instead of --seconds"},
    {OptionId::Quiet, "--quiet", "-q", "", ValueKind::None, 0, 0, kWriters,
     "no progress bar (one shows only on a terminal)"},
    {OptionId::Levels, "--levels", "", "FILE", ValueKind::File, 0, 0, kRender,
     "ready-made levels instead of AUDIO: consecutive 72-byte records, band 0 first, record k handed "
     "over just before pulse k; a partial record at the end is ignored with a warning ('-' for standard "
     "input)"},
    {OptionId::DumpBitmaps, "--dump-bitmaps", "", "FILE", ValueKind::File, 0, 0, kRender,
     "append every composed 280x120 frame to FILE: 134,400 bytes a frame, rows top to bottom, bytes "
     "blue, green, red, alpha ('-' for standard output)"},
    {OptionId::DumpWindow, "--dump-window", "", "FILE", ValueKind::File, 0, 0, kRender,
     "append what the window shows after each pulse to FILE: the frame scaled onto the 276x116 window "
     "as the screen shows it, 128,064 bytes a frame, in the same order ('-' for standard output)"},
    {OptionId::ClockStart, "--clock-start", "", "USEC", ValueKind::Integer, 0, kMaxClockStart, kRender,
     "the virtual clock's first reading, which seeds the effects' random tables (default: the real "
     "clock)"},
    {OptionId::NoMmx, "--no-mmx", "", "", ValueKind::None, 0, 0, kRender,
     "press Command+M before the first pulse"},
    {OptionId::UpsideDown, "--upside-down", "", "", ValueKind::None, 0, 0, kRender,
     "press Command+U before the first pulse"},
    {OptionId::Device, "--device", "", "NAME", ValueKind::Name, 0, 0, kListen,
     "the capture device to listen to (default: the monitor of the default output, else the default "
     "input)"},
    {OptionId::ListDevices, "--list-devices", "", "", ValueKind::None, 0, 0, kListen,
     "list the capture devices and stop"},
    {OptionId::Fifo, "--fifo", "", "PATH", ValueKind::File, 0, 0, kListen,
     "show the raw PCM another program writes to the FIFO at PATH, such as MPD's fifo output, instead "
     "of a capture device; silent while no one writes to it"},
    {OptionId::Format, "--format", "", "RATE:BITS:CHANNELS", ValueKind::Name, 0, 0, kListen,
     "the FIFO's sample rate, bits (16, 24, 32, or f for float) and channels, in MPD's notation "
     "(default: 44100:16:2)"},
    {OptionId::Settings, "--settings", "", "FILE", ValueKind::File, 0, 0, kAddOn,
     "settings for this run only, never saved: a text file as 'pyrewick settings' prints them (keys left "
     "out keep their saved values) or a 181-byte settings file"},
    {OptionId::Set, "--set", "", "KEY=VALUE", ValueKind::Setting, 0, 0, kAddOn,
     "change one setting for this run only, after --settings; repeatable: --set mode=bars --set "
     "bars.effect=wind"},
    {OptionId::Verbose, "--verbose", "", "", ValueKind::None, 0, 0, kPlay | kListen,
     "also show what the sound and display libraries (ALSA, SDL) say; without it only the program's own "
     "one-line warnings"},
};

// The table is indexed by OptionId.
constexpr bool InIdOrder() {
    // A row that is swapped, doubled or left out in the middle shows up here as an id that differs
    // from its index.
    for (size_t i = 0; i < std::size(kOptions); ++i)
        if (static_cast<size_t>(kOptions[i].id) != i) return false;
    // The loop alone would accept a table cut short at the end: without the Verbose row, 23 rows
    // would still match their indexes, but kOptionCount is 24. The count is derived from Verbose,
    // so that enumerator has to stay last.
    return std::size(kOptions) == kOptionCount;
}
// Turns a misplaced row into a build error; otherwise Option would quietly return the wrong
// option's row.
static_assert(InIdOrder());

// Must come before kCommands, whose settings row holds a span over this array. The "(none)" entry
// is not a word to type: it describes the command run without an action.
constexpr ActionSpec kSettingsActions[] = {
    {"(none)", "print the saved settings as text, one section per display mode"},
    {"set KEY=VALUE ...", "change keys: mode=bars, bars.effect=wind, bars.low-color=#ff8000"},
    {"reset", "back to the defaults"},
    {"export FILE", "write the settings as text to FILE"},
    {"import FILE", "read a text file (keys left out keep their saved values) or a 181-byte settings file"},
};

// The name is what FindCommand compares. The command functions look themselves up by a constant of
// their own and dereference the result at once, so a name changed here must change there too. An
// empty {} at the end means the command has no action words.
constexpr CommandSpec kCommands[] = {
    {kPlay,
     "play",
     "[AUDIO] [options]",
     "play a sound (the demo by default) with the visualiser on the desktop",
     "Plays AUDIO and shows it in the visualiser's window. In a terminal: space pauses, left and right "
     "seek 5 s, p opens the preferences, a shows About, q quits.",
     true,
     {}},
    {kListen,
     "listen",
     "[options]",
     "show what an audio capture device hears (the desktop's sound by default)",
     "Shows what an audio capture device hears in the visualiser's window; by default the monitor of the "
     "default output (PulseAudio, PipeWire), else the default input; or what a program such as MPD writes "
     "to a FIFO. In a terminal: space pauses the "
     "picture, p opens the preferences, a shows About, q quits.",
     false,
     {}},
    {kRender,
     "render",
     "[AUDIO | --levels FILE] (-o FILE | --dump-bitmaps FILE | --dump-window FILE) [options]",
     "run the visualiser headlessly and write its frames",
     "Runs the visualiser headlessly, one pulse per frame (16,777 us apart), on the spectrum of AUDIO or "
     "of ready-made levels, and writes what its window shows.",
     true,
     {}},
    {kAnalyze,
     "analyze",
     "[AUDIO] -o FILE [options]",
     "write the levels the host would hand the visualiser",
     "Writes the spectrum levels the host hands the plug-in: one 72-byte record per pulse (16,777 us "
     "apart), band 0 first, as 'pyrewick render --levels' reads them.",
     true,
     {}},
    {kSettings, "settings", "[set KEY=VALUE ... | reset | export FILE | import FILE] [options]",
     "show the saved settings as text, or change them",
     "Shows the saved settings as text, or changes them: the new file is written beside the old one, "
     "then renamed. A change is refused while 'pyrewick play' or 'listen' runs on the same settings "
     "directory, since it saves the settings when it closes, and when the settings file is a symbolic "
     "link.",
     false, kSettingsActions},
};

// Text for the reader only; the statuses themselves come from the constants the commands return,
// so the two must be kept in agreement by hand. They are strings because "128+N" is a rule, not a
// number: SIGINT is signal 2, hence 130, and SIGTERM, signal 15, gives 143.
constexpr ExitStatusSpec kExitStatuses[] = {
    {"0", "done; also play and listen ended by Ctrl+C, SIGTERM or SIGHUP, which end them like Close"},
    {"1", "a failure while working (a write error, ffmpeg failing), or settings that cannot be changed now"},
    {"2", "bad usage or bad input"},
    {"128+N", "a render or an analysis interrupted by signal N (130 for Ctrl+C)"},
};

}  // namespace

// The span views the table itself, without a copy, in OptionId order.
std::span<const OptionSpec> OptionTable() {
    return kOptions;
}

// The actions spans inside the rows also view static data, so a copied CommandSpec remains usable.
std::span<const CommandSpec> CommandTable() {
    return kCommands;
}

// The rows run from success to interruption, in the order a listing would print them.
std::span<const ExitStatusSpec> ExitStatusTable() {
    return kExitStatuses;
}

// Constant-time and without a bounds check: it relies on InIdOrder and on `id` being a declared
// enumerator, so a number cast to OptionId must be checked by the caller first.
const OptionSpec& Option(OptionId id) {
    return kOptions[static_cast<size_t>(id)];
}

// An exact, case-sensitive match by content, since comparing a string_view with a char pointer
// compares the characters: "play" is found, "Play" and "pl" are not.
const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands)
        if (name == command.name) return &command;
    // Callers that pass text typed by the user have to expect this null.
    return nullptr;
}

// The result says only that the option exists, not that the command at hand takes it; that is in
// the row's commands bits.
const OptionSpec* FindOption(std::string_view argument) {
    // Only long options are cut at '=': "--zoom=2" becomes "--zoom", while "-o=x" stays whole and
    // matches nothing. Without an '=', find returns npos and substr keeps the whole argument.
    const std::string_view name =
        argument.starts_with("--") ? argument.substr(0, argument.find('=')) : argument;
    // The test for an empty alias is needed because "" marks a missing one: without it, an empty
    // argument would match the first row that has no alias.
    for (const OptionSpec& option : kOptions)
        if (name == option.name || (option.alias[0] != '\0' && name == option.alias)) return &option;
    return nullptr;
}

// The bound of 2^63 comes before the cast because converting a double outside int64_t's range is
// undefined. So 86400.0 gives "86400", and 2^62 gives all its 19 digits where %g would round it to
// 4.61169e+18.
std::string NumberText(double value) {
    // Whole limits in full (2^62 too), others as short as they read.
    if (value == std::floor(value) && std::fabs(value) < 0x1p63)
        return std::to_string(static_cast<int64_t>(value));
    // Ample for %g, which writes at most six significant digits plus sign, point and exponent;
    // 0.001 comes out as "0.001".
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Other kinds carry 0, 0 as filler and would otherwise read "0 to 0". For --seconds the result is
// "0.001 to 86400".
std::string RangeText(const OptionSpec& option) {
    if (option.kind != ValueKind::Integer && option.kind != ValueKind::Number) return {};
    return NumberText(option.min) + " to " + NumberText(option.max);
}

// The views refer to string literals, so they never dangle. With no default case, a compiler that
// warns about unhandled enumerators can point here when a kind is added.
std::string_view KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "none";
        case ValueKind::File:
            return "file";
        case ValueKind::Directory:
            return "directory";
        case ValueKind::Name:
            return "name";
        case ValueKind::Integer:
            return "integer";
        case ValueKind::Number:
            return "number";
        case ValueKind::Setting:
            return "setting";
    }
    // Reached only by a value that is not a declared enumerator; it keeps the function from ending
    // without a return.
    return "none";
}

}  // namespace host
