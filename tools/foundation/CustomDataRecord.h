#pragma once
// Field access to the records of a property bag block and of its archive image. Records lie
// at any byte offset, so every field goes through memcpy; numbers are little-endian, which
// is the byte order of the machines the system runs on.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/core/WinTypes.h"

static_assert(std::endian::native == std::endian::little, "bag records are stored little-endian");

namespace customdata_record {

// Offsets inside a record of the bag block: link, id, size, kind, then the data.
constexpr UINT kLinkOffset = 0;
constexpr UINT kIdOffset = 8;
constexpr UINT kSizeOffset = 12;
constexpr UINT kKindOffset = 16;
constexpr UINT kDataOffset = 20;

inline UINT loadUInt(const BYTE* at) {
    UINT value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void storeUInt(BYTE* at, UINT value) { std::memcpy(at, &value, sizeof value); }

inline WORD loadWord(const BYTE* at) {
    WORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void storeWord(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof value); }

inline std::uint64_t loadLink(const BYTE* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void storeLink(BYTE* at, std::uint64_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace customdata_record
