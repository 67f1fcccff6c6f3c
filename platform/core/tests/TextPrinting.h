#pragma once
// Lets GoogleTest print the system's text in failure messages, as UTF-8.
#include <ostream>
#include <string>

#include "platform/core/String.h"
#include "platform/core/TextCodec.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << ToUtf8(text) << '"'; }
inline std::string Utf8Of(const char16_t* text) { return text ? Utf16ToUtf8(text) : std::string("(null)"); }
