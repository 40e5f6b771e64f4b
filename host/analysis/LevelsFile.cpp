/*
 * Reads and writes fixed-size level records one at a time. The reader works one record ahead:
 * HasNext fills record_, and Next hands it out. The writer sends its bytes through output_, which
 * puts the result in place on Commit.
 */
#include "host/analysis/LevelsFile.h"

#include <cerrno>
#include <cstring>

namespace host {

LevelsReader::~LevelsReader() {
    if (file_ != nullptr && file_ != stdin) std::fclose(file_);
}

bool LevelsReader::Open(const std::string& path, std::string* error) {
    path_ = path;
    file_ = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) *error = "cannot read the levels file " + path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

bool LevelsReader::HasNext() {
    while (!ahead_ && !ended_) {
        // Only a read of 0 bytes ends the loop. A 100-byte file gives one record of 72, and the
        // other 28 stay counted in filled_ as trailing bytes.
        const size_t got = std::fread(record_.data() + filled_, 1, kLevelsRecordSize - filled_, file_);
        filled_ += got;
        if (filled_ == kLevelsRecordSize) {
            ahead_ = true;
            filled_ = 0;
        } else if (got == 0) {
            ended_ = true;
            if (std::ferror(file_) != 0)
                error_ = "cannot read the levels file " + path_ + ": " + std::strerror(errno);
        }
    }
    return ahead_;
}

const LevelsRecord* LevelsReader::Next() {
    if (!HasNext()) return nullptr;
    ahead_ = false;
    return &record_;
}

bool LevelsWriter::Open(const std::string& path, bool overwrite, std::string* error) {
    if (!output_.Create(path, overwrite, error)) return false;
    file_ = output_.Stream(error);
    if (file_ == nullptr) output_.Abandon();
    return file_ != nullptr;
}

void LevelsWriter::Write(const LevelsRecord& record) {
    if (file_ == nullptr || failed_) return;
    failed_ = std::fwrite(record.data(), 1, record.size(), file_) != record.size();
    // Later writes are skipped, so the errno noted is that of the first failure.
    if (failed_) output_.NoteFailure(errno);
}

bool LevelsWriter::Close(std::string* error) {
    // Cleared first, so that a Write after Close does nothing.
    file_ = nullptr;
    return output_.Commit(error);
}

}  // namespace host
