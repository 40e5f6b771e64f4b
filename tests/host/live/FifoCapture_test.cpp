// The FIFO source of `pyrewick listen`: MPD's formats read from a real FIFO
// by its own thread, silence when the writer stops, the next writer heard.
#include "host/live/FifoCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Polls `capture` until its newest frames are `wanted`, or a second passes.
bool Hears(host::Capture& capture, const std::vector<float>& wanted) {
    // The length of `wanted` sets how many of the newest frames are compared, and it must not be
    // zero, as the failure message reads both ends. Exact comparison works because the expected
    // values are exact binary fractions.
    std::vector<float> got(wanted.size());
    for (int tries = 0; tries < 100; ++tries) {
        capture.Latest(got);
        if (got == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "last heard " << got.front() << " .. " << got.back();
    return false;
}

TEST(FifoCapture, ReadsEachOfMpdsFormatsMixedDownToMono) {
    struct Case {
        const char* format;
        std::vector<uint8_t> frames;  // two frames
        std::vector<float> mono;
    };
    // The words must share one type, or `list` has no deducible type. The copy keeps the machine's
    // own byte order.
    const auto bytes = [](auto... words) {
        const auto list = {words...};
        std::vector<uint8_t> out(list.size() * sizeof(*list.begin()));
        std::memcpy(out.data(), list.begin(), out.size());
        return out;
    };
    // Channels are averaged and scaled to full range: (16384 - 8192) / 2 / 32768 = 0.125. The
    // 24-bit samples travel in 32-bit words, 4194304 / 8388608 = 0.5. Floats are only averaged:
    // (0.25 + 0.5 + 0.75) / 3 = 0.5.
    const Case cases[] = {
        {"44100:16:2", bytes(int16_t{16384}, int16_t{-8192}, int16_t{-32768}, int16_t{0}), {0.125f, -0.5f}},
        {"48000:24:1", bytes(int32_t{4194304}, int32_t{-8388608}), {0.5f, -1.0f}},
        {"8000:32:2", bytes(int32_t{1073741824}, int32_t{1073741824}, int32_t{0}, INT32_MIN), {0.5f, -0.5f}},
        {"44100:f:3", bytes(0.25f, 0.5f, 0.75f, -3.0f, 0.0f, 0.0f), {0.5f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        test::TempDir dir;
        const std::string path = dir.PathOf("fifo");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::string error;
        const auto format = host::ParsePcmFormat(c.format, &error);
        ASSERT_TRUE(format) << error;
        const auto capture = host::OpenFifoCapture(path, *format, &error);
        ASSERT_TRUE(capture) << error;
        EXPECT_EQ(capture->SampleRate(), format->sampleRate);
        // Opening a FIFO for writing waits until someone has it open for reading, here the
        // capture.
        const int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // Split inside a frame: the reader keeps the partial one.
        ASSERT_EQ(write(writer, c.frames.data(), 3), 3);
        // Gives the reader time to take the three bytes by themselves; written back to back, both
        // parts could arrive in one read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(write(writer, c.frames.data() + 3, c.frames.size() - 3),
                  static_cast<ssize_t>(c.frames.size() - 3));
        EXPECT_TRUE(Hears(*capture, c.mono));
        // Closed only after the check, because the capture turns silent once the writer is gone.
        close(writer);
    }
}

// A FIFO of 16-bit mono read by its capture.
class MonoFifo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::string error;
        capture = host::OpenFifoCapture(path, *host::ParsePcmFormat("44100:16:1", &error), &error);
        ASSERT_TRUE(capture) << error;
    }

    // Members are built in this order and destroyed in reverse: `path` needs `dir`, and the
    // capture goes before the directory that holds its FIFO.
    test::TempDir dir;
    const std::string path = dir.PathOf("fifo");
    std::unique_ptr<host::Capture> capture;
};

TEST_F(MonoFifo, IsSilentOnceTheWriterStopsAndHearsTheNextOne) {
    const auto play = [&](int16_t value) {
        const int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const std::vector<int16_t> samples(64, value);
        ASSERT_EQ(write(writer, samples.data(), 128), 128);
        close(writer);
    };
    play(16384);
    EXPECT_TRUE(Hears(*capture, std::vector<float>(64, 0.5f)));
    EXPECT_TRUE(Hears(*capture, std::vector<float>(64, 0.0f))) << "silent once no one writes";
    // The next writer's sound, with silence before it, not the last one's.
    play(-16384);
    // Twice the length played, so the frames just before the new sound are checked too: 64 of
    // silence, then 64 at -16384 / 32768 = -0.5.
    std::vector<float> wanted(128, 0.0f);
    std::fill(wanted.begin() + 64, wanted.end(), -0.5f);
    EXPECT_TRUE(Hears(*capture, wanted));
}

TEST_F(MonoFifo, AWriterAfterAPauseIsNotReadOffByTheLastOnesPartialFrame) {
    int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // 65 samples are 130 bytes, of which 129 are written: 64 whole frames and the low byte of the
    // last.
    const std::vector<int16_t> first(65, 16384);
    // The writer dies one byte into a frame.
    ASSERT_EQ(write(writer, first.data(), 129), 129);
    close(writer);
    EXPECT_TRUE(Hears(*capture, std::vector<float>(64, 0.5f)));
    EXPECT_TRUE(Hears(*capture, std::vector<float>(64, 0.0f)));
    writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::vector<int16_t> next(64, -16384);
    ASSERT_EQ(write(writer, next.data(), 128), 128);
    close(writer);
    // Were the stray byte kept, each sample would be put together from two neighbours. On a
    // little-endian machine the bytes 00 C0 00 C0 would then be read as C0 00, which is 192 and
    // not -16384.
    EXPECT_TRUE(Hears(*capture, std::vector<float>(64, -0.5f)));
}

TEST(FifoCapture, RefusesWhatIsNoFifoAndBadFormats) {
    test::TempDir dir;
    dir.WriteFile("plain", {1, 2, 3});
    std::string error;
    // A path that does not exist, a regular file and a directory; the message must name the path
    // in each case.
    for (const std::string& path : {dir.PathOf("missing"), dir.PathOf("plain"), dir.Path().string()}) {
        EXPECT_FALSE(host::OpenFifoCapture(path, host::PcmFormat{}, &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // Too few or too many fields, an unsupported width, rates and channel counts out of range, and
    // fields that are empty, negative or no number.
    for (const char* bad : {"", "44100:16", "44100:16:2:1", "44100:8:2", "999:16:2", "1536001:16:2",
                            "44100:16:0", "44100:16:65", "x:16:2", "44100:16:-2", "44100::2"})
        EXPECT_FALSE(host::ParsePcmFormat(bad, &error)) << bad;
    const auto mpd = host::ParsePcmFormat("44100:16:2", &error);
    ASSERT_TRUE(mpd);
    EXPECT_EQ(mpd->BytesPerFrame(), 4);
}

}  // namespace
