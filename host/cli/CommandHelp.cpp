/*
 * Turns the tables of commands, options, actions and exit statuses into text on the stream the
 * caller passes. Help for one command goes through PrintEntry, which sets a label in the left
 * column and hands the text to PrintWrapped for the right one; the Markdown and tab-separated
 * listings write their rows without wrapping. An option belongs to a command when their bit masks
 * share a bit, and that test decides the help lines, the ticks in the table and the names in the
 * listing. Nothing is kept between calls.
 */
#include "host/cli/CommandHelp.h"

#include <string>
#include <string_view>

namespace host {

namespace {

constexpr size_t kWidth = 79;
constexpr size_t kHelpColumn = 24;

// Writes `text` wrapped to kWidth columns, each line after the first
// indented `indent` spaces; the first continues whatever is on the line
// up to `used` columns.
void PrintWrapped(FILE* out, std::string_view text, size_t indent, size_t used) {
    size_t column = used;
    bool lineStart = true;
    for (size_t at = 0; at < text.size();) {
        const size_t space = text.find(' ', at);
        // Words end at a single space, so two spaces in a row give an empty word, which keeps the
        // extra space in mid-line. One space at the very end of the text is dropped.
        const std::string_view word = text.substr(at, space == std::string_view::npos ? space : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        // The 1 is the space before the word: at column 70 a word of 8 ends exactly at 79 and
        // stays, while one of 9 moves down. A word too long for any line is not split, and
        // lineStart stops it from leaving an empty line above itself.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            std::fputc(' ', out);
            ++column;
        }
        std::fwrite(word.data(), 1, word.size(), out);
        column += word.size();
        lineStart = false;
    }
    std::fputc('\n', out);
}

// "-o, --output FILE": the option as its help line and the README show it.
std::string Spelling(const OptionSpec& option) {
    // An absent alias or argument is an empty string; it must not be null, because its first
    // character is read.
    std::string text = option.alias[0] != '\0' ? std::string(option.alias) + ", " : std::string();
    text += option.name;
    if (option.argument[0] != '\0') text += std::string(" ") + option.argument;
    return text;
}

// The help text with the range of a number option.
std::string HelpOf(const OptionSpec& option) {
    const std::string range = RangeText(option);
    if (range.empty()) return option.help;
    return std::string(option.help) + " (" + range + ")";
}

// Prints a two-column line: `label` at two spaces, `text` at kHelpColumn.
void PrintEntry(FILE* out, const std::string& label, const std::string& text) {
    std::fprintf(out, "  %s", label.c_str());
    size_t used = 2 + label.size();
    // Keeps at least two spaces between the columns. A label of 20 characters ends at column 22
    // and shares the line with its text; one of 21 ends at 23, so the text starts on the next
    // line, padded from column 0.
    if (used + 1 >= kHelpColumn) {
        std::fputc('\n', out);
        used = 0;
    }
    std::fprintf(out, "%*s", static_cast<int>(kHelpColumn - used), "");
    PrintWrapped(out, text, kHelpColumn, kHelpColumn);
}

// A Markdown table cell: pipes escaped.
std::string Cell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        // A bare pipe would end the cell early and shift the columns after it.
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

// Goes through the table rather than the bits, so the names come in table order; a mask that
// matches no command gives an empty string.
std::string CommandNames(unsigned commands) {
    std::string names;
    for (const CommandSpec& command : CommandTable())
        if (commands & command.flag) {
            if (!names.empty()) names += ',';
            names += command.name;
        }
    return names;
}

}  // namespace

void PrintCommandHelp(const CommandSpec& command, FILE* out) {
    std::fprintf(out, "usage: pyrewick %s %s\n", command.name, command.operands);
    PrintWrapped(out, command.description, 0, 0);
    std::fputc('\n', out);
    if (command.takesAudio) PrintEntry(out, "AUDIO", kAudioHelp);
    for (const ActionSpec& action : command.actions) PrintEntry(out, action.usage, action.help);
    // The gap belongs to the actions, so a command without them gets no second blank line before
    // its options.
    if (!command.actions.empty()) std::fputc('\n', out);
    for (const OptionSpec& option : OptionTable())
        if (option.commands & command.flag) PrintEntry(out, Spelling(option), HelpOf(option));
    std::fputs("\nexit status:\n", out);
    for (const ExitStatusSpec& status : ExitStatusTable()) PrintEntry(out, status.status, status.meaning);
}

void PrintProgramUsage(FILE* out) {
    std::fputs("usage: pyrewick COMMAND [options]\n\ncommands:\n", out);
    for (const CommandSpec& command : CommandTable())
        std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
    std::fputs("\n'pyrewick COMMAND --help' tells more; 'pyrewick --version' the version.\n", out);
}

void PrintOptionsMarkdown(FILE* out) {
    std::fputs("| option |", out);
    for (const CommandSpec& command : CommandTable()) std::fprintf(out, " %s |", command.name);
    std::fputs(" meaning |\n|---|", out);
    // The divider must have as many cells as the header: with three commands, one for the option,
    // three from this loop and one for the meaning. Header, divider and rows all follow
    // CommandTable, which keeps each tick under its command.
    for (size_t i = 0; i < CommandTable().size(); ++i) std::fputs("---|", out);
    std::fputs("---|\n", out);
    for (const OptionSpec& option : OptionTable()) {
        std::fprintf(out, "| `%s` |", Spelling(option).c_str());
        for (const CommandSpec& command : CommandTable())
            std::fputs((option.commands & command.flag) ? " ✓ |" : " — |", out);
        std::fprintf(out, " %s |\n", Cell(HelpOf(option)).c_str());
    }
    std::fputs("\n| exit status | means |\n|---|---|\n", out);
    for (const ExitStatusSpec& status : ExitStatusTable())
        std::fprintf(out, "| %s | %s |\n", status.status, Cell(status.meaning).c_str());
}

void PrintOptionListing(FILE* out) {
    std::fputs("option\talias\targument\tkind\tmin\tmax\tcommands\thelp\n", out);
    for (const OptionSpec& option : OptionTable()) {
        // Other kinds have no limits to print, but their empty fields keep their tabs, so the
        // later columns stay in place.
        const bool number = option.kind == ValueKind::Integer || option.kind == ValueKind::Number;
        const std::string min = number ? NumberText(option.min) : "";
        const std::string max = number ? NumberText(option.max) : "";
        // The kind is printed by its length, so it needs no terminating null. The help goes out
        // without its range, which has two columns of its own. Nothing is escaped, so the table's
        // strings must hold no tab or newline.
        std::fprintf(out, "%s\t%s\t%s\t%.*s\t%s\t%s\t%s\t%s\n", option.name, option.alias, option.argument,
                     static_cast<int>(KindName(option.kind).size()), KindName(option.kind).data(),
                     min.c_str(), max.c_str(), CommandNames(option.commands).c_str(), option.help);
    }
    std::fputs("\ncommand\toperands\ttakes-audio\tsummary\n", out);
    for (const CommandSpec& command : CommandTable())
        std::fprintf(out, "%s\t%s\t%s\t%s\n", command.name, command.operands,
                     command.takesAudio ? "yes" : "no", command.summary);
}

}  // namespace host
