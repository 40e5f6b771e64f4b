/*
 * Writes short tones through libsndfile in several containers and codecs, loads them back with the
 * host's reader and compares length, samples and the band the tone lands in. The parameterized
 * tests share a fixture that writes the tone into a directory of its own; a format the installed
 * library cannot write is skipped, not failed. Lossless formats are held to the samples, lossy
 * ones only to length and pitch. The remaining tests feed files that are cut, foreign, absent or
 * oddly headed, and hold each refusal to one line that starts with the path.
 */
#include "host/audio/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

#include "host/analysis/SpectrumAnalyzer.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

using host::AudioClip;

// One row of the format table. Rate and channels are part of it because a codec may refuse some of
// them, and `lossless` decides how strictly the decoded samples are compared.
struct FileFormat {
    const char* name;
    const char* extension;
    int format;
    int rate;
    int channels;
    bool lossless;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileFormat. Without it a failing case would be printed as raw bytes.
void PrintTo(const FileFormat& f, std::ostream* out) {
    *out << f.name << ": ." << f.extension << ", " << f.rate << " Hz, " << f.channels << " channels, "
         << (f.lossless ? "lossless" : "lossy");
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores. Opus stands at 48 kHz because it cannot carry 44.1 kHz.
const FileFormat kFormats[] = {
    {"Wav16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true},
    {"WavFloatSixChannels", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 6, true},
    {"Aiff24Mono", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050, 1, true},
    {"Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000, 2, true},
    {"OggVorbis", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, false},
    {"Opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, false},
    {"Mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false},
};

constexpr double kToneHz = 440.0;
// Long enough for what the tests ask of it: a cut at 0.5 s, a seek to 0.7 s and an analysis whose
// last pulse is centred near 0.65 s.
constexpr double kSeconds = 1.2;

// A 440 Hz tone, a little quieter on each further channel.
AudioClip ToneClip(int rate, int channels) {
    // The amplitude falls by 0.05 a channel, from 0.5 on the first to 0.25 on the sixth, so
    // channels decoded in the wrong order show up in the comparison of samples.
    AudioClip clip{"tone", rate, channels, {}};
    const auto frames = static_cast<size_t>(rate * kSeconds);
    for (size_t frame = 0; frame < frames; ++frame) {
        const double value = std::sin(2.0 * std::numbers::pi * kToneHz * static_cast<double>(frame) / rate);
        for (int channel = 0; channel < channels; ++channel)
            clip.samples.push_back(static_cast<float>(value * (0.5 - 0.05 * channel)));
    }
    return clip;
}

// Asks about the whole combination of format, rate and channels, since support for some codecs
// depends on how libsndfile was built. Nothing is written.
bool LibraryWrites(const FileFormat& format) {
    SF_INFO info{};
    info.samplerate = format.rate;
    info.channels = format.channels;
    info.format = format.format;
    return sf_format_check(&info) == SF_TRUE;
}

int BandHolding(double hz) {
    const auto& edges = host::BandEdgesHz();
    return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), hz) - edges.begin()) - 1;
}

// An empty path from WriteTone means that the library lacks the format. Each test has to check for
// it and skip by itself, as GTEST_SKIP returns only from the function it stands in.
class AudioFileFormats : public ::testing::TestWithParam<FileFormat> {
protected:
    // Writes the tone in the format under test and returns its path.
    std::string WriteTone() {
        const FileFormat& format = GetParam();
        if (!LibraryWrites(format)) return {};
        const std::string path = dir.PathOf(std::string("tone.") + format.extension);
        std::string error;
        // The -1 writes the clip whole. A failed write is recorded but does not stop here, so the
        // path is returned all the same and the caller goes on to load it.
        EXPECT_TRUE(
            test::WriteAudioFile(path, ToneClip(format.rate, format.channels), format.format, -1, &error))
            << error;
        return path;
    }
    test::TempDir dir;
};

TEST_P(AudioFileFormats, DecodesWhatTheLibraryWrote) {
    const FileFormat& format = GetParam();
    const std::string path = WriteTone();
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write " << format.name;
    std::string error;
    // A limit of 0 loads the file to its end, as the frame count below confirms.
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 0, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, path);
    EXPECT_EQ(clip->sampleRate, format.rate);
    EXPECT_EQ(clip->channels, format.channels);
    const AudioClip original = ToneClip(format.rate, format.channels);
    // The count must match for lossy codecs too, so padding added by an encoder may not appear in
    // the clip.
    EXPECT_EQ(clip->FrameCount(), original.FrameCount());
    if (format.lossless) {
        ASSERT_EQ(clip->samples.size(), original.samples.size());
        // The margin is slightly more than one step of 16-bit samples, 1 / 32768, the coarsest of
        // the lossless formats here.
        for (size_t i = 0; i < original.samples.size(); ++i)
            ASSERT_NEAR(clip->samples[i], original.samples[i], 1.0 / 32000) << "sample " << i;
    }
    // Lossy or not, the analyser finds the tone where it belongs.
    const auto records = host::AnalyzeClip(*clip, 40);
    // The last of 40 pulses, centred 39 * 16.777 ms = 654 ms into the tone, well away from both
    // ends.
    const host::BandLevels& levels = records.back();
    EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), BandHolding(kToneHz));
}

