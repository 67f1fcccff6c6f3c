// The run-time class of C3DExtObject, whose members are spread over several sources, entered
// into the class registry when the library loads, so that archives and the scene model can
// make it by name. CExtPointList and CMultiresolutionObject enter theirs in their own sources.
#include "engine/simplify/ExtObject.h"

IMPLEMENT_SERIAL(C3DExtObject, C3DObject, 1)
