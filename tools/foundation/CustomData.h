#pragma once
// CCustomData: the typed property bag hung on dialogs, parsers, points, faces, channels and
// preference records. A bag is a list of records {id, size, kind, bytes}, all back to back
// in one malloc'ed block, so that it is copied, archived and sent between processes as one
// piece. Records lie at any byte offset: every field is read and written through memcpy.
//
// Record layout in the block (the raw block form of GetData/SetData):
//   link  8 bytes   address of the next record, 0 in the last one (rebuilt when the block moves)
//   id    UINT
//   size  UINT      number of data bytes, never 0
//   kind  UINT      kind code (CustomDataKind)
//   data  size bytes
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

#include <initializer_list>
#include <vector>

class CArchive;
class CStringArray;
class CStringList;
class CCustomData;

// Kind codes of bag records: four-character codes, first character most significant.
enum CustomDataKind : UINT {
    CUSTOMDATA_NOKIND = 0,        // no kind: the typed getters treat the record as absent
    CUSTOMDATA_INT = ' INT',
    CUSTOMDATA_UINT = 'UINT',
    CUSTOMDATA_LONG = 'LONG',
    CUSTOMDATA_ULONG = 'ULON',
    CUSTOMDATA_BOOL = 'BOOL',
    CUSTOMDATA_FLOAT = 'FLOA',
    CUSTOMDATA_LONGLONG = 'LLON',
    CUSTOMDATA_ULONGLONG = 'ULLO',
    CUSTOMDATA_DOUBLE = 'DOUB',
    CUSTOMDATA_PTR = 'PTR6',      // meaningful only inside the running process
    CUSTOMDATA_BINARY = ' BIN',
    CUSTOMDATA_ANSI = 'ANSI',     // Windows-1252 text and its terminating 0
    CUSTOMDATA_UNICODE = 'UNIC',  // UTF-16 text and its terminating 0
    CUSTOMDATA_USTRINGS = 'USTR', // UTF-16 texts, each with its terminator
    CUSTOMDATA_ASTRINGS = 'ASTR', // ANSI texts, each with its terminator (read only)
    CUSTOMDATA_NESTED = 'CDAT',   // a nested bag as its archive image
    CUSTOMDATA_UNTYPED = '    ',  // record of the old archive forms; text follows the marker
};

// An object that keeps its values in a bag record (SetCustomClass / GetCustomClass).
class CCustomDataClass {
public:
    virtual ~CCustomDataClass() = default;
    // Called when the record is absent or unreadable.
    virtual void ResetToDefault() = 0;
    // Writes the object's values into an empty bag.
    virtual void StoreToCustomData(CCustomData& bag) const = 0;
    // Reads them back; the result is handed to the caller of GetCustomClass.
    virtual int LoadFromCustomData(CCustomData& bag) = 0;
};

class CCustomData {
public:
    // Bytes a record takes before its data.
    static constexpr UINT kRecordHeaderSize = 20;
    // Bytes of the archive image header, and of each record header inside it.
    static constexpr UINT kBlobHeaderSize = 20;
    static constexpr UINT kBlobRecordHeaderSize = 12;

    CCustomData() = default;
    // Deep copies; a block that cannot be allocated raises CMemoryException.
    CCustomData(const CCustomData& other);
    CCustomData(CCustomData&& other) noexcept;
    CCustomData& operator=(const CCustomData& other);
    CCustomData& operator=(CCustomData&& other) noexcept;
    virtual ~CCustomData();

    // A new heap bag holding a copy of this one; null when this bag is empty.
    CCustomData* Copy() const;
    void RemoveAll();
    int HasData() const { return m_block != nullptr; }

    // The raw block form: the block exactly as held, and its byte size (null and 0 when empty).
    const void* GetData(UINT& size) const;
    // Replaces the bag by a copy of a raw block (marker 0); null or size 0 empties the bag.
    // A malformed block (a record past the end, a zero-sized record, a link that is zero
    // before the last record or not zero on it) is refused: the result is 0 and the bag
    // stays as it was. 1 on success.
    int SetData(const void* block, UINT size);

