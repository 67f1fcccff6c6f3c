// The property bag in archives and in ".prefs" files.
//
// Bag archive: 'CUS4', the blob length and the blob (CustomDataRaw.cpp); the old forms
// 'CUSU' (UTF-16 texts) and 'CUST' (ANSI texts) with their record lists are still read.
// A ".prefs" file is a count and as many records {key A, key B, bag archive}; it holds the
// records of many owners, so it is rewritten through a new file renamed over the old one,
// and it is deleted only when its content is damaged, never because it could not be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/ReplacingFile.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/CustomDataRecord.h"

namespace {

constexpr UINT kMagicCurrent = 'CUS4';
constexpr UINT kMagicUnicode = 'CUSU';
constexpr UINT kMagicAnsi = 'CUST';
constexpr UINT kMarkerUnicode = 1;
constexpr UINT kMarkerAnsi = 2;
// The least a ".prefs" record takes: two keys, the magic and the blob length.
constexpr ULONGLONG kMinPrefsRecordBytes = 16;
constexpr int kPrefsBufferSize = 4096;

struct FreeBlock {
    void operator()(BYTE* block) const { std::free(block); }
};
using Block = std::unique_ptr<BYTE, FreeBlock>;

// Damaged content: the file exception of the generic kind, without an OS error.
[[noreturn]] void throwDamaged(const CArchive& archive) {
    AfxThrowFileException(CFileException::genericException, -1, archive.m_strFileName);
}

UINT readUInt(CArchive& archive) {
    UINT value = 0;
    if (archive.Read(&value, sizeof value) != sizeof value) throwDamaged(archive);
    return value;
}

// Reads `size` announced bytes. A size beyond what the archive still holds is damage, and
// is found out before anything is allocated for it.
Block readAnnounced(CArchive& archive, UINT size) {
    if (size > archive.GetBytesLeftToLoad()) throwDamaged(archive);
    Block block(static_cast<BYTE*>(std::malloc(size)));
    if (!block) AfxThrowMemoryException();
    if (archive.Read(block.get(), size) != size) throwDamaged(archive);
    return block;
}

UINT readPrefsCount(CArchive& archive) {
    const UINT count = readUInt(archive);
    if (count > archive.GetBytesLeftToLoad() / kMinPrefsRecordBytes) throwDamaged(archive);
    return count;
}

// Damage of a file's content (bad magic, short read, inconsistent blob) as opposed to a
// failure to read it (permissions, input/output errors) or a lack of memory.
bool isDamagedContent(const CException* e) {
    if (dynamic_cast<const CArchiveException*>(e)) return true;
    const auto* fileError = dynamic_cast<const CFileException*>(e);
    return fileError && fileError->m_lOsError == -1;
}

int descriptorOf(const CFile& file) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(file.m_hFile));
}

// Deletes the damaged file, unless the name meanwhile leads to another file (a save of
// another process that replaced it).
void removeDamaged(const CString& path, const CFile& opened) {
    struct stat read, now;
    const std::string name = ToUtf8(path);
    if (::fstat(descriptorOf(opened), &read) != 0 || ::stat(name.c_str(), &now) != 0) return;
    if (read.st_dev == now.st_dev && read.st_ino == now.st_ino) ::unlink(name.c_str());
}

}  // namespace

void CCustomData::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        UINT size = 0;
        const Block blob(RawFromCustomData(*this, size));
        if (HasData() && !blob) AfxThrowMemoryException();
        archive << kMagicCurrent << size;
        archive.Write(blob.get(), size);
        return;
    }
    RemoveAll();
    const UINT magic = readUInt(archive);
    if (magic == kMagicCurrent) {
        const UINT size = readUInt(archive);
        if (size == 0) return;
        const Block blob = readAnnounced(archive, size);
        if (!CustomDataFromRaw(*this, blob.get(), size)) throwDamaged(archive);
    } else if (magic == kMagicUnicode || magic == kMagicAnsi) {
        ReadPreviousVersion(archive);
        // Set afterwards: removing a record on the way may have reset it.
        m_stringMarker = magic == kMagicUnicode ? kMarkerUnicode : kMarkerAnsi;
    } else {
        throwDamaged(archive);
    }
}

void CCustomData::ReadPreviousVersion(CArchive& archive) {
    const UINT size = readUInt(archive);
    if (size == 0) return;
    const Block list = readAnnounced(archive, size);
    if (!ConvertPreviousData(*this, list.get(), size)) {
        RemoveAll();
        throwDamaged(archive);
    }
}

int CCustomData::LoadFromPrefs(CString file, UINT keyA, UINT keyB) {
    RemoveAll();
    CFile in;
    if (!in.Open(file, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    int found = 0;
    bool damaged = false;
    try {
        CArchive archive(&in, CArchive::load, kPrefsBufferSize);
        const UINT count = readPrefsCount(archive);
        for (UINT i = 0; i < count && !found; ++i) {
            const UINT a = readUInt(archive);
            const UINT b = readUInt(archive);
            CCustomData bag;
            bag.Serialize(archive);
            if (a == keyA && b == keyB) {
                *this = std::move(bag);
                found = 1;
            }
        }
        archive.Abort();
    } catch (CException* e) {
        damaged = isDamagedContent(e);
        e->Delete();
    }
    if (damaged) removeDamaged(file, in);
    in.Abort();
    return found;
}

int CCustomData::SaveToPrefs(const CString& file, UINT keyA, UINT keyB) const {
    CReplacingFile out;
    if (!out.Create(file)) return 0;
    CFile in;
    CFileException openError;
    const bool hasOld = in.Open(file, CFile::modeRead | CFile::shareDenyWrite, &openError);
    // A file that is there but cannot be read keeps its records: nothing is written.
    if (!hasOld && openError.m_cause != CFileException::fileNotFound) return 0;

    // Storing leaves the bag as it is.
    CCustomData& self = const_cast<CCustomData&>(*this);
    bool reading = false;
    UINT written = 0;
    try {
        CArchive store(&out, CArchive::store, kPrefsBufferSize);
        store << UINT(0);   // the count, known at the end
        if (hasOld) {
            CArchive load(&in, CArchive::load, kPrefsBufferSize);
            reading = true;
            const UINT count = readPrefsCount(load);
            for (UINT i = 0; i < count; ++i) {
                reading = true;
                const UINT a = readUInt(load);
                const UINT b = readUInt(load);
                CCustomData bag;
                bag.Serialize(load);
                if (a == keyA && b == keyB) continue;
                reading = false;
                store << a << b;
                bag.Serialize(store);
                ++written;
            }
            load.Abort();
            reading = false;
        }
        store << keyA << keyB;
        self.Serialize(store);
        ++written;
        store.Close();
        BYTE count[sizeof(UINT)];
        customdata_record::storeUInt(count, written);
        out.SeekToBegin();
        out.Write(count, sizeof count);
        in.Abort();
        out.Commit();
    } catch (CException* e) {
        const bool damagedOld = reading && isDamagedContent(e);
        e->Delete();
        out.Discard();
        if (damagedOld) removeDamaged(file, in);
        in.Abort();
        return 0;
    }
    return static_cast<int>(written);
}
