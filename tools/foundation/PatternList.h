#pragma once
// Pattern lists typed by users ("jpg; .png, *.tif" or "holiday \"my file\" a?c") made into
// lower-case wildcard patterns without duplicates.
#include "platform/core/String.h"
#include "tools/foundation/HashMap.h"

// The cleaned list: patterns separated by one blank, each added to `patterns` (a local set
// when null); a pattern already in the set is dropped. With extensionsOnly, "jpg" and
// ".jpg" become "*.jpg"; otherwise a plain word becomes the substring test "*word*", a
// text in double quotes is taken literally (blanks included) and a word with "?" as it
// is. Commas and semicolons separate like blanks; only the first 259 characters count.
CString fileCleanExtensionList(const CString& list, int extensionsOnly, CHashTable<CString>* patterns = nullptr);

// Empties the set (101 slots), replaces the list with its cleaned form and fills the set
// with its patterns; returns their number.
int fileGetHashFromExtensionList(CString& list, CHashTable<CString>& patterns, int extensionsOnly);
