// Hive files: the text form of a key tree, read strictly, and the file that holds it,
// read again when it changes and rewritten whole through a replacing file.
#include "platform/registry/RegistryHive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ReplacingFile.h"
#include "platform/registry/SettingsFolder.h"

namespace {

// Turns a key tree into text and back, and keeps one such tree in step with its file. Refresh
// compares the file's signature with the one last seen and calls load when they differ; load
// parses strictly, moves a damaged file aside and adds the defaults last. Store formats the tree
// and replaces the file in one step; its caller should hold a WriteLock and have refreshed under
// it. Writer and parser must change together, because text the parser does not accept makes the
// next load treat the whole file as damaged.
constexpr std::string_view kHeader = "zentrim-registry 1";
constexpr std::string_view kComment = "; Settings of Zentrim. The program rewrites this file whole on every change.";
// Settings files are small; anything larger is not one of ours.
constexpr off_t kMaxHiveBytes = off_t(64) << 20;
// Candidates run from ".damaged" and ".damaged1" up to ".damaged999".
constexpr int kMaxAsideCandidates = 1000;

// The writer escapes exactly these units and the parser refuses them raw, so both sides must share
// this test.
bool isControl(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

// Sets the order of subKeys as well as name equality. Units are compared in upper case, so "axb"
// comes before "a_b": 'X' is 0x58 and '_' is 0x5F. When one name begins the other, the shorter
// comes first.
int compareNames(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t x = towupper(a[i]);
        const char16_t y = towupper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Fixed width, highest digit first: 42 with 8 digits gives "0000002a". Bits above that width are
// dropped.
void appendHex(std::string& out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

// Walks the units of a name or text, handing each character (a unit or a surrogate pair)
// to `plain` and each unit that must be escaped to `escaped`.
template <typename Plain, typename Escaped>
void walkUnits(std::u16string_view text, Plain plain, Escaped escaped) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            plain(text.substr(i, 2));
            // Skips the low half, which has gone out with its pair.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            escaped(unit, true);
        } else {
            // Ordinary units come here too, with `lone` false; the callback decides whether they
            // need escaping.
            escaped(unit, false);
        }
    }
}

std::string escapeKeyName(std::u16string_view name) {
    std::string out;
    walkUnits(
        name, [&](std::u16string_view pair) { out += Utf16ToUtf8(pair); },
        [&](char16_t unit, bool lone) {
            if (lone) {
                // Half a pair has no valid UTF-8 form, so it is written as its number. The parser
                // can tell "%ud800" from a two-digit escape because 'u' is not a hex digit.
                out += "%u";
                appendHex(out, unit, 4);
            } else if (isControl(unit) || unit == u'%' || unit == u'[' || unit == u']' || unit == u'\\') {
                out += '%';
                appendHex(out, unit, 2);
            } else {
                out += Utf16ToUtf8(std::u16string_view(&unit, 1));
            }
        });
    return out;
}

std::string quote(std::u16string_view text) {
    std::string out = "\"";
    walkUnits(
        text, [&](std::u16string_view pair) { out += Utf16ToUtf8(pair); },
        [&](char16_t unit, bool lone) {
            if (lone || isControl(unit)) {
                out += "\\u";
                appendHex(out, unit, 4);
            } else if (unit == u'\\' || unit == u'"') {
                out += '\\';
                out += static_cast<char>(unit);
            } else {
                out += Utf16ToUtf8(std::u16string_view(&unit, 1));
            }
        });
    out += '"';
    return out;
}

// The units of REG_SZ data that is one text and its terminator, with no other null.
bool cleanText(const std::vector<BYTE>& data, std::u16string& text) {
    // Odd or missing bytes cannot be a terminated text; the caller then falls back to hex.
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    const size_t units = data.size() / 2;
    text.resize(units - 1);
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        // The null must be the last unit and the only one. The bytes 41 00 00 00 pass as "A"; 41
        // 00 alone fails, because reading it back as text would add a terminator that was not set.
        if ((unit == 0) != (i + 1 == units)) return false;
        if (i + 1 < units) text[i] = unit;
    }
    return true;
}

