#pragma once
// The file-type registry: one process-wide table of every file type the system knows,
// keyed by its four-character file class ('JPEG', '3MAX'), with the type's description,
// extensions, property and kind bits, and who loads and saves it. The base library fills
// it with its built-in types at start; the bitmap library, the plug-in loader and the
// host plug-in add theirs. File names find their type through their extension.
//
// Extensions are kept in lower case and match without regard to case; the path around
// them is never changed. An extension shared by several types resolves to the type
// registered first for it. The registry has no lock: types are registered on the
// user-interface thread, and other threads only look up while no registration runs.
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/IoPluginMode.h"

// Entry function of the parser plug-in that declared a type.
using IoPluginEntry = int (*)(IoPluginMode mode, void* data);

// Property bits of a file type (the low 12 bits).
inline constexpr UINT FILEEXT_LOAD = 0x1;                    // loaded; offered in open-file dialogs
inline constexpr UINT FILEEXT_SAVE = 0x2;                    // saved; offered in save-file dialogs
inline constexpr UINT FILEEXT_LOAD_HIDDEN = 0x4;             // loaded, but not offered in open-file dialogs
inline constexpr UINT FILEEXT_SAVE_HIDDEN = 0x8;             // saved, but not offered in save-file dialogs
inline constexpr UINT FILEEXT_COMMON = 0x10;                 // listed when a list is limited to the common formats
inline constexpr UINT FILEEXT_LOAD_OPTIONS = 0x20;           // the reader has an options dialog, shown on request
inline constexpr UINT FILEEXT_LOAD_OPTIONS_ALWAYS = 0x40;
inline constexpr UINT FILEEXT_SAVE_OPTIONS = 0x80;           // the writer has an options dialog, shown on request
inline constexpr UINT FILEEXT_SAVE_OPTIONS_ALWAYS = 0x100;
inline constexpr UINT FILEEXT_MULTI_IMAGE_FORMAT = 0x400;

// Kind bits of a file type; a type may carry several.
inline constexpr UINT FILEKIND_BITMAP = 0x1000;
inline constexpr UINT FILEKIND_MULTI_BITMAP = 0x2000;
inline constexpr UINT FILEKIND_3D = 0x4000;
inline constexpr UINT FILEKIND_AUDIO = 0x8000;
inline constexpr UINT FILEKIND_VIDEO = 0x10000;
inline constexpr UINT FILEKIND_WEB = 0x20000;
inline constexpr UINT FILEKIND_ARCHIVE = 0x40000;
inline constexpr UINT FILEKIND_MASK = 0xFF000;
inline constexpr UINT FILEKIND_ANY_IMAGE = 0x13000;     // bitmap, multi-image or video

// Who loads or saves a type.
inline constexpr UINT FILEIO_SYSTEM = 'ORVP';    // the system's own readers and writers
inline constexpr UINT FILEIO_PLUGIN = 'PLGP';    // a parser plug-in
inline constexpr UINT FILEIO_UNKNOWN = 'UNKN';   // nobody

// One file type. Its fields are filled directly by the code that registers it.
class CFileExt {
public:
    CFileExt() { Init(); }
    // The empty type: no texts, class 0, properties 0, loader and saver 'UNKN', no callback.
    void Init();

    const CString& GetDescription() const { return m_description; }
    // The whole extension list, "|"-separated, with the dots (".jpg|.jpeg").
    const CString& GetExtension() const { return m_extensions; }
    UINT GetClass() const { return m_class; }
    UINT GetProperties() const { return m_properties; }
    UINT GetContents() const { return m_properties; }
    UINT GetKindOf() const { return m_properties & FILEKIND_MASK; }
    UINT GetLoader() const { return m_loader; }
    UINT GetSaver() const { return m_saver; }

    CString m_description;
    CString m_extensions;
    UINT m_class;
    UINT m_properties;
    UINT m_loader;
    UINT m_saver;
    IoPluginEntry m_callback;
};

