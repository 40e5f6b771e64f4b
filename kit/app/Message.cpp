/*
 * Stores the named fields of a BMessage as raw bytes and converts the whole message to and from
 * one byte image. The typed adders hand the address and size of their value to AddData, which
 * finds or creates the field. The typed finders end in FindData, all but FindString by way of
 * FindValue, which copies the bytes back once type, index and size match. Field names stay unique,
 * as AddData reuses an existing field and Unflatten rejects duplicates, so a search can stop at
 * the first match. Flatten and Unflatten share one layout and must change together.
 */
#include "kit/app/Message.h"

#include <cstring>

inline namespace pyrewick_kit {

namespace {

// Flattened layout, all little-endian as the machine stores it:
//   magic 'PWMG', what, field count, then per field: name length, name
//   bytes, type, value count, then per value: size, bytes.
constexpr uint32 kFlatMagic = FourCC("PWMG");

bool ValidName(const char* name) {
    return name && name[0] != '\0';
}

// The source must not lie inside `out`, because the resize may move its storage before the copy.
void Append(std::vector<uint8>& out, const void* data, size_t size) {
    if (size == 0) return;
    const size_t old = out.size();
    out.resize(old + size);
    std::memcpy(out.data() + old, data, size);
}

void AppendU32(std::vector<uint8>& out, uint32 value) {
    Append(out, &value, sizeof value);
}

// A cursor over bytes it does not own, so the block must outlive it. A read either succeeds and
// advances, or returns false and moves nothing, which keeps offset_ at or below size_.
class Reader {
public:
    Reader(const uint8* data, size_t size) : data_(data), size_(size) {}
    bool U32(uint32* value) { return Bytes(value, sizeof *value); }
    bool Bytes(void* out, size_t count) {
        // The subtraction cannot wrap, whereas offset_ + count could overflow. With size_ 10 and
        // offset_ 8, a count of 4 is refused because 4 > 2.
        if (count > size_ - offset_) return false;
        if (count) std::memcpy(out, data_ + offset_, count);
        offset_ += count;
        return true;
    }
    bool String(std::string* out, size_t count) {
        // Checked before the assign, so a huge length in the input fails here instead of asking
        // for a huge allocation.
        if (count > size_ - offset_) return false;
        out->assign(reinterpret_cast<const char*>(data_ + offset_), count);
        offset_ += count;
        return true;
    }
    bool AtEnd() const { return offset_ == size_; }

private:
    const uint8* data_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace

const BMessage::Field* BMessage::FindField(const char* name) const {
    // A null name must stop here, since comparing a std::string with a null pointer is undefined.
    if (!ValidName(name)) return nullptr;
    for (const Field& field : fields_)
        if (field.name == name) return &field;
    return nullptr;
}

BMessage::Field* BMessage::FindField(const char* name) {
    // Casting const away is allowed because this overload runs only on a non-const message.
    return const_cast<Field*>(static_cast<const BMessage*>(this)->FindField(name));
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, size_t size) {
    if (!ValidName(name)) return B_BAD_VALUE;
    Field* field = FindField(name);
    if (!field) {
        fields_.push_back({name, type, {}});
        // push_back may move the existing fields, so the pointer is taken only after it.
        field = &fields_.back();
    } else if (field->type != type) {
        return B_BAD_TYPE;
    }
    // The explicit size keeps zero bytes inside the value; an int32 of 1 is four bytes, three of
    // them zero.
    field->values.emplace_back(static_cast<const char*>(data), size);
    return B_OK;
}

// On success *data points at the string stored in the message, not at a copy, so it must not be
// kept across a change to the message.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const std::string** data) const {
    if (!ValidName(name) || !data) return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (!field) return B_NAME_NOT_FOUND;
    if (field->type != type) return B_BAD_TYPE;
    // Valid indexes run from 0 to one less than the value count: with two values, 1 is found and 2
    // gives B_BAD_INDEX.
    if (index < 0 || static_cast<size_t>(index) >= field->values.size()) return B_BAD_INDEX;
    *data = &field->values[static_cast<size_t>(index)];
    return B_OK;
}

// Overwrites the first value only; later values of the field stay. Unlike AddData, it never
// creates a field.
status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, size_t size) {
    if (!ValidName(name)) return B_BAD_VALUE;
    Field* field = FindField(name);
    if (!field) return B_NAME_NOT_FOUND;
    if (field->type != type) return B_BAD_TYPE;
    // Unflatten accepts a value count of 0, so a field can exist without a first value.
    if (field->values.empty()) return B_BAD_INDEX;
    field->values[0].assign(static_cast<const char*>(data), size);
    return B_OK;
}

template <typename T>
status_t BMessage::FindValue(const char* name, type_code type, int32 index, T* value) const {
    if (!value) return B_BAD_VALUE;
    const std::string* data = nullptr;
    status_t status = FindData(name, type, index, &data);
    if (status != B_OK) return status;
    // An unflattened value can have any length whatever its type says. Three bytes marked
    // B_INT32_TYPE end here rather than being read past their end.
    if (data->size() != sizeof(T)) return B_BAD_TYPE;
    std::memcpy(value, data->data(), sizeof(T));
    return B_OK;
}

// Stores the address itself, not what it points to, so the message does not keep the target alive.
status_t BMessage::AddPointer(const char* name, const void* pointer) {
    return AddData(name, B_POINTER_TYPE, &pointer, sizeof pointer);
}
status_t BMessage::AddInt8(const char* name, int8 value) {
    return AddData(name, B_INT8_TYPE, &value, sizeof value);
}
status_t BMessage::AddInt16(const char* name, int16 value) {
    return AddData(name, B_INT16_TYPE, &value, sizeof value);
}
status_t BMessage::AddInt32(const char* name, int32 value) {
    return AddData(name, B_INT32_TYPE, &value, sizeof value);
}
status_t BMessage::AddInt64(const char* name, int64 value) {
    return AddData(name, B_INT64_TYPE, &value, sizeof value);
}
status_t BMessage::AddBool(const char* name, bool value) {
    // One byte of 0 or 1 keeps the stored form independent of the size of bool.
    uint8 byte = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &byte, sizeof byte);
}
status_t BMessage::AddFloat(const char* name, float value) {
    return AddData(name, B_FLOAT_TYPE, &value, sizeof value);
}
status_t BMessage::AddDouble(const char* name, double value) {
    return AddData(name, B_DOUBLE_TYPE, &value, sizeof value);
}
status_t BMessage::AddString(const char* name, const char* string) {
    if (!string) return B_BAD_VALUE;
    // The terminating NUL is stored too, so that FindString can hand out the bytes as a C string:
    // "ok" takes three bytes.
    return AddData(name, B_STRING_TYPE, string, std::strlen(string) + 1);
}
status_t BMessage::AddPoint(const char* name, BPoint point) {
    return AddData(name, B_POINT_TYPE, &point, sizeof point);
}
status_t BMessage::AddRect(const char* name, BRect rect) {
    return AddData(name, B_RECT_TYPE, &rect, sizeof rect);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
    return FindValue(name, B_POINTER_TYPE, index, pointer);
}
status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const {
    return FindValue(name, B_INT8_TYPE, index, value);
}
status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const {
    return FindValue(name, B_INT16_TYPE, index, value);
}
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const {
    return FindValue(name, B_INT32_TYPE, index, value);
}
status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const {
    return FindValue(name, B_INT64_TYPE, index, value);
}
status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
    if (!value) return B_BAD_VALUE;
    // Read as a byte first, since an arbitrary byte copied into a bool is undefined. A stored 2
    // comes out as true.
    uint8 byte = 0;
    status_t status = FindValue(name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK) *value = byte != 0;
    return status;
}
status_t BMessage::FindFloat(const char* name, int32 index, float* value) const {
    return FindValue(name, B_FLOAT_TYPE, index, value);
}
status_t BMessage::FindDouble(const char* name, int32 index, double* value) const {
    return FindValue(name, B_DOUBLE_TYPE, index, value);
}
status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
    if (!string) return B_BAD_VALUE;
    const std::string* data = nullptr;
    status_t status = FindData(name, B_STRING_TYPE, index, &data);
    if (status != B_OK) return status;
    // Values added by AddString end in NUL; an unflattened one may not.
    if (data->empty() || data->back() != '\0') return B_BAD_TYPE;
    *string = data->data();
    return B_OK;
}
status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const {
    return FindValue(name, B_POINT_TYPE, index, point);
}
status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const {
    return FindValue(name, B_RECT_TYPE, index, rect);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value) {
    return ReplaceData(name, B_INT32_TYPE, &value, sizeof value);
}
status_t BMessage::ReplaceBool(const char* name, bool value) {
    uint8 byte = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, &byte, sizeof byte);
}
status_t BMessage::ReplacePoint(const char* name, BPoint point) {
    return ReplaceData(name, B_POINT_TYPE, &point, sizeof point);
}

