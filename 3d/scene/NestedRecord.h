#pragma once
// Records nested in a scene record that have readers of their own (property bags, key
// tracks) report damage as a file exception; inside the outer record it is a damaged
// archive.
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

// Reads the nested record from the archive; a CFileException its reader raises becomes a
// CArchiveException (genericException) of the archive's file.
template <typename NESTED>
void readNestedRecord(NESTED& nested, CArchive& ar) {
    try {
        nested.Serialize(ar);
    } catch (CFileException* e) {
        e->Delete();
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    }
}