    // 1 when both bags hold the same ids with byte-identical data (kinds are not compared).
    int IsEqual(const CCustomData& other) const;

    // Record access.
    int HasData(UINT id) const;
    UINT GetDataSize(UINT id) const;
    UINT GetDataKindOf(UINT id) const;
    // The record's data inside the block, valid until the bag changes; null when absent.
    void* GetCustomPtr(UINT id);
    const void* GetCustomPtr(UINT id) const;
    void RemoveCustom(UINT id);
    // Renames record `from` to `to` in place, replacing any record `to`. 1 when renamed (or
    // when from == to and the record exists), 0 when `from` is absent (the bag is unchanged).
    int ChangeID(UINT from, UINT to);

    // Typed setters.
    void SetInt(UINT id, int value);
    void SetUInt(UINT id, UINT value);
    void SetLong(UINT id, LONG value);
    void SetULong(UINT id, ULONG value);
    void SetBool(UINT id, BOOL value);
    void SetFloat(UINT id, float value);
    void SetLongLong(UINT id, LONGLONG value);
    void SetULongLong(UINT id, ULONGLONG value);
    void SetDouble(UINT id, double value);
    void SetPtr(UINT id, void* value);
    // Size 0 removes the id.
    void SetBinary(UINT id, const void* data, UINT size);
    void SetString(UINT id, const CString& text);
    void SetStringW(UINT id, const CString& text) { SetString(id, text); }
    void SetStringA(UINT id, const CStringA& text);
    // An empty array or list removes the id.
    void SetStringArray(UINT id, const CStringArray& texts);
    void SetStringList(UINT id, const CStringList& texts);
    // An empty nested bag removes the id.
    void SetCustomData(UINT id, const CCustomData& nested);
    // When the object writes nothing the id is removed.
    void SetCustomClass(UINT id, const CCustomDataClass& object);

    // Typed getters: the record with the id and the value's size is copied into value and
    // the result is 1, unless its kind is 0; otherwise value = default and the result is 0.
    // The kind is not compared with the one the setter writes: keep one type per id.
    int GetInt(UINT id, int& value, int defaultValue = 0) const;
    int GetUInt(UINT id, UINT& value, UINT defaultValue = 0) const;
    int GetLong(UINT id, LONG& value, LONG defaultValue = 0) const;
    int GetULong(UINT id, ULONG& value, ULONG defaultValue = 0) const;
    int GetBool(UINT id, BOOL& value, BOOL defaultValue = FALSE) const;
    int GetFloat(UINT id, float& value, float defaultValue = 0.0f) const;
    int GetLongLong(UINT id, LONGLONG& value, LONGLONG defaultValue = 0) const;
    int GetULongLong(UINT id, ULONGLONG& value, ULONGLONG defaultValue = 0) const;
    int GetDouble(UINT id, double& value, double defaultValue = 0.0) const;
    int GetPtr(UINT id, void*& value) const;
    // Copies the record with the id and exactly this size; 1 when found with a kind, else 0
    // (buffer untouched when there is no such record).
    int GetBinary(UINT id, void* buffer, UINT size) const;
    // Text of a 'UNIC', 'ANSI' or untyped record. 0 and the default when the record is
    // absent; 1 otherwise, also when the default was taken because of the record's kind.
    int GetString(UINT id, CString& text, const CString& defaultText = CString()) const;
    int GetStringW(UINT id, CString& text, const CString& defaultText = CString()) const { return GetString(id, text, defaultText); }
    int GetStringA(UINT id, CStringA& text, const CStringA& defaultText = CStringA()) const;
    // Empties the container and fills it from a 'USTR', 'ASTR' or untyped record; the number
    // of texts, 0 when the record is absent or of another kind.
    int GetStringArray(UINT id, CStringArray& texts) const;
    int GetStringList(UINT id, CStringList& texts) const;
    // Empties nested and rebuilds it from a 'CDAT' or untyped record; 1 on success.
    int GetCustomData(UINT id, CCustomData& nested) const;
    // The object's LoadFromCustomData result; ResetToDefault and 0 when there is no
    // readable nested record.
    int GetCustomClass(UINT id, CCustomDataClass& object) const;