int32 BMessage::GetInt32(const char* name, int32 fallback) const {
    int32 value = fallback;
    // A field of another type or a value of the wrong size also yields the fallback, not just a
    // missing name.
    return FindInt32(name, &value) == B_OK ? value : fallback;
}
bool BMessage::GetBool(const char* name, bool fallback) const {
    bool value = fallback;
    return FindBool(name, &value) == B_OK ? value : fallback;
}
BPoint BMessage::GetPoint(const char* name, BPoint fallback) const {
    BPoint value = fallback;
    return FindPoint(name, &value) == B_OK ? value : fallback;
}

// A null or empty name counts as not found here. Either output pointer may be null when the caller
// does not need it.
status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const {
    const Field* field = FindField(name);
    if (!field) return B_NAME_NOT_FOUND;
    if (type) *type = field->type;
    if (count) *count = static_cast<int32>(field->values.size());
    return B_OK;
}

bool BMessage::HasField(const char* name) const {
    return FindField(name) != nullptr;
}

status_t BMessage::RemoveName(const char* name) {
    if (!ValidName(name)) return B_BAD_VALUE;
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (it->name == name) {
            fields_.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

// An empty message takes 12 bytes. One int32 field named "x" adds 4 + 1 for the name, 4 for the
// type, 4 for the value count and 4 + 4 for the value, 33 in all.
std::vector<uint8> BMessage::Flatten() const {
    std::vector<uint8> out;
    AppendU32(out, kFlatMagic);
    AppendU32(out, what);
    AppendU32(out, static_cast<uint32>(fields_.size()));
    for (const Field& field : fields_) {
        AppendU32(out, static_cast<uint32>(field.name.size()));
        Append(out, field.name.data(), field.name.size());
        AppendU32(out, field.type);
        AppendU32(out, static_cast<uint32>(field.values.size()));
        for (const std::string& value : field.values) {
            AppendU32(out, static_cast<uint32>(value.size()));
            Append(out, value.data(), value.size());
        }
    }
    return out;
}

status_t BMessage::Unflatten(const uint8* data, size_t size) {
    // Cleared before any check, so that every failing return leaves the message empty.
    what = 0;
    fields_.clear();
    if (!data) return B_BAD_VALUE;
    Reader reader(data, size);
    uint32 magic = 0, code = 0, fieldCount = 0;
    // Fields are gathered here and moved into the message only after the whole input has passed.
    std::vector<Field> fields;
    bool ok = reader.U32(&magic) && magic == kFlatMagic && reader.U32(&code) && reader.U32(&fieldCount);
    for (uint32 f = 0; ok && f < fieldCount; ++f) {
        Field field;
        uint32 nameSize = 0, valueCount = 0;
        // Lookups take C strings, so an empty name or one with a NUL inside could never be found
        // again; both are rejected.
        ok = reader.U32(&nameSize) && nameSize > 0 && reader.String(&field.name, nameSize) &&
             field.name.find('\0') == std::string::npos && reader.U32(&field.type) && reader.U32(&valueCount);
        for (const Field& other : fields)
            if (ok && other.name == field.name) ok = false;
        // Nothing is reserved from valueCount: a count larger than the data fails at the first
        // read that runs short.
        for (uint32 v = 0; ok && v < valueCount; ++v) {
            uint32 valueSize = 0;
            std::string value;
            ok = reader.U32(&valueSize) && reader.String(&value, valueSize);
            if (ok) field.values.push_back(std::move(value));
        }
        if (ok) fields.push_back(std::move(field));
    }
    // Bytes left over after the last field make the input malformed as well.
    if (!ok || !reader.AtEnd()) return B_BAD_VALUE;
    what = code;
    fields_ = std::move(fields);
    return B_OK;
}

}  // namespace pyrewick_kit