// A readable form is used only when it gives back the same bytes. A REG_DWORD of 3 bytes, or a
// REG_SZ without its terminator, is written as hex with its type number.
void formatValue(std::string& out, const RegistryValue& value) {
    out += value.name.empty() ? std::string("@") : quote(value.name);
    out += '=';
    std::u16string text;
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && cleanText(value.data, text)) {
        out += value.type == REG_SZ ? "sz:" : "expand_sz:";
        out += quote(text);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        // The bytes are joined lowest first: 2a 00 00 00 is written as 0000002a.
        out += "dword:";
        appendHex(out, unsigned(value.data[0]) | unsigned(value.data[1]) << 8 | unsigned(value.data[2]) << 16 |
                           unsigned(value.data[3]) << 24,
                  8);
    } else {
        out += "hex(" + std::to_string(value.type) + "):";
        for (BYTE byte : value.data) appendHex(out, byte, 2);
    }
    out += '\n';
}

void formatKey(std::string& out, const RegistryKey& key, const std::string& path, bool isRoot) {
    const bool hasValues = std::any_of(key.values.begin(), key.values.end(), [](const RegistryValue& v) { return !v.builtIn; });
    // The root gets its "[]" line only when it has values to store. A built-in key without stored
    // values gets no line even if something below it is stored, since the parser creates missing
    // parents.
    if (isRoot ? hasValues : (!key.builtIn || hasValues)) {
        out += '[' + path + "]\n";
        for (const RegistryValue& value : key.values)
            if (!value.builtIn) formatValue(out, value);
    }
    // Children come in sorted order and parents before children, so the same tree gives the same
    // text. Names directly below the root have no leading backslash.
    for (const auto& child : key.subKeys)
        if (child->HasStoredContent())
            formatKey(out, *child, isRoot ? escapeKeyName(child->name) : path + '\\' + escapeKeyName(child->name), false);
}

// --- parsing ------------------------------------------------------------------------------

int hexDigit(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// A cursor over one line. Eat leaves the position alone when it fails, so alternatives can be
// tried in turn; the other reads may stop halfway, and the caller then gives the line up. It holds
// only a view, so the text must outlive it.
class LineReader {
public:
    explicit LineReader(std::u16string_view line) : m_line(line) {}
    bool AtEnd() const { return m_at == m_line.size(); }
    bool Eat(char16_t unit) {
        if (AtEnd() || m_line[m_at] != unit) return false;
        ++m_at;
        return true;
    }
    bool Eat(std::u16string_view word) {
        if (m_line.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }
    bool Next(char16_t& unit) {
        if (AtEnd()) return false;
        unit = m_line[m_at++];
        return true;
    }
    // Takes exactly `digits` digits and fails on fewer.
    bool Hex(int digits, unsigned& value) {
        value = 0;
        for (int i = 0; i < digits; ++i) {
            char16_t unit;
            if (!Next(unit) || hexDigit(unit) < 0) return false;
            value = value << 4 | unsigned(hexDigit(unit));
        }
        return true;
    }
    bool Decimal(DWORD& value) {
        unsigned long long total = 0;
        size_t digits = 0;
        while (!AtEnd() && m_line[m_at] >= u'0' && m_line[m_at] <= u'9') {
            total = total * 10 + (m_line[m_at++] - u'0');
            // The largest DWORD, 4294967295, has 10 digits; stopping after that also keeps `total`
            // from overflowing.
            if (++digits > 10) return false;
        }
        if (digits == 0 || total > 0xFFFFFFFFull) return false;
        value = DWORD(total);
        return true;
    }
    bool Quoted(std::u16string& text) {
        text.clear();
        if (!Eat(u'"')) return false;
        for (char16_t unit; Next(unit);) {
            if (unit == u'"') return true;
            // The writer escapes control units, so a raw one means the file was not written this
            // way.
            if (isControl(unit)) return false;
            if (unit != u'\\') {
                text.push_back(unit);
                continue;
            }
            if (!Next(unit)) return false;
            if (unit == u'\\' || unit == u'"') {
                text.push_back(unit);
            } else if (unit == u'u') {
                unsigned escaped;
                if (!Hex(4, escaped)) return false;
                text.push_back(char16_t(escaped));
            } else {
                return false;
            }
        }
        // The line ended before the closing quote.
        return false;
    }

private:
    std::u16string_view m_line;
    size_t m_at = 0;
};

bool parseKeyPath(std::u16string_view line, std::vector<std::u16string>& parts) {
    parts.clear();
    if (line.size() < 2 || line.front() != u'[' || line.back() != u']') return false;
    const std::u16string_view path = line.substr(1, line.size() - 2);
    // "[]" is the root: no parts, but a valid line.
    if (path.empty()) return true;
    std::u16string component;
    // Runs one step past the end, so the last component is closed by the same branch as those
    // before a backslash.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\') {
            // Refuses a doubled, leading or trailing backslash; unlike splitSubKey, which skips
            // empty parts.
            if (component.empty()) return false;
            parts.push_back(std::move(component));
            component.clear();
            continue;
        }
        const char16_t unit = path[i];
        if (unit == u'[' || unit == u']' || isControl(unit)) return false;
        if (unit != u'%') {
            component.push_back(unit);
            continue;
        }
        LineReader escape(path.substr(i + 1));
        unsigned value;
        if (escape.Eat(u'u')) {
            if (!escape.Hex(4, value)) return false;
            // Skips the 'u' and its four digits; the loop's own step moves past the last one.
            i += 5;
        } else {
            if (!escape.Hex(2, value)) return false;
            i += 2;
        }
        // The decoded unit is appended without being looked at again, so "%5c" becomes a backslash
        // in the name and not a separator.
        component.push_back(char16_t(value));
    }
    return true;
}

