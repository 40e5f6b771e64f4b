// The levels file, any bytes of any length: read back record by record as
// whole 72-byte records in order plus the length of a partial one at the
// end, and written out again as the same records.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "host/analysis/LevelsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchPath("input.levels");
    const std::string copy = fuzz::ScratchPath("copy.levels");
    fuzz::WriteFile(path, data, size);
    host::LevelsReader reader;
    host::LevelsWriter writer;
    std::string error;
    fuzz::Require(reader.Open(path, &error) && writer.Open(copy, true, &error),
                  "a levels file could not be opened");
    size_t records = 0;
    while (const host::LevelsRecord* record = reader.Next()) {
        fuzz::Require(std::memcmp(record->data(), data + records * host::kLevelsRecordSize,
                                  host::kLevelsRecordSize) == 0,
                      "a record differs from the file");
        writer.Write(*record);
        ++records;
    }
    fuzz::Require(!reader.Failed(), "a readable levels file was refused");
    fuzz::Require(records * host::kLevelsRecordSize + reader.TrailingBytes() == size,
                  "bytes lost or invented");
    fuzz::Require(reader.TrailingBytes() < host::kLevelsRecordSize, "a whole record counted as partial");

    fuzz::Require(writer.Close(&error), "the records could not be written");
    const std::vector<uint8_t> written = fuzz::ReadFile(copy);
    fuzz::Require(written.size() == records * host::kLevelsRecordSize &&
                      (written.empty() || std::memcmp(written.data(), data, written.size()) == 0),
                  "the records written differ from those read");
    return 0;
}
