// The one way the host writes a file it is asked for (`-o`, the frame
// dumps, the level records):
//
// - an existing file, or a symbolic link, is replaced only with `-y`, and
//   then the link itself is replaced, never the file it points to;
// - a regular file is written under a temporary name in the same directory
//   and renamed into place only when complete, so an interrupted or failed
//   job leaves neither a partial file nor a damaged older one;
// - "-" (standard output) and anything that is not a regular file (a
//   terminal, a fifo, /dev/null), named or reached through a link, are
//   written straight through;
// - a directory is refused.
//
// The temporary name carries the writer's process id, so that a later
// writer into the same directory removes what a killed one left behind.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// False with *error set ("PATH: exists already (use -y to replace it)",
// "PATH: is a directory", ...) when `path` may not be written as asked;
// true otherwise. Touches nothing. Any thread.
bool MayWriteOutput(const std::string& path, bool overwrite, std::string* error);

class PendingOutput {
public:
    PendingOutput() = default;
    // Abandons what was not committed.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Prepares to write `path`: refuses what MayWriteOutput refuses, removes
    // stale temporary files of writers that no longer run from the
    // directory, then creates an empty temporary file beside `path` (mode
    // 0666 less the umask) unless `path` is written straight through. False
    // with *error set ("PATH: reason") otherwise. The thread that owns the
    // object, as are all calls.
    bool Create(const std::string& path, bool overwrite, std::string* error);

    // Where to write meanwhile: the temporary file, or `path` itself when it
    // is written straight through ("-" for standard output). Empty before
    // Create.
    const std::string& TemporaryPath() const { return writePath_; }
    // Whether the output is written straight through, with no temporary
    // file (nothing to check or to remove afterwards).
    bool WritesThrough() const { return !writePath_.empty() && !temporary_; }

    // A stream on TemporaryPath(), opened on first use; null with *error set
    // when it cannot be opened. Commit flushes and closes it.
    FILE* Stream(std::string* error);

    // Notes that a write to the stream failed with `code` (an errno value),
    // so that Commit fails naming that cause. The first failure is kept.
    void NoteFailure(int code);

    // Flushes the stream and the file to the disk, then moves the temporary
    // file to `path`. Without overwrite, fails rather than replace a file
    // that appeared in the meantime. False with *error set ("PATH: cannot
    // write: reason"), and nothing left under either name, when a write,
    // the flush or the move failed.
    bool Commit(std::string* error);

    // Removes the temporary file now. Safe to call more than once.
    void Abandon();

private:
    bool Finish(std::string* error);

    std::string path_;
    std::string writePath_;
    bool temporary_ = false;
    bool overwrite_ = false;
    int descriptor_ = -1;
    FILE* stream_ = nullptr;
    int failure_ = 0;
};

}  // namespace host
