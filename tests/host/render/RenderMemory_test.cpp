// `pyrewick render` holds what the pulses need, not its input: a two-hour
// WAV (a sparse file: no disk) or an endless levels stream rendered for a
// few frames stays small. The peak is the child's own, from wait4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/PeakMemory.h"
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
        const test::Peak peak = test::RunMeasured(c.argv);
        EXPECT_EQ(peak.status, 0) << c.name;
        EXPECT_LE(peak.maxRssKb, test::kPeakLimitKb) << c.name;
    }
}

}  // namespace
