/*
 * Drives a PendingOutput through its life on real files in a fresh temporary directory. Create
 * checks the target and makes a hidden temporary file beside it, the test writes that file by
 * name, and Commit moves it to the target; abandoning or destroying the object removes it instead.
 * Counting directory entries afterwards shows whether anything was left behind. A fifo takes
 * another path: Create makes no temporary file, and the bytes go through Stream.
 */
#include "host/output/PendingOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Counts hidden names too, since directory_iterator skips only "." and "..": a leftover temporary
// file, whose name starts with a dot, therefore shows up in the total.
size_t EntriesIn(const fs::path& directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary object, so it is flushed and closed by the end of this statement
    // and the next line of a test sees the whole text.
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
    // One entry means the temporary file became the target and was not copied to it.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(PendingOutput, LeavesNothingWhenAbandonedOrDropped) {
    test::TempDir dir;
    std::string error;
    {
        // Declared inside the block so that its destructor runs before the final count; nothing
        // calls Abandon or Commit on it.
        host::PendingOutput dropped;
        ASSERT_TRUE(dropped.Create(dir.PathOf("a.mkv"), false, &error)) << error;
        Write(dropped.TemporaryPath(), "half");
        host::PendingOutput abandoned;
        ASSERT_TRUE(abandoned.Create(dir.PathOf("b.mkv"), false, &error)) << error;
        EXPECT_NE(abandoned.TemporaryPath(), dropped.TemporaryPath());
        abandoned.Abandon();
        // A second call must be harmless, and the count of 1 below shows that neither call touched
        // the other object's file.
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
    // Create has already found the path free, so only a check made at Commit can notice this file.
    Write(path, "theirs");
    EXPECT_FALSE(output.Commit(&error));
    EXPECT_NE(error.find("use -y"), std::string::npos) << error;
    EXPECT_EQ(Read(path), "theirs");
    // The one entry is the other writer's file: the failed Commit has removed our temporary file
    // while the object is still alive.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(PendingOutput, NamesTheFileWhenItsDirectoryIsMissing) {
    test::TempDir dir;
    const std::string path = dir.PathOf("missing/video.mp4");
    std::string error;
    host::PendingOutput output;
    EXPECT_FALSE(output.Create(path, false, &error));
    // The message carries the path the caller gave, not the temporary name that could not be made,
    // followed by the system's text for ENOENT.
    EXPECT_EQ(error, path + ": cannot write there: No such file or directory");
}

TEST(PendingOutput, RefusesADirectoryEvenWithY) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "out.mp4");
    std::string error;
    host::PendingOutput output;
    EXPECT_FALSE(output.Create(dir.PathOf("out.mp4"), true, &error));
    EXPECT_EQ(error, dir.PathOf("out.mp4") + ": is a directory");
}

// The longest legal names, of one-byte and of two-byte characters: the
// temporary name beside them is cut to the limit, never inside a character.
TEST(PendingOutput, KeepsTheTemporaryNameWithinTheNameLimit) {
    std::string accents;
    for (int i = 0; i < 125; ++i) accents += "\xC3\xA9";
    // The names are 249, 255 and 254 bytes long. Even the shortest leaves 6 bytes below the limit
    // of 255, fewer than the 10 of ".pyrewick-", so each must be cut.
    for (const std::string& name :
         {std::string(245, 'n') + ".mp4", std::string(251, 'n') + ".png", accents + ".gif"}) {
        test::TempDir dir;
        std::string error;
        host::PendingOutput output;
        ASSERT_TRUE(output.Create(dir.PathOf(name), false, &error)) << error;
        const std::string temporary = fs::path(output.TemporaryPath()).filename().string();
        EXPECT_LE(temporary.size(), 255u);
        const size_t cut = temporary.find(".pyrewick-");
        ASSERT_NE(cut, std::string::npos) << temporary;
        // Position 0 holds the leading dot, so the kept part of the name is the cut - 1 bytes
        // after it.
        EXPECT_EQ(temporary.substr(1, cut - 1), name.substr(0, cut - 1)) << "a prefix of the name";
        // In UTF-8 a lead byte has its top two bits set: 0xC3 & 0xC0 is 0xC0, which would mean
        // that its second byte was cut off. The second byte 0xA9 gives 0x80 and an ASCII 'n' gives
        // 0x40, so both may end the prefix.
        EXPECT_NE(static_cast<unsigned char>(temporary[cut - 1]) & 0xC0, 0xC0)
            << "no half character at the cut";
        Write(output.TemporaryPath(), "done");
        ASSERT_TRUE(output.Commit(&error)) << error;
        EXPECT_EQ(Read(dir.PathOf(name)), "done");
    }
}

TEST(PendingOutput, RemovesOnlyTheTemporaryFilesOfWritersThatAreGone) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // A child that has exited keeps its process id as a zombie until it is reaped; only after this
    // wait does the number belong to no process.
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(getppid());
    test::TempDir dir;
    // Each name misses one condition for removal: a writer that still runs, no writer's mark at
    // all, a suffix that is not a number, and no leading dot.
    const std::string kept[] = {".b.mp4.pyrewick-" + alive + "-0.partial", ".notes.partial",
                                ".c.mp4.pyrewick-" + dead + "-x.partial",
                                "d.mp4.pyrewick-" + dead + "-0.partial"};
    for (const std::string& name : kept) Write(dir.PathOf(name), "keep");
    Write(dir.PathOf(".a.mp4.pyrewick-" + dead + "-0.partial"), "stale");
    std::string error;
    host::PendingOutput output;
    ASSERT_TRUE(output.Create(dir.PathOf("new.mp4"), false, &error)) << error;
    // The stale file belonged to a.mp4, while the new output is new.mp4: Create cleans the whole
    // directory, not just leftovers of its own target.
    EXPECT_FALSE(fs::exists(dir.PathOf(".a.mp4.pyrewick-" + dead + "-0.partial")));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.PathOf(name))) << name;
}

// A fifo, named or reached through a link, gets the bytes as they come: no
// temporary file, nothing renamed.
TEST(PendingOutput, WritesAFifoStraightThrough) {
    test::TempDir dir;
    const std::string fifo = dir.PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("pipe", dir.Path() / "link");
    for (const std::string& path : {fifo, dir.PathOf("link")}) {
        // The reader comes first because opening a fifo for writing blocks, or fails with
        // O_NONBLOCK, while nobody reads. O_NONBLOCK lets this open return without a writer.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::string error;
        host::PendingOutput output;
        ASSERT_TRUE(output.Create(path, false, &error)) << error;
        EXPECT_TRUE(output.WritesThrough());
        FILE* stream = output.Stream(&error);
        ASSERT_NE(stream, nullptr) << error;
        std::fputs("frames", stream);
        ASSERT_TRUE(output.Commit(&error)) << error;
        char got[16] = {};
        // Read only after Commit, which must have flushed the stream's buffer. The 6 bytes leave
        // the rest of the zeroed array as the terminator for the comparison below.
        EXPECT_EQ(read(reader, got, sizeof got), 6);
        EXPECT_STREQ(got, "frames");
        close(reader);
        // The fifo and the link, both still in place after either pass.
        EXPECT_EQ(EntriesIn(dir.Path()), 2u);
    }
}

}  // namespace
