/*
 * Checks which paths a BDirectory accepts and which status each refused one gives, using real
 * entries in a temporary directory.
 */
#include "kit/storage/Directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(DirectoryTest, OpensOnlyAnExistingDirectory) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    // The relative target is resolved from the link's own directory.
    fs::create_directory_symlink("sub", dir.Path() / "link");
    dir.WriteFile("file", {});
    struct Case {
        std::string path;
        status_t status;
    };
    const Case cases[] = {
        {dir.PathOf("sub"), B_OK},
        {dir.PathOf("link"), B_OK},
        {dir.PathOf("absent"), B_ENTRY_NOT_FOUND},
        {dir.PathOf("file/below"), B_ENTRY_NOT_FOUND},
        {"", B_ENTRY_NOT_FOUND},
        {dir.PathOf("file"), B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const BDirectory directory(c.path.c_str());
        EXPECT_EQ(directory.InitCheck(), c.status);
        // A refused path is not kept: Path() is then empty. An accepted link keeps its own path,
        // not its target's.
        EXPECT_EQ(directory.Path(), c.status == B_OK ? c.path : "");
    }
    EXPECT_EQ(BDirectory(nullptr).InitCheck(), B_BAD_VALUE);
}

}  // namespace
