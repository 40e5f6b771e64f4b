// BEntry: a name in a directory, which need not exist yet. An entry made
// without traversal names the link itself when the name is a symbolic link:
// a BFile opened on it then refuses the link instead of following it.
// Any thread; not shared. Copyable.
#pragma once

#include <string>

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

class BDirectory;

class BEntry {
public:
    BEntry() = default;
    // `name` inside `directory`; B_BAD_VALUE when the directory is null or
    // not initialised or the name is null, empty, holds a '/', or is "." or
    // "..". Makes no file-system call.
    BEntry(const BDirectory* directory, const char* name, bool traverse = false);
    // An entry for a whole path; B_BAD_VALUE for a null or empty path. Makes
    // no file-system call.
    explicit BEntry(const char* path, bool traverse = false);

    status_t InitCheck() const { return status_; }
    // True when something is there: the link itself for an entry that does
    // not traverse, the link's target for one that does. False when unset.
    bool Exists() const;
    // The full path; empty unless InitCheck is B_OK.
    const std::string& Path() const { return path_; }
    bool Traverses() const { return traverse_; }
    // Back to the state of a default-constructed entry.
    void Unset();

private:
    std::string path_;
    bool traverse_ = false;
    status_t status_ = B_NO_INIT;
};

}  // namespace pyrewick_kit
