// Folder searches: one sorted snapshot of the matching entries per FindFile.
#include "platform/core/FileFind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/core/File.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"

// Takes a snapshot of one folder and walks through it. FindFile splits its argument into folder
// and mask, reads the entries, keeps those that MatchesPattern accepts, and sorts them into
// m_entries. FindNextFile then steps m_next through that list, and the getters answer from the
// current entry through found(). Until the first FindNextFile there is no current entry, and the
// getters return empty, zero or FALSE. Changes on disk after FindFile do not show.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000;

bool sameUnit(char16_t pattern, char16_t name, bool ignoreCase) {
    return pattern == name || (ignoreCase && towupper(pattern) == towupper(name));
}

// '*' and '?' matching; units of the name from extensionStart on compare without case.
bool globMatches(std::u16string_view pattern, std::u16string_view name, size_t extensionStart) {
    // On a mismatch the scan returns to the latest '*' and lets it take one more unit. With "a*bc"
    // and "abbc", the star first takes nothing, 'c' fails against the second 'b', the star takes
    // the first 'b', and the rest matches. Going back to the latest star is enough, as a longer
    // run for an earlier one gains nothing.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::u16string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        // Tested before plain equality, because a file name may itself contain '*' and the
        // pattern's star must still act as a wildcard.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameUnit(pattern[p], name[n], n >= extensionStart))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

ULONGLONG fileTimeOf(const struct timespec& time) {
    const LONGLONG seconds = time.tv_sec;
    // Ticks are 100 ns, so 1.5 s after 1970 adds 15000000 to the base. Times before the FILETIME
    // epoch come out negative and are clamped to 0.
    const LONGLONG ticks = seconds * LONGLONG(kTicksPerSecond) + time.tv_nsec / 100 + LONGLONG(kFileTimeOf1970);
    return ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks);
}

}  // namespace

BOOL CFileFind::MatchesPattern(LPCTSTR pstrName, LPCTSTR pstrPattern) {
    const std::u16string_view name(pstrName ? pstrName : u"");
    std::u16string_view pattern(pstrPattern ? pstrPattern : u"");
    if (name.empty() || pattern.empty()) return FALSE;
    const size_t lastDot = name.rfind(u'.');
    // For "photo.JPG" this is 6, so "photo.jpg" matches it but "Photo.jpg" does not. Without a dot
    // the whole name compares with case.
    const size_t extensionStart = lastDot == std::u16string_view::npos ? name.size() : lastDot + 1;
    if (pattern == u"*" || pattern == u"*.*") return TRUE;
    if (pattern.ends_with(u".*")) {
        if (globMatches(pattern, name, extensionStart)) return TRUE;
        // The second try drops the ".*", so "notes.*" also finds "notes".
        return globMatches(pattern.substr(0, pattern.size() - 2), name, extensionStart);
    }
    if (pattern.back() == u'.') {
        // The final dot asks for names without one: "read*." becomes "read*" and finds "readme"
        // but not "read.me".
        if (lastDot != std::u16string_view::npos) return FALSE;
        while (!pattern.empty() && pattern.back() == u'.') pattern.remove_suffix(1);
        return globMatches(pattern, name, extensionStart);
    }
    return globMatches(pattern, name, extensionStart);
}

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() = default;

