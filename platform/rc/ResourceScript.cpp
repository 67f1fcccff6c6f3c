// Reading resource scripts and writing the registration source (format in the header).
#include "platform/rc/ResourceScript.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace resource_script {

namespace {

constexpr unsigned kMaxNumber = 0xFFFF;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned hexValue(char c) { return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10); }

void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// One line being read: the position moves along as tokens are taken.
class LineReader {
public:
    LineReader(std::string_view text, const std::string& file, int line) : m_text(text), m_file(file), m_line(line) {}

    [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(m_file, m_line, message); }

    void SkipBlanks() {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos])) ++m_pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_pos >= m_text.size();
    }
    // Nothing but a comment is left.
    bool AtEndOrComment() { return AtEnd() || m_text[m_pos] == '#'; }
    char Peek() { return AtEnd() ? '\0' : m_text[m_pos]; }

    std::string_view Word() {
        SkipBlanks();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != '"' && m_text[m_pos] != '#') ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    unsigned Number(const char* what) {
        const std::string_view word = Word();
        if (word.empty()) Fail(std::string("expected ") + what);
        unsigned long value = 0;
        size_t i = 0;
        const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        if (hex) i = 2;
        for (; i < word.size(); ++i) {
            const char c = word[i];
            if (hex ? !isHexDigit(c) : !(c >= '0' && c <= '9'))
                Fail(std::string("expected ") + what + ", found '" + std::string(word) + "'");
            value = value * (hex ? 16 : 10) + (hex ? hexValue(c) : unsigned(c - '0'));
            if (value > kMaxNumber) Fail(std::string(what) + " '" + std::string(word) + "' is above 65535");
        }
        return unsigned(value);
    }

    // One quoted string, decoded from UTF-8 with its escapes.
    void QuotedString(std::u16string& out) {
        SkipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') Fail("expected a string in double quotes");
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size()) Fail("string not closed before the end of the line");
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return;
            }
            if (c == '\\') Escape(out);
            else if (c < 0x20 || c == 0x7F) Fail("control character in a string; write it as an escape");
            else Utf8Character(out);
        }
    }

private:
    void Escape(std::u16string& out) {
        ++m_pos;
        if (m_pos >= m_text.size()) Fail("string not closed before the end of the line");
        const char c = m_text[m_pos++];
        switch (c) {
        case '\\': out.push_back(u'\\'); return;
        case '"': out.push_back(u'"'); return;
        case 'n': out.push_back(u'\n'); return;
        case 'r': out.push_back(u'\r'); return;
        case 't': out.push_back(u'\t'); return;
        case '0': out.push_back(u'\0'); return;
        case 'u': out.push_back(char16_t(HexDigits(4))); return;
        case 'U': {
            const char32_t cp = HexDigits(8);
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("\\U escape is not a Unicode code point");
            appendCodePoint(out, cp);
            return;
        }
        default: Fail(std::string("unknown escape '\\") + c + "'");
        }
    }

    char32_t HexDigits(int count) {
        char32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_pos) {
            if (m_pos >= m_text.size() || !isHexDigit(m_text[m_pos]))
                Fail("escape needs " + std::to_string(count) + " hexadecimal digits");
            value = value * 16 + hexValue(m_text[m_pos]);
        }
        return value;
    }

    void Utf8Character(std::u16string& out) {
        const unsigned char lead = static_cast<unsigned char>(m_text[m_pos]);
        int length;
        char32_t cp;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            Fail("text is not valid UTF-8");
        }
        if (m_pos + length > m_text.size()) Fail("text is not valid UTF-8");
        for (int i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(m_text[m_pos + i]);
            if ((next & 0xC0) != 0x80) Fail("text is not valid UTF-8");
            cp = (cp << 6) | (next & 0x3F);
        }
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("text is not valid UTF-8");
        appendCodePoint(out, cp);
        m_pos += length;
    }

    std::string_view m_text;
    const std::string& m_file;
    int m_line;
    size_t m_pos = 0;
};

