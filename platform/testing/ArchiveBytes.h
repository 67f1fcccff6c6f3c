#pragma once
// Archives over memory for the serialization tests: the bytes an object or a store step
// writes, and the cause of the archive exception a load of given bytes raises.
#include <concepts>
#include <cstdlib>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "platform/core/Object.h"

namespace testing_support {

// The bytes that `store` writes through a storing archive, once the archive is closed.
template <typename Store>
    requires std::invocable<Store&, CArchive&>
std::vector<BYTE> stored(Store store) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    BYTE* block = file.Detach();
    std::vector<BYTE> bytes(block, block + length);
    std::free(block);
    return bytes;
}

inline std::vector<BYTE> stored(CObject& object) {
    return stored([&](CArchive& ar) { object.Serialize(ar); });
}

// Runs `load` over an archive of the bytes; the cause of the archive exception it raised,
// or -1 when it raised none.
template <typename Load>
int loadCause(const std::vector<BYTE>& bytes, Load load, int bufferSize = 4096) {
    std::vector<BYTE> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    try {
        CArchive ar(&file, CArchive::load, bufferSize);
        load(ar);
        ar.Close();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Loads the object from the bytes; the cause of the archive exception raised, or -1.
inline int loaded(CObject& object, const std::vector<BYTE>& bytes) {
    return loadCause(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

}  // namespace testing_support
