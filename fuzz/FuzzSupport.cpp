/*
 * Gives the fuzzers a file round trip, a fatal check and a shared screen. The scratch directory
 * and the screen are function-local statics, made by the first call that needs them and reused for
 * later inputs, so a file written under the same name replaces that of the input before. Setup and
 * write failures go through Require, which ends the process.
 */
#include "fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {
namespace {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pyrewick-fuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, so `pattern` is the real path only after this call.
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

std::string ScratchPath(const std::string& name) {
    static ScratchDirectory directory;
    return (directory.Path() / name).string();
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing first flushes the buffer, so the check below also catches an error that shows up
    // only then.
    out.close();
    Require(out.good(), "cannot write a scratch file");
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

kit::HeadlessScreen& Screen() {
    static kit::HeadlessScreen* screen = [] {
        kit::HeadlessScreen* installed =
            kit::HeadlessScreen::Install(kit::HeadlessScreen::Clock::Virtual, 1'000'000);
        Require(installed != nullptr, "a screen was set up before the fuzzer's");
        installed->SetAlertsEcho(false);
        return installed;
    }();
    return *screen;
}

}  // namespace fuzz
