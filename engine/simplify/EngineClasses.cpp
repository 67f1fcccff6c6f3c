// The run-time classes of the engine, entered into the class registry when the library
// loads, so that archives and the scene model can make them by name.
#include "engine/simplify/ExtObject.h"

IMPLEMENT_SERIAL(C3DExtObject, C3DObject, 1)
