// Runs `pyrewick` as a child and reads what it cost from wait4: its peak
// resident size, optionally under a cap on its address space; and long
// inputs that take no disk.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace test {

#ifdef PYREWICK_SANITIZED
// The sanitizers' shadow memory and quarantine add tens of megabytes; a
// whole two-hour input would still take gigabytes.
inline constexpr long kPeakLimitKb = 256 * 1024;
#else
inline constexpr long kPeakLimitKb = 64 * 1024;
#endif

struct Peak {
    int status = -1;  // exit status, or 128 + the signal that ended it
    long maxRssKb = 0;
    std::string err;
};

struct MeasureOptions {
    // "NAME=value" entries added to the environment.
    std::vector<std::string> environment;
    // RLIMIT_AS for the child, when positive.
    rlim_t addressSpaceBytes = 0;
};

// "FONTCONFIG_FILE=..." for a capped child: the system's font configuration
// with a cache folder of the test's own before the system's. Fontconfig that
// runs out of memory while it reads its caches scans the fonts again, finds
// none, and writes that into the first cache folder it may write to, which
// for root is the system's: every later program on the machine would then
// find no font.
inline const std::string& PrivateFontCacheSetting() {
    static const TempDir dir;
    static const std::string setting = [] {
        std::filesystem::create_directory(dir.Path() / "cache");
        const std::string file = dir.PathOf("fonts.conf");
        const std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" + dir.PathOf("cache") +
                                 "</cachedir>\n  <include>/etc/fonts/fonts.conf</include>\n</fontconfig>\n";
        dir.WriteFile("fonts.conf", Bytes(text.begin(), text.end()));
        return "FONTCONFIG_FILE=" + file;
    }();
    return setting;
}

// Runs `argv` with its standard output thrown away and returns its exit
// status, standard error, and the largest resident size among it and the
// children it waited for.
inline Peak RunMeasured(const std::vector<std::string>& argv, const MeasureOptions& options = {}) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    FILE* err = std::tmpfile();
    const std::string& fontCache = PrivateFontCacheSetting();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
        // A program that hangs ends as a failure instead of stopping the test.
        alarm(60);
        if (options.addressSpaceBytes > 0) {
            putenv(const_cast<char*>(fontCache.c_str()));
            const rlimit cap{options.addressSpaceBytes, options.addressSpaceBytes};
            setrlimit(RLIMIT_AS, &cap);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    Peak peak;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        peak.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        peak.maxRssKb = usage.ru_maxrss;
    }
    peak.err = ReadWhole(err);
    std::fclose(err);
    return peak;
}

struct MeasuredCase {
    const char* name;
    std::vector<std::string> argv;
};

// Runs each case, and expects it to succeed within kPeakLimitKb.
inline void ExpectEachSucceedsInLittleMemory(const std::vector<MeasuredCase>& cases,
                                             const MeasureOptions& options = {}) {
    for (const MeasuredCase& c : cases) {
        const Peak peak = RunMeasured(c.argv, options);
        EXPECT_EQ(peak.status, 0) << c.name << ": " << peak.err;
        EXPECT_LE(peak.maxRssKb, kPeakLimitKb) << c.name;
    }
}

// The smallest cap on the address space, in steps of 8 MB, under which
// `program` loads and starts; 0 when none up to 1 GB does.
inline rlim_t SmallestCapThatStarts(const std::string& program) {
    constexpr rlim_t kStep = rlim_t{8} << 20;
    for (rlim_t cap = kStep; cap <= rlim_t{1} << 30; cap += kStep)
        if (RunMeasured({program, "--version"}, {{}, cap}).status == 0) return cap;
    return 0;
}

// Whether `run` of `pyrewick COMMAND` succeeded, or failed as running out
// of memory or threads should: status 1 and one line "pyrewick COMMAND:
// ...", after any warning lines.
inline ::testing::AssertionResult SucceededOrFailedInOneLine(const Peak& run, const std::string& command) {
    if (run.status == 0) return ::testing::AssertionSuccess();
    const std::string prefix = "pyrewick " + command + ": ";
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.err.substr(at, end - at));
    bool clean = run.status == 1 && !lines.empty() && !run.err.empty() && run.err.back() == '\n';
    for (size_t i = 0; clean && i < lines.size(); ++i)
        clean = lines[i].rfind(i + 1 == lines.size() ? prefix : prefix + "warning: ", 0) == 0;
    if (clean) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << run.status << ", standard error: " << run.err;
}

inline void WriteLittleEndian(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i) & 0xFF), file);
}

// A WAV header for `seconds` of 16-bit stereo at 44.1 kHz, and a hole for
// its silent samples.
inline void WriteSparseWav(const std::string& path, uint32_t seconds) {
    constexpr uint32_t kRate = 44100;
    constexpr uint32_t kFrameBytes = 4;
    const uint32_t dataBytes = seconds * kRate * kFrameBytes;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("RIFF", file);
    WriteLittleEndian(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    WriteLittleEndian(file, 16, 4);
    WriteLittleEndian(file, 1, 2);  // PCM
    WriteLittleEndian(file, 2, 2);
    WriteLittleEndian(file, kRate, 4);
    WriteLittleEndian(file, kRate * kFrameBytes, 4);
    WriteLittleEndian(file, kFrameBytes, 2);
    WriteLittleEndian(file, 16, 2);
    std::fputs("data", file);
    WriteLittleEndian(file, dataBytes, 4);
    std::fclose(file);
    std::filesystem::resize_file(path, 44 + uint64_t{dataBytes});
}

}  // namespace test
