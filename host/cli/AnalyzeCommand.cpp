// `pyrewick analyze`: writes the levels the host would hand the plug-in,
// one 72-byte record per pulse, for `render --levels` to read back.
#include <sys/stat.h>

#include <memory>
#include <optional>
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

// The pulses to analyse: while the audio lasts, and within the length
// asked for.
bool Wanted(host::SpectrumAnalyzer& analyzer, int64_t pulse, std::optional<int64_t> lengthMicros) {
    if (lengthMicros && pulse >= (*lengthMicros + kPulseMicros - 1) / kPulseMicros) return false;
    return host::InterruptGuard::Caught() == 0 && analyzer.HasPulse(pulse);
}

// Where the records go: a file that appears only when complete, or
// straight to standard output ("-") or to what is not a regular file
// (/dev/null, a fifo), which must not be replaced.
class RecordsOutput {
public:
    bool Open(const std::string& path, bool overwrite, std::string* error) {
        struct stat info {};
        const bool straight = path == "-" || (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
        if (straight) return writer_.Open(path, error);
        return pending_.Create(path, overwrite, error) && writer_.Open(pending_.TemporaryPath(), error);
    }
    void Write(const host::LevelsRecord& record) { writer_.Write(record); }
    bool Commit(std::string* error) {
        if (!writer_.Close(error)) return false;
        return pending_.TemporaryPath().empty() || pending_.Commit(error);
    }

private:
    host::LevelsWriter writer_;
    host::PendingOutput pending_;
};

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
    const std::unique_ptr<host::AudioStream> stream =
        host::OpenAudioInput(line.Audio(), length.value_or(0), &error);
    if (!stream) return host::Fail(kCommand, error, host::kExitUsage);
    RecordsOutput writer;
    if (!writer.Open(output, overwrite, &error)) return host::Fail(kCommand, error, host::kExitUsage);
    host::SpectrumAnalyzer analyzer(*stream);
    for (int64_t pulse = 0; Wanted(analyzer, pulse, length); ++pulse)
        writer.Write(analyzer.LevelsForPulse(pulse));
    if (const int signal = host::InterruptGuard::Caught())
        return host::Fail(kCommand, "interrupted; nothing written", host::ExitForSignal(signal));
    if (stream->Failed()) return host::Fail(kCommand, stream->Error(), host::kExitUsage);
    if (!writer.Commit(&error)) return host::Fail(kCommand, error, host::kExitFailure);
    return host::kExitDone;
}
