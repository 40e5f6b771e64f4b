// Everything `pyrewick` prints about its own command line, made from the
// option table: each command's --help, the program's usage, the README's
// tables, and the listings for tools that generate a manual page, shell
// completions or a fuzzer's dictionary.
#pragma once

#include <cstdio>

#include "host/cli/OptionTable.h"

namespace host {

// `pyrewick COMMAND --help`: usage, description, operands, options, exit
// statuses.
void PrintCommandHelp(const CommandSpec& command, FILE* out);

// `pyrewick --help`: the commands.
void PrintProgramUsage(FILE* out);

// `pyrewick --list-options=markdown`: the README's table of options, which
// commands take each, and its table of exit statuses.
void PrintOptionsMarkdown(FILE* out);

// `pyrewick --list-options`: one line per option, tab-separated, after a
// header line: option, alias, argument, kind, min, max, commands (comma-
// separated), help. Then a blank line and one line per command: command,
// operands, takes-audio (yes/no), summary.
void PrintOptionListing(FILE* out);

}  // namespace host
