#pragma once
// The file-system operations of the base library that change the disk or reach beyond one
// path's text: folder creation and removal, unique and temporary names and folders, the
// long and network forms of a path, the check of a typed name, and the question before a
// file is replaced. Free functions on CString paths (POSIX, case kept); they report failure
// by their result, and only fileIsValidFileName and fileAskForReplace talk to the user.
//
// Folders returned by these functions end with "/".
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Creates a folder, with its missing parents when recursive is not 0. 1 exactly when the
// folder exists afterwards (a root or a folder that already exists gives 1 at once).
int fileCreateDirectory(const CString& path, int recursive);

// Removes a folder. Not recursive: only an empty one. Recursive: its contents first, apart
// from files whose extension (with its dot, in any case) is in keepExtensions; 0 when
// anything could not be removed, after removing all that could be. A read-only file (no
// write permission for its owner) counts as one that cannot be removed. Symbolic links
// are never followed: a link inside the tree, or the path itself when it is one, is
// removed as a link and what it points to stays. A root is never removed.
int fileRemoveDirectory(const CString& path, int recursive, CStringArray* keepExtensions);

// The path itself when nothing (no file, folder or link) exists under it; otherwise the
// first free variant: the name with " (1)", " (2)", ... before its extension when
// parentheses is not 0, else with 1, 2, ... ("car.max" gives "car (1).max" or "car1.max").
// A path ending with "/" has no name part, so its variants are "/out/ (1)" and so on; a
// path without one is varied as a name even when it names a folder ("/app/tmpdata1").
// Only names: nothing is reserved.
CString fileCreateUniqueName(const CString& path, int parentheses);

// The per-user temporary folder: a folder of the system's temporary folder ($TMPDIR, else
// /tmp) that belongs to the user and that only the user may open (created 0700 when
// missing), "/"-terminated. A name taken by anything else moves on to the next one of the
// sequence "zentrim-<uid>", "zentrim-<uid>1", ...; when none will do, the application
// folder. Empty when even that is unknown.
CString fileGetTemporaryDirectory();

// A free file name in the per-user temporary folder: the last component of name, made
// unique without parentheses ("pic.jpg", then "pic1.jpg", ...). Only a name: the caller
// creates the file, exclusively.
CString fileCreateTmpName(const CString& name);

// A folder name in the per-user temporary folder, "/"-terminated: name (one trailing "/"
// removed), else name1, name2, ... With create not 0, each candidate is created
// exclusively in turn (its parents as needed) and one that exists already moves on to the
// next, so the folder returned is new and ours; the name is returned also when the folder
// could not be made for another reason. Without create, only the name of the first free
// candidate.
CString fileCreateTmpFolder(const CString& name, int create);

// The long form of a path. There are no short names here: an existing absolute path comes
// back normalised ("." steps and doubled separators removed, links not followed) and
// "/"-terminated when it names a folder; any other path comes back unchanged.
CString fileGetLongPathName(const CString& path);

// There are no network names here: unc becomes the path and the result is 0.
int fileConvertToUNCPath(const CString& path, CString& unc);

// Flags of fileIsValidFileName.
enum : UINT {
    FILENAME_BARE = 0x1,              // the text is a file name without folder
    FILENAME_PATH = 0x2,              // the text is a path
    FILENAME_ACCEPT_RELATIVE = 0x4,   // with FILENAME_PATH: a relative path is accepted as it is
    FILENAME_ACCEPT_EMPTY = 0x8,      // an empty text is accepted
    FILENAME_SILENT = 0x10,           // no message box
};

// Checks a name that a user typed; 1 when it may be used. A refusal is explained in a
// message box (strings 5195, 5196 and 5197, 5187 of the current resource chain) unless
// FILENAME_SILENT is given.
int fileIsValidFileName(const CString& name, UINT flags);

// Asks with a Yes/No box (string 5257) whether the existing file may be replaced; 1 for Yes.
int fileAskForReplace(const CString& path);
