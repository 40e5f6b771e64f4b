// pyrewick: the host program of the Pyre Wick visualiser.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/Commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

constexpr Command kCommands[] = {
    {"render", RunRenderCommand, "run the visualiser headlessly and write its frames"},
    {"analyze", RunAnalyzeCommand, "write the levels the host would hand the visualiser"},
    {"play", RunPlayCommand, "play a sound (the demo by default) with the visualiser on the desktop"},
    {"listen", RunListenCommand, "show what an audio capture device hears (the desktop's sound by default)"},
};

void PrintUsage(FILE* out) {
    std::fputs("usage: pyrewick COMMAND [options]\n\ncommands:\n", out);
    for (const Command& command : kCommands) std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
    std::fputs("\n'pyrewick COMMAND --help' tells more; 'pyrewick --version' the version.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("pyrewick %s\n", PYREWICK_VERSION);
        return 0;
    }
    for (const Command& command : kCommands)
        if (first == command.name) return command.run(argc - 1, argv + 1);
    std::fprintf(stderr, "pyrewick: unknown command '%s' (see pyrewick --help)\n", first.c_str());
    return 2;
}
