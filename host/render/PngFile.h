// Writes pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes `width` x `height` pixels of 0xAARRGGBB words (rows top to bottom)
// as an 8-bit RGB PNG; alpha is dropped, as the screen shows no alpha. False
// with *error set on failure, leaving no file behind.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error);

}  // namespace host
