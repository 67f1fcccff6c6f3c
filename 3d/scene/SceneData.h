#pragma once
// The scene model's process-wide settings: the smooth angle that objects and materials
// without an angle of their own use for their point normals, and the level to which
// patches are subdivided. They hold their defaults (30 degrees, level 1) until the library
// start reads them from the application profile (section "Render": "smooth" in whole
// degrees, "patchlevel"); the scene's setters write them back there.
#include "platform/core/WinTypes.h"

struct _SceneData {
    float smoothAngle;  // radians
    UINT patchLevel;
};

extern _SceneData GlobalSceneData;

UINT GetGlobalPatchLevel();

// Reads both settings from the application's profile; without an application object the
// values stay as they are.
void LoadGlobalSceneData();
// Store the setting and write it to the profile (when there is an application object):
// the angle in whole degrees, the fraction cut off.
void StoreGlobalSmoothAngle(float radians);
void StoreGlobalPatchLevel(UINT level);

// The profile's whole degrees of an angle in radians, and back.
int SmoothAngleToDegrees(float radians);
float SmoothAngleFromDegrees(int degrees);
