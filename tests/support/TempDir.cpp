/*
 * Gives tests a private directory to work in, and helpers that read files and capture whole trees
 * for comparison. The constructor sets path_ only once the directory exists, and the destructor
 * relies on that to know whether there is anything to remove. ReadFixture and DirectoryTree both
 * read through ReadFile, so an unreadable file fails the test there too.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace test {

namespace {

// Gives the owner full access to every directory below `root`, so that
// remove_all can empty directories a test made read-only. Links are not
// followed.
void MakeRemovable(const fs::path& root) {
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    // Each directory is opened up before the increment that descends into it. The error_code
    // overloads keep exceptions from escaping the destructor that calls this.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // is_directory follows links, so without the second test a link to a directory would
        // change its target's permissions.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
}

}  // namespace

TempDir::TempDir() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "pyrewick-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (error || mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    MakeRemovable(path_);
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TempDir::PathOf(const std::string& name) const {
    // The name must be relative: joining an absolute path would replace the directory.
    return (path_ / name).string();
}

void TempDir::WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check because buffered bytes may fail only when flushed.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << (path_ / name);
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadFixture(const std::string& name) {
    return ReadFile(fs::path(PYREWICK_SOURCE_DIR) / "tests" / "fixtures" / name);
}

bool PermissionsIgnored() {
    return geteuid() == 0;
}

std::map<std::string, std::string> DirectoryTree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Tested first, since the checks below follow links and would record the target instead.
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const Bytes bytes = ReadFile(entry.path());
            // Built from iterators, so zero bytes in the content are kept; a file holding "hi"
            // becomes "file hi".
            entries[name] = "file " + std::string(bytes.begin(), bytes.end());
        } else {
            entries[name] = entry.is_directory() ? "directory" : "other";
        }
    }
    return entries;
}

}  // namespace test
