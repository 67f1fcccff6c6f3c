// The stack of saved current folders.
#include "tools/foundation/DirectoryStack.h"

#include <unistd.h>

#include <string>

#include "platform/core/Exceptions.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/PathText.h"

namespace {

void changeDirectory(const CString& folder) {
    std::string systemPath;
    if (pathToSystem(folder, systemPath) && ::chdir(systemPath.c_str()) != 0) {
        // Not reported: the callers go on in the folder they were in.
    }
}

}  // namespace

CString filePushCurrentDirectory(const CString& folder) {
    CString current = fileGetCurrentDirectory();
    if (current.IsEmpty())
        current = u"/";
    gPushedDirectories.Add(current);
    changeDirectory(folder);
    return current;
}

CString filePopCurrentDirectory() {
    const INT_PTR count = gPushedDirectories.GetSize();
    if (count == 0)
        AfxThrowInvalidArgException();
    const CString folder = gPushedDirectories[count - 1];
    changeDirectory(folder);
    gPushedDirectories.RemoveAt(count - 1);
    return folder;
}
