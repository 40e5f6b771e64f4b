#include "host/analysis/LevelsFile.h"

#include <sys/stat.h>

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

LevelsWriter::~LevelsWriter() {
    Close();
}

bool LevelsWriter::Open(const std::string& path, bool overwrite, std::string* error) {
    path_ = path;
    struct stat info {};
    const bool straight = path == "-" || (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
    if (path == "-") {
        file_ = stdout;
    } else if (straight) {
        file_ = std::fopen(path.c_str(), "wb");
    } else if (pending_.Create(path, overwrite, error)) {
        file_ = std::fopen(pending_.TemporaryPath().c_str(), "wb");
    } else {
        return false;
    }
    if (file_ == nullptr) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        pending_.Abandon();
    }
    return file_ != nullptr;
}

void LevelsWriter::Write(const LevelsRecord& record) {
    if (failed_) return;
    failed_ = std::fwrite(record.data(), 1, record.size(), file_) != record.size();
    if (failed_) errno_ = errno;
}

bool LevelsWriter::Commit(std::string* error) {
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed && !failed_) errno_ = errno;
    failed_ = failed_ || !flushed;
    Close();
    if (failed_) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno_);
        pending_.Abandon();
        return false;
    }
    return pending_.TemporaryPath().empty() || pending_.Commit(error);
}

void LevelsWriter::Close() {
    if (file_ != nullptr && file_ != stdout && std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno;
    }
    file_ = nullptr;
}

}  // namespace host
