/*
 * Checks opening, reading, writing and seeking of regular files in a temporary directory. Most
 * tests go through the fixture's Open(), which builds an entry for a name and hands it to SetTo()
 * with a mode; the result is then checked through the BFile and, where it matters, by reading the
 * disk separately. A failed SetTo() leaves the BFile unset, even if it had a file open before.
 * Links, special files and contradictory modes are refused without changing what is on the disk.
 */
#include "kit/storage/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test::Bytes;

namespace {

const Bytes kHello = {'h', 'e', 'l', 'l', 'o'};

class FileTest : public ::testing::Test {
protected:
    BEntry EntryFor(const std::string& name, bool traverse = false) const {
        return BEntry(dir.PathOf(name).c_str(), traverse);
    }
    // The entry lives only for this call, so the BFile has to work without it afterwards. The same
    // BFile may be passed again to open another file.
    status_t Open(BFile& file, const std::string& name, uint32 mode, bool traverse = false) const {
        const BEntry entry = EntryFor(name, traverse);
        return file.SetTo(&entry, mode);
    }
    Bytes Content(const std::string& name) const { return test::ReadFile(dir.Path() / name); }

    test::TempDir dir;
};

TEST_F(FileTest, CreatesAMissingFileForItsOwnerOnly) {
    BFile file;
    ASSERT_EQ(Open(file, "new", B_READ_WRITE | B_CREATE_FILE), B_OK);
    EXPECT_EQ(file.InitCheck(), B_OK);
    struct stat info;
    ASSERT_EQ(stat(dir.PathOf("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(FileTest, MissingFileOrDirectoryFailsAndLeavesTheFileUnset) {
    dir.WriteFile("present", kHello);
    BFile file;
    ASSERT_EQ(Open(file, "present", B_READ_ONLY), B_OK);

    // The BFile still has "present" open here. The failed open must drop it rather than leave the
    // old file in use.
    EXPECT_EQ(Open(file, "absent", B_READ_WRITE), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.InitCheck(), B_NO_INIT);
    EXPECT_FALSE(fs::exists(dir.Path() / "absent"));

    EXPECT_EQ(Open(file, "no-such-dir/file", B_READ_WRITE | B_CREATE_FILE), B_ENTRY_NOT_FOUND);
    // "present" is a regular file, so nothing can lie below it; this gives the same status as a
    // missing directory.
    EXPECT_EQ(Open(file, "present/file", B_READ_WRITE | B_CREATE_FILE), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.InitCheck(), B_NO_INIT);
}

TEST_F(FileTest, TruncatesOnlyWithEraseFile) {
    dir.WriteFile("data", kHello);
    BFile file;
    off_t size = -1;
    // The create flag leaves an existing file's content alone, so the size is still 5.
    ASSERT_EQ(Open(file, "data", B_READ_WRITE | B_CREATE_FILE), B_OK);
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 5);

    ASSERT_EQ(Open(file, "data", B_WRITE_ONLY | B_ERASE_FILE), B_OK);
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 0);
}

TEST_F(FileTest, FailIfExistsRefusesAnExistingFile) {
    dir.WriteFile("data", kHello);
    BFile file;
    EXPECT_EQ(Open(file, "data", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS), B_FILE_EXISTS);
    // Read from the disk, as the BFile itself is unset after the refusal.
    EXPECT_EQ(Content("data"), kHello);
    EXPECT_EQ(Open(file, "fresh", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS), B_OK);
}

TEST_F(FileTest, RefusesInvalidModesWithoutTouchingTheFile) {
    dir.WriteFile("data", kHello);
    const uint32 invalid[] = {
        B_ACCESS_MODE_MASK,               // two access modes at once
        B_READ_WRITE | B_FAIL_IF_EXISTS,  // fail-if-exists without create
        B_READ_ONLY | B_ERASE_FILE,       // erasing without write access
        B_READ_WRITE | 0x8000,            // unknown bit
    };
    for (const uint32 mode : invalid) {
        BFile file;
        EXPECT_EQ(Open(file, "data", mode), B_BAD_VALUE) << "mode " << mode;
        EXPECT_EQ(file.InitCheck(), B_NO_INIT);
    }
    // One of the refused modes asks to erase, so the content shows that the mode is checked before
    // the file is changed.
    EXPECT_EQ(Content("data"), kHello);
}

TEST_F(FileTest, RefusesAMissingOrUninitialisedEntry) {
    BFile file;
    const BEntry unset;
    EXPECT_EQ(file.SetTo(nullptr, B_READ_ONLY), B_BAD_VALUE);
    EXPECT_EQ(file.SetTo(&unset, B_READ_ONLY), B_BAD_VALUE);
}

TEST_F(FileTest, AccessFollowsTheOpenMode) {
    struct Case {
        uint32 mode;
        bool readable;
        bool writable;
    };
    const Case cases[] = {
        {B_READ_ONLY, true, false},
        {B_WRITE_ONLY, false, true},
        {B_READ_WRITE, true, true},
    };
    dir.WriteFile("data", kHello);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BFile file;
        ASSERT_EQ(Open(file, "data", c.mode), B_OK);
        EXPECT_EQ(file.IsReadable(), c.readable);
        EXPECT_EQ(file.IsWritable(), c.writable);
        uint8 byte = 'x';
        // The cases share one file, and the write-only case replaces its first byte. For that
        // reason only the returned counts are compared, not the byte read.
        EXPECT_EQ(file.Read(&byte, 1), c.readable ? 1 : B_NOT_ALLOWED);
        EXPECT_EQ(file.Write(&byte, 1), c.writable ? 1 : B_NOT_ALLOWED);
    }
}

TEST_F(FileTest, UnopenedFileDoesNothing) {
    BFile file;
    uint8 byte = 0;
    off_t size = 0;
    EXPECT_EQ(file.InitCheck(), B_NO_INIT);
    EXPECT_FALSE(file.IsReadable());
    EXPECT_FALSE(file.IsWritable());
    EXPECT_EQ(file.Read(&byte, 1), B_NO_INIT);
    EXPECT_EQ(file.Write(&byte, 1), B_NO_INIT);
    EXPECT_EQ(file.Seek(0, SEEK_SET), B_NO_INIT);
    EXPECT_EQ(file.GetSize(&size), B_NO_INIT);
}

TEST_F(FileTest, WritesSeeksAndReadsBackALargeBlock) {
    // 3 MiB and 7 bytes, so the length is not a multiple of any usual block size.
    Bytes written(3 * 1024 * 1024 + 7);
    // i * 31 alone would repeat after 256 bytes. Adding i / 251 shifts the pattern as it goes on:
    // byte 0 is 0, while byte 256 is 0 + 1 = 1. A block read from the wrong place would therefore
    // show.
    for (size_t i = 0; i < written.size(); i++) written[i] = static_cast<uint8>(i * 31 + i / 251);
    BFile file;
    ASSERT_EQ(Open(file, "big", B_READ_WRITE | B_CREATE_FILE), B_OK);
    ASSERT_EQ(file.Write(written.data(), written.size()), static_cast<ssize_t>(written.size()));

    EXPECT_EQ(file.Seek(0, SEEK_END), static_cast<off_t>(written.size()));
    EXPECT_EQ(file.Seek(-7, SEEK_CUR), static_cast<off_t>(written.size() - 7));
    EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
    // Asks for 100 bytes more than there are, so Read() has to stop at the end and return the
    // shorter count. The next read, already at the end, gives 0 and not an error.
    Bytes read(written.size() + 100);
    EXPECT_EQ(file.Read(read.data(), read.size()), static_cast<ssize_t>(written.size()));
    read.resize(written.size());
    EXPECT_EQ(read, written);
    EXPECT_EQ(file.Read(read.data(), 1), 0);

    off_t size = 0;
    EXPECT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, static_cast<off_t>(written.size()));
    EXPECT_EQ(file.GetSize(nullptr), B_BAD_VALUE);
    EXPECT_EQ(file.Seek(-1, SEEK_SET), B_BAD_VALUE);
    EXPECT_EQ(file.Seek(0, 99), B_BAD_VALUE);
}

