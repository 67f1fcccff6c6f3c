#pragma once
// CCustomMemFile: the memory file in which the file access holds a whole file. It can
// work over a buffer whose content already is the file, allocates nothing for an empty
// file, and with geometric growth enlarges its buffer by at least 60 % at a time, so that
// a file written in many small pieces is copied only a few times.
#include "platform/core/MemFile.h"

class CCustomMemFile : public CMemFile {
public:
    enum Flags : UINT {
        GEOMETRIC_GROWTH = 1,   // grow to 1.6 times the buffer at least
    };

    // Geometric growth, steps of 1024 bytes.
    CCustomMemFile();
    CCustomMemFile(UINT flags, UINT growBytes);
    // A file over the caller's buffer whose `size` bytes are its content, see Attach.
    CCustomMemFile(BYTE* buffer, UINT size, UINT growBytes, UINT flags);

    // Works on the caller's buffer: its `size` bytes are the file, whatever the grow bytes.
    // The buffer stays the caller's (Detach hands it back); it can grow only when it comes
    // from malloc.
    void Attach(BYTE* buffer, UINT size, UINT growBytes);

    UINT GetFlags() const { return m_flags; }
    SIZE_T GetGrowBytes() const { return m_nGrowBytes; }
    SIZE_T GetBufferSize() const { return m_nBufferSize; }

protected:
    // Nothing is allocated for 0 bytes, and nothing freed for null.
    BYTE* Alloc(SIZE_T bytes) override;
    void Free(BYTE* block) override;
    // With geometric growth the step becomes at least what takes the buffer to 1.6 times
    // its size (or to the new length, when that is more); the step never shrinks.
    void GrowFile(SIZE_T newLength) override;

    UINT m_flags;
};
