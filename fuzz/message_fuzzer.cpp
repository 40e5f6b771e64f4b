// BMessage images, any bytes: Unflatten refuses a malformed one and leaves
// an empty message; an accepted one flattens back to the same bytes, and
// every Find* of every type on each of its fields, at every index, either
// finds exactly the value the image holds or fails with the documented code
// and leaves its output alone.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kit/app/Message.h"

namespace {

constexpr uint8 kUntouched = 0xA5;

struct FlatField {
    std::string name;
    type_code type;
    std::vector<std::string> values;
};

// The fields of an accepted image, read from its layout: magic, what and
// count, then per field the name's length and bytes, the type, the number of
// values and each value's length and bytes (all words little-endian).
std::vector<FlatField> FlatFields(const uint8_t* data) {
    size_t at = 8;
    auto word = [&] {
        uint32 value;
        std::memcpy(&value, data + at, sizeof value);
        at += sizeof value;
        return value;
    };
    auto bytes = [&](uint32 length) {
        std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return text;
    };
    std::vector<FlatField> fields(word());
    for (FlatField& field : fields) {
        field.name = bytes(word());
        field.type = word();
        field.values.resize(word());
        for (std::string& value : field.values) value = bytes(word());
    }
    return fields;
}

// One Find* method, called with an output buffer of the test's.
struct Finder {
    type_code type;
    size_t size;  // bytes of a stored value of this type; 0 for strings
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

// Whether a found value (in `out`) is the stored one: a string is found in
// place, a bool as whether its byte is non-zero, anything else byte for byte.
bool FoundValueIs(const Finder& finder, const uint8* out, const std::string& stored) {
    if (finder.type == B_STRING_TYPE) {
        const char* string;
        std::memcpy(&string, out, sizeof string);
        return std::memcmp(string, stored.data(), stored.size()) == 0;
    }
    if (finder.type == B_BOOL_TYPE) return *reinterpret_cast<const bool*>(out) == (stored[0] != 0);
    return std::memcmp(out, stored.data(), finder.size) == 0;
}

// A value is found when its size is that of the type; a string when it ends
// in NUL.
bool Findable(const Finder& finder, const std::string& stored) {
    if (finder.type == B_STRING_TYPE) return !stored.empty() && stored.back() == '\0';
    return stored.size() == finder.size;
}

status_t ExpectedStatus(const FlatField& field, const Finder& finder, int32 index) {
    if (finder.type != field.type) return B_BAD_TYPE;
    if (index < 0 || static_cast<size_t>(index) >= field.values.size()) return B_BAD_INDEX;
    return Findable(finder, field.values[static_cast<size_t>(index)]) ? B_OK : B_BAD_TYPE;
}

void CheckFind(const BMessage& message, const FlatField& field, const Finder& finder, int32 index) {
    alignas(16) uint8 out[32];
    std::memset(out, kUntouched, sizeof out);
    const status_t status = finder.find(message, field.name.c_str(), index, out);
    fuzz::Require(status == ExpectedStatus(field, finder, index),
                  "a Find* gave another status than it should");
    if (status == B_OK) {
        fuzz::Require(FoundValueIs(finder, out, field.values[static_cast<size_t>(index)]),
                      "a Find* found another value than the image holds");
    } else {
        for (uint8 byte : out) fuzz::Require(byte == kUntouched, "a failed Find* wrote its output");
    }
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
    const std::vector<FlatField> fields = FlatFields(data);
    fuzz::Require(static_cast<int32>(fields.size()) == message.CountNames(), "fields lost or invented");
    for (const FlatField& field : fields) {
        type_code type = 0;
        int32 count = -1;
        fuzz::Require(message.GetInfo(field.name.c_str(), &type, &count) == B_OK && type == field.type &&
                          static_cast<size_t>(count) == field.values.size(),
                      "GetInfo does not tell the field's type and count");
        for (const Finder& finder : kFinders)
            for (int32 index : {-1, 0, count - 1, count}) CheckFind(message, field, finder, index);
    }
    fuzz::Require(message.AddInt32("added after", 7) == B_OK || message.HasField("added after"),
                  "a field could not be added");
    BMessage again;
    const std::vector<uint8> changed = message.Flatten();
    fuzz::Require(again.Unflatten(changed.data(), changed.size()) == B_OK,
                  "a changed message does not unflatten");
    return 0;
}
