#pragma once
// CMemFile: a file held in one memory block that grows in steps of the grow bytes.
//
// The block comes from Alloc and is resized by Realloc and freed by Free (malloc, realloc and
// free here), which derived memory files may replace. A buffer attached by the caller stays
// the caller's: it is never freed by the file, and it may grow (through Realloc, so it must
// then come from malloc) only when grow bytes were given. Bytes between the old end and a
// write or SetLength beyond it read as zeros.
#include "platform/core/File.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // A file over the caller's buffer, see Attach.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // Works on the caller's buffer. With grow bytes 0 the buffer is the file's content (length
    // = size) and cannot grow; otherwise the file starts empty and grows into the buffer.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the block (and the duty to free it) to the caller and empties the file.
    BYTE* Detach();

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

protected:
    virtual BYTE* Alloc(SIZE_T nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the block hold at least dwNewLen bytes, growing by whole steps of the grow bytes;
    // raises CMemoryException when it cannot.
    virtual void GrowFile(SIZE_T dwNewLen);

    SIZE_T m_nGrowBytes;
    SIZE_T m_nPosition;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;   // the block is the file's own and is freed with it
};
