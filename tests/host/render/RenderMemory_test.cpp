// `pyrewick render` holds what the pulses need, not its input: a two-hour
// WAV (a sparse file: no disk) or an endless levels stream rendered for a
// few frames stays small. The peak is the child's own, from wait4. Under a
// cap on its address space every command fails cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/PeakMemory.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";

TEST(RenderMemory, AFewFramesOfALongOrEndlessInputTakeLittleMemory) {
    test::TempDir dir;
    const std::string wav = dir.PathOf("two-hours.wav");
    test::WriteSparseWav(wav, 2 * 60 * 60);
    const std::string settings = dir.Path().string();
    const std::string sh = "/bin/sh";
    const std::string pipeLevels =
        "yes | \"$0\" render --levels - --frames 600 --settings-dir \"$1\" "
        "--dump-bitmaps /dev/null";
    test::ExpectEachSucceedsInLittleMemory({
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
    });
}

// Under a cap, whatever fails first (an allocation, a thread, a library's
// own memory) ends a command with one line and status 1, never a signal.
TEST(AddressSpaceCap, RenderAndAnalyzeSucceedOrFailInOneLine) {
#ifdef PYREWICK_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory needs the whole address space";
#endif
    const rlim_t base = test::SmallestCapThatStarts(kProgram);
    ASSERT_GT(base, 0u) << "the program does not start under 1 GB";
    test::TempDir dir;
    const std::string settings = dir.Path().string();
    const struct {
        const char* command;
        std::vector<std::string> argv;
    } commands[] = {
        {"render",
         {kProgram, "render", "--frames", "30", "--settings-dir", settings, "-y", "-o",
          dir.PathOf("last.png")}},
        {"render",
         {kProgram, "render", "--frames", "30", "--settings-dir", settings, "--dump-bitmaps", "/dev/null"}},
        {"analyze", {kProgram, "analyze", "--frames", "30", "-y", "-o", dir.PathOf("levels")}},
    };
    int succeeded = 0;
    int failed = 0;
    for (const rlim_t extraMb : {0, 8, 16, 24, 32, 48, 64, 96, 160}) {
        const rlim_t cap = base + (extraMb << 20);
        for (const auto& c : commands) {
            const test::Peak run = test::RunMeasured(c.argv, {{}, cap});
            EXPECT_TRUE(test::SucceededOrFailedInOneLine(run, c.command))
                << c.argv.back() << " under " << (cap >> 20) << " MB";
            ++(run.status == 0 ? succeeded : failed);
        }
    }
    // The caps reach from too little to enough.
    EXPECT_GT(failed, 0);
    EXPECT_GT(succeeded, 0);
}

// FFTW aborts when its planner cannot allocate; the program turns that into
// the one line of any failed allocation.
TEST(PlannerOutOfMemory, EndsACommandInOneLine) {
#ifdef PYREWICK_SANITIZED
    GTEST_SKIP() << "a preloaded allocator and a sanitizer's runtime do not mix";
#endif
    test::TempDir dir;
    const test::ProgramResult run =
        test::RunProgram({kProgram, "analyze", "--frames", "30", "-o", dir.PathOf("levels")},
                         {std::string("LD_PRELOAD=") + PYREWICK_FFTW_PLANNER_FIXTURE});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "pyrewick analyze: out of memory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("levels")));
}

}  // namespace
