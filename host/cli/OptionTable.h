// Every command of `pyrewick` and every option it takes, declared once as
// data. The parser, each command's --help, the README's tables and the
// listings that tools generate the manual page, the shell completions and
// the fuzzer's dictionary from (`pyrewick --list-options`) all read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host {

// The commands, as bits of OptionSpec::commands.
enum CommandFlag : unsigned {
    kPlay = 1u << 0,
    kListen = 1u << 1,
    kRender = 1u << 2,
    kAnalyze = 1u << 3,
    kSettings = 1u << 4,
};

enum class OptionId {
    Help,
    SettingsDir,
    Plugin,
    Zoom,
    Size,
    Background,
    Output,
    Yes,
    Seconds,
    Frames,
    Quiet,
    Levels,
    DumpBitmaps,
    DumpWindow,
    ClockStart,
    NoMmx,
    UpsideDown,
    Device,
    ListDevices,
    Fifo,
    Format,
    Settings,
    Set,
    Verbose,
};
inline constexpr size_t kOptionCount = static_cast<size_t>(OptionId::Verbose) + 1;

// What an option's argument is, for the parser and for completions.
enum class ValueKind { None, File, Directory, Name, Integer, Number, Setting };

struct OptionSpec {
    OptionId id;
    const char* name;      // "--zoom"
    const char* alias;     // "-o", or "" for none
    const char* argument;  // as the help shows it, "N"; "" for a switch
    ValueKind kind;
    double min;  // the range of an Integer or Number, both ends included
    double max;
    unsigned commands;  // CommandFlag bits
    const char* help;
};

// A word a command takes in place of AUDIO, with what follows it:
// `settings set KEY=VALUE ...`.
struct ActionSpec {
    const char* usage;  // "set KEY=VALUE ..."
    const char* help;
};

struct CommandSpec {
    CommandFlag flag;
    const char* name;
    const char* operands;     // the usage line after the name
    const char* summary;      // its line in `pyrewick --help`
    const char* description;  // the paragraph of its --help
    bool takesAudio;          // one optional AUDIO operand
    // The actions of a command that takes words as operands; empty for the
    // others.
    std::span<const ActionSpec> actions;
};

struct ExitStatusSpec {
    const char* status;
    const char* meaning;
};

// The AUDIO operand of play, render and analyze.
inline constexpr const char* kAudioHelp =
    "an audio file of any format ffmpeg decodes ('-' for standard input); default: the built-in demo song";

std::span<const OptionSpec> OptionTable();
std::span<const CommandSpec> CommandTable();
std::span<const ExitStatusSpec> ExitStatusTable();

const OptionSpec& Option(OptionId id);
// The command called `name`, or null.
const CommandSpec* FindCommand(std::string_view name);
// The option that `argument` names ("--zoom", "--zoom=2", "-o"), or null.
const OptionSpec* FindOption(std::string_view argument);

// A limit of a number option as the help and the listings write it.
std::string NumberText(double value);
// "1 to 8": the range of an Integer or Number option as its help and its
// errors say it; empty for other kinds.
std::string RangeText(const OptionSpec& option);
// "integer", "file", ...: the kind as `pyrewick --list-options` writes it.
std::string_view KindName(ValueKind kind);

}  // namespace host
