// Profile files read line by line; writes change only the lines of the entry or section.
#include "platform/registry/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/RegistryHive.h"
#include "platform/registry/ReplacingFile.h"
#include "platform/registry/SettingsFolder.h"

namespace {

// A profile is a handful of lines; a larger file is not read.
constexpr off_t kMaxProfileBytes = off_t(16) << 20;

using Lines = std::vector<std::u16string>;

// Serializes access to profile files among the threads of this process. The mutex is not
// recursive, so a function holding it must not call ReadProfileFileValue or another function that
// locks it.
std::mutex& profileLock() {
    static std::mutex lock;
    return lock;
}

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// The result is a view into the caller's text and is valid no longer than that text.
std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The name of a "[section]" line.
bool sectionName(std::u16string_view line, std::u16string_view& name) {
    line = trimmed(line);
    if (line.empty() || line.front() != u'[') return false;
    const size_t close = line.find(u']');
    if (close == std::u16string_view::npos) return false;
    // "[ View ] x" gives "View": blanks inside the brackets are dropped and text after the first
    // ']' is ignored. "[]" is a section with an empty name.
    name = trimmed(line.substr(1, close - 1));
    return true;
}

// The entry and value of an "entry=value" line.
bool entryOf(std::u16string_view line, std::u16string_view& entry, std::u16string_view& value) {
    const std::u16string_view content = trimmed(line);
    if (content.empty() || content.front() == u';' || content.front() == u'[') return false;
    // The first '=' divides the line, so "a=b=c" is entry "a" with value "b=c".
    const size_t equals = content.find(u'=');
    if (equals == std::u16string_view::npos) return false;
    entry = trimmed(content.substr(0, equals));
    value = trimmed(content.substr(equals + 1));
    // The length check keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes survive because trimming has already happened.
    if (value.size() >= 2 && ((value.front() == u'"' && value.back() == u'"') || (value.front() == u'\'' && value.back() == u'\'')))
        value = value.substr(1, value.size() - 2);
    return true;
}

// False when the file exists but cannot be read; a missing file gives no lines.
bool readLines(const std::string& path, Lines& lines) {
    lines.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as an empty profile, which lets a first write create it.
    if (fd < 0) return errno == ENOENT;
    struct stat info;
    // The size is checked before memory is reserved for it, and a directory or device is refused.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxProfileBytes;
    std::string bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A read interrupted by a signal is tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (!ok) return false;
    // Left in place, the mark would come before the '[' of a header on the first line, and that
    // section would not be found. Writing the file back does not restore it.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const std::u16string text = Utf8ToUtf16(bytes);
    // The line end after the last line adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    // Reading and rewriting a file therefore does not make it grow.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool writeLines(const CString& path, const Lines& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) {
        bytes += Utf16ToUtf8(line);
        bytes += '\n';
    }
    const int slash = path.ReverseFind(u'/');
    // A slash at position 0 means the file lies directly in the root, so there is no folder to
    // create.
    if (slash > 0) CreateFolderPath(path.Left(slash));
    CReplacingFile out;
    if (!out.Create(path)) return false;
    try {
        out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // The new content takes the old file's place here, so the commit must come after the
        // complete write.
        out.Commit();
    } catch (CException* e) {
        // The exception arrives as a pointer, as in MFC, and has to be released with Delete. The
        // caller learns of the failure through the result.
        e->Delete();
        return false;
    }
    return true;
}

// [header, end) of the section's lines, header included; false when it is absent.
bool findSection(const Lines& lines, std::u16string_view section, size_t& header, size_t& end) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string_view name;
        // The first section of that name wins; a later one with the same name is not looked at.
        if (!sectionName(lines[i], name) || !RegistryNamesEqual(name, section)) continue;
        header = i;
        // For the lines "[A]", "x=1", "[B]" and section A, header is 0 and end is 2. The last
        // section ends at lines.size().
        for (end = i + 1; end < lines.size(); ++end)
            if (sectionName(lines[end], name)) break;
        return true;
    }
    return false;
}

// Finds the first matching entry between header and end, so later duplicates have no effect. The
// position in `at` is meaningful only when the answer is true.
bool findEntry(const Lines& lines, size_t header, size_t end, std::u16string_view entry, size_t& at) {
    for (at = header + 1; at < end; ++at) {
        std::u16string_view name, value;
        if (entryOf(lines[at], name, value) && RegistryNamesEqual(name, entry)) return true;
    }
    return false;
}

// Copies a list of names, each with its null, and the closing null, cut to the buffer.
DWORD copyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::u16string list;
    for (const std::u16string& name : names) {
        list += name;
        list.push_back(0);
    }
    // The names "a" and "bc" make 5 units with their nulls, so the list needs size 6 and answers
    // 5. No names at all give a single null and 0.
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size() * sizeof(char16_t));
        buffer[list.size()] = 0;
        return static_cast<DWORD>(list.size());
    }
    // With room for one unit, size - 2 below would wrap around to a huge count.
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    // The list has at least `size` units here, so the copy stays inside it. With size 4, "a" and
    // "bc" leave "a", its null and two closing nulls, and the answer is 2.
    std::memcpy(buffer, list.data(), (size - 2) * sizeof(char16_t));
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

