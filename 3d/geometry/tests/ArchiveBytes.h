#pragma once
// Helpers of the geometry archive tests: byte images written out by hand, field by field,
// and archives over memory that store into such an image or load from one.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"

namespace geometry_test {

// Little-endian bytes as they lie in an archive.
class Bytes {
public:
    Bytes& u16(std::uint16_t v) { return put(v, 2); }
    Bytes& u32(std::uint32_t v) { return put(v, 4); }
    Bytes& i32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
    Bytes& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return put(bits, 4);
    }
    Bytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return put(bits, 8);
    }
    std::vector<BYTE>& vec() { return m_bytes; }
    const std::vector<BYTE>& vec() const { return m_bytes; }
    // The image without its last n bytes.
    std::vector<BYTE> cut(size_t n) const {
        return std::vector<BYTE>(m_bytes.begin(), m_bytes.end() - static_cast<std::ptrdiff_t>(n));
    }

private:
    Bytes& put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    std::vector<BYTE> m_bytes;
};

// The bytes that `write` stores through an archive.
inline std::vector<BYTE> storeBytes(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    file.Seek(0, CFile::begin);
    if (length) file.Read(bytes.data(), static_cast<UINT>(length));
    return bytes;
}

// Lets `read` load from an archive over the bytes.
inline void loadBytes(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
    ar.Close();
}

// The cause of the archive exception that loading raises, or -1 when it raises none.
inline int loadError(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& read) {
    try {
        loadBytes(std::move(bytes), read);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace geometry_test
