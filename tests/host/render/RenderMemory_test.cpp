// `pyrewick render` holds what the pulses need, not its input: a two-hour
// WAV (a sparse file: no disk) or an endless levels stream rendered for a
// few frames stays small. The peak is the child's own, from wait4.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
#ifdef PYREWICK_SANITIZED
// The sanitizers' shadow memory and quarantine add tens of megabytes; a
// whole two-hour input would still take gigabytes.
constexpr long kPeakLimitKb = 256 * 1024;
#else
constexpr long kPeakLimitKb = 64 * 1024;
#endif

struct Peak {
    int status = -1;
    long maxRssKb = 0;
};

// Runs `argv` with its output thrown away and returns its exit status and
// the largest resident size among it and the children it waited for.
Peak RunMeasured(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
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
    return peak;
}

void WriteLittleEndian(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i) & 0xFF), file);
}

// A WAV header for `seconds` of 16-bit stereo at 44.1 kHz, and a hole for
// its silent samples.
void WriteSparseWav(const std::string& path, uint32_t seconds) {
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

TEST(RenderMemory, AFewFramesOfALongOrEndlessInputTakeLittleMemory) {
    test::TempDir dir;
    const std::string wav = dir.PathOf("two-hours.wav");
    WriteSparseWav(wav, 2 * 60 * 60);
    const std::string settings = dir.Path().string();
    const std::string sh = "/bin/sh";
    const std::string pipeLevels =
        "yes | \"$0\" render --levels - --frames 600 --settings-dir \"$1\" "
        "--dump-bitmaps /dev/null";
    const struct {
        const char* name;
        std::vector<std::string> argv;
    } cases[] = {
        {"two-hour WAV to PNG",
         {kProgram, "render", wav, "--frames", "10", "--settings-dir", settings, "-o",
          dir.PathOf("last.png")}},
        {"two-hour WAV to a frame dump",
         {kProgram, "render", wav, "--frames", "10", "--settings-dir", settings, "--dump-bitmaps",
          "/dev/null"}},
        {"levels from /dev/urandom",
         {kProgram, "render", "--levels", "/dev/urandom", "--frames", "600", "--settings-dir", settings,
          "--dump-bitmaps", "/dev/null"}},
        {"levels from an endless pipe", {sh, "-c", pipeLevels, kProgram, settings}},
    };
    for (const auto& c : cases) {
        const Peak peak = RunMeasured(c.argv);
        EXPECT_EQ(peak.status, 0) << c.name;
        EXPECT_LE(peak.maxRssKb, kPeakLimitKb) << c.name;
    }
}

}  // namespace
