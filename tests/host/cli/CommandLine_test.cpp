// The one command line of `pyrewick`: every command run with a bad option, a
// bad number and --help, the option table's promises about which command
// takes what, and the README's tables against the table they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/OptionTable.h"
#include "tests/host/ProgramRun.h"

namespace host {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CommandSpec. Elsewhere a failing test would print the parameter as raw bytes.
void PrintTo(const CommandSpec& command, std::ostream* out) {
    *out << command.name;
}

}  // namespace host

namespace {

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";

test::ProgramResult Pyrewick(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kProgram);
    return test::RunProgram(arguments);
}

// The first option of the table that `command` takes and that has a range.
const host::OptionSpec* NumberOptionOf(const host::CommandSpec& command) {
    // An option's commands are a bit mask, tested against the command's own bit. The result points
    // into the table itself, and is null for a command without a numeric option.
    for (const host::OptionSpec& option : host::OptionTable())
        if ((option.commands & command.flag) &&
            (option.kind == host::ValueKind::Integer || option.kind == host::ValueKind::Number))
            return &option;
    return nullptr;
}

// The parameter is a row of the command table, so each test below runs once for every command.
class EveryCommand : public ::testing::TestWithParam<host::CommandSpec> {};

TEST_P(EveryCommand, RefusesABadOptionAndABadNumberInOneLine) {
    const host::CommandSpec& command = GetParam();
    // For render the line must hold "unknown option --bogus (see pyrewick render --help)".
    EXPECT_TRUE(test::FailedInOneLine(
        Pyrewick({command.name, "--bogus"}), command.name,
        "unknown option --bogus (see pyrewick " + std::string(command.name) + " --help)"));
    // A command with a number option refuses bad numbers for it.
    if (const host::OptionSpec* number = NumberOptionOf(command)) {
        // A word, a hexadecimal number, an empty argument, a number too large for a double and a
        // negative one. The value is an argument of its own, so "-1" must be read as the option's
        // value and not as another option.
        for (const std::string bad : {"many", "0x10", "", "1e999", "-1"})
            EXPECT_TRUE(test::FailedInOneLine(Pyrewick({command.name, number->name, bad}), command.name,
                                              std::string("option ") + number->name + " takes"))
                << number->name << " '" << bad << "'";
    }
    // An option of the table that this command does not take.
    for (const host::OptionSpec& option : host::OptionTable()) {
        if (option.commands & command.flag) continue;
        // The refusal must name the option whether or not it takes a value, so the "x" behind it
        // must not be what the program complains about.
        EXPECT_TRUE(test::FailedInOneLine(Pyrewick({command.name, option.name, "x"}), command.name,
                                          std::string("option ") + option.name + " is for "));
    }
}

