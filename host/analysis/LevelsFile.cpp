#include "host/analysis/LevelsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

bool ReadLevelsFile(const std::string& path, LevelsFile* out, std::string* error) {
    FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read the levels file " + path + ": " + std::strerror(errno);
        return false;
    }
    out->records.clear();
    out->trailingBytes = 0;
    LevelsRecord record{};
    size_t filled = 0;
    for (;;) {
        const size_t got = std::fread(record.data() + filled, 1, kLevelsRecordSize - filled, file);
        filled += got;
        if (filled == kLevelsRecordSize) {
            out->records.push_back(record);
            filled = 0;
        }
        if (got == 0) break;
    }
    const bool failed = std::ferror(file) != 0;
    const int savedErrno = errno;
    if (file != stdin) std::fclose(file);
    if (failed) {
        *error = "cannot read the levels file " + path + ": " + std::strerror(savedErrno);
        return false;
    }
    out->trailingBytes = filled;
    return true;
}

bool WriteLevelsFile(const std::string& path, const std::vector<LevelsRecord>& records, std::string* error) {
    FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (const LevelsRecord& record : records)
        ok = ok && std::fwrite(record.data(), 1, record.size(), file) == record.size();
    ok = (file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0) && ok;
    if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace host
