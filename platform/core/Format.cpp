// printf-style formatting of UTF-16 text with the Microsoft runtime's rules: `%s` takes the
// argument's own text whether wide or narrow, `l` is 32-bit, `I64`/`ll` 64-bit, `%e` has at
// least two exponent digits, infinities print "inf" and NaNs "nan". Numbers go through
// std::to_chars, which knows no locale, so the user's language never changes a decimal point.
#include "platform/core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/String.h"
#include "platform/core/TextCodec.h"

FormatArg::FormatArg(const CString& text) : m_kind(Kind::WideText), m_wide(text.GetString()) {}
FormatArg::FormatArg(const CStringA& text) : m_kind(Kind::NarrowText), m_narrow(text.GetString()) {}

namespace {

struct Spec {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    bool zero = false;       // '0'
    int width = 0;
    int precision = -1;      // -1: none given
    int bits = 32;           // integer size from the prefix
    bool sizeGiven = false;
    char16_t conversion = 0;
};

class Writer {
public:
    explicit Writer(std::u16string& out) : m_out(out) {}

    void Repeat(char16_t ch, int count) {
        if (count > 0) m_out.append(static_cast<size_t>(count), ch);
    }
    void Ascii(std::string_view text) {
        for (char c : text) m_out.push_back(static_cast<unsigned char>(c));
    }
    void Units(std::u16string_view text) { m_out += text; }

    // Writes a field made of a prefix (sign, "0x"), zero padding and a body, padded to the
    // width on the left or the right as the flags ask.
    void Field(const Spec& spec, std::string_view prefix, int zeros, std::string_view body, bool zeroPad) {
        const int length = static_cast<int>(prefix.size() + body.size()) + (zeros > 0 ? zeros : 0);
        const int pad = spec.width > length ? spec.width - length : 0;
        if (!spec.left && !zeroPad) Repeat(u' ', pad);
        Ascii(prefix);
        if (!spec.left && zeroPad) Repeat(u'0', pad);
        Repeat(u'0', zeros);
        Ascii(body);
        if (spec.left) Repeat(u' ', pad);
    }

private:
    std::u16string& m_out;
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The raw bits of an argument for an integer conversion; text, doubles and missing
// arguments give 0.
bool integerBits(const FormatArg* arg, std::uint64_t& bits) {
    if (!arg) return false;
    switch (arg->GetKind()) {
    case FormatArg::Kind::Signed: bits = static_cast<std::uint64_t>(arg->Signed()); return true;
    case FormatArg::Kind::Unsigned:
    case FormatArg::Kind::Char:
    case FormatArg::Kind::Pointer: bits = arg->Unsigned(); return true;
    default: bits = 0; return false;
    }
}

std::int64_t signExtend(std::uint64_t bits, int width) {
    if (width >= 64) return static_cast<std::int64_t>(bits);
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    const std::uint64_t sign = std::uint64_t(1) << (width - 1);
    bits &= mask;
    return static_cast<std::int64_t>((bits ^ sign) - sign);
}

std::uint64_t zeroExtend(std::uint64_t bits, int width) {
    return width >= 64 ? bits : bits & ((std::uint64_t(1) << width) - 1);
}

void formatInteger(Writer& out, Spec spec, const FormatArg* arg) {
    std::uint64_t bits = 0;
    integerBits(arg, bits);
    const char16_t conv = spec.conversion;
    const bool isSigned = conv == u'd' || conv == u'i';
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (isSigned) {
        const std::int64_t value = signExtend(bits, spec.bits);
        negative = value < 0;
        magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    } else {
        magnitude = zeroExtend(bits, spec.bits);
    }

    int base = 10;
    if (conv == u'x' || conv == u'X' || conv == u'p') base = 16;
    if (conv == u'o') base = 8;
    char digits[32];
    int count = 0;
    if (!(magnitude == 0 && spec.precision == 0)) {
        const char* alphabet = (conv == u'x') ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            digits[sizeof(digits) - 1 - count++] = alphabet[magnitude % static_cast<unsigned>(base)];
            magnitude /= static_cast<unsigned>(base);
        } while (magnitude != 0);
    }
    const std::string_view body(digits + sizeof(digits) - count, static_cast<size_t>(count));

