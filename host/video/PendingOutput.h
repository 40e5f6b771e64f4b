// An output file that appears only when it is complete: it is written under
// a temporary name in the same directory and renamed into place at the end,
// so an interrupted or failed job leaves neither a partial file nor a
// damaged older one.
#pragma once

#include <string>

namespace host {

// False with *error set ("PATH: exists already (use -y to replace it)") when
// `path` exists and `overwrite` is false; true otherwise. Any thread.
bool MayWriteOutput(const std::string& path, bool overwrite, std::string* error);

class PendingOutput {
public:
    PendingOutput() = default;
    // Removes the temporary file unless it was committed.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Prepares to write `path`: refuses when MayWriteOutput does, then creates an empty temporary file beside
    // it (mode 0666 less the umask). False with *error set ("PATH: reason") otherwise. The thread that owns
    // the object.
    bool Create(const std::string& path, bool overwrite, std::string* error);

    // Where to write meanwhile. Empty before Create.
    const std::string& TemporaryPath() const { return temporary_; }

    // Moves the temporary file to the path. Without overwrite, fails rather
    // than replace a file that appeared in the meantime. False with *error
    // set; the temporary file is removed either way.
    bool Commit(std::string* error);

    // Removes the temporary file now. Safe to call more than once.
    void Abandon();

private:
    std::string path_;
    std::string temporary_;
    bool overwrite_ = false;
};

}  // namespace host
