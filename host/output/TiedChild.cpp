#include "host/output/TiedChild.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace host {

namespace {

// The program's file: `name` itself when it holds a slash, else the first
// executable of that name on PATH; empty when there is none. Looked up
// before the fork, where the child could not allocate safely.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        const std::string candidate = (directory.empty() ? "." : std::string(directory)) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(const char* file, char* const* argv, std::span<const DescriptorMove> moves,
                              pid_t parent, int report) {
    int failure = 0;
    if (!TieToParent(parent)) {
        if (errno == 0) _exit(127);
        failure = errno;
    }
    setpgid(0, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const DescriptorMove& move : moves) {
        if (failure != 0) break;
        const bool moved =
            move.from == move.to ? fcntl(move.to, F_SETFD, 0) == 0 : dup2(move.from, move.to) >= 0;
        if (!moved) failure = errno;
    }
    const int nothing = failure == 0 ? open("/dev/null", O_RDWR) : -1;
    if (failure == 0 && (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0))
        failure = errno;
    if (failure == 0) {
        execve(file, argv, environ);
        failure = errno;
    }
    [[maybe_unused]] const ssize_t told = write(report, &failure, sizeof failure);
    _exit(127);
}

}  // namespace

bool TieToParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    // The parent may have died before the request was made.
    errno = 0;
    return getppid() == parent;
}

int StartTiedChild(const std::vector<std::string>& argv, std::span<const DescriptorMove> moves, pid_t* pid) {
    if (argv.empty()) return EINVAL;
    const std::string file = FindProgram(argv[0]);
    if (file.empty()) return ENOENT;
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers;
    for (std::string& argument : copy) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    // The child tells why its exec failed on this pipe; an exec that works
    // closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) BecomeChild(file.c_str(), pointers.data(), moves, parent, report[1]);
    const int forkError = errno;
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return forkError;
    }
    int failure = 0;
    ssize_t got = 0;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == sizeof failure && failure != 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return failure;
    }
    *pid = child;
    return 0;
}

}  // namespace host
