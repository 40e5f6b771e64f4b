// pyrewick: the host program of the Pyre Wick visualiser.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// FFTW reports a failed check through this function and then aborts; the
// program's own definition takes its place for the dynamic linker. A failed
// allocation (the only way its planner fails, checked in alloc.c) becomes
// a std::bad_alloc instead, so that running out of memory while an FFT is
// planned, on the thread that runs a command, ends in one line like any
// other allocation. FFTW, like all C code on x86-64 Linux, carries the
// unwind tables for it. Any other check fails as FFTW's own would.
extern "C" [[noreturn]] void fftwf_assertion_failed(const char* check, int line, const char* file) {
    const size_t length = std::strlen(file);
    if (length >= 7 && std::strcmp(file + length - 7, "alloc.c") == 0) throw std::bad_alloc();
    std::fprintf(stderr, "fftw: %s:%d: assertion failed: %s\n", file, line, check);
    std::abort();
}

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