// The separator of extension lists.
inline constexpr char16_t FILEEXT_LIST_SEPARATOR = u'|';

// The registry: the class map (class -> type) and the extension map (lower-case extension
// with its dot -> the classes registered for it, in the order of their first
// registration). It owns the class lists.
class CRegisteredFile : public CHashMap<UINT, UINT, CFileExt> {
public:
    using ClassList = CArray<UINT, UINT>;

    CRegisteredFile();
    ~CRegisteredFile() override;
    CRegisteredFile(const CRegisteredFile&) = delete;
    CRegisteredFile& operator=(const CRegisteredFile&) = delete;

    // Registers the type under its class; the caller's object becomes the registered form
    // (lower-case, possibly reordered extensions, prefixed description, inherited loader,
    // saver and properties of an earlier registration).
    void RegisterType(CFileExt& type);
    // The 22 built-in types, in their order; only when no type is registered.
    void LoadBuiltInTypes();
    // Withdraws a class: every extension forgets it (an extension left without classes
    // goes), then the class map does.
    void RemoveClass(UINT fileClass);
    // Empties both maps.
    void RemoveAll();

    // The classes of an extension (looked up in lower case); null when none.
    const ClassList* FindClasses(const CString& extension) const;
    // The type of the index-th class registered for the extension; false when none.
    bool FindByExtension(const CString& extension, int index, CFileExt& type) const;

private:
    // The registration steps shared by RegisterType and the built-in types.
    void AddType(CFileExt& type);

    CHashMap<CString, const CString&, ClassList*> m_extensionMap;
};

// The registry of the process (defined with the library's other process-wide objects).
extern CRegisteredFile gRegisteredFiles;

// Registration. When the registry is empty the built-in types are registered first; a 3D
// type that can be saved gains the save options bit.
void fileRegisterFile(CFileExt& type);
// Withdraws the type that the extension of `extensionOrPath` resolves to: sides 1 its
// loader (the load bits go), 2 its saver (the save bits go), 3 the whole type.
void fileUnregisterFile(const CString& extensionOrPath, UINT sides);

// Lookups by file name: the extension of the path (from the last dot of its last
// component; "/" and "\" both separate) decides, in any case.
UINT fileGetClass(const CString& path);       // 0 when none
UINT fileGetLoader(const CString& path);      // 'UNKN' when none
UINT fileGetSaver(const CString& path);       // 'UNKN' when none
// The path's type by its extension (a folder has none): properties, or only the kind bits.
UINT fileGetProperties(const CString& path);
UINT fileGetKindOf(const CString& path);
// The text is the extension itself (".jpg"). False and the empty type when none.
BOOL fileGetFileExt(const CString& extension, CFileExt& type);
// The main extension of the path's type; the path itself, unchanged, when it has no type.
CString fileGetMainExtension(const CString& path);

// Lookups by class.
BOOL fileGetExtensionInfo(UINT fileClass, CFileExt& type);   // false: type untouched
UINT fileGetProperties(UINT fileClass);                      // 0 for an unknown class
UINT fileGetKindOf(UINT fileClass);
// Empties `extensions` and fills it with the type's extensions in list order, each with
// "*" in front when addStar is not 0; the count.
int fileGetExtensionArray(UINT fileClass, CStringArray& extensions, int addStar);
// The first extension of the type's list; empty for an unknown class.
CString fileGetMainExtension(UINT fileClass);

// Over all types, in the registry's order: appends for every type that has all bits of
// mask either its main extension (mainOnly not 0; never starred) or all its extensions
// (starred when addStar is not 0). The array is not emptied first; its new size.
int fileGetExtensionArrayByProperty(UINT mask, CStringArray& extensions, int addStar, int mainOnly);
// Copies of all types sorted by description ignoring case, and their number; null and 0
// when the registry is empty. Free the array with fileFreeRegisteredFiles.
CFileExt* fileGetRegisteredFiles(UINT& count);
void fileFreeRegisteredFiles(CFileExt* types);
