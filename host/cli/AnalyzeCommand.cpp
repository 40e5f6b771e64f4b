// `pyrewick analyze`: writes the levels the host would hand the plug-in,
// one 72-byte record per pulse, for `render --levels` to read back.
#include <algorithm>
#include <string>

#include "host/analysis/LevelsFile.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioInput.h"
#include "host/cli/CommandLine.h"
#include "host/cli/Commands.h"
#include "host/report/CommandError.h"
#include "host/video/Interrupt.h"
#include "host/video/PendingOutput.h"

namespace {

constexpr const char* kCommand = "analyze";

// The records of the clip, cut at the length asked for.
std::vector<host::LevelsRecord> Analyze(const host::AudioClip& clip, std::optional<int64_t> lengthMicros) {
    int64_t pulses = host::PulseCountForFrames(clip.FrameCount(), clip.sampleRate);
    if (lengthMicros) pulses = std::min(pulses, (*lengthMicros + kPulseMicros - 1) / kPulseMicros);
    return host::AnalyzeClip(clip, pulses);
}

// Writes the records to `path`, a file that appears only when complete, or
// standard output for "-".
bool Write(const std::string& path, bool overwrite, const std::vector<host::LevelsRecord>& records,
           std::string* error) {
    if (path == "-") return host::WriteLevelsFile(path, records, error);
    host::PendingOutput output;
    return output.Create(path, overwrite, error) &&
           host::WriteLevelsFile(output.TemporaryPath(), records, error) && output.Commit(error);
}

}  // namespace

int RunAnalyzeCommand(int argc, char** argv) {
    host::CommandLine line;
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    const std::string& output = line.Text(host::OptionId::Output);
    const bool overwrite = line.Has(host::OptionId::Yes);
    std::string error;
    if (output.empty()) return host::Fail(kCommand, "analyze needs -o FILE", host::kExitUsage);
    if (output != "-" && !host::MayWriteOutput(output, overwrite, &error))
        return host::Fail(kCommand, error, host::kExitUsage);

    const host::InterruptGuard interrupts;
    const std::optional<int64_t> length = line.LengthMicros();
    const std::optional<host::AudioClip> clip =
        host::LoadAudioInput(line.Audio(), length.value_or(0), &error);
    if (!clip) return host::Fail(kCommand, error, host::kExitUsage);
    const std::vector<host::LevelsRecord> records = Analyze(*clip, length);
    if (const int signal = host::InterruptGuard::Caught())
        return host::Fail(kCommand, "interrupted; nothing written", host::ExitForSignal(signal));
    if (!Write(output, overwrite, records, &error)) return host::Fail(kCommand, error, host::kExitFailure);
    return host::kExitDone;
}
