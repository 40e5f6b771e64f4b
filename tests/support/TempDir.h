// TempDir: a fresh directory under the system's temporary directory,
// removed with everything in it when the object goes. For tests; any thread,
// not shared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    // Creates the directory; a failure fails the test (ADD_FAILURE) and
    // leaves Path() empty.
    TempDir();
    // Removes the directory and its contents, read-only parts included.
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the directory, as a string.
    std::string PathOf(const std::string& name) const;

    // Writes `bytes` to the file `name` (replacing it); a failure fails the
    // test.
    void WriteFile(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of the file at `path`; empty (and a failed test) when it
// cannot be read.
Bytes ReadFile(const std::filesystem::path& path);

// Type, content or link target of every entry below `root`, by path
// relative to it: what a test compares to see that nothing else changed.
std::map<std::string, std::string> DirectoryTree(const std::filesystem::path& root);

// The content of the committed fixture tests/fixtures/`name`.
Bytes ReadFixture(const std::string& name);

// True when file permissions do not apply to this process (it runs as root),
// so a test of a denied access has to be skipped.
bool PermissionsIgnored();

}  // namespace test
