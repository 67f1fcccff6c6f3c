#pragma once
// Conversions between the system's UTF-16 text and the 8-bit text of files in a code page,
// as the text files of the system read and write it. Known code pages: Windows-1252 (the
// ANSI code page of this system, also asked for as 0 or -1), ISO-8859-1 (28591) and UTF-8
// (65001).
#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

inline constexpr int CP_ACP = 0;
inline constexpr int CP_WINDOWS_1252 = 1252;
inline constexpr int CP_ISO_8859_1 = 28591;
inline constexpr int CP_UTF8 = 65001;

// The code page that -1 and CP_ACP stand for.
inline constexpr int kAnsiCodePage = CP_WINDOWS_1252;

bool codePageIsKnown(int codePage);

// Decodes the bytes. UTF-8 that is not valid becomes U+FFFD; the single-byte code pages map
// every byte. False (and nothing decoded) for an unknown code page.
bool codePageDecode(std::string_view bytes, int codePage, std::u16string& text);

// Encodes the text. In the single-byte code pages a letter followed by a combining accent
// is written as the accented letter when the code page has it, and every character the
// code page cannot express (a surrogate pair counts as one) becomes `replacement`. UTF-8
// writes every character (an unpaired surrogate as U+FFFD). False for an unknown code page.
bool codePageEncode(std::u16string_view text, int codePage, char replacement, std::string& bytes);
