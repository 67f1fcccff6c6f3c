// %NAME% expansion of REG_EXPAND_SZ values and command strings.
#include "platform/registry/Environment.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/TextCodec.h"

// Looks for pairs of '%' and copies the text between them. Positions move through the source
// alone, so a '%' inside an inserted value is not expanded again.
CString ExpandEnvironmentText(const CString& text) {
    const std::u16string& units = text.Units();
    std::u16string result;
    result.reserve(units.size());
    size_t at = 0;
    while (at < units.size()) {
        const size_t open = units.find(u'%', at);
        if (open == std::u16string::npos) break;
        const size_t close = units.find(u'%', open + 1);
        if (close == std::u16string::npos) break;
        result.append(units, at, open - at);
        const std::u16string name = units.substr(open + 1, close - open - 1);
        // "%%" encloses an empty name, which is not looked up and counts as unknown.
        const char* value = name.empty() ? nullptr : std::getenv(Utf16ToUtf8(name).c_str());
        if (value) {
            result += Utf8ToUtf16(value);
            at = close + 1;
        } else {
            // The closing '%' may open the next name.
            result.append(units, open, close - open);
            // In "%x%HOME%" with x unset, "%x" is copied and the second '%' then opens HOME.
            at = close;
        }
    }
    // Adds what follows the last pair, including a '%' that has no partner.
    result.append(units, at, std::u16string::npos);
    return CString(std::move(result));
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (!source) return 0;
    const CString expanded = ExpandEnvironmentText(CString(source));
    const DWORD needed = static_cast<DWORD>(expanded.GetLength()) + 1;
    if (!destination || needed > size) return needed;
    // The count includes the terminating null, so it is copied along.
    std::memcpy(destination, expanded.GetString(), needed * sizeof(char16_t));
    return needed;
}
