// The file-type registry: registration with its extension rules, withdrawal, and the
// lookups by extension, by class and over all types.
#include "tools/foundation/FileTypeRegistry.h"

#include <algorithm>
#include <vector>

#include "tools/foundation/FileName.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/Strings.h"

namespace {

// Keeps the file types in two maps that have to agree: the class map inherited from CHashMap holds
// the type records, and m_extensionMap leads from a lower-case extension to an ordered list of
// classes. Registration writes both in AddType. A lookup by path goes from the extension to the
// first class of its list and from there to the record, and finds nothing when either step fails.
// The free functions work on the shared gRegisteredFiles and pass records as copies, so a changed
// copy counts only once it is inserted again.
constexpr UINT kSlots = 101;

// The pieces of an extension list, empty ones included ("" gives one empty piece).
std::vector<CString> splitExtensions(const CString& list) {
    // A text with n separators gives n + 1 pieces: ".jpg||.jpeg" gives ".jpg", "" and ".jpeg". The
    // result therefore has at least one piece, which AddType relies on when it takes the front
    // one.
    std::vector<CString> pieces;
    const std::u16string& units = list.Units();
    size_t start = 0;
    for (;;) {
        const size_t bar = units.find(FILEEXT_LIST_SEPARATOR, start);
        if (bar == std::u16string::npos) {
            pieces.emplace_back(std::u16string_view(units).substr(start));
            return pieces;
        }
        pieces.emplace_back(std::u16string_view(units).substr(start, bar - start));
        start = bar + 1;
    }
}

// The inverse of splitExtensions: empty pieces keep their separators, so a list that is split,
// reordered and joined loses nothing.
CString joinExtensions(const std::vector<CString>& pieces) {
    CString list;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) list += FILEEXT_LIST_SEPARATOR;
        list += pieces[i];
    }
    return list;
}

// The extension that a type's list puts first when it has it, so that these formats are
// named and saved by their usual extension.
bool isPreferredFirstExtension(const CString& extension) {
    return extension == u".tga" || extension == u".jpg" || extension == u".mpeg";
}

bool contains(const CRegisteredFile::ClassList& list, UINT fileClass) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i] == fileClass) return true;
    return false;
}

// An empty piece of a list names no extension: a file name without extension must not
// resolve to a type that happens to have an empty piece in its list.
bool namesExtension(const CString& piece) { return !piece.IsEmpty(); }

// Appends without emptying the array, so that fileGetExtensionArrayByProperty can gather several
// types in one; fileGetExtensionArray empties it beforehand.
void appendExtensions(const CFileExt& type, CStringArray& extensions, int addStar) {
    for (const CString& piece : splitExtensions(type.m_extensions)) {
        if (!namesExtension(piece)) continue;
        extensions.Add(addStar ? CString(u"*") + piece : piece);
    }
}

// Takes the text before the first separator, so the order that AddType gave the list decides:
// ".jpg|.jpeg" gives ".jpg".
CString mainExtensionOf(const CFileExt& type) {
    const int bar = type.m_extensions.Find(FILEEXT_LIST_SEPARATOR);
    return bar < 0 ? type.m_extensions : type.m_extensions.Left(bar);
}

// The type of the first class registered for the path's extension; false when there is
// none, or when that class has been withdrawn since.
bool firstTypeOfPath(const CString& path, CFileExt& type) {
    return gRegisteredFiles.FindByExtension(fileGetExtension(path), 0, type);
}

}  // namespace

void CFileExt::Init() {
    m_description.Empty();
    m_extensions.Empty();
    m_class = 0;
    m_properties = 0;
    m_loader = FILEIO_UNKNOWN;
    m_saver = FILEIO_UNKNOWN;
    m_callback = nullptr;
}

CRegisteredFile::CRegisteredFile() : CHashMap<UINT, UINT, CFileExt>(kSlots), m_extensionMap(kSlots) {}

CRegisteredFile::~CRegisteredFile() { RemoveAll(); }

// The extension map holds plain pointers, so the lists are deleted one by one before Free drops
// the entries that lead to them.
void CRegisteredFile::RemoveAll() {
    for (UINT pos = m_extensionMap.GetFirst(); pos != hash_detail::kNoPosition;) {
        ClassList* list = nullptr;
        m_extensionMap.GetNext(pos, list);
        delete list;
    }
    m_extensionMap.Free();
    Free();
}

