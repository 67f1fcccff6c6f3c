// The byte images of a property bag outside memory: the archive image ("blob") that the
// bag archive and 'CDAT' records hold, and the record list of the old archive forms. Both
// come from files and other processes, so every count and size is checked against the
// bytes really given before anything is allocated or copied.
#include <cstdlib>
#include <cstring>

#include "tools/foundation/CustomData.h"
#include "tools/foundation/CustomDataRecord.h"

using namespace customdata_record;

namespace {

constexpr WORD kBlobVersion = 1;
// Blob header fields.
constexpr UINT kBlobVersionOffset = 0;
constexpr UINT kBlobReservedOffset = 2;
constexpr UINT kBlobCountOffset = 4;
constexpr UINT kBlobDataBytesOffset = 8;
constexpr UINT kBlobMarkerOffset = 12;
constexpr UINT kBlobReserved2Offset = 16;
// Old record list: id, size, more, data, then slack up to 15 + size bytes.
constexpr UINT kOldHeaderSize = 12;
constexpr UINT kOldRecordOverhead = 15;
constexpr UINT kHighestMarker = 2;

}  // namespace

BYTE* CCustomData::RawFromCustomData(const CCustomData& bag, UINT& size) const {
    size = 0;
    if (!bag.m_block) return nullptr;
    UINT count = 0;
    std::uint64_t dataBytes = 0;
    for (UINT at = 0; at < bag.m_size;) {
        const UINT recordSize = loadUInt(bag.m_block + at + kSizeOffset);
        ++count;
        dataBytes += recordSize;
        at += kRecordHeaderSize + recordSize;
    }
    const std::uint64_t length = kBlobHeaderSize + std::uint64_t(kBlobRecordHeaderSize) * count + dataBytes;
    if (length > 0xFFFFFFFFu) return nullptr;
    BYTE* blob = static_cast<BYTE*>(std::malloc(length));
    if (!blob) return nullptr;
    storeWord(blob + kBlobVersionOffset, kBlobVersion);
    storeWord(blob + kBlobReservedOffset, 0);
    storeUInt(blob + kBlobCountOffset, count);
    storeUInt(blob + kBlobDataBytesOffset, UINT(dataBytes));
    storeUInt(blob + kBlobMarkerOffset, bag.m_stringMarker);
    storeUInt(blob + kBlobReserved2Offset, 0);
    BYTE* out = blob + kBlobHeaderSize;
    for (UINT at = 0; at < bag.m_size;) {
        const BYTE* record = bag.m_block + at;
        const UINT recordSize = loadUInt(record + kSizeOffset);
        // id, size and kind lie in the same order in both forms.
        std::memcpy(out, record + kIdOffset, kBlobRecordHeaderSize + recordSize);
        out += kBlobRecordHeaderSize + recordSize;
        at += kRecordHeaderSize + recordSize;
    }
    size = UINT(length);
    return blob;
}

int CCustomData::CustomDataFromRaw(CCustomData& target, const void* blob, UINT size) const {
    if (!blob || size < kBlobHeaderSize) return 0;
    const BYTE* bytes = static_cast<const BYTE*>(blob);
    const UINT count = loadUInt(bytes + kBlobCountOffset);
    const UINT dataBytes = loadUInt(bytes + kBlobDataBytesOffset);
    const UINT marker = loadUInt(bytes + kBlobMarkerOffset);
    if (kBlobHeaderSize + std::uint64_t(kBlobRecordHeaderSize) * count + dataBytes != size) return 0;
    if (marker > kHighestMarker) return 0;
    const std::uint64_t blockSize = std::uint64_t(kRecordHeaderSize) * count + dataBytes;
    if (blockSize > 0xFFFFFFFFu) return 0;

    // Every record inside the blob with a non-zero size; their sizes must make up dataBytes.
    std::uint64_t at = kBlobHeaderSize;
    std::uint64_t sum = 0;
    for (UINT i = 0; i < count; ++i) {
        if (size - at < kBlobRecordHeaderSize) return 0;
        const UINT recordSize = loadUInt(bytes + at + 4);
        if (recordSize == 0 || recordSize > size - at - kBlobRecordHeaderSize) return 0;
        sum += recordSize;
        at += kBlobRecordHeaderSize + recordSize;
    }
    if (at != size || sum != dataBytes) return 0;

    if (count == 0) {
        target.RemoveAll();
        return 1;
    }
    BYTE* block = static_cast<BYTE*>(std::malloc(blockSize));
    if (!block) return 0;
    at = kBlobHeaderSize;
    BYTE* out = block;
    for (UINT i = 0; i < count; ++i) {
        const UINT recordSize = loadUInt(bytes + at + 4);
        storeLink(out + kLinkOffset, 0);
        std::memcpy(out + kIdOffset, bytes + at, kBlobRecordHeaderSize + recordSize);
        out += kRecordHeaderSize + recordSize;
        at += kBlobRecordHeaderSize + recordSize;
    }
    std::free(target.m_block);
    target.m_block = block;
    target.m_size = UINT(blockSize);
    target.m_stringMarker = marker;
    target.UpdateDataPointers();
    return 1;
}

int CCustomData::ConvertPreviousData(CCustomData& target, const void* list, UINT size) const {
    if (!list || size == 0) return 1;
    const BYTE* bytes = static_cast<const BYTE*>(list);
    // A first walk proves that the list ends inside its bytes, so that a refused list
    // leaves target untouched.
    for (std::uint64_t at = 0;;) {
        if (at > size || size - at < kOldHeaderSize) return 0;
        const UINT recordSize = loadUInt(bytes + at + 4);
        if (recordSize > size - at - kOldHeaderSize) return 0;
        if (loadUInt(bytes + at + 8) == 0) break;
        at += kOldRecordOverhead + std::uint64_t(recordSize);
    }
    for (std::uint64_t at = 0;;) {
        const UINT id = loadUInt(bytes + at);
        const UINT recordSize = loadUInt(bytes + at + 4);
        target.SetCustom(id, bytes + at + kOldHeaderSize, recordSize, CUSTOMDATA_UNTYPED);
        if (loadUInt(bytes + at + 8) == 0) break;
        at += kOldRecordOverhead + std::uint64_t(recordSize);
    }
    return 1;
}