bool parseValue(std::u16string_view line, RegistryValue& value) {
    LineReader reader(line);
    value = RegistryValue();
    if (!reader.Eat(u'@') && !reader.Quoted(value.name)) return false;
    if (!reader.Eat(u'=')) return false;
    std::u16string text;
    // A failed Eat does not move, so the next form is tried from the same place.
    const bool plainText = reader.Eat(u"sz:");
    if (plainText || reader.Eat(u"expand_sz:")) {
        value.type = plainText ? REG_SZ : REG_EXPAND_SZ;
        if (!reader.Quoted(text)) return false;
        // Puts back the terminator that cleanText took off, so the stored bytes return complete.
        text.push_back(0);
        for (char16_t unit : text) {
            value.data.push_back(BYTE(unit & 0xFF));
            value.data.push_back(BYTE(unit >> 8));
        }
    } else if (reader.Eat(u"dword:")) {
        value.type = REG_DWORD;
        unsigned number;
        if (!reader.Hex(8, number)) return false;
        // Lowest byte first, the reverse of formatValue: 0000002a becomes 2a 00 00 00.
        for (int i = 0; i < 4; ++i) value.data.push_back(BYTE(number >> (8 * i)));
    } else if (reader.Eat(u"hex(")) {
        if (!reader.Decimal(value.type) || !reader.Eat(u"):")) return false;
        // No digits at all is a valid empty value; an odd number of digits fails in Hex.
        while (!reader.AtEnd()) {
            unsigned byte;
            if (!reader.Hex(2, byte)) return false;
            value.data.push_back(BYTE(byte));
        }
    } else {
        return false;
    }
    // Anything after the value makes the line invalid.
    return reader.AtEnd();
}

bool parseLines(std::u16string_view text, RegistryKey& root) {
    // Null until the first key line, so a value that comes before it is an error.
    RegistryKey* current = nullptr;
    bool first = true;
    std::vector<std::u16string> parts;
    while (!text.empty()) {
        const size_t end = text.find(u'\n');
        if (end == std::u16string_view::npos) return false;   // every line ends with '\n'
        std::u16string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (first) {
            if (line != Utf8ToUtf16(kHeader)) return false;
            first = false;
            continue;
        }
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            if (!parseKeyPath(line, parts)) return false;
            current = &root;
            // Creates missing parents and finds existing keys, so a key listed twice is merged
            // into one.
            for (const std::u16string& part : parts) current = current->AddSubKey(part);
            continue;
        }
        RegistryValue value;
        if (!current || !parseValue(line, value)) return false;
        // A repeated name replaces the earlier value but keeps its place in the order.
        if (RegistryValue* existing = current->FindValue(value.name))
            *existing = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    // Still true when there was no line at all, so an empty file counts as damaged, not as an
    // empty hive.
    return !first;
}

}  // namespace

// --- the key tree -------------------------------------------------------------------------

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && compareNames(a, b) == 0;
}

