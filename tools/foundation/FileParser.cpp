// The parser base: its front end's flags and dialog rules.
#include "tools/foundation/FileParser.h"

#include "tools/foundation/FileIo.h"
#include "tools/foundation/FileTypeRegistry.h"

// Each answer is fetched from the front end when asked, through a pointer that is not owned, so
// later changes to its flags or type take effect, while the parent window is taken once at
// construction.
CFileParser::CFileParser() : m_pFileIo(nullptr), m_pParentWnd(nullptr) {}

CFileParser::CFileParser(CFileIo& io) : m_pFileIo(&io), m_pParentWnd(io.GetParentWnd()) {}

CFileParser::~CFileParser() = default;

IoShowDialog CFileParser::MustShowDialog() const {
    if (!m_pFileIo) return IO_DIALOG_NONE;
    const UINT properties = m_pFileIo->GetProperties();
    // Loading and saving have separate bits, so a type can require its dialog in one direction
    // only.
    const UINT always = m_pFileIo->IsLoading() ? FILEEXT_LOAD_OPTIONS_ALWAYS : FILEEXT_SAVE_OPTIONS_ALWAYS;
    return (properties & always) ? IO_DIALOG_REQUIRED : IO_DIALOG_NONE;
}

int CFileParser::IsSilentMode() const {
    return m_pFileIo ? m_pFileIo->IsSilentMode() : 0;
}

int CFileParser::IsFlagSet(UINT bits) const {
    return m_pFileIo ? m_pFileIo->IsFlagSet(bits) : 0;
}
