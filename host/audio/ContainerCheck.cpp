#include "host/audio/ContainerCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace host {

namespace {

// RIFF and AIFF writers that stream to a pipe leave the size unknown.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
// Largest Ogg page: 27-byte header, 255 lacing values, 255 x 255 bytes.
constexpr int64_t kMaxOggPage = 27 + 255 + 255 * 255;
constexpr uint8_t kOggEndOfStream = 0x04;

uint32_t LittleEndian32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Walks the chunks after a 12-byte RIFF or FORM header to `sampleChunk`
// and checks that its payload fits in the file.
std::optional<std::string> CheckChunks(std::ifstream& in, int64_t fileSize, const char* sampleChunk,
                                       bool bigEndian) {
    int64_t offset = 12;
    std::array<uint8_t, 8> header{};
    while (offset + 8 <= fileSize) {
        in.seekg(offset);
        if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
        const uint32_t size = bigEndian ? BigEndian32(&header[4]) : LittleEndian32(&header[4]);
        if (std::memcmp(header.data(), sampleChunk, 4) == 0) {
            if (size == kUnknownSize || size == 0 || offset + 8 + size <= fileSize) return std::nullopt;
            return "truncated: the '" + std::string(sampleChunk) + "' chunk holds " + std::to_string(size) +
                   " bytes but only " + std::to_string(fileSize - offset - 8) + " are present";
        }
        offset += 8 + int64_t{size} + (size & 1);
    }
    return std::nullopt;
}

// Finds the last page header in the file's tail and checks that the page is
// complete and ends the stream.
std::optional<std::string> CheckOggTail(std::ifstream& in, int64_t fileSize) {
    const int64_t tailStart = std::max<int64_t>(0, fileSize - kMaxOggPage);
    std::vector<uint8_t> tail(static_cast<size_t>(fileSize - tailStart));
    in.seekg(tailStart);
    if (!in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size())))
        return std::nullopt;
    for (int64_t at = static_cast<int64_t>(tail.size()) - 4; at >= 0; --at) {
        const uint8_t* page = tail.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0) continue;
        const int64_t left = static_cast<int64_t>(tail.size()) - at;
        if (left < 27) return "truncated: the last Ogg page is cut short";
        if (page[4] != 0) continue;  // not a page header, just those bytes in a packet
        const int segments = page[26];
        if (left < 27 + segments) return "truncated: the last Ogg page is cut short";
        int64_t bodySize = 0;
        for (int i = 0; i < segments; ++i) bodySize += page[27 + i];
        if (left < 27 + segments + bodySize) return "truncated: the last Ogg page is cut short";
        if ((page[5] & kOggEndOfStream) == 0) return "truncated: the Ogg stream has no end page";
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindTruncation(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 12> start{};
    if (!in.read(reinterpret_cast<char*>(start.data()), start.size())) return std::nullopt;
    in.seekg(0, std::ios::end);
    const int64_t fileSize = in.tellg();
    if (std::memcmp(start.data(), "RIFF", 4) == 0 && std::memcmp(&start[8], "WAVE", 4) == 0)
        return CheckChunks(in, fileSize, "data", false);
    if (std::memcmp(start.data(), "FORM", 4) == 0 &&
        (std::memcmp(&start[8], "AIFF", 4) == 0 || std::memcmp(&start[8], "AIFC", 4) == 0))
        return CheckChunks(in, fileSize, "SSND", true);
    if (std::memcmp(start.data(), "OggS", 4) == 0) return CheckOggTail(in, fileSize);
    return std::nullopt;
}

}  // namespace host