    std::string_view prefix;
    if (isSigned) {
        if (negative) prefix = "-";
        else if (spec.plus) prefix = "+";
        else if (spec.space) prefix = " ";
    } else if (spec.alternate && zeroExtend(bits, spec.bits) != 0) {
        if (conv == u'x') prefix = "0x";
        if (conv == u'X') prefix = "0X";
    }
    int zeros = spec.precision > count ? spec.precision - count : 0;
    if (conv == u'o' && spec.alternate && zeros == 0 && (count == 0 || body[0] != '0')) zeros = 1;
    const bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
    out.Field(spec, prefix, zeros, body, zeroPad);
}

void formatPointer(Writer& out, Spec spec, const FormatArg* arg) {
    // The Microsoft runtime prints a pointer as all its hexadecimal digits, upper case.
    spec.conversion = u'p';
    spec.bits = 64;
    spec.alternate = false;
    if (spec.precision < 16) spec.precision = 16;
    formatInteger(out, spec, arg);
}

// The text of a non-finite value as the modern Microsoft runtime prints it: "inf", "nan",
// "nan(snan)" for a signalling NaN and "nan(ind)" for the indefinite NaN (the negative
// quiet NaN that 0/0 gives), upper case for %E %F %G.
std::string nonFiniteText(double value, bool upper) {
    std::string text;
    if (std::isinf(value)) {
        text = "inf";
    } else {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const std::uint64_t payload = bits & 0x000FFFFFFFFFFFFFull;
        const bool quiet = (payload & 0x0008000000000000ull) != 0;
        if (!quiet) text = "nan(snan)";
        else if (std::signbit(value) && payload == 0x0008000000000000ull) text = "nan(ind)";
        else text = "nan";
    }
    if (upper) {
        for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return text;
}

// Digits of a finite non-negative value in the given style, as the C "%.*f" / "%.*e"
// would write them; `buffer` grows for very large precisions.
std::string_view toChars(std::vector<char>& buffer, double value, std::chars_format style, int precision) {
    buffer.resize(static_cast<size_t>(precision) + 400);
    const std::to_chars_result r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
    if (r.ec != std::errc()) return {};
    return std::string_view(buffer.data(), static_cast<size_t>(r.ptr - buffer.data()));
}

// Removes trailing zeros of the fraction (and a bare point) from the mantissa of `text`.
std::string stripFractionZeros(std::string_view text) {
    const size_t expAt = text.find('e');
    std::string mantissa(text.substr(0, expAt));
    const std::string exponent(expAt == std::string_view::npos ? std::string_view() : text.substr(expAt));
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + exponent;
}

std::string floatBody(double magnitude, Spec& spec) {
    std::vector<char> buffer;
    const char16_t conv = spec.conversion;
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    std::string body;
    if (conv == u'f' || conv == u'F') {
        body = toChars(buffer, magnitude, std::chars_format::fixed, precision);
        if (spec.alternate && precision == 0) body += '.';
    } else if (conv == u'e' || conv == u'E') {
        body = toChars(buffer, magnitude, std::chars_format::scientific, precision);
        if (spec.alternate && precision == 0) body.insert(1, ".");
    } else if (conv == u'a' || conv == u'A') {
        // Without a precision, all thirteen hexadecimal digits of a double's fraction.
        body = toChars(buffer, magnitude, std::chars_format::hex, spec.precision < 0 ? 13 : spec.precision);
        if (spec.alternate && body.find('.') == std::string::npos) body.insert(1, ".");
        body.insert(0, "0x");
    } else {  // g, G
        const int p = precision == 0 ? 1 : precision;
        // The exponent after rounding to p digits decides between the two styles.
        const std::string sci(toChars(buffer, magnitude, std::chars_format::scientific, p - 1));
        const int exponent = magnitude == 0 ? 0 : std::atoi(sci.c_str() + sci.find('e') + 1);
        if (exponent < p && exponent >= -4) {
            body = toChars(buffer, magnitude, std::chars_format::fixed, p - 1 - exponent);
        } else {
            body = sci;
        }
        if (!spec.alternate) body = stripFractionZeros(body);
        else if (body.find('.') == std::string::npos) {
            const size_t expAt = body.find('e');
            body.insert(expAt == std::string::npos ? body.size() : expAt, ".");
        }
    }
    if (conv == u'E' || conv == u'G' || conv == u'A') {
        for (char& c : body) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return body;
}

void formatFloat(Writer& out, Spec spec, const FormatArg* arg) {
    const double value = (arg && arg->GetKind() == FormatArg::Kind::Double) ? arg->Double() : 0.0;
    const bool upper = spec.conversion == u'E' || spec.conversion == u'F' || spec.conversion == u'G' || spec.conversion == u'A';
    std::string_view prefix;
    if (std::signbit(value)) prefix = "-";
    else if (spec.plus) prefix = "+";
    else if (spec.space) prefix = " ";

    if (!std::isfinite(value)) {
        const std::string text = nonFiniteText(value, upper);
        out.Field(spec, prefix, 0, text, false);
        return;
    }
    std::string body = floatBody(std::fabs(value), spec);
    std::string_view bodyView = body;
    std::string fullPrefix(prefix);
    if (bodyView.substr(0, 2) == "0x" || bodyView.substr(0, 2) == "0X") {
        fullPrefix += bodyView.substr(0, 2);
        bodyView.remove_prefix(2);
    }
    out.Field(spec, fullPrefix, 0, bodyView, spec.zero && !spec.left);
}

// A string argument as UTF-16 units; narrow text is Windows-1252.
void formatText(Writer& out, const Spec& spec, const FormatArg* arg) {
    std::u16string_view text;
    std::u16string converted;
    if (arg && arg->GetKind() == FormatArg::Kind::WideText) {
        text = arg->Wide() ? std::u16string_view(arg->Wide()) : std::u16string_view(u"(null)");
    } else if (arg && arg->GetKind() == FormatArg::Kind::NarrowText) {
        converted = arg->Narrow() ? Cp1252ToUtf16(arg->Narrow()) : std::u16string(u"(null)");
        text = converted;
    }
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size()) {
        text = text.substr(0, static_cast<size_t>(spec.precision));
    }
    const int pad = spec.width - static_cast<int>(text.size());
    // The Microsoft runtime pads text with zeros too when the '0' flag is given.
    if (!spec.left) out.Repeat(spec.zero ? u'0' : u' ', pad);
    out.Units(text);
    if (spec.left) out.Repeat(u' ', pad);
}

void formatChar(Writer& out, const Spec& spec, const FormatArg* arg) {
    std::uint64_t bits = 0;
    integerBits(arg, bits);
    char16_t ch = static_cast<char16_t>(bits);
    // A narrow character is a Windows-1252 byte: a `char` argument always, a number when
    // the conversion asks for a narrow character (%C, %hc).
    const bool narrowConversion = spec.conversion == u'C' || (spec.sizeGiven && spec.bits == 16);
    if (arg && arg->GetKind() == FormatArg::Kind::Char) {
        if (arg->IsNarrowChar()) ch = Cp1252ToUnit(static_cast<unsigned char>(bits));
    } else if (narrowConversion) {
        ch = Cp1252ToUnit(static_cast<unsigned char>(bits));
    }
    const int pad = spec.width - 1;
    if (!spec.left) out.Repeat(spec.zero ? u'0' : u' ', pad);
    out.Units(std::u16string_view(&ch, 1));
    if (spec.left) out.Repeat(u' ', pad);
}

int intArgument(const FormatArg* args, int count, int& next) {
    std::uint64_t bits = 0;
    integerBits(next < count ? &args[next] : nullptr, bits);
    ++next;
    return static_cast<int>(signExtend(bits, 32));
}

// Parses flags, width, precision and size prefix after '%'; returns the position of the
// conversion character (or the end of the format).
size_t parseSpec(std::u16string_view format, size_t pos, Spec& spec, const FormatArg* args, int count, int& next) {
    for (; pos < format.size(); ++pos) {
        const char16_t c = format[pos];
        if (c == u'-') spec.left = true;
        else if (c == u'+') spec.plus = true;
        else if (c == u' ') spec.space = true;
        else if (c == u'#') spec.alternate = true;
        else if (c == u'0') spec.zero = true;
        else break;
    }
    constexpr int kLimit = 1 << 24;  // widths beyond this are nonsense, not memory to fill
    if (pos < format.size() && format[pos] == u'*') {
        int width = intArgument(args, count, next);
        if (width < 0) {
            spec.left = true;
            width = width == INT32_MIN ? kLimit : -width;
        }
        spec.width = width > kLimit ? kLimit : width;
        ++pos;
    } else {
        while (pos < format.size() && isDigit(format[pos])) {
            spec.width = std::min(kLimit, spec.width * 10 + (format[pos] - u'0'));
            ++pos;
        }
    }
    if (pos < format.size() && format[pos] == u'.') {
        ++pos;
        spec.precision = 0;
        if (pos < format.size() && format[pos] == u'*') {
            const int precision = intArgument(args, count, next);
            spec.precision = precision < 0 ? -1 : std::min(kLimit, precision);
            ++pos;
        } else {
            while (pos < format.size() && isDigit(format[pos])) {
                spec.precision = std::min(kLimit, spec.precision * 10 + (format[pos] - u'0'));
                ++pos;
            }
        }
    }
    const auto startsWith = [&](std::u16string_view s) { return format.substr(pos, s.size()) == s; };
    if (startsWith(u"I64")) { spec.bits = 64; pos += 3; spec.sizeGiven = true; }
    else if (startsWith(u"I32")) { spec.bits = 32; pos += 3; spec.sizeGiven = true; }
    else if (startsWith(u"ll")) { spec.bits = 64; pos += 2; spec.sizeGiven = true; }
    else if (startsWith(u"hh")) { spec.bits = 8; pos += 2; spec.sizeGiven = true; }
    else if (pos < format.size()) {
        switch (format[pos]) {
        case u'I': case u'j': case u'z': case u't': spec.bits = 64; ++pos; spec.sizeGiven = true; break;
        case u'l': case u'w': spec.bits = 32; ++pos; spec.sizeGiven = true; break;
        case u'h': spec.bits = 16; ++pos; spec.sizeGiven = true; break;
        case u'L': ++pos; break;
        default: break;
        }
    }
    return pos;
}

}  // namespace

std::u16string FormatUnits(const char16_t* format, const FormatArg* args, int count) {
    std::u16string result;
    if (!format) return result;
    if (count < 0 || !args) count = 0;
    const std::u16string_view fmt(format);
    result.reserve(fmt.size() + 16);
    Writer out(result);
    int next = 0;
    size_t pos = 0;
    while (pos < fmt.size()) {
        const size_t percent = fmt.find(u'%', pos);
        out.Units(fmt.substr(pos, percent == std::u16string_view::npos ? std::u16string_view::npos : percent - pos));
        if (percent == std::u16string_view::npos) break;
        Spec spec;
        const size_t at = parseSpec(fmt, percent + 1, spec, args, count, next);
        if (at >= fmt.size()) break;  // a lone '%' at the end writes nothing
        spec.conversion = fmt[at];
        pos = at + 1;
        const FormatArg* arg = nullptr;
        const auto take = [&]() {
            arg = next < count ? &args[next] : nullptr;
            ++next;
        };
        switch (spec.conversion) {
        case u'%': out.Units(u"%"); break;
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
            take();
            formatInteger(out, spec, arg);
            break;
        case u'p': take(); formatPointer(out, spec, arg); break;
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
            take();
            formatFloat(out, spec, arg);
            break;
        case u's': case u'S': case u'Z': take(); formatText(out, spec, arg); break;
        case u'c': case u'C': take(); formatChar(out, spec, arg); break;
        case u'n': take(); break;  // never writes through an argument
        default:
            // Not a conversion: the text stands as written.
            out.Units(fmt.substr(percent, pos - percent));
            break;
        }
    }
    return result;
}