void CFileFind::Close() {
    m_entries.clear();
    m_strRoot.Empty();
    m_next = 0;
    m_current = 0;
    m_hasCurrent = false;
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    // Clears the old results first, so a search that fails leaves no entries from the one before.
    Close();
    const CString spec(pstrName ? pstrName : u"*.*");
    const int slash = spec.ReverseFind(u'/');
    const CString mask = spec.Mid(slash + 1);
    // A path ending in a slash names no mask and finds nothing. Wildcards count in the last part
    // alone; the folder part is taken literally.
    if (mask.IsEmpty()) return FALSE;

    // Normalising "." can leave a slash at the end of the current folder. The loop below strips it
    // but keeps the single "/" of the root.
    CString root = absoluteFilePath(slash < 0 ? CString(u".") : slash == 0 ? CString(u"/") : spec.Left(slash));
    while (root.GetLength() > 1 && root[root.GetLength() - 1] == u'/') root.Truncate(root.GetLength() - 1);

    DIR* folder = ::opendir(ToUtf8(root).c_str());
    if (!folder) return FALSE;
    const int folderFd = ::dirfd(folder);
    while (const struct dirent* item = ::readdir(folder)) {
        // This view points into storage that the next readdir may reuse, so it must not outlive
        // this turn of the loop.
        const std::string_view bytes(item->d_name);
        const CString name = FromUtf8(bytes);
        // A name that UTF-16 cannot carry could never be opened again.
        if (ToUtf8(name) != bytes) continue;
        if (!MatchesPattern(name, mask)) continue;
        struct stat info;
        // The first call follows links, so a link to a folder counts as a folder. The second
        // describes the link itself, which keeps dangling links in the list; an entry that fails
        // both, such as one just deleted, is skipped.
        if (::fstatat(folderFd, item->d_name, &info, 0) != 0 &&
            ::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Entry entry;
        entry.name = name;
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.isReadOnly = (info.st_mode & S_IWUSR) == 0;
        entry.length = entry.isDirectory ? 0 : static_cast<ULONGLONG>(info.st_size);
        entry.lastWrite = fileTimeOf(info.st_mtim);
        m_entries.push_back(std::move(entry));
    }
    ::closedir(folder);

    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        const int folded = a.name.CompareNoCase(b.name);
        // Breaks ties such as "A.txt" and "a.txt", which would otherwise come out in no fixed
        // order.
        return folded != 0 ? folded < 0 : a.name.Compare(b.name) < 0;
    });
    m_strRoot = root;
    return !m_entries.empty();
}

BOOL CFileFind::FindNextFile() {
    if (m_next >= m_entries.size()) return FALSE;
    // With a single entry the first call makes it current and returns FALSE. Further calls also
    // return FALSE and keep the last entry current.
    m_current = m_next++;
    m_hasCurrent = true;
    return m_next < m_entries.size();
}

const CFileFind::Entry* CFileFind::found() const {
    // The pointer leads into m_entries, so it holds until the next FindFile or Close.
    return m_hasCurrent ? &m_entries[m_current] : nullptr;
}

ULONGLONG CFileFind::GetLength() const {
    const Entry* entry = found();
    return entry ? entry->length : 0;
}

CString CFileFind::GetFileName() const {
    const Entry* entry = found();
    return entry ? entry->name : CString();
}

CString CFileFind::GetFilePath() const {
    const Entry* entry = found();
    if (!entry) return CString();
    // The root folder already ends in a slash; adding another would give "//name".
    if (m_strRoot.GetLength() > 0 && m_strRoot[m_strRoot.GetLength() - 1] == u'/') return m_strRoot + entry->name;
    return m_strRoot + u"/" + entry->name;
}

CString CFileFind::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileFind::GetRoot() const {
    return m_strRoot;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    const Entry* entry = found();
    if (!entry || !pTimeStamp) return FALSE;
    *pTimeStamp = FileTimeFromQuad(entry->lastWrite);
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    const Entry* entry = found();
    if (!entry) return FALSE;
    refTime = CTime(UnixTimeFromFileTime(FileTimeFromQuad(entry->lastWrite)));
    return TRUE;
}

BOOL CFileFind::IsDots() const {
    const Entry* entry = found();
    return entry && (entry->name == u"." || entry->name == u"..");
}

BOOL CFileFind::IsDirectory() const {
    const Entry* entry = found();
    return entry && entry->isDirectory;
}

BOOL CFileFind::IsReadOnly() const {
    const Entry* entry = found();
    return entry && entry->isReadOnly;
}

BOOL CFileFind::IsHidden() const {
    const Entry* entry = found();
    return entry && entry->name.GetLength() > 0 && entry->name[0] == u'.' && !IsDots();
}
