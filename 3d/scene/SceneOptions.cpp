// The scene IO options as they are remembered: the flags word in the bag's 'FLAG', less
// the bits that hold for one run only.
#include "3d/scene/SceneOptions.h"

CCustomData& CSceneImportOptions::SaveToData() {
    customData.SetUInt(kFlagsID, flags & ~UINT(IMPORT_WELD_POINTS));
    return customData;
}

void CSceneImportOptions::InitFromData(const CCustomData& data) {
    customData = data;
    customData.GetUInt(kFlagsID, flags, 0);
    flags &= ~UINT(IMPORT_WELD_POINTS);
}

CCustomData& CSceneExportOptions::SaveToData() {
    customData.SetUInt(kFlagsID, flags & ~UINT(EXPORT_FORMAT_REQUIREMENTS));
    return customData;
}

void CSceneExportOptions::InitFromData(const CCustomData& data) {
    customData = data;
    customData.GetUInt(kFlagsID, flags, 0);
    flags &= ~UINT(EXPORT_FORMAT_REQUIREMENTS);
}
