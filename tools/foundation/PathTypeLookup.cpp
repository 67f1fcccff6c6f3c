// The door from the file-name classes to the file-type registry. Until the registry is
// part of the library, every lookup finds nothing, as it does before the registry is
// filled.
#include "tools/foundation/PathTypeLookup.h"

UINT pathRegisteredClass(const CString&) {
    return 0;
}

bool pathRegisteredTypeOfClass(UINT, RegisteredTypeFields&) {
    return false;
}

bool pathRegisteredTypeOfExtension(const CString&, RegisteredTypeFields&) {
    return false;
}
