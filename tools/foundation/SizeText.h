#pragma once
// File sizes as the user reads them: "512 Bytes", "1.50 Kb", "3.25 Mb", "5.00 Gb".
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Bytes up to 1024, then Kb, Mb and Gb with two decimals (strings 5158, 5208, 5235, 5202
// of the current resource chain); the thresholds are exclusive.
CString GetFileSizeString(INT64 bytes);
