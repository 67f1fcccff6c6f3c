// The crash handler's file list, until problem reporting brings the whole handler.
#include "engine/simplify/CrashHandler.h"

#include "tools/foundation/FileName.h"

void CCrashHandler::AddFiles(const CStringArray& files) {
    m_addedFiles.RemoveAll();
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        if (fileExists(files[i])) m_addedFiles.Add(files[i]);
}
