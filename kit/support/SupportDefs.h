// Basic types, status codes and the four-character code helper shared by
// every part of the kit and by the code written against it.
#pragma once

#include <cstddef>
#include <cstdint>

inline namespace pyrewick_kit {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using status_t = int32;
using bigtime_t = int64;

// Status codes. Errors are negative 32-bit values.
inline constexpr status_t B_OK = 0;
inline constexpr status_t B_ERROR = -1;
inline constexpr status_t B_NO_MEMORY = static_cast<status_t>(0x80000000u);
inline constexpr status_t B_BAD_VALUE = static_cast<status_t>(0x80000005u);
inline constexpr status_t B_TIMED_OUT = static_cast<status_t>(0x80000009u);
inline constexpr status_t B_INTERRUPTED = static_cast<status_t>(0x8000000Au);
inline constexpr status_t B_NO_INIT = static_cast<status_t>(0x8000000Du);
inline constexpr status_t B_BAD_SEM_ID = static_cast<status_t>(0x80001000u);
inline constexpr status_t B_NO_MORE_SEMS = static_cast<status_t>(0x80001001u);
inline constexpr status_t B_NO_MORE_THREADS = static_cast<status_t>(0x80001010u);
inline constexpr status_t B_BAD_HANDLER = static_cast<status_t>(0x80004000u);
inline constexpr status_t B_NAME_NOT_FOUND = static_cast<status_t>(0x80001101u);
inline constexpr status_t B_BAD_TYPE = static_cast<status_t>(0x80001102u);
inline constexpr status_t B_BAD_INDEX = static_cast<status_t>(0x80001103u);
inline constexpr status_t B_ENTRY_NOT_FOUND = static_cast<status_t>(0x80006003u);
inline constexpr status_t B_NOT_ALLOWED = static_cast<status_t>(0x8000000Fu);
inline constexpr status_t B_IO_ERROR = static_cast<status_t>(0x80000001u);

// Builds a four-character code such as 'pref' from its characters, first
// character in the highest byte, as multi-character literals would.
constexpr uint32 FourCC(const char (&code)[5]) {
    return (static_cast<uint32>(static_cast<uint8>(code[0])) << 24) |
           (static_cast<uint32>(static_cast<uint8>(code[1])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(code[2])) << 8) |
           static_cast<uint32>(static_cast<uint8>(code[3]));
}

}  // namespace pyrewick_kit
