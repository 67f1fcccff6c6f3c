// UTF-8, UTF-16 and Windows-1252 conversions of the system's text.
#include "platform/core/TextCodec.h"

#include "platform/core/String.h"

namespace {

// Converts text between UTF-16 and the two byte encodings, UTF-8 and Windows-1252. The UTF-8 paths
// go through whole code points, one at a time, whereas Windows-1252 maps single units through a
// table for 0x80..0x9F. Malformed input never stops a conversion: it becomes U+FFFD on the UTF-8
// paths, and what Windows-1252 cannot hold becomes '?'. The CString functions at the end only wrap
// these conversions.
constexpr char32_t kReplacement = 0xFFFD;

// Code points of the bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks the shortest form for the code point: U+20AC falls in the three-byte range and gives E2 82
// AC. Surrogates are not checked here; Utf16ToUtf8 replaces lone ones before calling.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The offset leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, then D83D and
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
}

// Decodes one UTF-8 sequence at `pos`; an invalid or truncated sequence yields U+FFFD and
// consumes only its longest valid prefix (at least one byte), so decoding resynchronises
// on the next possible lead byte.
char32_t decodeUtf8(std::string_view bytes, size_t& pos) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative.
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
    // continuation bytes and F5..FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;          // no overlong forms
        if (lead == 0xED) high = 0x9F;         // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;         // nothing above U+10FFFF
    } else {
        ++pos;
        return kReplacement;
    }
    ++pos;
    for (int i = 1; i < length; ++i) {
        if (pos >= bytes.size()) return kReplacement;
        const unsigned char next = byteAt(pos);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        // The offending byte is not consumed, so the next call reads it as a lead: E2 41 gives
        // U+FFFD and then 'A'.
        if (next < lo || next > hi) return kReplacement;
        cp = (cp << 6) | (next & 0x3F);
        ++pos;
    }
    return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes; four bytes give
    // at most two units.
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) appendUtf16(out, decodeUtf8(bytes, pos));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // Reverses the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            // Skips the low surrogate, which would otherwise be taken for a lone one and add a
            // U+FFFD.
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

char16_t Cp1252ToUnit(unsigned char byte) {
    // Five of these bytes, such as 0x81, map to the code point of the same value, so they survive
    // a round trip.
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

char UnitToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    // Searches the table backwards: U+20AC is entry 0 and gives 0x80. U+0080 is not in the table
    // and gives '?'.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == unit) return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = Cp1252ToUnit(static_cast<unsigned char>(bytes[i]));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        // A surrogate pair is one character and becomes one '?'.
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
        // After a pair, i stands on the low surrogate, which is not in the table and so gives the
        // single '?'.
        out.push_back(UnitToCp1252(units[i]));
    }
    return out;
}

CString FromUtf8(std::string_view bytes) { return CString(Utf8ToUtf16(bytes)); }
std::string ToUtf8(const CString& text) { return Utf16ToUtf8(text.Units()); }
CString FromAnsi(std::string_view bytes) { return CString(Cp1252ToUtf16(bytes)); }
CStringA ToAnsi(const CString& text) { return CStringA(Utf16ToCp1252(text.Units())); }