void CRegisteredFile::AddType(CFileExt& type) {
    // Lower case comes first because the pieces become the keys of the extension map, and
    // FindClasses searches with a lower-case key.
    type.m_extensions.MakeLower();
    std::vector<CString> pieces = splitExtensions(type.m_extensions);
    const auto preferred = std::find_if(pieces.begin(), pieces.end(), isPreferredFirstExtension);
    if (preferred != pieces.end()) {
        // Moves the preferred piece to the front and shifts those before it by one, keeping their
        // order: ".jpeg|.jpe|.jpg" becomes ".jpg|.jpeg|.jpe".
        std::rotate(pieces.begin(), preferred, preferred + 1);
        type.m_extensions = joinExtensions(pieces);
    }

    // Taken after the reordering, so the prefix names the main extension: ".jpeg|.jpg" with the
    // description "Picture" gives "JPG - Picture".
    CString prefix = pieces.front();
    prefix.Remove(u'.');
    prefix.MakeUpper();
    type.m_description = prefix + u" - " + type.m_description;

    // Has to be settled before the next loop, which adds the class to the lists and would make the
    // answer true for every type that has an extension. One shared extension is enough; a class
    // that returns with entirely different extensions inherits nothing.
    bool registeredBefore = false;
    for (const CString& piece : pieces) {
        ClassList* list = nullptr;
        if (namesExtension(piece) && m_extensionMap.Find(piece, list) && contains(*list, type.m_class)) {
            registeredBefore = true;
            break;
        }
    }

    for (const CString& piece : pieces) {
        if (!namesExtension(piece)) continue;
        ClassList* list = nullptr;
        if (!m_extensionMap.Find(piece, list)) {
            list = new ClassList;
            m_extensionMap.Insert(piece, list);
        }
        // A class that is already listed keeps its place, so registering it again does not change
        // which type a shared extension resolves to: with the list A, B, a new registration of A
        // leaves A first.
        if (!contains(*list, type.m_class)) list->Add(type.m_class);
    }

    // The earlier record is copied out here because the Insert at the end puts the new one in its
    // place.
    CFileExt old;
    if (registeredBefore && Find(type.m_class, old)) {
        // A type registered again by a side that only reads (or only writes) keeps what
        // the other side registered before.
        if (type.m_loader == FILEIO_UNKNOWN && old.m_loader != FILEIO_UNKNOWN) {
            type.m_loader = old.m_loader;
            // The property bits are merged whole, so kind and option bits of the earlier record
            // come along with its load bits.
            type.m_properties |= old.m_properties;
        }
        if (type.m_saver == FILEIO_UNKNOWN && old.m_saver != FILEIO_UNKNOWN) {
            type.m_saver = old.m_saver;
            type.m_properties |= old.m_properties;
        }
    }
    Insert(type.m_class, type);
}

void CRegisteredFile::RegisterType(CFileExt& type) {
    // The built-in types go in first and so stand ahead of the new type in the list of any
    // extension they share with it.
    if (IsEmpty()) LoadBuiltInTypes();
    if ((type.m_properties & FILEKIND_3D) && (type.m_properties & FILEEXT_SAVE)) type.m_properties |= FILEEXT_SAVE_OPTIONS;
    AddType(type);
}

void CRegisteredFile::RemoveClass(UINT fileClass) {
    // Every list is visited, also those of extensions the class had in an earlier
    // registration; the other classes of a shared extension keep resolving through it.
    std::vector<CString> emptied;
    for (UINT pos = m_extensionMap.GetFirst(); pos != hash_detail::kNoPosition;) {
        CString extension;
        ClassList* list = nullptr;
        m_extensionMap.GetNext(pos, extension, list);
        // Runs from the end, so a removal shifts only entries that have been checked already.
        for (INT_PTR i = list->GetSize(); i > 0; --i)
            if (list->GetAt(i - 1) == fileClass) list->RemoveAt(i - 1);
        // The entry is only noted here; taking it out of the map during the walk could spoil the
        // position that the loop continues from.
        if (list->IsEmpty()) emptied.push_back(extension);
    }
    for (const CString& extension : emptied) {
        ClassList* list = nullptr;
        m_extensionMap.Find(extension, list);
        // The list goes before its entry, since the entry holds the only pointer to it.
        delete list;
        m_extensionMap.Remove(extension);
    }
    Remove(fileClass);
}

// The list stays the property of the registry: the pointer must not be kept across RemoveClass or
// RemoveAll, which delete lists.
const CRegisteredFile::ClassList* CRegisteredFile::FindClasses(const CString& extension) const {
    ClassList* list = nullptr;
    return m_extensionMap.Find(LowerCaseString(extension), list) ? list : nullptr;
}

bool CRegisteredFile::FindByExtension(const CString& extension, int index, CFileExt& type) const {
    const ClassList* list = FindClasses(extension);
    if (!list || index < 0 || index >= list->GetSize()) return false;
    return Find(list->GetAt(index), type) != 0;
}

void fileRegisterFile(CFileExt& type) { gRegisteredFiles.RegisterType(type); }

