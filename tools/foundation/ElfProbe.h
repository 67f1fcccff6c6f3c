#pragma once
// CElfProbe: the exported names of an ELF shared library, read from its dynamic symbol
// table on disk without mapping or running it. The plug-in loader asks it which entry
// points a library offers before the dynamic loader is allowed to run the library's
// start-up code.
//
// The file is outside data: every offset, size and count is checked against the bytes
// that are really there before it is used, nothing is allocated for a size larger than the
// file, and a damaged file gives ELF_PROBE_BAD_FORMAT, never a read past a buffer. Both
// classes (32- and 64-bit) and both byte orders are read; IsNativeMachine tells whether
// this program could load the library at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CElfProbe {
public:
    enum ProbeResult {
        ELF_PROBE_OK = 0,
        ELF_PROBE_NOT_READ = 1,      // nothing probed yet
        ELF_PROBE_CANNOT_READ = 2,   // no regular file there (a final link is not followed), or a read failed
        ELF_PROBE_NOT_ELF = 3,       // shorter than the identification, or no ELF magic
        ELF_PROBE_BAD_FORMAT = 4,    // an ELF file whose header or tables do not fit its bytes
        ELF_PROBE_NOT_LIBRARY = 5,   // a valid ELF file that is no shared object
        ELF_PROBE_NO_SYMBOLS = 6,    // a shared object without section headers or dynamic symbols
    };

    // Where the bytes come from: a file descriptor or memory.
    class Source {
    public:
        virtual ~Source() = default;
        virtual std::uint64_t Size() const = 0;
        // Exactly `count` bytes at `offset`, which the caller has checked against Size().
        virtual bool Read(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
    };

    CElfProbe() = default;

    // Opens the file without following a final symbolic link and probes it.
    ProbeResult ProbeFile(const CString& path);
    // Probes an open file (read with pread; the file position is not used).
    ProbeResult ProbeDescriptor(int descriptor);
    ProbeResult ProbeBytes(const void* data, std::size_t size);
    ProbeResult Probe(const Source& source);

    ProbeResult GetResult() const { return m_result; }
    BOOL IsValid() const { return m_result == ELF_PROBE_OK; }

    // From the identification and header; 0 until they were read.
    int GetClass() const { return m_class; }           // 1: 32-bit, 2: 64-bit
    int GetByteOrder() const { return m_byteOrder; }   // 1: little-endian, 2: big-endian
    UINT GetMachine() const { return m_machine; }
    // Class, byte order and machine are those of this program.
    BOOL IsNativeMachine() const;

    // Defined symbols of global or weak binding and default or protected visibility:
    // what the dynamic loader would find by name in this library.
    BOOL ExportsSymbol(const char* name) const;
    // Those names, sorted.
    const std::vector<std::string>& GetExports() const { return m_exports; }

private:
    ProbeResult fail(ProbeResult result);
    // Class, byte order and machine back to 0: nothing of a header has been read.
    void forgetHeader();
    // A file that could not be opened as a regular file.
    ProbeResult failUnread();

    ProbeResult m_result = ELF_PROBE_NOT_READ;
    int m_class = 0;
    int m_byteOrder = 0;
    UINT m_machine = 0;
    std::vector<std::string> m_exports;
};
