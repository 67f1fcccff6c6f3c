// A parser plug-in for the loader's tests, built in several forms by its CMake file:
//   TEST_PLUGIN_VERSION      the release GetLibraryVersion answers (none: no such export)
//   TEST_PLUGIN_3D           also offers Init3DParser, declaring a 3D type
//   TEST_PLUGIN_UNLOADABLE   refers to a symbol that no library defines, so the dynamic
//                            loader refuses it; it offers GetLoadErrorMsg
// Its image entry declares the type 'TPLG' (".tplg", loaded and saved by a plug-in) and
// creates CTestPluginParser objects for it.
#include "platform/core/Collections.h"
#include "tools/foundation/FileIo.h"
#include "tools/foundation/FileParser.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/IoPluginMode.h"

namespace {

class CTestPluginParser : public CFileParser {
public:
    explicit CTestPluginParser(CFileIo& io) : CFileParser(io) {}
};

CFileExt makeType(const char16_t* description, const char16_t* extensions, UINT fileClass, UINT properties) {
    CFileExt type;
    type.m_description = description;
    type.m_extensions = extensions;
    type.m_class = fileClass;
    type.m_properties = properties;
    type.m_loader = FILEIO_PLUGIN;
    type.m_saver = FILEIO_PLUGIN;
    return type;
}

int answer(IoPluginMode mode, void* data, bool threeD) {
    if (mode == IOPLUGIN_DECLARE_FILE_TYPES) {
        auto* types = static_cast<CArray<CFileExt, const CFileExt&>*>(data);
        types->Add(makeType(u"Test plug-in images", u".tplg", 'TPLG', UINT(FILEKIND_BITMAP) | FILEEXT_LOAD | FILEEXT_SAVE));
        if (threeD) types->Add(makeType(u"Test plug-in scenes", u".tp3d", 'TP3D', UINT(FILEKIND_3D) | FILEEXT_LOAD));
        return 1;
    }
    if (mode == IOPLUGIN_CREATE_PARSER) {
        auto* request = static_cast<IoParserRequest*>(data);
        if (!request->io) return 0;
        request->parser = new CTestPluginParser(*request->io);
        return 1;
    }
    return 0;
}

}  // namespace

#ifdef TEST_PLUGIN_UNLOADABLE
extern "C" int zentrimTestPluginMissingSymbol;
extern "C" int* const zentrimTestPluginNeedsIt = &zentrimTestPluginMissingSymbol;
extern "C" UINT GetLoadErrorMsg() { return 1; }
#endif

extern "C" {

#ifdef TEST_PLUGIN_VERSION
UINT GetLibraryVersion() { return TEST_PLUGIN_VERSION; }
#endif

int InitBitmapParser(IoPluginMode mode, void* data) { return answer(mode, data, false); }

#ifdef TEST_PLUGIN_3D
int Init3DParser(IoPluginMode mode, void* data) { return answer(mode, data, true); }
#endif

}
