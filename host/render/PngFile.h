// Writes pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/output/PendingOutput.h"

namespace host {

// Writes `width` x `height` pixels of 0xAARRGGBB words (rows top to bottom)
// as an 8-bit RGB PNG to the output prepared by PendingOutput::Create, and
// commits it; alpha is dropped, as the screen shows no alpha. False with
// *error set ("PATH: cannot write: reason") on failure, leaving no file
// behind.
bool WritePng(PendingOutput* output, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error);

// The same into `path`, replacing any file there.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error);

}  // namespace host