TEST_F(FileTest, OpenAtEndAppendsEveryWrite) {
    dir.WriteFile("log", kHello);
    BFile file;
    ASSERT_EQ(Open(file, "log", B_WRITE_ONLY | B_OPEN_AT_END), B_OK);
    // Moving to the start must not matter: in this mode a write goes to the end, so the "!"
    // follows "hello" instead of replacing the "h".
    file.Seek(0, SEEK_SET);
    ASSERT_EQ(file.Write("!", 1), 1);
    EXPECT_EQ(Content("log"), (Bytes{'h', 'e', 'l', 'l', 'o', '!'}));
}

TEST_F(FileTest, ReadOnlyFileRefusesWriteAccess) {
    // Root may write to a file whatever its permission bits say, so the refusal below could not be
    // seen.
    if (test::PermissionsIgnored()) GTEST_SKIP() << "file permissions do not apply to root";
    dir.WriteFile("locked", kHello);
    fs::permissions(dir.Path() / "locked", fs::perms::owner_read, fs::perm_options::replace);
    BFile file;
    // The create flag does not help, since the file exists and its permissions decide.
    EXPECT_EQ(Open(file, "locked", B_READ_WRITE | B_CREATE_FILE), B_NOT_ALLOWED);
    EXPECT_FALSE(file.IsWritable());
    ASSERT_EQ(Open(file, "locked", B_READ_ONLY), B_OK);
    EXPECT_FALSE(file.IsWritable());
}

