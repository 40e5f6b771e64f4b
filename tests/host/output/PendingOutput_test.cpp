#include "host/output/PendingOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string Read(const fs::path& path) {
    const test::Bytes bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(PendingOutput, AppearsOnlyWhenCommitted) {
    test::TempDir dir;
    const std::string path = dir.PathOf("video.mp4");
    std::string error;
    host::PendingOutput output;
    ASSERT_TRUE(output.Create(path, false, &error)) << error;
    EXPECT_EQ(fs::path(output.TemporaryPath()).parent_path(), dir.Path())
        << "beside it, so the rename is atomic";
    EXPECT_FALSE(fs::exists(path));
    Write(output.TemporaryPath(), "finished");
    ASSERT_TRUE(output.Commit(&error)) << error;
    EXPECT_EQ(Read(path), "finished");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(PendingOutput, LeavesNothingWhenAbandonedOrDropped) {
    test::TempDir dir;
    std::string error;
    {
        host::PendingOutput dropped;
        ASSERT_TRUE(dropped.Create(dir.PathOf("a.mkv"), false, &error)) << error;
        Write(dropped.TemporaryPath(), "half");
        host::PendingOutput abandoned;
        ASSERT_TRUE(abandoned.Create(dir.PathOf("b.mkv"), false, &error)) << error;
        EXPECT_NE(abandoned.TemporaryPath(), dropped.TemporaryPath());
        abandoned.Abandon();
        abandoned.Abandon();
        EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

TEST(PendingOutput, ReplacesAnExistingFileOnlyWhenAllowed) {
    test::TempDir dir;
    const std::string path = dir.PathOf("clip.gif");
    Write(path, "old");
    std::string error;
    host::PendingOutput refused;
    EXPECT_FALSE(refused.Create(path, false, &error));
    EXPECT_EQ(error, path + ": exists already (use -y to replace it)");

    host::PendingOutput replacing;
    ASSERT_TRUE(replacing.Create(path, true, &error)) << error;
    Write(replacing.TemporaryPath(), "new");
    ASSERT_TRUE(replacing.Commit(&error)) << error;
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(PendingOutput, KeepsAFileThatAppearedWhileWriting) {
    test::TempDir dir;
    const std::string path = dir.PathOf("race.webm");
    std::string error;
    host::PendingOutput output;
    ASSERT_TRUE(output.Create(path, false, &error)) << error;
    Write(output.TemporaryPath(), "ours");
    Write(path, "theirs");
    EXPECT_FALSE(output.Commit(&error));
    EXPECT_NE(error.find("use -y"), std::string::npos) << error;
    EXPECT_EQ(Read(path), "theirs");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(PendingOutput, NamesTheFileWhenItsDirectoryIsMissing) {
    test::TempDir dir;
    const std::string path = dir.PathOf("missing/video.mp4");
    std::string error;
    host::PendingOutput output;
    EXPECT_FALSE(output.Create(path, false, &error));
    EXPECT_EQ(error, path + ": cannot write there: No such file or directory");
}

}  // namespace