// Only the first class of the extension is affected; others that share it stay. Bits of sides
// beyond the low two are ignored, and when both of those are 0 nothing changes.
void fileUnregisterFile(const CString& extensionOrPath, UINT sides) {
    const UINT fileClass = fileGetClass(extensionOrPath);
    if (fileClass == 0) return;
    if ((sides & 3) == 3) {
        gRegisteredFiles.RemoveClass(fileClass);
        return;
    }
    CFileExt type;
    if (!gRegisteredFiles.Find(fileClass, type)) return;
    if ((sides & 3) == 1) {
        type.m_loader = FILEIO_UNKNOWN;
        type.m_properties &= ~(FILEEXT_LOAD | FILEEXT_LOAD_HIDDEN);
    } else if ((sides & 3) == 2) {
        type.m_saver = FILEIO_UNKNOWN;
        type.m_properties &= ~(FILEEXT_SAVE | FILEEXT_SAVE_HIDDEN);
    } else {
        return;
    }
    // Writes the changed copy back. Withdrawing loader and saver in two calls leaves a record with
    // neither; only sides 3 in one call removes the class.
    gRegisteredFiles.Insert(fileClass, type);
}

UINT fileGetClass(const CString& path) {
    CFileExt type;
    return firstTypeOfPath(path, type) ? type.m_class : 0;
}

UINT fileGetLoader(const CString& path) {
    CFileExt type;
    return firstTypeOfPath(path, type) ? type.m_loader : FILEIO_UNKNOWN;
}

UINT fileGetSaver(const CString& path) {
    CFileExt type;
    return firstTypeOfPath(path, type) ? type.m_saver : FILEIO_UNKNOWN;
}

// Unlike the other lookups by path, this one may ask the disk: for a folder named "shots.jpg" it
// gives 0, while fileGetClass still gives the class of ".jpg".
UINT fileGetProperties(const CString& path) {
    // A folder has no type, whatever its name looks like.
    if (path.IsEmpty() || pathEndsWithSeparator(path) || fileDirectoryExists(path)) return 0;
    CFileExt type;
    return firstTypeOfPath(path, type) ? type.m_properties : 0;
}

UINT fileGetKindOf(const CString& path) { return fileGetProperties(path) & FILEKIND_MASK; }

BOOL fileGetFileExt(const CString& extension, CFileExt& type) {
    if (gRegisteredFiles.FindByExtension(extension, 0, type)) return TRUE;
    // Clears what an earlier lookup may have left in the caller's object; fileGetExtensionInfo
    // does not do this.
    type.Init();
    return FALSE;
}

CString fileGetMainExtension(const CString& path) {
    const UINT fileClass = fileGetClass(path);
    return fileClass ? fileGetMainExtension(fileClass) : path;
}

BOOL fileGetExtensionInfo(UINT fileClass, CFileExt& type) { return gRegisteredFiles.Find(fileClass, type) ? TRUE : FALSE; }

UINT fileGetProperties(UINT fileClass) {
    CFileExt type;
    return gRegisteredFiles.Find(fileClass, type) ? type.m_properties : 0;
}

UINT fileGetKindOf(UINT fileClass) { return fileGetProperties(fileClass) & FILEKIND_MASK; }

int fileGetExtensionArray(UINT fileClass, CStringArray& extensions, int addStar) {
    extensions.RemoveAll();
    CFileExt type;
    if (gRegisteredFiles.Find(fileClass, type)) appendExtensions(type, extensions, addStar);
    return static_cast<int>(extensions.GetSize());
}

CString fileGetMainExtension(UINT fileClass) {
    CFileExt type;
    return gRegisteredFiles.Find(fileClass, type) ? mainExtensionOf(type) : CString();
}

int fileGetExtensionArrayByProperty(UINT mask, CStringArray& extensions, int addStar, int mainOnly) {
    for (UINT pos = gRegisteredFiles.GetFirst(); pos != hash_detail::kNoPosition;) {
        CFileExt type;
        gRegisteredFiles.GetNext(pos, type);
        // All bits of the mask are required: with 0x1001 a type with 0x1013 passes and one with
        // 0x1002 does not. A mask of 0 takes every type.
        if ((type.m_properties & mask) != mask) continue;
        if (mainOnly)
            extensions.Add(mainExtensionOf(type));
        else
            appendExtensions(type, extensions, addStar);
    }
    return static_cast<int>(extensions.GetSize());
}

CFileExt* fileGetRegisteredFiles(UINT& count) {
    count = gRegisteredFiles.GetCount();
    if (count == 0) return nullptr;
    CFileExt* types = new CFileExt[count];
    UINT filled = 0;
    // The second condition keeps the writes inside the array, which was sized from the count read
    // above.
    for (UINT pos = gRegisteredFiles.GetFirst(); pos != hash_detail::kNoPosition && filled < count;)
        gRegisteredFiles.GetNext(pos, types[filled++]);
    // Descriptions begin with the main extension, so that is what the order follows first. The
    // order of equal descriptions is not fixed.
    std::sort(types, types + filled,
              [](const CFileExt& a, const CFileExt& b) { return a.m_description.CompareNoCase(b.m_description) < 0; });
    return types;
}

// Accepts the null that an empty registry gives, as delete[] ignores it.
void fileFreeRegisteredFiles(CFileExt* types) { delete[] types; }
