// The levels file, any bytes of any length: read back as whole 72-byte
// records in order plus the length of a partial one at the end, and written
// out again as the same records.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "host/analysis/LevelsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchPath("input.levels");
    fuzz::WriteFile(path, data, size);
    host::LevelsFile levels;
    std::string error;
    fuzz::Require(host::ReadLevelsFile(path, &levels, &error), "a readable levels file was refused");
    const size_t records = levels.records.size();
    fuzz::Require(records * host::kLevelsRecordSize + levels.trailingBytes == size, "bytes lost or invented");
    fuzz::Require(levels.trailingBytes < host::kLevelsRecordSize, "a whole record counted as partial");
    for (size_t k = 0; k < records; ++k)
        fuzz::Require(std::memcmp(levels.records[k].data(), data + k * host::kLevelsRecordSize,
                                  host::kLevelsRecordSize) == 0,
                      "a record differs from the file");

    const std::string copy = fuzz::ScratchPath("copy.levels");
    fuzz::Require(host::WriteLevelsFile(copy, levels.records, &error), "the records could not be written");
    const std::vector<uint8_t> written = fuzz::ReadFile(copy);
    fuzz::Require(written.size() == records * host::kLevelsRecordSize &&
                      (written.empty() || std::memcmp(written.data(), data, written.size()) == 0),
                  "the records written differ from those read");
    return 0;
}
