// The scene model's process-wide settings, their defaults and their profile entries.
#include "3d/scene/SceneData.h"

#include <cmath>

#include "platform/core/App.h"

_SceneData GlobalSceneData = {30.0f * 3.1415927f / 180.0f, 1};

namespace {

constexpr const char16_t* kSection = u"Render";
constexpr const char16_t* kSmoothEntry = u"smooth";
constexpr const char16_t* kPatchLevelEntry = u"patchlevel";
constexpr int kDefaultSmoothDegrees = 30;
constexpr int kDefaultPatchLevel = 1;
constexpr float kPi = 3.1415927f;

}  // namespace

UINT GetGlobalPatchLevel() { return GlobalSceneData.patchLevel; }

int SmoothAngleToDegrees(float radians) {
    // The angle read from whole degrees lies a rounding error off them; the margin keeps
    // that error from costing a degree each time the setting is read and written back.
    const double degrees = double(radians) * 180.0 / double(kPi);
    if (!std::isfinite(degrees) || std::fabs(degrees) >= 2147483647.0) return 0;
    return int(degrees >= 0.0 ? degrees + 1e-4 : degrees - 1e-4);
}

float SmoothAngleFromDegrees(int degrees) { return float(degrees) * kPi / 180.0f; }

void LoadGlobalSceneData() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const int degrees = int(app->GetProfileInt(kSection, kSmoothEntry, kDefaultSmoothDegrees));
    GlobalSceneData.smoothAngle = SmoothAngleFromDegrees(degrees);
    GlobalSceneData.patchLevel = app->GetProfileInt(kSection, kPatchLevelEntry, kDefaultPatchLevel);
}

void StoreGlobalSmoothAngle(float radians) {
    GlobalSceneData.smoothAngle = radians;
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, kSmoothEntry, SmoothAngleToDegrees(radians));
}

void StoreGlobalPatchLevel(UINT level) {
    GlobalSceneData.patchLevel = level;
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, kPatchLevelEntry, int(level));
}
