/*
 * Checks how a BEntry is built, either from a directory and a plain name or from a whole path, and
 * what it then reports. Building one does not ask whether the entry exists; Exists() looks at the
 * disk for that. An entry that could not be set up has an error status and an empty path.
 */
#include "kit/storage/Entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/storage/Directory.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(EntryTest, NameInADirectoryMustBeAPlainName) {
    struct Case {
        const char* name;
        status_t status;
    };
    // Only the exact names "." and ".." are refused for their dots; "..." and ".hidden" are
    // ordinary names. A slash is refused wherever it stands.
    const Case cases[] = {
        {"vis_Pyrewick Preferences", B_OK},
        {".hidden", B_OK},
        {"...", B_OK},
        {nullptr, B_BAD_VALUE},
        {"", B_BAD_VALUE},
        {"a/b", B_BAD_VALUE},
        {"/", B_BAD_VALUE},
        {".", B_BAD_VALUE},
        {"..", B_BAD_VALUE},
    };
    test::TempDir dir;
    const BDirectory directory(dir.Path().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const BEntry entry(&directory, c.name);
        EXPECT_EQ(entry.InitCheck(), c.status);
        EXPECT_EQ(entry.Path(), c.status == B_OK ? dir.PathOf(c.name) : "");
    }
}

TEST(EntryTest, NeedsAnInitialisedDirectory) {
    const BDirectory unset;
    // Unlike `unset`, this one was given a path but failed to open. Both are refused alike.
    const BDirectory missing("no such directory");
    EXPECT_EQ(BEntry(nullptr, "name").InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BEntry(&unset, "name").InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BEntry(&missing, "name").InitCheck(), B_BAD_VALUE);
}

TEST(EntryTest, JoinsWithOneSlash) {
    test::TempDir dir;
    // The directory path already ends in a slash, so the join must not add a second.
    const std::string withSlash = dir.Path().string() + "/";
    const BDirectory directory(withSlash.c_str());
    EXPECT_EQ(BEntry(&directory, "name").Path(), withSlash + "name");
}

TEST(EntryTest, WholePathIsKeptAsGiven) {
    const BEntry entry("some/relative path", true);
    EXPECT_EQ(entry.InitCheck(), B_OK);
    EXPECT_EQ(entry.Path(), "some/relative path");
    EXPECT_TRUE(entry.Traverses());
    EXPECT_EQ(BEntry(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
}

TEST(EntryTest, ExistsLooksAtTheLinkUnlessTraversing) {
    test::TempDir dir;
    dir.WriteFile("file", {});
    fs::create_symlink("absent", dir.Path() / "dangling");
    EXPECT_TRUE(BEntry(dir.PathOf("file").c_str()).Exists());
    EXPECT_FALSE(BEntry(dir.PathOf("absent").c_str()).Exists());
    // The link itself is there although its target is not, so only the traversing entry below
    // reports nothing.
    EXPECT_TRUE(BEntry(dir.PathOf("dangling").c_str()).Exists());
    EXPECT_FALSE(BEntry(dir.PathOf("dangling").c_str(), true).Exists());
}

TEST(EntryTest, UnsetForgetsEverything) {
    test::TempDir dir;
    dir.WriteFile("file", {});
    BEntry entry(dir.PathOf("file").c_str(), true);
    entry.Unset();
    EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
    EXPECT_EQ(entry.Path(), "");
    EXPECT_FALSE(entry.Traverses());
    EXPECT_FALSE(entry.Exists());
}

}  // namespace