TEST_P(AudioFileFormats, StopsAtTheRequestedLength) {
    const std::string path = WriteTone();
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write " << GetParam().name;
    std::string error;
    // The limit is in microseconds: 500'000 is half a second, hence half the rate in frames.
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 500'000, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->FrameCount(), GetParam().rate / 2);
}

// The frames of `stream` from where it stands to its end.
std::vector<float> ReadRest(host::AudioStream& stream) {
    // Read counts in frames while the buffer holds samples, so both its size and the part copied
    // are multiplied by the channels. The last block may be short, and only what was read is
    // appended. A return of 0 ends the loop; the caller then asks Failed() whether that was the
    // true end.
    std::vector<float> samples(static_cast<size_t>(host::AudioStream::kBlockFrames * stream.Channels()));
    std::vector<float> rest;
    while (const int64_t got = stream.Read(samples.data(), host::AudioStream::kBlockFrames))
        rest.insert(rest.end(), samples.begin(), samples.begin() + got * stream.Channels());
    return rest;
}

TEST_P(AudioFileFormats, SeeksForwardAndBackToTheFrame) {
    const FileFormat& format = GetParam();
    const std::string path = WriteTone();
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write " << format.name;
    std::string error;
    const std::optional<AudioClip> whole = host::LoadAudioFile(path, 0, &error);
    ASSERT_TRUE(whole) << error;
    std::unique_ptr<host::AudioStream> stream = host::OpenAudioFile(path, &error);
    ASSERT_TRUE(stream) << error;
    ASSERT_TRUE(stream->CanSeek());
    // Forward from the start, then back from the end.
    for (const double seconds : {0.7, 0.2}) {
        // The position is cut to a whole frame, and everything after is reckoned from that frame,
        // so the rounding does no harm. At 8 kHz with six channels, 0.2 s is frame 1600 of 9600,
        // which leaves 8000 frames or 48000 samples.
        const auto frame = static_cast<int64_t>(seconds * format.rate);
        ASSERT_TRUE(stream->SeekTo(frame)) << stream->Error();
        EXPECT_EQ(stream->FramesRead(), frame);
        const std::vector<float> rest = ReadRest(*stream);
        EXPECT_FALSE(stream->Failed()) << stream->Error();
        const auto expected = static_cast<size_t>((whole->FrameCount() - frame) * format.channels);
        // Here only the amount left is compared, within 2048 frames either way, and the samples
        // are not.
        if (!format.lossless) {
            // A codec frame may start a little off its timestamp.
            EXPECT_NEAR(static_cast<double>(rest.size()), static_cast<double>(expected),
                        2048.0 * format.channels)
                << seconds << " s";
            continue;
        }
        ASSERT_EQ(rest.size(), expected) << seconds << " s";
        // What is read after the seek must equal the tail of the whole decode, sample for sample.
        // A seek that landed one frame off would already fail the size check above.
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole->samples.end() - static_cast<long>(expected)))
            << seconds << " s";
    }
}

TEST_P(AudioFileFormats, RefusesACutFileInOneQuietLine) {
    const std::string path = WriteTone();
    if (path.empty()) GTEST_SKIP() << "this libsndfile cannot write " << GetParam().name;
    // Keeps the first 60 percent, so the file still starts as its format should but ends before
    // the audio does.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 6 / 10);
    std::string error;
    // Capturing starts after the file is written, so only the loading is judged. It must be ended
    // by GetCapturedStderr before another capture can begin.
    testing::internal::CaptureStderr();
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 0, &error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the decoders' own chatter stays hidden";
    // A cut file gives no clip at all, not the part that could be decoded.
    EXPECT_FALSE(clip);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// An Ogg Vorbis file made by ffmpeg whose header count (its last granule
// position) is one frame more than libsndfile decodes: whole, not cut.
TEST(AudioFile, TakesALossyStreamThatEndsAFrameShortOfItsCount) {
    const std::string path = std::string(PYREWICK_SOURCE_DIR) + "/tests/fixtures/vorbis-count-past-end.ogg";
    std::string error;
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 0, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->FrameCount(), 331261);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string(test.param.name); });

