#pragma once
// Conversions between the system's UTF-16 text and the encodings it meets: UTF-8 (the
// operating system, files written by other programs) and Windows-1252 (the "ANSI" code page
// of old data). Decoding never fails: bytes that are not valid UTF-8 and unpaired surrogates
// become U+FFFD; characters that Windows-1252 cannot hold become '?'.
#include <string>
#include <string_view>

class CString;
class CStringA;

// The halves of a UTF-16 surrogate pair: a high unit followed by a low one is one character.
inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view units);

// Windows-1252 as Windows maps it: the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the same value.
std::u16string Cp1252ToUtf16(std::string_view bytes);
std::string Utf16ToCp1252(std::u16string_view units);
char16_t Cp1252ToUnit(unsigned char byte);
// The Windows-1252 byte of a code unit, or '?' when the code page has none.
char UnitToCp1252(char16_t unit);

CString FromUtf8(std::string_view bytes);
std::string ToUtf8(const CString& text);
CString FromAnsi(std::string_view bytes);
CStringA ToAnsi(const CString& text);
