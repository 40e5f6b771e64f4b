// The program with its audio decoder module missing, damaged or of another
// library: it still renders what needs no decoding, and refuses an audio file
// in one line that says why, writing nothing.
#include "host/audio/DecoderModule.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/DemoSong.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuilt = PYREWICK_BINARY_DIR;

// A copy of the built program in bin/ of a folder of its own, beside links to
// the kit and the add-on but not to the decoder: neither bin/ nor the private
// library folder it looks in next, lib/pyrewick, holds one.
class ProgramWithoutDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin_);
        fs::copy_file(kBuilt / "pyrewick", bin_ / "pyrewick");
        for (const char* library : {"vis_Pyrewick.so", "libpyrewick_kit.so", "libpyrewick_kit_sdl.so"})
            if (fs::exists(kBuilt / library)) fs::create_symlink(kBuilt / library, bin_ / library);
        std::string error;
        ASSERT_TRUE(test::WriteAudioFile(song_, host::MakeDemoSong(500'000), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                         -1, &error))
            << error;
    }

    test::ProgramResult Render(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {(bin_ / "pyrewick").string(), "render", "--settings-dir",
                                         dir_.Path().string(), "--quiet"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::RunProgram(argv);
    }

    test::TempDir dir_;
    const fs::path bin_ = dir_.Path() / "bin";
    const fs::path module_ = bin_ / host::kDecoderModuleFile;
    const std::string song_ = dir_.PathOf("song.wav");
};

TEST_F(ProgramWithoutDecoder, RendersWithoutAudioButRefusesAnAudioFile) {
    const test::ProgramResult levels = Render({"--frames", "3", "-o", dir_.PathOf("demo.png")});
    EXPECT_EQ(levels.status, 0) << levels.err;
    EXPECT_TRUE(fs::exists(dir_.Path() / "demo.png"));

    struct Case {
        const char* name;
        // What stands where the module belongs: nothing, a file that is no
        // library, or a library without the decoder's entry.
        const char* content;
        const char* linkTo;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", nullptr, nullptr, "cannot open shared object file"},
        {"damaged", "not a library\n", nullptr, "file too short"},
        {"another library", nullptr, "libpyrewick_kit.so", "undefined symbol: pyrewick_open_decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(module_);
        if (c.content != nullptr) {
            const std::string_view content = c.content;
            dir_.WriteFile(fs::relative(module_, dir_.Path()), test::Bytes(content.begin(), content.end()));
        }
        if (c.linkTo != nullptr) fs::create_symlink(kBuilt / c.linkTo, module_);
        const std::string out = dir_.PathOf("song.png");
        const test::ProgramResult run = Render({song_, "-o", out});
        EXPECT_TRUE(test::FailedInOneLine(run, "render", song_ + ": cannot decode audio: "));
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
