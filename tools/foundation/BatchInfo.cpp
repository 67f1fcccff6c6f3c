// The batch folder rules: validity of the destination text, the source base folder, the
// destination folder of each source file and the description shown by the batch dialog.
#include "tools/foundation/BatchInfo.h"

#include "platform/core/UserPrompt.h"
#include "tools/foundation/FileInfo.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileSystem.h"
#include "tools/foundation/PathCompaction.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/Strings.h"

namespace {

enum : UINT {
    IDS_BATCH_IN_FOLDER = 5142,
    IDS_BATCH_IN_SOURCE_FOLDERS = 5143,
    IDS_BATCH_IN_FOLDER_AND_SUB_FOLDERS = 5144,
    IDS_BATCH_IN_SUB_FOLDER = 5145,
    IDS_BATCH_IN_SUB_FOLDER_RECURSIVE = 5146,
    IDS_BATCH_IN_SUB_FOLDERS_OF_SOURCES = 5147,
    IDS_BATCH_ENTER_FOLDER = 5149,
    IDS_BATCH_ENTER_RELATIVE_FOLDER = 5150,
    IDS_BATCH_TREE_RECREATED = 5152,
    IDS_BATCH_DEFAULT_DESTINATION = 5153,
};

// Folder names are shortened to this many characters in the description.
constexpr int kShownFolderLength = 35;

// A path that must hold none of *?"<>|, relative or with an existing root, checked silently.
constexpr UINT kDestinationCheck = FILENAME_PATH | FILENAME_ACCEPT_RELATIVE | FILENAME_SILENT;

CString shown(const CString& folder) { return fileCompactPath(folder, kShownFolderLength); }

// The folder of a source file, "/"-terminated; empty for a bare name.
CString folderOf(const CString& source) { return fileStripName(source); }

}  // namespace

BatchInfo::BatchInfo()
    : m_SourceMode(SOURCE_CURRENT),
      m_DestinationMode(DESTINATION_FOLDER),
      m_DestinationText(LoadStringW(IDS_BATCH_DEFAULT_DESTINATION)),
      m_RecreateTree(1),
      m_Recurse(1),
      m_Flags(0) {}

// Only marks the selection as changed; the folders are compared later, when GetCommonFolder is
// next asked about this list.
void BatchInfo::SetSelFiles(const CStringArray& files) {
    CopyStringArray(m_SelFiles, files, 1, 0);
    m_Flags |= BATCH_SELECTION_CHANGED;
}

void BatchInfo::SetAlbumFiles(const CStringArray& files, const CString& folder) {
    m_AlbumFolder = folder;
    CopyStringArray(m_AlbumFiles, files, 1, 0);
    m_Flags |= BATCH_ALBUM | BATCH_ALBUM_CHANGED;
}

// With an album or a selection the files are listed one by one, so there is no tree to walk or to
// recreate.
bool BatchInfo::IsWalkedTree() const {
    return (m_SourceMode == SOURCE_CURRENT && !IsAlbum()) || m_SourceMode == SOURCE_FOLDER;
}

int BatchInfo::CanRecurseFolder(int force) const {
    if (!m_Recurse && !force) return 0;
    return IsWalkedTree() ? 1 : 0;
}

int BatchInfo::CanRecreateFolderTree(int force) const {
    if (!m_RecreateTree && !force) return 0;
    if (!m_Recurse || !IsWalkedTree()) return 0;
    return m_DestinationMode == DESTINATION_FOLDER ? 1 : 0;
}

// A relative sub-folder must pass the file name check and be relative. For one destination folder
// a relative text is accepted at once, and only an absolute one goes through the check. Beside the
// sources no text is used, so that mode answers false and CheckDstFolder handles it before coming
// here.
bool BatchInfo::IsDestinationTextValid() const {
    switch (m_DestinationMode) {
        case DESTINATION_RELATIVE:
            return fileIsValidFileName(m_DestinationText, kDestinationCheck) && pathIsRelative(m_DestinationText);
        case DESTINATION_FOLDER:
            return pathIsRelative(m_DestinationText) || fileIsValidFileName(m_DestinationText, kDestinationCheck);
        default:
            return false;
    }
}

CString BatchInfo::UsableDestinationText() const {
    return IsDestinationTextValid() ? m_DestinationText : LoadStringW(IDS_BATCH_DEFAULT_DESTINATION);
}

