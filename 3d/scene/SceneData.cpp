// The scene model's process-wide settings and their defaults.
#include "3d/scene/SceneData.h"

_SceneData GlobalSceneData = {30.0f * 3.1415927f / 180.0f, 1};

UINT GetGlobalPatchLevel() { return GlobalSceneData.patchLevel; }
