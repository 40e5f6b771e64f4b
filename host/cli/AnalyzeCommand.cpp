// `pyrewick analyze`: writes the levels the host would hand the plug-in,
// one 72-byte record per pulse, for `render --levels` to read back.
#include <memory>
#include <optional>
#include <string>

#include "host/analysis/LevelsFile.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioInput.h"
#include "host/cli/CommandLine.h"
#include "host/cli/Commands.h"
#include "host/output/PendingOutput.h"
#include "host/report/CommandError.h"
#include "host/video/Interrupt.h"

namespace {

constexpr const char* kCommand = "analyze";

// The pulses to analyse: while the audio lasts, and within the length
// asked for.
bool Wanted(host::SpectrumAnalyzer& analyzer, int64_t pulse, std::optional<int64_t> lengthMicros) {
    // Rounds the length up, so a pulse that begins before the end is still wanted: two pulses plus
    // one microsecond give pulses 0, 1 and 2, exactly two give 0 and 1, and a length of zero gives
    // none.
    if (lengthMicros && pulse >= (*lengthMicros + kPulseMicros - 1) / kPulseMicros) return false;
    return host::InterruptGuard::Caught() == 0 && analyzer.HasPulse(pulse);
}

}  // namespace

int RunAnalyzeCommand(int argc, char** argv) {
    host::CommandLine line;
    // Tests whether a status is present, not its value, so the 0 that --help returns stops the
    // command as well.
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    const std::string& output = line.Text(host::OptionId::Output);
    const bool overwrite = line.Has(host::OptionId::Yes);
    std::string error;
    if (output.empty()) return host::Fail(kCommand, "analyze needs -o FILE", host::kExitUsage);
    // Comes ahead of opening the audio, so a refused output ends the run before any input is
    // touched.
    if (!host::MayWriteOutput(output, overwrite, &error))
        return host::Fail(kCommand, error, host::kExitUsage);

    const host::InterruptGuard interrupts;
    const std::optional<int64_t> length = line.LengthMicros();
    const std::unique_ptr<host::AudioStream> stream =
        host::OpenAudioInput(line.Audio(), length.value_or(0), &error);
    if (!stream) return host::Fail(kCommand, error, host::kExitUsage);
    host::LevelsWriter writer;
    if (!writer.Open(output, overwrite, &error)) return host::Fail(kCommand, error, host::kExitUsage);
    host::SpectrumAnalyzer analyzer(*stream);
    for (int64_t pulse = 0; Wanted(analyzer, pulse, length); ++pulse)
        writer.Write(analyzer.LevelsForPulse(pulse));
    // The loop does not tell why it stopped, so the cause is sorted out here. The signal goes
    // first, then a failed stream, and Close comes last, so that an interrupted or failed run
    // returns without reaching it.
    if (const int signal = host::InterruptGuard::Caught())
        return host::Fail(kCommand, "interrupted; nothing written", host::ExitForSignal(signal));
    if (stream->Failed()) return host::Fail(kCommand, stream->Error(), host::kExitUsage);
    if (!writer.Close(&error)) return host::Fail(kCommand, error, host::kExitFailure);
    return host::kExitDone;
}
