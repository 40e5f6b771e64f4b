// The levels file: consecutive 72-byte records, one per pulse, band 0 first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "addon_api/AddOnContract.h"

namespace host {

inline constexpr size_t kLevelsRecordSize = kBands;
using LevelsRecord = std::array<uint8_t, kLevelsRecordSize>;

struct LevelsFile {
    std::vector<LevelsRecord> records;
    size_t trailingBytes = 0;  // a partial record at the end, ignored
};

// Reads the whole file ("-" for standard input). False with *error set
// when it cannot be read.
bool ReadLevelsFile(const std::string& path, LevelsFile* out, std::string* error);

// Writes records to a file ("-" for standard output). False with *error set
// on failure.
bool WriteLevelsFile(const std::string& path, const std::vector<LevelsRecord>& records, std::string* error);

}  // namespace host
