/*
 * Encodes pixel words as an RGB PNG through libpng, writing with callbacks of its own so that the
 * errno of a failed write is kept. WritePng checks the picture and gets the stream, Encode runs
 * libpng, and the failure it returns is noted on the output before Commit gives the result. An
 * error inside libpng jumps from StopEncoding back to the setjmp in Encode, which frees the
 * structures.
 */
#include "host/render/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>

namespace host {
namespace {

// Where libpng writes, and why it stopped.
struct PngSink {
    FILE* file = nullptr;
    int failure = 0;
};

// libpng would print its own line on standard error; the caller tells the
// user instead, with the cause the write returned.
[[noreturn]] void StopEncoding(png_structp png, png_const_charp) {
    // libpng does not allow an error handler to return, so this jumps to Encode's setjmp, which
    // then yields 1.
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep bytes, size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(bytes, 1, count, sink->file) == count) return;
    // A zero errno is replaced by EIO, as zero in failure means that no write failed.
    sink->failure = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
}

void FlushBytes(png_structp png) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fflush(sink->file) == 0) return;
    sink->failure = errno != 0 ? errno : EIO;
    png_error(png, "flush failed");
}

// Returns 0, or the errno value of what failed.
int Encode(FILE* file, const std::vector<uint32_t>& pixels, int width, int height) {
    PngSink sink{file, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopEncoding, IgnoreWarning);
    if (!png) return ENOMEM;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return ENOMEM;
    }
    // Made before the setjmp, so that a jump back finds it whole and its destructor still runs on
    // return.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink.failure != 0 ? sink.failure : EIO;
    }
    png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* line = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low 8 bits: 0xFF336699 >> 16 is 0xFF33, stored as 0x33, followed
            // by 0x66 and 0x99.
            row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(line[x] >> 16);
            row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(line[x] >> 8);
            row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(line[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

bool WritePng(PendingOutput* output, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
    // The signs are tested first, since a negative size cast to size_t would become huge.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        *error = "no picture to write";
        output->Abandon();
        return false;
    }
    FILE* file = output->Stream(error);
    if (!file) {
        output->Abandon();
        return false;
    }
    if (const int failure = Encode(file, pixels, width, height)) output->NoteFailure(failure);
    return output->Commit(error);
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
    PendingOutput output;
    return output.Create(path, true, error) && WritePng(&output, pixels, width, height, error);
}

}  // namespace host