    // Merging. Mode bit 0 (1): existing ids win; bit 1 (2): copy. Mode 2 copies everything
    // and overwrites, mode 3 (and 1) adds only the ids this bag lacks.
    enum CopyMode : UINT { COPY_KEEP_EXISTING = 1, COPY_RECORDS = 2 };
    void Copy(const CCustomData* source, UINT mode);
    // Copies the listed records of source; the list ends with an id of 0:
    // CopyID(&other, 'AAAA', 'BBBB', 0).
    template <typename... Ids>
    void CopyID(const CCustomData* source, UINT id, Ids... more) { CopyIDList(source, {id, static_cast<UINT>(more)...}); }
    // Merges source into the nested bag stored under id.
    void AddToCustomData(UINT id, const CCustomData& source, int keepExisting);

    // The archive forms of the bag and the ".prefs" files; defined with the archive code.
    void Serialize(CArchive& archive);
    int SaveToPrefs(const CString& file, UINT keyA, UINT keyB) const;
    int LoadFromPrefs(CString file, UINT keyA, UINT keyB);

protected:
    // The one writer of records: overwrites a record of the same id and size in place,
    // otherwise removes the id and appends the record (size 0 only removes). 1 when the
    // record was written, 0 when it was not (size 0, allocation failure).
    int SetCustom(UINT id, const void* data, UINT size, UINT kind);
    // Overwrites kind and data of the record with this id and exactly this size; 0 when
    // there is none or size is 0.
    int ReplaceCustom(UINT id, const void* data, UINT size, UINT kind);
    // Copies the data of the record with this id and exactly this size and returns its
    // kind; 0 when there is none.
    UINT GetCustom(UINT id, void* buffer, UINT size) const;
    // Rebuilds the links from the sizes; the last record, null when the bag is empty.
    BYTE* UpdateDataPointers();

    // Text lists, shared by the array and list forms: appends the texts of the record to
    // `texts` and returns their number (0 when absent or of another kind); writes 'USTR'.
    int GetStrings(UINT id, std::vector<CString>& texts) const;
    void SetStrings(UINT id, const std::vector<CString>& texts);

    // The archive image ("blob") of a bag: header {uint16 version 1, uint16 0, uint32 count,
    // uint32 data bytes, uint32 marker, uint32 0}, then {id, size, kind, data} per record.
    // A new malloc'ed blob that the caller frees; null and size 0 for an empty bag.
    BYTE* RawFromCustomData(const CCustomData& bag, UINT& size) const;
    // Fills target (emptied first) from a blob of `size` bytes. A blob whose header or
    // records disagree with its length is refused: 0, target unchanged.
    int CustomDataFromRaw(CCustomData& target, const void* blob, UINT size) const;
    // Adds the records of an old record list ({id, size, more, data, 3 bytes of slack}, up to
    // the first record whose `more` is 0) to target as untyped records. A list that runs
    // past its `size` bytes is refused: 0, target unchanged. The list must not lie in
    // target's own block.
    int ConvertPreviousData(CCustomData& target, const void* list, UINT size) const;
    // Reads the size and record list of an old archive form.
    void ReadPreviousVersion(CArchive& archive);

    // How untyped records hold text: 0 current form, 1 UTF-16, 2 ANSI.
    UINT GetStringMarker() const { return m_stringMarker; }
    void SetStringMarker(UINT marker) { m_stringMarker = marker; }

private:
    CCustomData& operator=(const CCustomData* other);  // assigning a pointer is a mistake

    void CopyIDList(const CCustomData* source, std::initializer_list<UINT> ids);
    // Offset of the first record with the id (and exactly the size), or kNoRecord.
    static constexpr UINT kNoRecord = 0xFFFFFFFF;
    UINT FindRecord(UINT id) const;
    UINT FindRecord(UINT id, UINT size) const;
    void Assign(const CCustomData& other);
    void Swap(CCustomData& other) noexcept;

    UINT m_stringMarker = 0;
    BYTE* m_block = nullptr;
    UINT m_size = 0;
};
