#pragma once
// The one folder under which the system keeps its settings: the registry hives, the
// profile files of applications without a registry key, and, rooted below it by the
// application paths, its data and preference folders in tests.
//
// It is the value of ZENTRIM_SETTINGS_DIR when that is set and not empty (every test
// program points it at a fresh temporary folder), else "zentrim" in $XDG_CONFIG_HOME when
// that is an absolute path, else "zentrim" in ~/.config. The variable is read on every
// call, so a test may point it elsewhere between calls.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

inline constexpr const char* kSettingsFolderVariable = "ZENTRIM_SETTINGS_DIR";

// The folder, without a trailing '/'. With `create`, it and its parents are made when
// missing (the folder itself readable by its owner only); a failure shows later, when a
// file cannot be written in it.
CString GetSettingsFolder(BOOL create = FALSE);

// Makes `folder` and its missing parents; TRUE when it exists afterwards.
BOOL CreateFolderPath(const CString& folder, unsigned mode = 0700);
