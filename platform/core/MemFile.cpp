// Memory files: one block, grown in steps, positions and lengths as a disk file has them.
#include "platform/core/MemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/core/Exceptions.h"

// Keeps a file in one block, with three numbers beside it: the position, the file length and the
// block size. Length never exceeds block size, but the position may lie beyond the length after a
// Seek. Write and SetLength call GrowFile first and change length or position only afterwards, so
// a failed growth leaves the file as it was.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(0) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
    // Virtual calls made during destruction stay in this class, so a derived class that replaces
    // Free has to release its block in its own destructor.
    if (m_lpBuffer) CMemFile::Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    // Without grow bytes the whole buffer is already content; with them its size is only room to
    // write into.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    // Whatever block the file makes from now on is its own again.
    m_bAutoDelete = TRUE;
    return block;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) {
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) {
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes) {
    if (nBytes) std::memcpy(lpMemTarget, lpMemSource, nBytes);
    return lpMemTarget;
}

void CMemFile::Free(BYTE* lpMem) {
    std::free(lpMem);
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
    if (dwNewLen <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) AfxThrowMemoryException();
    // Rounds the shortage up to whole steps: with a block of 1024 and steps of 1024, a length of
    // 2048 needs 1023 / 1024 + 1 = 1 step, and 2049 needs 1024 / 1024 + 1 = 2.
    const SIZE_T steps = (dwNewLen - m_nBufferSize - 1) / m_nGrowBytes + 1;
    // Checked by division, because the multiplication and addition below could wrap to a size that
    // is too small.
    if (steps > (std::numeric_limits<SIZE_T>::max() - m_nBufferSize) / m_nGrowBytes) AfxThrowMemoryException();
    const SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    // The result stays in a local until it is known to be good; with realloc a failure leaves the
    // old block valid, and m_lpBuffer must still point to it.
    BYTE* block = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    if (!block) AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
    // A read across the end is cut to what is left; at or beyond the end it gives 0.
    const UINT count = static_cast<UINT>(std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition));
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, count);
    m_nPosition += count;
    return count;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    if (m_nPosition > std::numeric_limits<SIZE_T>::max() - nCount) AfxThrowMemoryException();
    const SIZE_T end = m_nPosition + nCount;
    if (end > m_nBufferSize) GrowFile(end);
    // After a Seek past the end, the gap holds whatever the block contained, so it is cleared
    // before the new bytes go in.
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = end;
    m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    if (nFrom > end) AfxThrowInvalidArgException();
    const SIZE_T base = nFrom == begin ? 0 : nFrom == current ? m_nPosition : m_nFileSize;
    SIZE_T target;
    if (lOff < 0) {
        // Negating the smallest LONGLONG directly would overflow; adding 1 before and after avoids
        // that. For -5 this is 4 + 1 = 5.
        const SIZE_T back = static_cast<SIZE_T>(-(lOff + 1)) + 1;
        if (back > base) throwCause(CFileException::badSeek, -1);
        target = base - back;
    } else {
        const SIZE_T forward = static_cast<SIZE_T>(lOff);
        // Keeps positions within the range of LONGLONG. Going beyond the file length is allowed
        // and allocates nothing until a write.
        if (forward > static_cast<SIZE_T>(std::numeric_limits<LONGLONG>::max()) - base)
            throwCause(CFileException::badSeek, -1);
        target = base + forward;
    }
    m_nPosition = target;
    return target;
}

ULONGLONG CMemFile::GetLength() const {
    return m_nFileSize;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
    if (dwNewLen > m_nBufferSize) GrowFile(dwNewLen);
    if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
    // Shortening pulls the position back to the new end but keeps the block at its size.
    if (dwNewLen < m_nPosition) m_nPosition = dwNewLen;
    m_nFileSize = dwNewLen;
}

ULONGLONG CMemFile::GetPosition() const {
    return m_nPosition;
}

void CMemFile::Flush() {}

void CMemFile::Close() {
    // With no block and no grow bytes, a later write raises the memory exception until Attach
    // supplies a buffer again.
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Abort() {
    Close();
}
