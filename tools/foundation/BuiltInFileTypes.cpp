// The built-in file types, registered by the first InitOrvTools and again whenever a
// registration finds the registry empty.
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/OrvTools.h"

namespace {

// One row of the table. The extensions are written with their dots and separated by "|"; the class
// is a four-character code, padded with a space when the name is shorter.
struct BuiltInFileType {
    const char16_t* description;
    const char16_t* extensions;
    UINT fileClass;
    // FILEEXT_ bits; LoadBuiltInTypes also derives the loader and the saver from them.
    UINT properties;
};

// In registration order, which decides the type that a shared extension resolves to.
const BuiltInFileType kBuiltInFileTypes[] = {
    {u"Rla files", u".rla|.rpf", 'RLA ', 0x1001},
    {u"RAW image files (Canon, Kodak, Minolta, Leica...)",
     u".crw|.sr2|.cr2|.bay|.nef|.mrw|.orf|.raf|.dcr|.kdc|.kqp|.k25|.srf|.ptx|.pef|.x3f|.dng|.arw|.erf", 'RAWS', 0x1001},
    {u"Z-Buffer files", u".orv", 'ZFIL', 0x100B},
    {u"Avi files", u".avi", 'AVI ', 0x10113},
    {u"Zpic softimage files", u".zpic", 'ZPIC', 0x1041},
    {u"Pic softimage files", u".pic", 'PIC ', 0x1001},
    {u"Iff files", u".iff", 'IFF ', 0x1011},
    {u"Photoshop files", u".psd|.pdd", 'PHOT', 0x1011},
    {u"Cursor files", u".cur|.ani", 'CURS', 0x1011},
    {u"HDR files", u".hdr", 'HDR ', 0x1001},
    {u"3ds Max files (Dynamic Data Format Exchange)", u".max", '3MAX', 0x4013},
    {u"Maya files (Dynamic Data Format Exchange)", u".mb|.ma", 'MAYA', 0x4013},
    {u"Windows audio files", u".wav", 'AIWV', 0x8011},
    {u"Windows Media audio files", u".wma", 'AIWM', 0x8011},
    {u"MPEG Audio files", u".mp3|.mp2|.mpa", 'AIMG', 0x8011},
    {u"Macintosh audio files", u".aif|.aifc|.aiff", 'AIMC', 0x8011},
    {u"Unix audio files", u".au", 'AIUX', 0x8011},
    {u"Midi files", u".mid|.rmi|.midi", 'MIDI', 0x8011},
    {u"Flash files", u".swf", 'FLAS', 0x23011},
    {u"Html files", u".htm|.html|.htx|.asp|.alx|.stm|.shtml|.aspx", 'IHTM', 0x21011},
    {u"QuickTime files", u".mov", 'MOV ', 0x10001},
    {u"Zip files", u".zip", 'ZIP ', 0x40003},
};

}  // namespace

// Fills the registry only when it is empty, so a repeated call adds no duplicates and types
// registered earlier are left alone. Rows go in from top to bottom, and a new row's position
// therefore matters when it shares an extension with another.
void CRegisteredFile::LoadBuiltInTypes() {
    if (!IsEmpty()) return;
    for (const BuiltInFileType& row : kBuiltInFileTypes) {
        CFileExt type;
        type.m_description = row.description;
        type.m_extensions = row.extensions;
        type.m_class = row.fileClass;
        type.m_properties = row.properties;
        // A hidden load bit is enough for the system loader, just like the open one; with neither,
        // the loader stays unknown. The saver is chosen separately in the same way, so a type can
        // have one without the other.
        type.m_loader = (row.properties & (FILEEXT_LOAD | FILEEXT_LOAD_HIDDEN)) ? FILEIO_SYSTEM : FILEIO_UNKNOWN;
        type.m_saver = (row.properties & (FILEEXT_SAVE | FILEEXT_SAVE_HIDDEN)) ? FILEIO_SYSTEM : FILEIO_UNKNOWN;
        AddType(type);
    }
}

// Works on the process-wide registry and changes nothing while that holds at least one type.
void RegisterBuiltInFileTypes() { gRegisteredFiles.LoadBuiltInTypes(); }
