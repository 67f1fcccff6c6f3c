#pragma once
// Creation and last-write dates of files as CTime values.
#include "platform/core/String.h"
#include "platform/core/Time.h"

// False, with the time untouched, when the file cannot be read. A date before 1900 (local
// time) reads as the time 0; a date with no local calendar form raises
// CInvalidArgException. The creation date is the file's birth time where the file system
// records one, else its last write.
BOOL fileGetCreationDate(const CString& path, CTime& time);
BOOL fileGetLastWriteDate(const CString& path, CTime& time);

// False when the file cannot be opened for writing. The other dates stay as they are.
BOOL fileSetLastWriteDate(const CString& path, const CTime& time);
// The system gives no way to set a file's birth time: always false, nothing changed.
BOOL fileSetCreationDate(const CString& path, const CTime& time);
