// BMessage: a 32-bit code `what` and any number of named, typed fields, each
// holding one or more values. Messages are plain values: posting one to a
// looper copies it. A BMessage is not thread-safe; each thread works on its
// own copy.
#pragma once

#include <string>
#include <vector>

#include "kit/interface/Point.h"
#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

using type_code = uint32;

inline constexpr type_code B_ANY_TYPE = FourCC("ANYT");
inline constexpr type_code B_POINTER_TYPE = FourCC("PNTR");
inline constexpr type_code B_INT8_TYPE = FourCC("BYTE");
inline constexpr type_code B_INT16_TYPE = FourCC("SHRT");
inline constexpr type_code B_INT32_TYPE = FourCC("LONG");
inline constexpr type_code B_INT64_TYPE = FourCC("LLNG");
inline constexpr type_code B_BOOL_TYPE = FourCC("BOOL");
inline constexpr type_code B_FLOAT_TYPE = FourCC("FLOT");
inline constexpr type_code B_DOUBLE_TYPE = FourCC("DBLE");
inline constexpr type_code B_STRING_TYPE = FourCC("CSTR");
inline constexpr type_code B_POINT_TYPE = FourCC("BPNT");
inline constexpr type_code B_RECT_TYPE = FourCC("RECT");

class BMessage {
public:
    uint32 what = 0;

    BMessage() = default;
    explicit BMessage(uint32 code) : what(code) {}

    // Add* appends a value to the named field, creating the field. Adding a
    // value of another type to an existing field fails with B_BAD_TYPE; a
    // null or empty name fails with B_BAD_VALUE.
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* string);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);

    // Find* reads value `index` of the named field into *value. Returns
    // B_NAME_NOT_FOUND if there is no such field, B_BAD_TYPE if it holds
    // another type, B_BAD_INDEX if it has fewer values; *value is then left
    // unchanged. Null arguments give B_BAD_VALUE.
    status_t FindPointer(const char* name, void** pointer) const { return FindPointer(name, 0, pointer); }
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindInt8(const char* name, int8* value) const { return FindInt8(name, 0, value); }
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const { return FindInt16(name, 0, value); }
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const { return FindInt64(name, 0, value); }
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const { return FindDouble(name, 0, value); }
    status_t FindDouble(const char* name, int32 index, double* value) const;
    // The string stays valid until the message is changed or destroyed.
    status_t FindString(const char* name, const char** string) const { return FindString(name, 0, string); }
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindPoint(const char* name, BPoint* point) const { return FindPoint(name, 0, point); }
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const { return FindRect(name, 0, rect); }
    status_t FindRect(const char* name, int32 index, BRect* rect) const;

    // Replace* overwrites value `index` (0 unless given) of an existing field
    // of the same type; the same errors as Find*.
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplacePoint(const char* name, BPoint point);

    // Convenience readers: the value, or `fallback` when it cannot be found.
    int32 GetInt32(const char* name, int32 fallback) const;
    bool GetBool(const char* name, bool fallback) const;
    BPoint GetPoint(const char* name, BPoint fallback) const;

    // Field information: type and number of values. B_NAME_NOT_FOUND if the
    // field does not exist.
    status_t GetInfo(const char* name, type_code* type, int32* count) const;
    bool HasField(const char* name) const;
    int32 CountNames() const { return static_cast<int32>(fields_.size()); }
    status_t RemoveName(const char* name);
    void MakeEmpty() { fields_.clear(); }
    bool IsEmpty() const { return fields_.empty(); }

    // A self-contained byte image of the message, and its inverse. Unflatten
    // accepts any bytes: malformed input gives B_BAD_VALUE and leaves the
    // message empty with `what` 0.
    std::vector<uint8> Flatten() const;
    status_t Unflatten(const uint8* data, size_t size);

private:
    struct Field {
        std::string name;
        type_code type;
        std::vector<std::string> values;  // raw bytes of each value
    };

    status_t AddData(const char* name, type_code type, const void* data, size_t size);
    status_t FindData(const char* name, type_code type, int32 index, const std::string** data) const;
    status_t ReplaceData(const char* name, type_code type, const void* data, size_t size);
    template <typename T>
    status_t FindValue(const char* name, type_code type, int32 index, T* value) const;
    const Field* FindField(const char* name) const;
    Field* FindField(const char* name);

    std::vector<Field> fields_;
};

}  // namespace pyrewick_kit
