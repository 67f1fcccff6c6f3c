#pragma once
// Helpers of the property-bag tests: byte images written out field by field, a bag that
// opens the protected byte functions, and a walk of the raw block.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/foundation/CustomData.h"

namespace bag_test {

// Little-endian bytes written by hand: numbers as they lie in a file, four-character codes
// as the characters of the file ("PXGD" for 'DGXP').
class Bytes {
public:
    Bytes& u16(std::uint16_t v) { return put(v, 2); }
    Bytes& u32(std::uint32_t v) { return put(v, 4); }
    Bytes& u64(std::uint64_t v) { return put(v, 8); }
    Bytes& text(const char* chars) {
        for (; *chars; ++chars) m_bytes.push_back(static_cast<BYTE>(*chars));
        return *this;
    }
    Bytes& raw(std::initializer_list<int> bytes) {
        for (int b : bytes) m_bytes.push_back(static_cast<BYTE>(b));
        return *this;
    }
    Bytes& zeros(size_t n) {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    const BYTE* data() const { return m_bytes.data(); }
    UINT size() const { return static_cast<UINT>(m_bytes.size()); }
    std::vector<BYTE>& vec() { return m_bytes; }
    const std::vector<BYTE>& vec() const { return m_bytes; }

private:
    Bytes& put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    std::vector<BYTE> m_bytes;
};

// A bag whose protected byte functions and marker the tests may call.
class ProbeBag : public CCustomData {
public:
    using CCustomData::ConvertPreviousData;
    using CCustomData::CustomDataFromRaw;
    using CCustomData::GetCustom;
    using CCustomData::GetStringMarker;
    using CCustomData::RawFromCustomData;
    using CCustomData::ReplaceCustom;
    using CCustomData::SetCustom;
    using CCustomData::SetStringMarker;
    using CCustomData::UpdateDataPointers;
};

// The int record's value, -1 when the bag has none.
inline int intOf(const CCustomData& bag, UINT id) {
    int value = -1;
    bag.GetInt(id, value, -1);
    return value;
}

inline std::vector<BYTE> rawBlock(const CCustomData& bag) {
    UINT size = 0;
    const BYTE* block = static_cast<const BYTE*>(bag.GetData(size));
    return block ? std::vector<BYTE>(block, block + size) : std::vector<BYTE>();
}

// The ids of the raw block's records, in order.
inline std::vector<UINT> idsInOrder(const CCustomData& bag) {
    UINT size = 0;
    const BYTE* block = static_cast<const BYTE*>(bag.GetData(size));
    std::vector<UINT> ids;
    for (UINT at = 0; at < size;) {
        UINT id = 0, recordSize = 0;
        std::memcpy(&id, block + at + 8, 4);
        std::memcpy(&recordSize, block + at + 12, 4);
        ids.push_back(id);
        at += 20 + recordSize;
    }
    return ids;
}

// A bag read from an archive image with one record, so that its marker is set.
inline ProbeBag bagFromBlob(UINT marker, UINT id, UINT kind, const std::vector<BYTE>& data) {
    Bytes blob;
    blob.u16(1).u16(0).u32(1).u32(UINT(data.size())).u32(marker).u32(0);
    blob.u32(id).u32(UINT(data.size())).u32(kind);
    blob.vec().insert(blob.vec().end(), data.begin(), data.end());
    ProbeBag bag;
    bag.CustomDataFromRaw(bag, blob.data(), blob.size());
    return bag;
}

}  // namespace bag_test