TEST_P(EveryCommand, HelpListsExactlyItsOptionsAndTheExitStatuses) {
    const host::CommandSpec& command = GetParam();
    const test::ProgramResult run = Pyrewick({command.name, "--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with the usage line.
    EXPECT_EQ(run.out.rfind("usage: pyrewick " + std::string(command.name) + " ", 0), 0u) << run.out;
    for (const host::OptionSpec& option : host::OptionTable()) {
        // The name must stand between spaces or end its line, so that it is not found inside a
        // longer option that begins with the same letters.
        const bool listed = run.out.find(std::string(" ") + option.name + " ") != std::string::npos ||
                            run.out.find(std::string(" ") + option.name + "\n") != std::string::npos;
        // Compared as equality, this fails both for an option left out and for one listed that the
        // command refuses.
        EXPECT_EQ(listed, (option.commands & command.flag) != 0) << option.name << " in\n" << run.out;
    }
    for (const host::ExitStatusSpec& status : host::ExitStatusTable())
        EXPECT_NE(run.out.find(std::string("  ") + status.status + " "), std::string::npos) << status.status;
    EXPECT_EQ(Pyrewick({command.name, "-h"}).out, run.out);
}

// The suite is built from the command table, so a command added there is tested without a change
// here. Its name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand,
                         ::testing::ValuesIn(host::CommandTable().begin(), host::CommandTable().end()),
                         [](const auto& test) { return std::string(test.param.name); });

// The masks are written out here and not derived from the table, so a command added to or dropped
// from a listed option fails until this list is changed too. The comparison is exact: one command
// too many fails as well.
TEST(OptionTable, GivesEachCommandTheOptionsItPromises) {
    using host::OptionId;
    const struct {
        OptionId option;
        unsigned commands;
    } promises[] = {
        {OptionId::SettingsDir, host::kPlay | host::kListen | host::kRender | host::kSettings},
        {OptionId::Plugin, host::kPlay | host::kListen | host::kRender},
        {OptionId::Zoom, host::kPlay | host::kListen | host::kRender},
        {OptionId::Output, host::kRender | host::kAnalyze},
        {OptionId::Yes, host::kRender | host::kAnalyze | host::kSettings},
        {OptionId::Seconds, host::kPlay | host::kRender | host::kAnalyze},
        {OptionId::Frames, host::kPlay | host::kRender | host::kAnalyze},
        {OptionId::Quiet, host::kRender | host::kAnalyze},
        {OptionId::Help, host::kPlay | host::kListen | host::kRender | host::kAnalyze | host::kSettings},
        {OptionId::Settings, host::kPlay | host::kListen | host::kRender},
        {OptionId::Set, host::kPlay | host::kListen | host::kRender},
    };
    for (const auto& promise : promises)
        EXPECT_EQ(host::Option(promise.option).commands, promise.commands)
            << host::Option(promise.option).name;
    EXPECT_EQ(host::Option(OptionId::Zoom).min, 1);
    EXPECT_EQ(host::Option(OptionId::Zoom).max, 8);
}

TEST(CommandLine, ReadsValuesInEveryFormAndRefusesWhatDoesNotHoldTogether) {
    const struct {
        std::vector<std::string> arguments;
        std::string mention;  // empty: accepted
    } cases[] = {
        {{"render", "--help=yes"}, "option --help takes no value"},
        {{"render", "--quiet=1", "-o", "x.png"}, "option --quiet takes no value"},
        {{"render", "-o"}, "option -o needs a value"},
        {{"render", "--zoom=9", "-o", "x.png"}, "option --zoom takes a whole number from 1 to 8, not '9'"},
        {{"analyze", "--seconds", "1", "--frames", "2", "-o", "-"}, "give --seconds or --frames, not both"},
        {{"render", "--levels", "x"}, "render needs -o FILE, --dump-bitmaps FILE or --dump-window FILE"},
        {{"render", "a.wav", "b.wav"}, "one audio file at most, not also b.wav"},
        {{"listen", "a.wav"}, "unexpected argument a.wav"},
        {{"analyze", "--plugin", "x", "-o", "-"},
         "option --plugin is for play, listen and render, not analyze"},
    };
    // The first argument is also the command that the error line must name, so each case has to
    // begin with one.
    for (const auto& c : cases)
        EXPECT_TRUE(test::FailedInOneLine(Pyrewick(c.arguments), c.arguments[0], c.mention)) << c.mention;
}

// A file that cannot be opened gives an empty string, in which the caller's search then finds
// nothing.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CommandLine, TheReadmeHasTheTablesTheProgramMakes) {
    const test::ProgramResult tables = Pyrewick({"--list-options=markdown"});
    ASSERT_EQ(tables.status, 0) << tables.err;
    // The output must stand in the README as one unbroken piece, to the last space and line end.
    EXPECT_NE(ReadText(PYREWICK_SOURCE_DIR "/README.md").find(tables.out), std::string::npos)
        << "paste the output of 'pyrewick --list-options=markdown' into README.md:\n"
        << tables.out;
}

// The listing is read strictly in order: a header, a row for each option as the table orders them,
// an empty line, a second header, then a row for each command. One stream and one line buffer
// serve both parts, so a row too many or too few in the first shifts everything after it.
TEST(CommandLine, ListsTheTableForGenerators) {
    const test::ProgramResult listing = Pyrewick({"--list-options"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::istringstream lines(listing.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "option\talias\targument\tkind\tmin\tmax\tcommands\thelp");
    for (const host::OptionSpec& option : host::OptionTable()) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(0, line.find('\t')), option.name);
        // Eight columns make seven tabs. A tab inside a help text would add one and break whatever
        // splits the rows.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
    }
    // The empty line must follow the last option at once; it is what tells a reader that the next
    // line is a header again.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "");
    std::getline(lines, line);
    EXPECT_EQ(line, "command\toperands\ttakes-audio\tsummary");
    for (const host::CommandSpec& command : host::CommandTable()) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(0, line.find('\t')), command.name);
    }
}

}  // namespace