// The key stays owned by the tree. The pointer survives the insertion of siblings, as each key is
// a separate object, but not the key's removal or a reload.
RegistryKey* RegistryKey::FindSubKey(std::u16string_view child) const {
    for (const auto& key : subKeys)
        if (RegistryNamesEqual(key->name, child)) return key.get();
    return nullptr;
}

RegistryKey* RegistryKey::AddSubKey(std::u16string_view child, bool* created) {
    if (created) *created = false;
    // Finds the first key not below `child`: either the same name, which is returned with its old
    // spelling, or the place where inserting keeps the list sorted.
    auto place = std::lower_bound(subKeys.begin(), subKeys.end(), child, [](const std::unique_ptr<RegistryKey>& key, std::u16string_view name) {
        return compareNames(key->name, name) < 0;
    });
    if (place != subKeys.end() && compareNames((*place)->name, child) == 0) return place->get();
    auto key = std::make_unique<RegistryKey>();
    key->name = std::u16string(child);
    if (created) *created = true;
    return subKeys.insert(place, std::move(key))->get();
}

bool RegistryKey::RemoveSubKey(std::u16string_view child) {
    for (auto it = subKeys.begin(); it != subKeys.end(); ++it) {
        if (RegistryNamesEqual((*it)->name, child)) {
            // Frees the key with everything below it; pointers into that branch are dead
            // afterwards.
            subKeys.erase(it);
            return true;
        }
    }
    return false;
}

RegistryValue* RegistryKey::FindValue(std::u16string_view valueName) {
    // The result points into the vector, so adding or removing a value may invalidate it.
    for (RegistryValue& value : values)
        if (RegistryNamesEqual(value.name, valueName)) return &value;
    return nullptr;
}

