#pragma once
// The scene model's process-wide settings: the smooth angle that objects and materials
// without an angle of their own use for their point normals, and the level to which
// patches are subdivided. They hold their defaults (30 degrees, level 1) until the library
// start reads them from the application profile.
#include "platform/core/WinTypes.h"

struct _SceneData {
    float smoothAngle;  // radians
    UINT patchLevel;
};

extern _SceneData GlobalSceneData;

UINT GetGlobalPatchLevel();