int BatchInfo::CheckDstFolder(int showMessage) const {
    UINT message = 0;
    switch (m_DestinationMode) {
        case DESTINATION_BESIDE:
            // This mode uses no destination text, so the source folder is tested instead, and a
            // failure shows no message even with showMessage set.
            return fileIsDirectory(m_SourceFolder, 1) ? 1 : 0;
        case DESTINATION_RELATIVE:
            message = IDS_BATCH_ENTER_RELATIVE_FOLDER;
            break;
        case DESTINATION_FOLDER:
            message = IDS_BATCH_ENTER_FOLDER;
            break;
        default:
            return 0;
    }
    if (IsDestinationTextValid()) return 1;
    if (showMessage) AfxMessageBox(LoadStringW(message), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// Caches its finding in two bits of m_Flags: changedBit asks for a new comparison, sharedBit keeps
// the outcome. "/a/x.jpg" and "/a/y.jpg" share "/a/"; a third file "/b/z.jpg" ends the loop and
// clears sharedBit. An empty list shares nothing, which also keeps files[0] below from being read
// on a list found empty.
CString BatchInfo::GetCommonFolder(const CStringArray& files, UINT changedBit, UINT sharedBit, int& shared) {
    // SetSelFiles and SetAlbumFiles raise this bit. Code that edits a list through its reference
    // gets the earlier finding unless it raises the bit as well.
    if (m_Flags & changedBit) {
        m_Flags &= ~changedBit;
        bool same = files.GetSize() > 0;
        if (same) {
            const CString first = folderOf(files[0]);
            for (INT_PTR i = 1; i < files.GetSize() && same; ++i)
                same = fileCompareDirectory(folderOf(files[i]), first) == DIRCMP_SAME;
        }
        m_Flags = same ? (m_Flags | sharedBit) : (m_Flags & ~sharedBit);
    }
    shared = (m_Flags & sharedBit) ? 1 : 0;
    return shared ? folderOf(files[0]) : CString();
}

// Starts from shared = 1, which holds for a single known folder; only GetCommonFolder or an
// unknown mode takes it back.
CString BatchInfo::GetSrcFolder(int& shared, const CString& source) {
    shared = 1;
    switch (m_SourceMode) {
        case SOURCE_FOLDER:
            return m_SourceFolder;
        case SOURCE_CURRENT:
            if (!IsAlbum()) return m_SourceFolder;
            // One destination folder needs one base even when the album's files are scattered, so
            // the album's own folder serves.
            if (m_DestinationMode == DESTINATION_FOLDER) return m_AlbumFolder;
            return GetCommonFolder(m_AlbumFiles, BATCH_ALBUM_CHANGED, BATCH_ALBUM_SHARED, shared);
        case SOURCE_SELECTION: {
            if (m_DestinationMode == DESTINATION_FOLDER && IsAlbum()) return m_AlbumFolder;
            const CString common = GetCommonFolder(m_SelFiles, BATCH_SELECTION_CHANGED, BATCH_SELECTION_SHARED, shared);
            // Without a common folder each file answers for itself; with an empty source the
            // result is empty too, and GetDstFolder passes that on.
            return shared ? common : folderOf(source);
        }
        default:
            shared = 0;
            return CString();
    }
}

CString BatchInfo::GetDstFolder(const CString& source) {
    CString result;
    int shared = 1;
    switch (m_DestinationMode) {
        case DESTINATION_BESIDE:
            // An empty source asks for the general destination, which is then the base folder of
            // all sources.
            result = source.IsEmpty() ? GetSrcFolder(shared, source) : folderOf(source);
            break;
        case DESTINATION_RELATIVE:
            // The text is relative, and so is the default: it lies below the source's folder.
            result = fileMakeAbsolutePath(folderOf(source), UsableDestinationText());
            break;
        case DESTINATION_FOLDER: {
            CString base = GetSrcFolder(shared, source);
            if (base.IsEmpty()) return CString();
            // The slash is needed before the Mid below: the base length must include it, or the
            // rest of the source path would start with a separator.
            fileSlashTerminate(base);
            const CString text = UsableDestinationText();
            // An absolute text stands on its own; the base then serves only to cut the source's
            // sub-folders out of its path.
            result = pathIsRelative(text) ? fileMakeAbsolutePath(base, text) : text;
            fileSlashTerminate(result);
            if (m_RecreateTree && m_Recurse && IsWalkedTree() && !source.IsEmpty()) {
                const CString sourceFolder = folderOf(source);
                // With base "/photos/", text "/out" and source "/photos/2024/may/a.jpg", the
                // source folder is "/photos/2024/may/". Cutting the 8 characters of the base
                // leaves "2024/may/", and the result is "/out/2024/may/". A source outside the
                // base goes straight into "/out/".
                if (pathStartsWithFolder(sourceFolder, base)) result += sourceFolder.Mid(base.GetLength());
            }
            break;
        }
        default:
            return CString();
    }
    // No folder is no destination: "/" would send the results to the root.
    if (result.IsEmpty()) return result;
    fileSlashTerminate(result);
    return result;
}

int BatchInfo::CreateDstFolder(const CString& source) {
    const CString folder = GetDstFolder(source);
    // An empty destination is reported as a failure, so that nothing is created for a source
    // without a base folder.
    if (folder.IsEmpty()) return 0;
    return fileCreateDirectory(folder, 1) ? 1 : 0;
}

// Picks the sentence from the destination mode, then from how the sources lie. An empty source is
// passed on throughout, so the text describes the whole batch and not one file.
CString BatchInfo::GetInformation() {
    int shared = 1;
    switch (m_DestinationMode) {
        case DESTINATION_BESIDE: {
            const CString base = GetSrcFolder(shared, CString());
            // Tested before shared, because a walked tree also reports shared = 1 and would
            // otherwise be described without its sub-folders.
            if (m_Recurse && IsWalkedTree()) return FormatString(IDS_BATCH_IN_FOLDER_AND_SUB_FOLDERS, shown(base));
            if (shared) return FormatString(IDS_BATCH_IN_FOLDER, shown(base));
            return LoadStringW(IDS_BATCH_IN_SOURCE_FOLDERS);
        }
        case DESTINATION_RELATIVE: {
            const CString base = GetSrcFolder(shared, CString());
            const CString text = shown(m_DestinationText);
            if (m_Recurse && IsWalkedTree()) return FormatString(IDS_BATCH_IN_SUB_FOLDER_RECURSIVE, text, shown(base));
            if (shared) return FormatString(IDS_BATCH_IN_SUB_FOLDER, text, shown(base));
            return FormatString(IDS_BATCH_IN_SUB_FOLDERS_OF_SOURCES, text);
        }
        case DESTINATION_FOLDER: {
            CString information = FormatString(IDS_BATCH_IN_FOLDER, shown(GetDstFolder(CString())));
            if (m_SourceMode != SOURCE_SELECTION && m_RecreateTree && m_Recurse && IsWalkedTree())
                information += CString(u" ") + LoadStringW(IDS_BATCH_TREE_RECREATED);
            return information;
        }
        default:
            return CString();
    }
}