// Opening any of these must neither block nor succeed, whatever the access.
TEST_F(FileTest, RefusesWhatIsNotARegularFile) {
    ASSERT_TRUE(fs::create_directory(dir.Path() / "folder"));
    // A plain POSIX open of a FIFO for reading or writing alone waits for the other end. Nobody
    // opens that here, so a blocking open would hang the test.
    ASSERT_EQ(mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
    // /dev/null can normally be opened for reading and writing, so only a check of the file type
    // refuses it.
    const std::string paths[] = {dir.PathOf("folder"), dir.PathOf("fifo"), "/dev/null"};
    for (const std::string& path : paths) {
        for (const uint32 mode : {B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE | B_CREATE_FILE}) {
            SCOPED_TRACE(path + " mode " + std::to_string(mode));
            const BEntry entry(path.c_str());
            BFile file;
            EXPECT_EQ(file.SetTo(&entry, mode), B_BAD_VALUE);
            EXPECT_EQ(file.InitCheck(), B_NO_INIT);
        }
    }
}

TEST_F(FileTest, SymbolicLinkIsRefusedUnlessTheEntryTraverses) {
    dir.WriteFile("target", kHello);
    fs::create_symlink("target", dir.Path() / "link");
    for (const uint32 mode : {B_READ_ONLY, B_READ_WRITE | B_CREATE_FILE, B_WRITE_ONLY | B_ERASE_FILE}) {
        BFile file;
        EXPECT_EQ(Open(file, "link", mode), B_NOT_ALLOWED) << "mode " << mode;
    }
    // One of the modes asks to erase, so this shows that the link was not followed before it was
    // refused.
    EXPECT_EQ(Content("target"), kHello);

    BFile file;
    ASSERT_EQ(Open(file, "link", B_READ_ONLY, /*traverse=*/true), B_OK);
    Bytes read(kHello.size());
    EXPECT_EQ(file.Read(read.data(), read.size()), static_cast<ssize_t>(kHello.size()));
    EXPECT_EQ(read, kHello);
}

TEST_F(FileTest, DanglingLinkDoesNotCreateItsTarget) {
    fs::create_symlink("absent", dir.Path() / "link");
    BFile file;
    // A plain POSIX open with O_CREAT would follow the link and create "absent"; the check below
    // makes sure that did not happen.
    EXPECT_EQ(Open(file, "link", B_READ_WRITE | B_CREATE_FILE), B_NOT_ALLOWED);
    EXPECT_FALSE(fs::exists(dir.Path() / "absent"));
}

}  // namespace
