// The scrambling of CText and DText: each unit moves by an amount that depends only on its
// position. Units cycle through 1..0xFFFF, so a scrambled text never holds a null unit that
// would cut it short, and a null unit stays a null unit.
#include "tools/foundation/Text.h"

namespace {

constexpr UINT kCycle = 0xFFFF;

UINT shiftAt(size_t position) {
    return static_cast<UINT>((position * 7 + 3) % 29 + 1);
}

CString shiftText(const CString& text, bool forward) {
    CString result(text);
    std::u16string& units = result.Units();
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0)
            continue;
        const UINT value = units[i] - 1u;
        const UINT shift = shiftAt(i);
        const UINT moved = forward ? (value + shift) % kCycle : (value + kCycle - shift) % kCycle;
        units[i] = static_cast<char16_t>(moved + 1);
    }
    return result;
}

}  // namespace

CString CText(const CString& text) {
    return shiftText(text, true);
}

CString DText(const CString& text) {
    return shiftText(text, false);
}
