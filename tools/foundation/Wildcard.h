#pragma once
// Wildcard tests of file names: "*" matches any run of characters (also none), "?" any one
// character, every other character itself.
#include "platform/core/String.h"
#include "tools/foundation/HashMap.h"

// One pattern. caseSensitive 0 compares the characters after upper-casing them.
BOOL fileMatchWilcards(const CString& name, const CString& pattern, int caseSensitive);
// True when the name matches a pattern of the set (lower-case patterns, as the pattern-list
// cleaning makes them), tried in the set's order; never case-sensitive. An empty set
// matches nothing.
BOOL fileMatchWilcards(const CString& name, const CHashTable<CString>& patterns);
