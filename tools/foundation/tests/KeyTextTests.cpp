// Readable key names with their modifier prefixes.
#include <gtest/gtest.h>

#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/KeyText.h"

namespace {

TEST(Key2String, NamesKeysWithTheirModifiers) {
    struct Case { UINT key; UINT modifiers; const char16_t* text; };
    const Case cases[] = {
        {0, 0x7, u""},
        {0x21, 0x3, u"Ctrl+Shift+Page up"},
        {0x41, 0x2, u"Ctrl+A"},
        {0x41, 0x7, u"Ctrl+Alt+Shift+A"},
        {0x70, 0x4, u"Alt+F1"},
        {0x7B, 0, u"F12"},
        {0x2E, 0x2, u"Ctrl+Delete"},
        {0x0D, 0, u"Enter"},
        {0x1B, 0x1, u"Shift+Esc"},
        {0x90, 0, u"Num lock"},
        {0x6B, 0, u"Num +"},
        {0xBC, 0x2, u"Ctrl+,"},
        {u'1', 0x100, u"Num 1"},             // a keypad digit
        {u'1', 0x101, u"Shift+End"},         // Shift turns it into the keypad's End
        {u'+', 0x102, u"Ctrl+Num +"},
        {0x0E, 0, u"\u000E"},                // no name: the code itself
        {0x2A, 0x2, u"Ctrl+*"},
        {0x10041, 0x200, u"A"},              // already a virtual key: the character of its low 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(Key2String(c.key, c.modifiers), CString(c.text)) << std::hex << c.key << " " << c.modifiers;
}

}  // namespace