bool RegistryKey::RemoveValue(std::u16string_view valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (RegistryNamesEqual(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

// True when the key or anything below it must reach the file; formatKey uses it to leave out
// branches made only of defaults.
bool RegistryKey::HasStoredContent() const {
    if (!builtIn) return true;
    for (const RegistryValue& value : values)
        if (!value.builtIn) return true;
    for (const auto& child : subKeys)
        if (child->HasStoredContent()) return true;
    return false;
}

std::string FormatRegistryText(const RegistryKey& root) {
    std::string out;
    out += kHeader;
    out += '\n';
    out += kComment;
    out += '\n';
    formatKey(out, root, std::string(), true);
    return out;
}

bool ParseRegistryText(std::string_view text, RegistryKey& root) {
    root = RegistryKey();
    const std::u16string units = Utf8ToUtf16(text);
    // Bytes that are not UTF-8 do not survive the round trip.
    if (Utf16ToUtf8(units) != text || !parseLines(units, root)) {
        // Drops the keys read before the bad line, so a damaged file leaves nothing half loaded.
        root = RegistryKey();
        return false;
    }
    return true;
}

// --- the file -----------------------------------------------------------------------------

CRegistryHive::CRegistryHive(std::string file, void (*defaults)(RegistryKey& root))
    : m_file(std::move(file)), m_defaults(defaults), m_root(std::make_unique<RegistryKey>()) {}

CRegistryHive::Signature CRegistryHive::currentSignature() const {
    Signature signature;
    struct stat info;
    // A file that cannot be examined looks the same as a missing one: exists stays false.
    if (::stat(m_file.c_str(), &info) != 0) return signature;
    signature.exists = true;
    signature.device = info.st_dev;
    // A replaced file is a new inode, so it is noticed even if its size and time match the old
    // one.
    signature.inode = info.st_ino;
    signature.size = info.st_size;
    signature.mtimeSec = info.st_mtim.tv_sec;
    signature.mtimeNsec = info.st_mtim.tv_nsec;
    return signature;
}

namespace {

long long wallClockSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

}  // namespace

bool CRegistryHive::mayHaveChangedUnseen() const {
    // Another write close to the last one may leave the same time and size. A file changed at
    // second 100 and read at 101 is therefore read again (101 >= 101); once read at 102 its
    // signature is relied on (101 < 102).
    return m_signature.exists && m_signature.mtimeSec + 1 >= m_syncedAtSec;
}

void CRegistryHive::Refresh(bool force) {
    // Loading replaces the tree, so keys and values found before this call must be looked up
    // again.
    if (force || !m_known || !(currentSignature() == m_signature) || mayHaveChangedUnseen()) load();
}

void CRegistryHive::load() {
    m_root = std::make_unique<RegistryKey>();
    m_unreadable = false;
    m_known = true;
    // Time and signature are taken before the content is read. A write during the read then
    // differs from what was noted, and the next Refresh loads again.
    m_syncedAtSec = wallClockSeconds();
    m_signature = currentSignature();
    if (m_signature.exists) {
        const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // There, but not ours to read or replace (a folder, no permission).
            m_unreadable = true;
        } else if (info.st_size > kMaxHiveBytes) {
            moveAside();
        } else {
            std::string text(static_cast<size_t>(info.st_size), '\0');
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
                // A signal may interrupt the read before any byte arrives; that is not an error.
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                done += static_cast<size_t>(got);
            }
            if (done != text.size()) {
                // A read error or a file cut while it was read: keep it, read it again next time.
                m_unreadable = true;
                // Forces the next Refresh to load even if the signature has not changed.
                m_known = false;
            } else if (!ParseRegistryText(text, *m_root)) {
                moveAside();
            }
        }
        if (fd >= 0) ::close(fd);
    }
    // Comes after parsing so that stored values win. An unreadable hive stays empty, and Store
    // refuses to write it.
    if (m_defaults && !m_unreadable) m_defaults(*m_root);
}

void CRegistryHive::moveAside() {
    for (int number = 0; number < kMaxAsideCandidates; ++number) {
        std::string aside = m_file + ".damaged";
        if (number > 0) aside += std::to_string(number);
        // Fails with EEXIST when the name is taken, so an earlier damaged copy is kept and the
        // next number is tried.
        if (::renameat2(AT_FDCWD, m_file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) break;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) break;
        // File systems without the no-replace rename: a new link, then the old name goes.
        if (::link(m_file.c_str(), aside.c_str()) == 0) {
            ::unlink(m_file.c_str());
            break;
        }
        if (errno != EEXIST) break;
    }
    m_root = std::make_unique<RegistryKey>();
    // Once the file is gone the signature says so, and later refreshes keep the empty tree until a
    // file appears.
    m_signature = currentSignature();
}

LONG CRegistryHive::Store() {
    // What is in the file is unknown here, so writing the nearly empty tree would destroy it.
    if (m_unreadable) return ERROR_ACCESS_DENIED;
    const CString file = FromUtf8(m_file);
    CreateFolderPath(file.Left(file.ReverseFind(u'/')));
    const std::string text = FormatRegistryText(*m_root);
    CReplacingFile out;
    CFileException error;
    // Mode 0600 lets only the owner read and write the settings.
    if (!out.Create(file, &error, 0600)) {
        Invalidate();
        return error.m_cause == CFileException::accessDenied ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT;
    }
    try {
        out.Write(text.data(), static_cast<UINT>(text.size()));
        out.Commit();
    } catch (CException* e) {
        const auto* fileError = dynamic_cast<CFileException*>(e);
        // Worked out before Delete, because fileError points into the exception that Delete frees.
        const bool denied = fileError && fileError->m_cause == CFileException::accessDenied;
        e->Delete();
        Invalidate();
        return denied ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT;
    }
    // Notes the new file as seen, so this process's own write does not look like a foreign change.
    m_signature = currentSignature();
    m_syncedAtSec = wallClockSeconds();
    return ERROR_SUCCESS;
}

CRegistryHive::WriteLock::WriteLock(const CRegistryHive& hive) {
    const CString file = FromUtf8(hive.m_file);
    CreateFolderPath(file.Left(file.ReverseFind(u'/')));
    // The lock sits on a file of its own, because Store replaces the hive file and a lock on the
    // old inode would not stop a process that opens the new one. O_CLOEXEC keeps started programs
    // from holding it on.
    m_fd = ::open((hive.m_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    // Waits until the other holder lets go, and starts again when a signal interrupts the wait.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

CRegistryHive::WriteLock::~WriteLock() {
    // Closing the descriptor releases the lock. The lock file itself stays, so that later writers
    // all lock the same one.
    if (m_fd >= 0) ::close(m_fd);
}
