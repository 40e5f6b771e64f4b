// BMessage images, any bytes: Unflatten refuses a malformed one and leaves
// an empty message; an accepted one flattens back to the same bytes, and
// every Find* of every type on each of its fields, at every index, either
// finds a value of exactly its type or fails with the documented code and
// leaves the output alone.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "kit/app/Message.h"

namespace {

constexpr uint8 kUntouched = 0xA5;

// The field names of an accepted image: magic, what, count, then per field
// the name's length and bytes, the type, the value count and the values
// (each a length and bytes).
std::vector<std::string> FieldNames(const uint8_t* data, size_t size) {
    size_t at = 8;
    auto word = [&] {
        uint32 value;
        std::memcpy(&value, data + at, sizeof value);
        at += sizeof value;
        return value;
    };
    std::vector<std::string> names;
    for (uint32 fields = word(); fields > 0 && at < size; --fields) {
        const uint32 length = word();
        names.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length + 4;
        for (uint32 values = word(); values > 0; --values) at += word();
    }
    return names;
}

// One Find* call: the status it gives for (name, index), given that the
// field holds `type`; writes into the buffer it is handed.
struct Finder {
    type_code type;
    size_t size;  // bytes of a value of this type; 0 for strings
    status_t (*find)(const BMessage&, const char*, int32, void*);
};

template <typename T, status_t (BMessage::*Find)(const char*, int32, T*) const>
status_t FindInto(const BMessage& message, const char* name, int32 index, void* out) {
    return (message.*Find)(name, index, static_cast<T*>(out));
}

const Finder kFinders[] = {
    {B_POINTER_TYPE, sizeof(void*), FindInto<void*, &BMessage::FindPointer>},
    {B_INT8_TYPE, 1, FindInto<int8, &BMessage::FindInt8>},
    {B_INT16_TYPE, 2, FindInto<int16, &BMessage::FindInt16>},
    {B_INT32_TYPE, 4, FindInto<int32, &BMessage::FindInt32>},
    {B_INT64_TYPE, 8, FindInto<int64, &BMessage::FindInt64>},
    {B_BOOL_TYPE, 1, FindInto<bool, &BMessage::FindBool>},
    {B_FLOAT_TYPE, 4, FindInto<float, &BMessage::FindFloat>},
    {B_DOUBLE_TYPE, 8, FindInto<double, &BMessage::FindDouble>},
    {B_STRING_TYPE, 0, FindInto<const char*, &BMessage::FindString>},
    {B_POINT_TYPE, sizeof(BPoint), FindInto<BPoint, &BMessage::FindPoint>},
    {B_RECT_TYPE, sizeof(BRect), FindInto<BRect, &BMessage::FindRect>},
};

void CheckFind(const BMessage& message, const std::string& name, type_code type, int32 count,
               const Finder& finder, int32 index) {
    alignas(16) uint8 out[32];
    std::memset(out, kUntouched, sizeof out);
    const status_t status = finder.find(message, name.c_str(), index, out);
    if (finder.type != type) {
        fuzz::Require(status == B_BAD_TYPE, "a Find* of another type did not fail with B_BAD_TYPE");
    } else if (index < 0 || index >= count) {
        fuzz::Require(status == B_BAD_INDEX, "a Find* past the values did not fail with B_BAD_INDEX");
    } else {
        fuzz::Require(status == B_OK || status == B_BAD_TYPE, "a Find* of the field's type failed oddly");
        if (status == B_OK && finder.type == B_STRING_TYPE) {
            const char* string;
            std::memcpy(&string, out, sizeof string);
            fuzz::Require(std::strlen(string) < 1u << 24, "a found string is not terminated");
        }
    }
    if (status != B_OK)
        for (uint8 byte : out) fuzz::Require(byte == kUntouched, "a failed Find* wrote its output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BMessage message(FourCC("junk"));
    message.AddInt32("left over", 1);
    if (message.Unflatten(data, size) != B_OK) {
        fuzz::Require(message.what == 0 && message.IsEmpty(), "a refused image left something behind");
        return 0;
    }
    const std::vector<uint8> flat = message.Flatten();
    fuzz::Require(flat.size() == size && std::memcmp(flat.data(), data, size) == 0,
                  "an accepted image does not flatten back to itself");
    const std::vector<std::string> names = FieldNames(data, size);
    fuzz::Require(static_cast<int32>(names.size()) == message.CountNames(), "fields lost or invented");
    for (const std::string& name : names) {
        type_code type = 0;
        int32 count = -1;
        fuzz::Require(message.GetInfo(name.c_str(), &type, &count) == B_OK,
                      "a field of the image is missing");
        for (const Finder& finder : kFinders)
            for (int32 index : {-1, 0, count - 1, count})
                CheckFind(message, name, type, count, finder, index);
    }
    fuzz::Require(message.AddInt32("added after", 7) == B_OK || message.HasField("added after"),
                  "a field could not be added");
    BMessage again;
    const std::vector<uint8> changed = message.Flatten();
    fuzz::Require(again.Unflatten(changed.data(), changed.size()) == B_OK,
                  "a changed message does not unflatten");
    return 0;
}
