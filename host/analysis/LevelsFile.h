// The levels file: consecutive 72-byte records, one per pulse, band 0 first,
// read and written a record at a time so that any length fits in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "addon_api/AddOnContract.h"
#include "host/output/PendingOutput.h"

namespace host {

inline constexpr size_t kLevelsRecordSize = kBands;
using LevelsRecord = std::array<uint8_t, kLevelsRecordSize>;

// Reads records in turn from a file or a pipe. The thread that owns it.
class LevelsReader {
public:
    LevelsReader() = default;
    ~LevelsReader();
    LevelsReader(const LevelsReader&) = delete;
    LevelsReader& operator=(const LevelsReader&) = delete;

    // Opens `path` ("-" for standard input). False with *error set when it
    // cannot be opened.
    bool Open(const std::string& path, std::string* error);

    // Whether another whole record follows; reads it ahead.
    bool HasNext();
    // The next record, or null at the end or when reading failed (Failed).
    // Valid until the next call.
    const LevelsRecord* Next();

    // Bytes of a partial record at the end, once the end is reached.
    size_t TrailingBytes() const { return ended_ ? filled_ : 0; }
    bool Failed() const { return !error_.empty(); }
    // "cannot read the levels file PATH: reason".
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    FILE* file_ = nullptr;
    LevelsRecord record_{};
    size_t filled_ = 0;
    bool ahead_ = false;
    bool ended_ = false;
    std::string error_;
};

// Writes records in turn to a file that appears only when complete, or to
// standard output ("-") and what is not a regular file (PendingOutput). The
// thread that owns it.
class LevelsWriter {
public:
    // Prepares `path`, refusing an existing file unless `overwrite`. False
    // with *error set ("PATH: reason") when it cannot be written.
    bool Open(const std::string& path, bool overwrite, std::string* error);
    void Write(const LevelsRecord& record);
    // Flushes and moves the file into place. False with *error set, and no
    // file left, when any write failed. Records never closed are removed.
    bool Close(std::string* error);

private:
    PendingOutput output_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace host
