#pragma once
// The folder rules of a batch run over many files: where the sources come from, whether
// sub-folders are walked, and where the result of each source goes (beside it, in a
// relative sub-folder of its folder, or in one destination folder that may recreate the
// source tree). The batch dialog sets the members directly; the batch driver asks for the
// destination of each file.
//
// Folders are POSIX paths and compare with case; folders returned end with "/". A
// destination text that is not valid for its mode gives way to string 5153 ("./Results").
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class BatchInfo {
public:
    enum SourceMode : UINT {
        SOURCE_SELECTION = 0,   // the selected files
        SOURCE_CURRENT = 1,     // the current folder, or the current album with BATCH_ALBUM
        SOURCE_FOLDER = 2,      // a chosen folder
    };
    enum DestinationMode : UINT {
        DESTINATION_BESIDE = 0,     // beside each source file
        DESTINATION_RELATIVE = 1,   // a relative sub-folder of each source file's folder
        DESTINATION_FOLDER = 2,     // one folder, absolute or relative to the source base folder
    };
    // Bits of m_Flags.
    enum : UINT {
        BATCH_ALBUM = 0x1,               // the source is an album
        BATCH_SELECTION_SHARED = 0x2,    // all selected files lie in one folder
        BATCH_ALBUM_SHARED = 0x4,        // all album files lie in one folder
        BATCH_SELECTION_CHANGED = 0x10,  // the selection changed since its shared bit was computed
        BATCH_ALBUM_CHANGED = 0x20,      // the album changed since its shared bit was computed
    };

    // The defaults: the current folder, one destination folder, the tree recreated and
    // walked; the destination text is string 5153 of the current resource chain.
    BatchInfo();

    CStringArray& GetSelFiles() { return m_SelFiles; }
    CStringArray& GetAlbumFiles() { return m_AlbumFiles; }
    BOOL IsAlbum() const { return (m_Flags & BATCH_ALBUM) != 0; }
    void SetSelFiles(const CStringArray& files);
    // Makes the source an album for good.
    void SetAlbumFiles(const CStringArray& files, const CString& folder);

    // Whether sub-folders are walked: only a walked tree (the current folder without album,
    // or a chosen folder) has some; force answers as if recursion were asked.
    int CanRecurseFolder(int force) const;
    // Whether the source tree is recreated below one destination folder; force stands in
    // for the recreate flag, never for recursion.
    int CanRecreateFolderTree(int force) const;
    // Whether the destination rule can be used; an invalid destination text is explained
    // in a message box (string 5150 or 5149) when showMessage is set.
    int CheckDstFolder(int showMessage) const;
    // The folder that receives the result of `source` ("/"-terminated); with an empty
    // source, the general destination. Empty when the sources share no base folder.
    CString GetDstFolder(const CString& source);
    // Makes that folder with its missing parents; 1 when it exists afterwards.
    int CreateDstFolder(const CString& source);
    // One line that tells where files go, with <b> marks around folder names.
    CString GetInformation();

    UINT m_SourceMode;
    UINT m_DestinationMode;
    CString m_SourceFolder;
    CString m_DestinationText;
    int m_RecreateTree;
    int m_Recurse;
    CString m_AlbumFolder;
    CStringArray m_SelFiles;
    CStringArray m_AlbumFiles;
    UINT m_Flags;

private:
    // The source base folder; `shared` tells whether the sources lie in one folder.
    CString GetSrcFolder(int& shared, const CString& source);
    // The folder shared by all files of a list ("/"-terminated), computed again after a
    // change; empty when they share none.
    CString GetCommonFolder(const CStringArray& files, UINT changedBit, UINT sharedBit, int& shared);
    bool IsWalkedTree() const;
    // Whether the destination text can be used in the current mode.
    bool IsDestinationTextValid() const;
    // The destination text, or string 5153 when it is not valid.
    CString UsableDestinationText() const;
};
