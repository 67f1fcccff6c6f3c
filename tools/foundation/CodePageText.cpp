// Code-page conversions of the text files: single-byte code pages with accent composition
// on the way out, and UTF-8 through the platform's codec.
#include "tools/foundation/CodePageText.h"

#include <algorithm>
#include <iterator>

#include "platform/core/TextCodec.h"

namespace {

// Converts text between UTF-16 and the bytes of a code page. Decoding and encoding both turn the
// requested number into a real code page through this function, clear the output and then branch
// on the page: UTF-8 goes to the platform codec in one call, while single-byte output is built
// unit by unit. Past surrogate pairs, the encoder first tries to merge a unit with a following
// accent through the sorted table, then looks for a byte of its own, and last falls back to the
// replacement. No state is kept between calls.
int resolved(int codePage) { return codePage == -1 || codePage == CP_ACP ? kAnsiCodePage : codePage; }

struct Composition {
    char16_t base;
    char16_t mark;
    char16_t composed;
};

// The letters of Windows-1252 that Unicode decomposes into a base letter and one
// combining mark, sorted by base and mark.
const Composition kCompositions[] = {
    {0x0041, 0x0300, 0x00C0}, {0x0041, 0x0301, 0x00C1}, {0x0041, 0x0302, 0x00C2}, {0x0041, 0x0303, 0x00C3}, {0x0041, 0x0308, 0x00C4},
    {0x0041, 0x030A, 0x00C5}, {0x0043, 0x0327, 0x00C7}, {0x0045, 0x0300, 0x00C8}, {0x0045, 0x0301, 0x00C9}, {0x0045, 0x0302, 0x00CA},
    {0x0045, 0x0308, 0x00CB}, {0x0049, 0x0300, 0x00CC}, {0x0049, 0x0301, 0x00CD}, {0x0049, 0x0302, 0x00CE}, {0x0049, 0x0308, 0x00CF},
    {0x004E, 0x0303, 0x00D1}, {0x004F, 0x0300, 0x00D2}, {0x004F, 0x0301, 0x00D3}, {0x004F, 0x0302, 0x00D4}, {0x004F, 0x0303, 0x00D5},
    {0x004F, 0x0308, 0x00D6}, {0x0053, 0x030C, 0x0160}, {0x0055, 0x0300, 0x00D9}, {0x0055, 0x0301, 0x00DA}, {0x0055, 0x0302, 0x00DB},
    {0x0055, 0x0308, 0x00DC}, {0x0059, 0x0301, 0x00DD}, {0x0059, 0x0308, 0x0178}, {0x005A, 0x030C, 0x017D}, {0x0061, 0x0300, 0x00E0},
    {0x0061, 0x0301, 0x00E1}, {0x0061, 0x0302, 0x00E2}, {0x0061, 0x0303, 0x00E3}, {0x0061, 0x0308, 0x00E4}, {0x0061, 0x030A, 0x00E5},
    {0x0063, 0x0327, 0x00E7}, {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9}, {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0308, 0x00EB},
    {0x0069, 0x0300, 0x00EC}, {0x0069, 0x0301, 0x00ED}, {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0308, 0x00EF}, {0x006E, 0x0303, 0x00F1},
    {0x006F, 0x0300, 0x00F2}, {0x006F, 0x0301, 0x00F3}, {0x006F, 0x0302, 0x00F4}, {0x006F, 0x0303, 0x00F5}, {0x006F, 0x0308, 0x00F6},
    {0x0073, 0x030C, 0x0161}, {0x0075, 0x0300, 0x00F9}, {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB}, {0x0075, 0x0308, 0x00FC},
    {0x0079, 0x0301, 0x00FD}, {0x0079, 0x0308, 0x00FF}, {0x007A, 0x030C, 0x017E},
};

// The composed letter of base + mark, or 0.
char16_t composedLetter(char16_t base, char16_t mark) {
    const Composition key{base, mark, 0};
    const auto less = [](const Composition& a, const Composition& b) { return a.base != b.base ? a.base < b.base : a.mark < b.mark; };
    // The binary search depends on the table staying sorted by base and then mark, the same order
    // as less; a new row in the wrong place could make existing pairs unfindable.
    const auto* found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), key, less);
    // The search stops at the first row not below the key, which may be another pair or the end,
    // so both fields are compared again.
    return found != std::end(kCompositions) && found->base == base && found->mark == mark ? found->composed : 0;
}

// The byte of a unit in a single-byte code page; false when the code page has none.
bool singleByteOf(char16_t unit, int codePage, char& byte) {
    if (codePage == CP_ISO_8859_1) {
        byte = static_cast<char>(unit);
        return unit <= 0xFF;
    }
    byte = UnitToCp1252(unit);
    // The codec's '?' is read as "no byte", except when the unit is a question mark itself; this
    // lets the caller's own replacement be used.
    return byte != '?' || unit == u'?';
}

void encodeSingleByte(std::u16string_view text, int codePage, char replacement, std::string& bytes) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            bytes.push_back(replacement);
            ++i;
            continue;
        }
        char byte;
        if (i + 1 < text.size()) {
            const char16_t composed = composedLetter(unit, text[i + 1]);
            // The merge also needs a byte for the composed letter. S with U+030C gives U+0160,
            // above 0xFF, so ISO-8859-1 gets a plain S and the mark becomes the replacement on the
            // next turn.
            if (composed && singleByteOf(composed, codePage, byte)) {
                bytes.push_back(byte);
                ++i;
                continue;
            }
        }
        bytes.push_back(singleByteOf(unit, codePage, byte) ? byte : replacement);
    }
}

}  // namespace

bool codePageIsKnown(int codePage) {
    const int page = resolved(codePage);
    return page == CP_WINDOWS_1252 || page == CP_ISO_8859_1 || page == CP_UTF8;
}

bool codePageDecode(std::string_view bytes, int codePage, std::u16string& text) {
    text.clear();
    switch (resolved(codePage)) {
    case CP_WINDOWS_1252: text = Cp1252ToUtf16(bytes); return true;
    case CP_ISO_8859_1:
        text.reserve(bytes.size());
        // Going through unsigned char keeps 0xE9 as U+00E9; a signed char would be extended to
        // U+FFE9.
        for (const char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
        return true;
    case CP_UTF8: text = Utf8ToUtf16(bytes); return true;
    default: return false;
    }
}

bool codePageEncode(std::u16string_view text, int codePage, char replacement, std::string& bytes) {
    bytes.clear();
    const int page = resolved(codePage);
    // Refused here because singleByteOf treats every page other than ISO-8859-1 as Windows-1252.
    if (!codePageIsKnown(page)) return false;
    if (page == CP_UTF8) {
        bytes = Utf16ToUtf8(text);
        return true;
    }
    bytes.reserve(text.size());
    encodeSingleByte(text, page, replacement, bytes);
    return true;
}