DWORD copyText(std::u16string_view text, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    // One unit is kept for the null: size 4 takes at most 3 units of text.
    const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), count * sizeof(char16_t));
    buffer[count] = 0;
    return count;
}

}  // namespace

CString GetProfileFilePath(const CString& file) {
    // Any '/' is enough, so "./a.ini" stays relative to the current directory.
    if (file.Find(u'/') >= 0) return file;
    return GetSettingsFolder() + u"/" + file;
}

// Reads the file anew on each call, so changes made by other programs are seen. An unreadable
// file, an absent section and an absent entry all answer FALSE.
BOOL ReadProfileFileValue(const CString& file, const CString& section, const CString& entry, CString& value) {
    std::lock_guard guard(profileLock());
    Lines lines;
    size_t header = 0, end = 0, at = 0;
    if (!readLines(ToUtf8(GetProfileFilePath(file)), lines) || !findSection(lines, section.Units(), header, end) ||
        !findEntry(lines, header, end, entry.Units(), at))
        return FALSE;
    std::u16string_view name, text;
    // findEntry gave just the position, so the line is split again. The views point into `lines`,
    // hence the copy into `value` before returning.
    entryOf(lines[at], name, text);
    value = CString(text);
    return TRUE;
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file) {
    if (!file) return 0;
    // This branch returns before the lock below is taken, because ReadProfileFileValue takes the
    // same lock itself.
    if (section && entry) {
        CString value;
        if (ReadProfileFileValue(file, section, entry, value)) return copyText(value.Units(), buffer, size);
        std::u16string_view fallback = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
        while (!fallback.empty() && isBlank(fallback.back())) fallback.remove_suffix(1);
        return copyText(fallback, buffer, size);
    }
    std::lock_guard guard(profileLock());
    Lines lines;
    // The result can be ignored: on failure `lines` is empty, and the answer is an empty list.
    readLines(ToUtf8(GetProfileFilePath(file)), lines);
    std::vector<std::u16string> names;
    size_t header = 0, end = 0;
    if (!section) {
        for (const std::u16string& line : lines) {
            std::u16string_view name;
            // A name whose header occurs twice in the file is listed twice.
            if (sectionName(line, name)) names.emplace_back(name);
        }
    } else if (findSection(lines, section, header, end)) {
        for (size_t i = header + 1; i < end; ++i) {
            std::u16string_view name, value;
            if (entryOf(lines[i], name, value)) names.emplace_back(name);
        }
    }
    return copyList(names, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR entry, INT defaultValue, LPCWSTR file) {
    CString value;
    if (!file || !section || !entry || !ReadProfileFileValue(file, section, entry, value)) return static_cast<UINT>(defaultValue);
    const std::u16string& units = value.Units();
    size_t at = 0;
    const bool negative = at < units.size() && units[at] == u'-';
    if (negative) ++at;
    UINT number = 0;
    // Unsigned arithmetic wraps instead of overflowing. "-12px" stops at 'p' with 12 and answers 0
    // - 12, which is -12 when cast to int. "0x10" stops at 'x' and gives 0.
    for (; at < units.size() && units[at] >= u'0' && units[at] <= u'9'; ++at) number = number * 10 + UINT(units[at] - u'0');
    return negative ? 0u - number : number;
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value, LPCWSTR file) {
    if (!section || !file) return FALSE;
    // Held from reading to writing; otherwise two threads could start from the same lines and the
    // later write would undo the earlier one.
    std::lock_guard guard(profileLock());
    const CString path = GetProfileFilePath(file);
    Lines lines;
    if (!readLines(ToUtf8(path), lines)) return FALSE;   // never replace a file we could not read
    size_t header = 0, end = 0, at = 0;
    const bool hasSection = findSection(lines, section, header, end);
    if (!entry) {
        // Deleting what is not there counts as success and leaves the file untouched.
        if (!hasSection) return TRUE;
        // Everything up to the next header goes, including the section's comments and blank lines.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header), lines.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (!value) {
        if (!hasSection || !findEntry(lines, header, end, entry, at)) return TRUE;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        const std::u16string line = std::u16string(entry) + u"=" + value;
        if (!hasSection) {
            // Sets the new section off with a blank line, unless the file is empty or already ends
            // in one.
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.push_back(u"[" + std::u16string(section) + u"]");
            lines.push_back(line);
        } else if (findEntry(lines, header, end, entry, at)) {
            // The whole line is replaced, so any spacing around the old '=' is lost.
            lines[at] = line;
        } else {
            // After the section's last line that is not blank.
            size_t place = end;
            while (place > header + 1 && trimmed(lines[place - 1]).empty()) --place;
            // With "[A]", "x=1", "", "[B]" and section A, end is 3 and place moves back to 2. The
            // new entry follows "x=1" and the blank line still separates the sections. The search
            // stops right after the header when the section has no other text.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place), line);
        }
    }
    return writeLines(path, lines) ? TRUE : FALSE;
}
