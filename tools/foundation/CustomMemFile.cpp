// The memory file of the file access: geometric growth over caller or own buffers.
#include "tools/foundation/CustomMemFile.h"

#include <limits>

namespace {

constexpr UINT kDefaultGrowBytes = 1024;
constexpr float kGrowthFactor = 1.6f;

}  // namespace

CCustomMemFile::CCustomMemFile() : CCustomMemFile(GEOMETRIC_GROWTH, kDefaultGrowBytes) {}

CCustomMemFile::CCustomMemFile(UINT flags, UINT growBytes) : CMemFile(growBytes), m_flags(flags) {}

CCustomMemFile::CCustomMemFile(BYTE* buffer, UINT size, UINT growBytes, UINT flags) : CMemFile(growBytes), m_flags(flags) {
    Attach(buffer, size, growBytes);
}

void CCustomMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
    CMemFile::Attach(buffer, size, growBytes);
    // The base class takes the content length from the size only when growBytes is 0; otherwise
    // the file would start out empty over a filled buffer.
    m_nFileSize = m_nBufferSize;
}

BYTE* CCustomMemFile::Alloc(SIZE_T bytes) {
    return bytes == 0 ? nullptr : CMemFile::Alloc(bytes);
}

void CCustomMemFile::Free(BYTE* block) {
    if (block) CMemFile::Free(block);
}

void CCustomMemFile::GrowFile(SIZE_T newLength) {
    if (newLength > m_nBufferSize && (m_flags & GEOMETRIC_GROWTH)) {
        const float scaled = static_cast<float>(m_nBufferSize) * kGrowthFactor;
        // Converting a float beyond the range of SIZE_T is undefined, so the product is capped
        // before the cast.
        SIZE_T target = scaled >= static_cast<float>(std::numeric_limits<SIZE_T>::max()) ? std::numeric_limits<SIZE_T>::max()
                                                                                        : static_cast<SIZE_T>(scaled);
        // An empty buffer scales to 0, and one large request can exceed the factor.
        if (target < newLength) target = newLength;
        // The base class enlarges in whole steps: 10000 bytes asked for 10001 give target 16000,
        // so a step of 1024 becomes 6000.
        if (target - m_nBufferSize > m_nGrowBytes) m_nGrowBytes = target - m_nBufferSize;
    }
    CMemFile::GrowFile(newLength);
}
