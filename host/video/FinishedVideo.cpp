/*
 * Judges a finished file by its container structure, reading only a few bytes at chosen offsets
 * and decoding nothing. IsWholeVideo measures the file, refuses an empty one and picks the check
 * for the format. GIF and PNG are checked at their two ends, MP4 by walking its boxes, and
 * Matroska and WebM by comparing the segment's recorded size with what the file holds.
 */
#include "host/video/FinishedVideo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A short read fails too, so an offset or count past the end of the file makes the check calling
// this return false.
bool ReadAt(FILE* file, uint64_t offset, void* bytes, size_t count) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(bytes, 1, count, file) == count;
}

uint64_t BigEndian(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// Needs a size of at least 1, which IsWholeVideo ensures; at 0 the offset of the last byte would
// wrap around.
bool WholeGif(FILE* file, uint64_t size) {
    char head[6];
    uint8_t last = 0;
    return ReadAt(file, 0, head, sizeof head) && std::memcmp(head, "GIF89a", 6) == 0 &&
           ReadAt(file, size - 1, &last, 1) && last == 0x3B;
}

bool WholePng(FILE* file, uint64_t size) {
    // The end chunk carries no data, so its length, name and checksum are the same in every PNG.
    constexpr uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    uint8_t head[8];
    uint8_t tail[sizeof kEnd];
    return size >= sizeof head + sizeof tail && ReadAt(file, 0, head, sizeof head) &&
           std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
           ReadAt(file, size - sizeof tail, tail, sizeof tail) && std::memcmp(tail, kEnd, sizeof kEnd) == 0;
}

bool WholeMp4(FILE* file, uint64_t size) {
    bool index = false;
    bool media = false;
    uint64_t offset = 0;
    // With a size of 1000, boxes of 32, 900 and 68 bytes move the offset to 32, 932 and 1000,
    // where the walk ends.
    while (offset + 8 <= size) {
        uint8_t box[16];
        if (!ReadAt(file, offset, box, 8)) return false;
        uint64_t length = BigEndian(box, 4);
        // Length 1 means that the real length follows as 64 bits; length 0 means that the box runs
        // to the end of the file.
        if (length == 1) {
            if (!ReadAt(file, offset + 8, box + 8, 8)) return false;
            length = BigEndian(box + 8, 8);
        } else if (length == 0) {
            length = size - offset;
        }
        // A box shorter than its own header could stop the walk from advancing. Comparing with the
        // bytes left, not with offset + length, avoids overflow.
        if (length < 8 || length > size - offset) return false;
        index = index || std::memcmp(box + 4, "moov", 4) == 0;
        media = media || std::memcmp(box + 4, "mdat", 4) == 0;
        offset += length;
    }
    // One to seven stray bytes after the last box end the loop with the offset short of the size,
    // which fails here.
    return offset == size && index && media;
}

// An EBML variable-length number at `offset`: its value with the length
// marker removed (`keepMarker` for element IDs), and its width in bytes.
bool ReadVarInt(FILE* file, uint64_t offset, bool keepMarker, uint64_t* value, uint64_t* width) {
    uint8_t bytes[8];
    if (!ReadAt(file, offset, bytes, 1) || bytes[0] == 0) return false;
    // The zero bits before the first set bit tell how many bytes follow. For 0x42 0x86 the count
    // is 2; the value is 0x4286 with the marker and 0x0286, or 646, without it. A first byte of 0
    // was refused above, so the count stays within 8.
    size_t count = 1;
    while ((bytes[0] & (0x80 >> (count - 1))) == 0) ++count;
    if (count > 1 && !ReadAt(file, offset + 1, bytes + 1, count - 1)) return false;
    if (!keepMarker) bytes[0] &= static_cast<uint8_t>(0xFF >> count);
    *value = BigEndian(bytes, count);
    *width = count;
    return true;
}

// The EBML header, then one segment whose recorded size reaches the end of
// the file: the muxer writes that size only when it closes the file.
bool WholeMatroska(FILE* file, uint64_t size) {
    constexpr uint64_t kEbmlId = 0x1A45DFA3;
    constexpr uint64_t kSegmentId = 0x18538067;
    uint64_t offset = 0;
    uint64_t id = 0;
    uint64_t length = 0;
    uint64_t width = 0;
    for (const uint64_t expected : {kEbmlId, kSegmentId}) {
        if (!ReadVarInt(file, offset, true, &id, &width) || id != expected) return false;
        offset += width;
        if (!ReadVarInt(file, offset, false, &length, &width)) return false;
        offset += width;
        // A segment left with the "unknown size" value, all ones, fails this comparison as well.
        if (expected == kSegmentId) return length == size - offset;
        offset += length;
    }
    return false;
}

}  // namespace

bool IsWholeVideo(const VideoSettings& settings, const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file.get());
    if (end <= 0) return false;
    const auto size = static_cast<uint64_t>(end);
    switch (settings.format) {
        case VideoFormat::Gif:
            return settings.gifPass == GifPass::Palette ? WholePng(file.get(), size)
                                                        : WholeGif(file.get(), size);
        case VideoFormat::Mp4:
            return WholeMp4(file.get(), size);
        case VideoFormat::Matroska:
        case VideoFormat::WebM:
            return WholeMatroska(file.get(), size);
    }
    return false;
}

}  // namespace host
