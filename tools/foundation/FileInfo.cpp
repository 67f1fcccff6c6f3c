// Parsing of one path into root, folder, name and extension with the type of its file, and
// the operations on folders built on it.
#include "tools/foundation/FileInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/Shortcut.h"

namespace {

// Splits a path at two positions, its last dot and its last separator, and answers questions about
// the parts. Init clears all earlier state, settles whether the path is a folder, then fills root,
// folder, name, extension and registered type, each step relying on the positions and flags set
// before it. The free functions for top folder, parent folder and equality parse their arguments
// through parsedPath; those that compare, shorten or join folders work on the text alone.
bool isExistingFolder(const std::string& systemPath) {
    struct stat info;
    return ::stat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The absolute form of a relative folder as the process would reach it by changing to it
// (links resolved, the folder searchable); false when it cannot be reached. The process's
// current folder is never changed, so parsing is safe beside other threads.
bool resolveFolder(const CString& folder, CString& resolved) {
    std::string systemPath;
    if (!pathToSystem(folder, systemPath) || !isExistingFolder(systemPath) || ::access(systemPath.c_str(), X_OK) != 0)
        return false;
    // Given a null buffer, realpath allocates the result itself, so it must be released with free
    // once copied.
    char* real = ::realpath(systemPath.c_str(), nullptr);
    if (!real)
        return false;
    const std::string realPath(real);
    std::free(real);
    resolved = FromUtf8(realPath);
    // A name the system's text cannot carry would lead elsewhere: keep the relative one.
    return ToUtf8(resolved) == realPath;
}

// The text of a folder part without its closing separators.
std::u16string_view withoutClosingSeparators(const CString& folder) {
    std::u16string_view text(folder.Units());
    while (!text.empty() && pathIsSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

// A path parsed as the path operations parse it: class 0 and FILEINFO_DEFAULT.
CFileInfo parsedPath(const CString& path) {
    CFileInfo info;
    info.Init(CFileNameSpec(path, 0), FILEINFO_DEFAULT);
    return info;
}

}  // namespace

CFileInfo::CFileInfo()
    : m_loader(FILEIO_UNKNOWN), m_saver(FILEIO_UNKNOWN), m_class(0), m_properties(0), m_callback(nullptr), m_flags(0),
      m_dotPosition(-1), m_separatorPosition(-1) {}

CFileInfo::~CFileInfo() = default;

void CFileInfo::MeasureName() {
    m_dotPosition = m_completeName.ReverseFind(u'.');
    m_separatorPosition = pathLastSeparator(m_completeName);
}

void CFileInfo::Init(const CFileNameSpec& spec, _FILEINFO_TYPE type) {
    m_completeName = spec.GetFileName();
    m_name.Empty();
    m_path.Empty();
    m_extension.Empty();
    m_root.Empty();
    m_linkTarget.Empty();
    m_flags = 0;
    m_properties = 0;
    m_class = spec.GetClass();
    m_loader = FILEIO_UNKNOWN;
    m_saver = FILEIO_UNKNOWN;
    m_callback = nullptr;
    // Measured before the switch, because the default case already needs the separator position.
    MeasureName();

    switch (type) {
    case FILEINFO_FILE:
        m_flags |= kKeepRelative;
        break;
    case FILEINFO_DIRECTORY:
        m_flags |= kKeepRelative | kDirectory;
        break;
    default:
        if (type == FILEINFO_KEEP_RELATIVE)
            m_flags |= kKeepRelative;
        // A bare name ("scenes") is a file even when a folder of that name exists here.
        if (m_separatorPosition >= 0 && fileIsDirectory(m_completeName))
            m_flags |= kDirectory;
        break;
    }

    // An empty name leaves all parts empty and looks up no type, but the class from the spec and
    // the flags set above remain.
    if (m_completeName.IsEmpty())
        return;
    ExtractRoot();
    ExtractPath();
    if (IsDirectory()) {
        // A folder's complete name becomes its finished folder part, possibly absolute and with a
        // closing separator, so the positions must be measured again: "/a/b" has its last
        // separator at 2, "/a/b/" at 4. Name, extension and type lookup are skipped for folders.
        m_completeName = m_path;
        MeasureName();
        return;
    }
    ExtractName();
    ExtractExtension();
    LookUpType();
}

void CFileInfo::ExtractRoot() {
    m_root = pathIsRelative(m_completeName) ? CString() : CString(u"/");
}

void CFileInfo::ExtractPath() {
    // Init clears the flags, so this bit lets the extraction run once for each parse.
    if (m_flags & kPathExtracted)
        return;
    m_flags |= kPathExtracted;
    if (m_separatorPosition < 0 && !IsDirectory())
        return;
    m_path = IsDirectory() ? m_completeName : m_completeName.Left(m_separatorPosition + 1);
    // Only the folder part is made absolute. For a file, m_completeName keeps the text as given,
    // and a folder that cannot be resolved stays relative without an error.
    if (!(m_flags & kKeepRelative) && pathIsRelative(m_path)) {
        CString resolved;
        if (resolveFolder(m_path, resolved))
            m_path = resolved;
    }
    fileSlashTerminate(m_path);
}

void CFileInfo::ExtractName() {
    const int afterSeparator = m_separatorPosition + 1;
    // A dot before the last separator belongs to a folder: in "/v1.2/car" the dot is at 3 and the
    // separator at 5, so the name is "car" and there is no extension. A leading dot does count:
    // ".profile" has an empty name and is all extension.
    if (m_dotPosition > m_separatorPosition)
        m_name = m_completeName.Mid(afterSeparator, m_dotPosition - afterSeparator);
    else
        m_name = m_completeName.Mid(afterSeparator);
}

void CFileInfo::ExtractExtension() {
    // The dot stays in the extension, so GetName can join the two parts as they are.
    if (m_dotPosition >= 0 && m_dotPosition > m_separatorPosition)
        m_extension = m_completeName.Mid(m_dotPosition);
}

void CFileInfo::LookUpType() {
    CFileExt type;
    // A class given in the spec takes precedence over the extension. If nothing is registered, the
    // class stays as given and the other type fields keep the defaults from Init.
    const BOOL found = m_class ? fileGetExtensionInfo(m_class, type) : fileGetFileExt(m_extension, type);
    if (!found)
        return;
    m_class = type.GetClass();
    m_properties = type.GetProperties();
    m_loader = type.GetLoader();
    m_saver = type.GetSaver();
    m_callback = type.m_callback;
}

CString CFileInfo::GetPathWithoutRoot() const {
    if (m_root.IsEmpty())
        return m_path;
    const int at = m_path.Find(m_root);
    return at < 0 ? CString() : m_path.Mid(at + m_root.GetLength());
}

CString CFileInfo::GetTopDirectory() const {
    // Without its closing separator, "/a/b/" is "/a/b" with the last separator at 2, which leaves
    // "b". "/" shrinks to nothing and gives an empty text.
    const std::u16string_view folder = withoutClosingSeparators(m_path);
    const int separator = pathLastSeparator(folder);
    return CString(separator < 0 ? folder : folder.substr(static_cast<size_t>(separator) + 1));
}

CString CFileInfo::GetParentDirectory() const {
    const std::u16string_view folder = withoutClosingSeparators(m_path);
    const int separator = pathLastSeparator(folder);
    // The separator itself is kept, so "/a/" gives "/". A single relative folder such as "a/" has
    // no separator left after trimming and gives an empty parent.
    return separator < 0 ? CString() : CString(folder.substr(0, static_cast<size_t>(separator) + 1));
}

BOOL CFileInfo::IsUNCPath() {
    m_flags |= kUNCTested;
    m_flags &= ~kUNCPath;
    return FALSE;
}

void CFileInfo::ResolveLinkOnce() {
    if (m_flags & kShortcutTested)
        return;
    // Set before the attempt, so a file that is no link is not tested again until the next Init
    // clears the flags.
    m_flags |= kShortcutTested;
    CShortcut shortcut;
    if (!m_completeName.IsEmpty() && shortcut.Init(m_completeName, 1)) {
        m_flags |= kShortcut;
        m_linkTarget = shortcut.GetLinkPath();
    }
}

BOOL CFileInfo::IsShortcut() {
    ResolveLinkOnce();
    return (m_flags & kShortcut) != 0;
}

CString CFileInfo::ResolveShortcut() {
    ResolveLinkOnce();
    return (m_flags & kShortcut) ? m_linkTarget : m_completeName;
}

int CFileInfo::GetDigitInfo(CString& prefix, CString& digits, int addStar) const {
    prefix.Empty();
    digits.Empty();
    const std::u16string& name = m_name.Units();
    size_t end = name.size();
    // The search runs from the end, so the last run counts. For "shot012_a" end stops at 7 and
    // start at 4: digits is "012", the value 12, and prefix "shot*_a" with the star or "shot_a"
    // without it.
    while (end > 0 && !iswdigit(name[end - 1]))
        --end;
    if (end == 0) {
        prefix = m_name;
        return -1;
    }
    size_t start = end;
    while (start > 0 && iswdigit(name[start - 1]))
        --start;

    unsigned long long number = 0;
    for (size_t i = start; i < end; ++i) {
        number = number * 10 + static_cast<unsigned>(name[i] - u'0');
        // Clamping inside the loop keeps the next multiplication from overflowing however long the
        // run is. The digits text is still returned whole.
        if (number > INT_MAX) {
            number = INT_MAX;
            break;
        }
    }
    digits = CString(std::u16string_view(name).substr(start, end - start));
    prefix = CString(std::u16string_view(name).substr(0, start));
    if (addStar)
        prefix += u'*';
    prefix += CString(std::u16string_view(name).substr(end));
    return static_cast<int>(number);
}

BOOL CFileInfo::IsSameFile(const CString& path) const {
    // Compares texts, not files on disk: a relative file name and its absolute spelling differ
    // here, since Init leaves a file's complete name as given.
    return m_completeName == parsedPath(path).m_completeName;
}

BOOL CFileInfo::IsSameDir(const CString& path) const {
    // Existing relative folders are absolute by now, so both spellings of one can match. Two bare
    // names both have an empty folder part and count as the same folder.
    return m_path == parsedPath(path).m_path;
}

namespace {

// "." and ".." steps resolved on the text, as the folders of a joined path name them;
// repeated separators fold into one. A closing separator stays.
CString canonicalPath(const CString& path) {
    const std::u16string_view text(path.Units());
    const bool absolute = !text.empty() && text.front() == u'/';
    std::vector<std::u16string_view> steps;
    bool closesFolder = !text.empty() && text.back() == u'/';
    size_t position = 0;
    // The bound includes text.size() so that an empty text or a closing separator ends in one last
    // empty step, which is skipped; position then passes the end.
    while (position <= text.size()) {
        size_t next = text.find(u'/', position);
        if (next == std::u16string_view::npos)
            next = text.size();
        const std::u16string_view step = text.substr(position, next - position);
        position = next + 1;
        if (step.empty())
            continue;
        // A path ending in a dot step names a folder even without a closing separator: "a/b/.."
        // becomes "a/". A plain last step takes that back, so "a/../b" becomes "b".
        if (step == u"." || step == u"..")
            closesFolder = true;
        else if (next == text.size())
            closesFolder = false;
        if (step == u".")
            continue;
        if (step == u"..") {
            // A ".." removes the step before it. At the root there is nothing to remove and it is
            // dropped, so "/../a" is "/a"; a relative path has to keep it, so "../../a" stays
            // whole.
            if (!steps.empty() && steps.back() != u"..")
                steps.pop_back();
            else if (!absolute)
                steps.push_back(step);
            continue;
        }
        steps.push_back(step);
    }
    std::u16string result(absolute ? u"/" : u"");
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            result += u'/';
        result += steps[i];
    }
    // When all steps cancel out, the result must still name a folder: "/a/.." gives "/" and "a/.."
    // gives "./", not an empty text.
    if (steps.empty())
        return CString(absolute ? u"/" : u"./");
    if (closesFolder)
        result += u'/';
    return CString(std::move(result));
}

}  // namespace

CString fileTopDirectory(const CString& path) {
    return parsedPath(path).GetTopDirectory();
}

BOOL fileGetParentDirectory(CString& path) {
    const CFileInfo info = parsedPath(path);
    const CString folder = info.GetPath();
    // For a file this goes above its folder: "/a/b.max" has the folder "/a/" and becomes "/".
    path = info.GetParentDirectory();
    // Going up from "/" leaves nothing, which is a change; nothing stays nothing.
    if (path.IsEmpty())
        return !folder.IsEmpty();
    return fileCompareDirectory(folder, path) != DIRCMP_SAME;
}

BOOL fileIsSameFile(const CString& a, const CString& b) {
    return parsedPath(a).IsSameFile(b);
}

BOOL fileIsSameDir(const CString& a, const CString& b) {
    return parsedPath(a).IsSameDir(b);
}

DirCompare fileCompareDirectory(CString a, CString b) {
    fileSlashTerminate(a);
    fileSlashTerminate(b);
    // Tested before the relative check, so that "a" and "a/" still count as the same folder.
    if (a == b)
        return DIRCMP_SAME;
    if (pathIsRelative(a) || pathIsRelative(b))
        return DIRCMP_UNRELATED;
    if (pathStartsWithFolder(a, b))
        return DIRCMP_FIRST_INSIDE;
    if (pathStartsWithFolder(b, a))
        return DIRCMP_SECOND_INSIDE;
    return DIRCMP_UNRELATED;
}

CString fileMakeRelativePath(const CString& base, const CString& path) {
    if (!pathStartsWithFolder(path, base))
        return path;
    const CString rest = path.Mid(base.GetLength());
    // A base without a closing separator leaves it at the front of the rest, so only "." is added;
    // otherwise "./" is. Both "/maps/a.jpg" and "maps/a.jpg" end as "./maps/a.jpg".
    if (!rest.IsEmpty() && pathIsSeparator(rest[0]))
        return u"." + rest;
    return u"./" + rest;
}

CString fileMakeAbsolutePath(const CString& base, const CString& path) {
    if (!pathIsRelative(path) || base.IsEmpty())
        return path;
    CString joined(base);
    fileSlashTerminate(joined);
    joined += path;
    // With the base "/a/b", "../c.max" is joined to "/a/b/../c.max" and resolved to "/a/c.max".
    return canonicalPath(joined);
}
