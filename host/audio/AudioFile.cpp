#include "host/audio/AudioFile.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/audio/ContainerCheck.h"
#include "host/audio/DecoderModule.h"
#include "host/library/PrivateLibrary.h"

namespace host {

namespace {

// What a stream and its errors are called: the path, or "standard input" for "-".
std::string StreamName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::optional<std::string> CheckReadableFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::string("cannot open: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
    if (info.st_size == 0) return std::string("empty file");
    return std::nullopt;
}

std::string LoaderError() {
    const char* error = dlerror();
    return error != nullptr ? error : "unknown error";
}

struct LoadedDecoder {
    DecoderEntry entry = nullptr;
    std::string problem;  // why there is no entry
};

// Loads the module beside the program, or in its private library folder,
// once for the life of the process. It is never unloaded: the streams it
// opens run its code.
LoadedDecoder LoadDecoderModule() {
    const std::string path = LocateRunningProgramLibrary(kDecoderModuleFile);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, LoaderError()};
    void* entry = dlsym(module, kDecoderEntryName);
    if (entry == nullptr) {
        LoadedDecoder failed{nullptr, LoaderError()};
        dlclose(module);
        return failed;
    }
    return {reinterpret_cast<DecoderEntry>(entry), ""};
}

const LoadedDecoder& DecoderModule() {
    static const LoadedDecoder loaded = LoadDecoderModule();
    return loaded;
}

// Opens the file at `path` through `entry` (OpenAudioFile).
std::unique_ptr<AudioStream> OpenAudioFileWith(DecoderEntry entry, const std::string& path,
                                               std::string* error) {
    const bool standardInput = path == "-";
    const std::string name = StreamName(path);
    std::optional<std::string> problem;
    if (!standardInput) {
        problem = CheckReadableFile(path);
        if (!problem) problem = FindTruncation(path);
    }
    if (problem) {
        *error = name + ": " + *problem;
        return nullptr;
    }
    // "file:" keeps a name with a colon from being taken for a protocol.
    return std::unique_ptr<AudioStream>(
        entry(name, standardInput ? "pipe:0" : "file:" + path, !standardInput, error));
}

// The module's entry; null with *error set when it cannot be loaded.
DecoderEntry ModuleEntry(const std::string& path, std::string* error) {
    const LoadedDecoder& decoder = DecoderModule();
    if (decoder.entry == nullptr) *error = StreamName(path) + ": cannot decode audio: " + decoder.problem;
    return decoder.entry;
}

}  // namespace

std::unique_ptr<AudioStream> OpenAudioFile(const std::string& path, std::string* error) {
    const DecoderEntry entry = ModuleEntry(path, error);
    return entry != nullptr ? OpenAudioFileWith(entry, path, error) : nullptr;
}

std::optional<AudioClip> LoadAudioFileWith(DecoderEntry entry, const std::string& path, int64_t maxMicros,
                                           std::string* error) {
    std::unique_ptr<AudioStream> stream = OpenAudioFileWith(entry, path, error);
    if (!stream) return std::nullopt;
    if (maxMicros > 0) stream->Limit(FramesForMicros(maxMicros, stream->SampleRate()));
    AudioClip clip;
    if (!ReadWholeStream(*stream, &clip, error)) return std::nullopt;
    return clip;
}

std::optional<AudioClip> LoadAudioFile(const std::string& path, int64_t maxMicros, std::string* error) {
    const DecoderEntry entry = ModuleEntry(path, error);
    return entry != nullptr ? LoadAudioFileWith(entry, path, maxMicros, error) : std::nullopt;
}

}  // namespace host
