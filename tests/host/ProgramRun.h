// Runs a program to completion without a shell and keeps what it printed:
// the built `pyrewick`, or `ffprobe` to look at the videos it made.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace test {

struct ProgramResult {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

inline std::string ReadWhole(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

// Starts `argv` (looked up on PATH) with standard output and error going to
// `out` and `err`, open temporary files, and the environment plus
// `environment` ("NAME=value" entries, which win); returns its pid, or -1.
inline pid_t StartProgram(const std::vector<std::string>& argv, FILE* out, FILE* err,
                          const std::vector<std::string>& environment = {}) {
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers;
    for (std::string& argument : copy) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::vector<std::string> settings = environment;
    std::vector<char*> variables;
    for (std::string& setting : settings) variables.push_back(setting.data());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
        const std::string name = std::string(*inherited).substr(0, std::string(*inherited).find('=') + 1);
        bool overridden = false;
        for (const std::string& setting : environment) overridden = overridden || setting.rfind(name, 0) == 0;
        if (!overridden) variables.push_back(*inherited);
    }
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for `pid` and collects what it printed into the result.
inline ProgramResult FinishProgram(pid_t pid, FILE* out, FILE* err) {
    ProgramResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadWhole(out);
    result.err = ReadWhole(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

inline ProgramResult RunProgram(const std::vector<std::string>& argv,
                                const std::vector<std::string>& environment = {}) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    return FinishProgram(StartProgram(argv, out, err, environment), out, err);
}

// Whether `run` of `pyrewick COMMAND` failed as bad input should: status 2
// and a single line on standard error, "pyrewick COMMAND: ...", that
// contains `mention`.
inline ::testing::AssertionResult FailedInOneLine(const ProgramResult& run, const std::string& command,
                                                  const std::string& mention) {
    const bool oneLine =
        !run.err.empty() && std::count(run.err.begin(), run.err.end(), '\n') == 1 && run.err.back() == '\n';
    if (run.status == 2 && oneLine && run.err.rfind("pyrewick " + command + ": ", 0) == 0 &&
        run.err.find(mention) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << run.status << ", standard error: " << run.err;
}

}  // namespace test
