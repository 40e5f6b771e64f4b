// pyrewick: the host program of the Pyre Wick visualiser.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "host/cli/CommandHelp.h"
#include "host/cli/Commands.h"
#include "host/cli/OptionTable.h"
#include "host/report/CommandError.h"

namespace {

struct Runner {
    std::string_view name;
    int (*run)(int, char**);
};

constexpr Runner kRunners[] = {
    {"play", RunPlayCommand},       {"listen", RunListenCommand},     {"render", RunRenderCommand},
    {"analyze", RunAnalyzeCommand}, {"settings", RunSettingsCommand},
};

// Runs a command; an allocation or a thread that fails on the way ends it
// with one line, after the stack unwinds (temporary outputs go, the encoder
// stops).
int Run(const Runner& runner, int argc, char** argv) {
    try {
        return runner.run(argc, argv);
    } catch (const std::bad_alloc&) {
        return host::Fail(runner.name, "out of memory", host::kExitFailure);
    } catch (const std::system_error& failure) {
        return host::Fail(runner.name, "out of memory or threads (" + failure.code().message() + ")",
                          host::kExitFailure);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) then fails with EFBIG,
    // told in one line like any other failed write, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        host::PrintProgramUsage(stderr);
        return host::kExitUsage;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        host::PrintProgramUsage(stdout);
        return host::kExitDone;
    }
    if (first == "--version") {
        std::printf("pyrewick %s\n", PYREWICK_VERSION);
        return host::kExitDone;
    }
    // Not in the usage: for the generators of the manual page, the shell
    // completions and the fuzzer's dictionary, and for the README's tables.
    if (first == "--list-options") {
        host::PrintOptionListing(stdout);
        return host::kExitDone;
    }
    if (first == "--list-options=markdown") {
        host::PrintOptionsMarkdown(stdout);
        return host::kExitDone;
    }
    if (const host::CommandSpec* command = host::FindCommand(first))
        for (const Runner& runner : kRunners)
            if (runner.name == command->name) return Run(runner, argc - 1, argv + 1);
    std::fprintf(stderr, "pyrewick: unknown command '%s' (see pyrewick --help)\n", first.c_str());
    return host::kExitUsage;
}