bool surrogatesPair(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// A C++ literal of the units, u"..." with escapes for everything but printable ASCII.
std::string literalOf(const std::u16string& text) {
    std::string out = "u\"";
    char escape[16];
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u == u'"' || u == u'\\') {
            out.push_back('\\');
            out.push_back(char(u));
        } else if (u >= 0x20 && u < 0x7F) {
            out.push_back(char(u));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            std::snprintf(escape, sizeof(escape), "\\U%08X", unsigned(cp));
            out += escape;
            ++i;
        } else {
            std::snprintf(escape, sizeof(escape), "\\u%04X", unsigned(u));
            out += escape;
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

ScriptError::ScriptError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), m_line(line) {}

void ParseScript(std::string_view text, const std::string& fileName, Script& script) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::map<std::pair<unsigned, unsigned>, int> seen;   // (language, id) -> line, of this library
    for (const StringEntry& s : script.strings) seen[{s.language, s.id}] = s.line;

    bool inBlock = false;
    int blockLine = 0;
    unsigned language = 0;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;
        const bool last = end >= text.size();
        start = end + 1;

        LineReader reader(line, fileName, lineNumber);
        if (!reader.AtEndOrComment()) {
            if (line.find('\0') != std::string_view::npos) reader.Fail("null byte in the script");
            if (!inBlock) {
                const std::string_view kind = reader.Word();
                if (kind == "stringtable") {
                    language = reader.Number("a language id");
                    if (!reader.AtEndOrComment()) reader.Fail("unexpected text after the language id");
                    inBlock = true;
                    blockLine = lineNumber;
                } else if (kind == "end") {
                    reader.Fail("'end' without an open block");
                } else if (!kind.empty() && kind[0] >= '0' && kind[0] <= '9') {
                    reader.Fail("string entry outside a stringtable block");
                } else {
                    reader.Fail("unknown resource kind '" + std::string(kind) + "' (known: stringtable)");
                }
            } else if (reader.Peek() >= '0' && reader.Peek() <= '9') {
                StringEntry entry{reader.Number("a string id"), language, {}, fileName, lineNumber};
                reader.QuotedString(entry.text);
                while (reader.Peek() == '"') reader.QuotedString(entry.text);
                if (!reader.AtEndOrComment()) reader.Fail("unexpected text after the string");
                if (!surrogatesPair(entry.text)) reader.Fail("unpaired surrogate in the string");
                auto [where, fresh] = seen.emplace(std::make_pair(language, entry.id), lineNumber);
                if (!fresh)
                    reader.Fail("string " + std::to_string(entry.id) + " is given twice in language " + std::to_string(language) +
                                " (first at line " + std::to_string(where->second) + ")");
                script.strings.push_back(std::move(entry));
            } else {
                const std::string_view word = reader.Word();
                if (word == "end") {
                    if (!reader.AtEndOrComment()) reader.Fail("unexpected text after 'end'");
                    inBlock = false;
                } else if (word == "stringtable") {
                    reader.Fail("block opened inside the block of line " + std::to_string(blockLine));
                } else {
                    reader.Fail("expected a string id or 'end', found '" + std::string(word.empty() ? line : word) + "'");
                }
            }
        }
        if (last) break;
    }
    if (inBlock) throw ScriptError(fileName, blockLine, "block not closed with 'end'");
}

std::string GenerateSource(const Script& script, const std::string& origin) {
    std::vector<const StringEntry*> strings;
    for (const StringEntry& s : script.strings) strings.push_back(&s);
    std::stable_sort(strings.begin(), strings.end(), [](const StringEntry* a, const StringEntry* b) {
        return a->id != b->id ? a->id < b->id : a->language < b->language;
    });

    std::string out;
    out += "// Generated by the resource compiler from " + origin + "; do not edit.\n";
    out += "#include \"platform/core/ResourceTable.h\"\n\nnamespace {\n\n";
    if (strings.empty()) {
        out += "const RESOURCE_STRING* const kStrings = nullptr;\n";
    } else {
        out += "const RESOURCE_STRING kStrings[] = {\n";
        for (const StringEntry* s : strings)
            out += "    {" + std::to_string(s->id) + ", " + std::to_string(s->language) + ", " + literalOf(s->text) + ", " +
                   std::to_string(s->text.size()) + "},\n";
        out += "};\n";
    }
    out += "\nconst RESOURCE_TABLE kTable = {kStrings, " + std::to_string(strings.size()) + ", nullptr, 0};\n\n";
    out += "// Joins the table to the record of the module this source is linked into.\n";
    out += "const CResourceRegistration kRegistration(&kTable, &kTable);\n\n}  // namespace\n";
    return out;
}

}  // namespace resource_script
