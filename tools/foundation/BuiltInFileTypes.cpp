// The built-in file types, registered by the first InitOrvTools. The file-type registry
// fills this step with its table; until it is built there is nothing to register.
#include "tools/foundation/OrvTools.h"

void RegisterBuiltInFileTypes() {}