// `reason` is the text that must directly follow the path and a colon; more may come after it.
struct BadFile {
    const char* name;
    test::Bytes bytes;
    const char* reason;
};

test::Bytes Text(const std::string& text) {
    return test::Bytes(text.begin(), text.end());
}

TEST(AudioFile, RefusesWhatIsNotAudioInOneLineNamingTheFile) {
    test::TempDir dir;
    // The real PNG signature followed by zeros: a known file type, but not audio.
    test::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(200, 0);
    test::Bytes noise(5000);
    // The remainder is at most 250, so the byte 0xFF, with which every MPEG audio frame begins,
    // never occurs in this supposed MP3.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
    test::Bytes riffWithoutFormat = Text("RIFF");
    // The size field is added byte by byte because its zeros would end a string built from a
    // literal. The chunk after WAVE is no format chunk, so nothing says how to read samples.
    for (uint8_t byte : {0x24, 0, 0, 0}) riffWithoutFormat.push_back(byte);
    const test::Bytes rest = Text("WAVEjunk0000");
    riffWithoutFormat.insert(riffWithoutFormat.end(), rest.begin(), rest.end());
    const BadFile cases[] = {
        {"empty.wav", {}, "empty file"},
        {"notes.txt", Text("these are not the droids\n"), "cannot decode"},
        {"picture.png", png, "cannot decode"},
        {"noise.mp3", noise, "cannot decode"},
        {"broken.wav", riffWithoutFormat, "cannot decode"},
    };
    for (const BadFile& bad : cases) {
        dir.WriteFile(bad.name, bad.bytes);
        const std::string path = dir.PathOf(bad.name);
        std::string error;
        EXPECT_FALSE(host::LoadAudioFile(path, 0, &error)) << bad.name;
        EXPECT_EQ(error.rfind(path + ": " + bad.reason, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(host::LoadAudioFile(dir.PathOf("missing.wav"), 0, &error));
    EXPECT_EQ(error, dir.PathOf("missing.wav") + ": cannot open: No such file or directory");
    // A directory exists and so needs an answer of its own, different from that for a missing
    // file.
    EXPECT_FALSE(host::LoadAudioFile(dir.Path().string(), 0, &error));
    EXPECT_EQ(error, dir.Path().string() + ": not a regular file");
}

TEST(AudioFile, AcceptsAWavWhoseWriterCouldNotKnowItsLength) {
    // Programs writing to a pipe leave the RIFF and data sizes at 0xFFFFFFFF.
    test::TempDir dir;
    const std::string path = dir.PathOf("streamed.wav");
    std::string error;
    ASSERT_TRUE(test::WriteAudioFile(path, ToneClip(44100, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1, &error));
    test::Bytes bytes = test::ReadFile(path);
    // Makes sure the header has the plain layout, with the data chunk's name at 36 and its size at
    // 40. With another chunk in between, the bytes overwritten next would not be the sizes.
    ASSERT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    for (size_t at : {4u, 40u}) std::fill_n(bytes.begin() + static_cast<long>(at), 4, 0xFF);
    dir.WriteFile("streamed.wav", bytes);
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 0, &error);
    ASSERT_TRUE(clip) << error;
    // The length has to come from the bytes present. Unlike in a file cut short, a size of
    // 0xFFFFFFFF must not be taken as a promise of more data.
    EXPECT_EQ(clip->FrameCount(), ToneClip(44100, 2).FrameCount());
}

TEST(AudioFile, WritesTheFirstFramesOnlyAndLeavesNothingWhenItCannot) {
    test::TempDir dir;
    const std::string path = dir.PathOf("cut.wav");
    std::string error;
    // The limit counts frames, not samples: 1000 of the clip's 9600, each with two channels.
    ASSERT_TRUE(test::WriteAudioFile(path, ToneClip(8000, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1000, &error));
    const std::optional<AudioClip> clip = host::LoadAudioFile(path, 0, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->FrameCount(), 1000);

    const std::string nowhere = dir.PathOf("no/such/dir.wav");
    EXPECT_FALSE(
        test::WriteAudioFile(nowhere, ToneClip(8000, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT, -1, &error));
    EXPECT_EQ(error.rfind(nowhere + ": cannot write audio", 0), 0u) << error;
    // Opus cannot carry 44.1 kHz: the library refuses and no file remains.
    const std::string opus = dir.PathOf("wrong-rate.opus");
    // The refusal comes from the rate alone, as the directory exists and can be written. The check
    // after it holds in either case: the library may lack Opus altogether.
    EXPECT_FALSE(test::WriteAudioFile(opus, ToneClip(44100, 2), SF_FORMAT_OGG | SF_FORMAT_OPUS, -1, &error));
    EXPECT_FALSE(std::filesystem::exists(opus));
}

}  // namespace
