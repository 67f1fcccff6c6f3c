#pragma once
// printf-style formatting of UTF-16 text with the rules of the Microsoft C runtime, in the
// C locale whatever the user's language. Arguments travel as FormatArg, a tagged value, so
// that a mismatch between a conversion and its argument is caught instead of read wrongly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class CString;
class CStringA;

class FormatArg {
public:
    enum class Kind { None, Signed, Unsigned, Double, Char, WideText, NarrowText, Pointer };

    FormatArg() = default;
    FormatArg(const CString& text);
    FormatArg(const CStringA& text);
    FormatArg(const char16_t* text) : m_kind(Kind::WideText), m_wide(text) {}
    FormatArg(char16_t* text) : m_kind(Kind::WideText), m_wide(text) {}
    FormatArg(const char* text) : m_kind(Kind::NarrowText), m_narrow(text) {}
    FormatArg(char* text) : m_kind(Kind::NarrowText), m_narrow(text) {}
    FormatArg(char16_t ch) : m_kind(Kind::Char), m_unsigned(ch) {}
    FormatArg(char ch) : m_kind(Kind::Char), m_unsigned(static_cast<unsigned char>(ch)), m_narrowChar(true) {}
    FormatArg(const std::u16string& text) : m_kind(Kind::WideText), m_wide(text.c_str()) {}
    FormatArg(const std::string& text) : m_kind(Kind::NarrowText), m_narrow(text.c_str()) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::WideText) {}   // "(null)" for %s, 0 for %p
    FormatArg(bool v) : m_kind(Kind::Signed), m_signed(v ? 1 : 0) {}
    FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(long double v) : m_kind(Kind::Double), m_double(static_cast<double>(v)) {}
    FormatArg(const void* p) : m_kind(Kind::Pointer), m_unsigned(reinterpret_cast<std::uintptr_t>(p)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Signed), m_signed(v) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v), m_unsignedWidth(sizeof(T)) {}
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    template <typename T, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>, int> = 0>
    FormatArg(T* p) : FormatArg(static_cast<const void*>(p)) {}

    Kind GetKind() const { return m_kind; }
    std::int64_t Signed() const { return m_signed; }
    std::uint64_t Unsigned() const { return m_unsigned; }
    int UnsignedWidth() const { return m_unsignedWidth; }
    double Double() const { return m_double; }
    const char16_t* Wide() const { return m_wide; }
    const char* Narrow() const { return m_narrow; }
    bool IsNarrowChar() const { return m_narrowChar; }   // a `char`: a Windows-1252 byte

private:
    Kind m_kind = Kind::None;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    int m_unsignedWidth = 8;
    double m_double = 0.0;
    const char16_t* m_wide = nullptr;
    const char* m_narrow = nullptr;
    bool m_narrowChar = false;
};

// Formats `format` with `count` arguments. Conversions: %c %C %d %i %u %x %X %o %e %E %f %F
// %g %G %a %A %p %s %S %n %% with flags '-', '+', ' ', '#', '0', widths and precisions (also
// '*', from int arguments), and the size prefixes hh, h, l (32-bit), ll, I64, I32, I, j, z, t
// and L. As in the Microsoft runtime: an integer argument is cut to the size the conversion
// names (so %ld of a 64-bit value prints its low 32 bits), %p prints 16 upper-case digits,
// a null text prints "(null)", '0' pads text too, non-finite values print "inf", "nan",
// "nan(ind)" (the indefinite NaN) and "nan(snan)". Narrow text and characters are
// Windows-1252; %s and %S both print the text they are given. %n writes nothing. A missing
// argument, or one of the wrong class (text for a number, a number for text, a double for
// an integer or the reverse), formats as the neutral value of the conversion (0, empty)
// rather than reading garbage; anything after '%' that is no conversion is copied as it is.
std::u16string FormatUnits(const char16_t* format, const FormatArg* args, int count);
