// Key conversions and the Windows version table.
#include <gtest/gtest.h>

#include "tools/foundation/ScreenHelpers.h"

namespace {

// Flag 0x200 is decided first and returns the value whole, high bits included. Otherwise the low
// 16 bits are kept, and 0x100 sends the character through the keypad table. There a digit becomes
// 0x60 plus its value, '9' giving 0x69, unless Shift (0x1) is the only modifier, which selects the
// navigation key. '5' has no such key and stays 0x65. The signs '+', '-' and '.' have keypad codes
// of their own, and '*' passes through unchanged.
TEST(CharToVKey, ConvertsTypedCharactersAndKeypadKeys) {
    struct Case { UINT ch; UINT flags; UINT expected; };
    const Case cases[] = {
        {u'A', 0, 0x41},
        {0x21, 0x3, 0x21},                      // modifiers alone change nothing
        {0x12345, 0, 0x2345},                   // low 16 bits
        {0x12345, 0x200, 0x12345},              // already a virtual key: untouched
        {u'7', 0x300, u'7'},                    // already a virtual key wins over the keypad
        {0, 0x100, 0},
        {u'0', 0x100, 0x60},                    // VK_NUMPAD0
        {u'9', 0x100, 0x69},                    // VK_NUMPAD9
        {u'5', 0x102, 0x65},                    // Ctrl: still the digit key
        {u'0', 0x101, 0x2D},                    // Shift: VK_INSERT
        {u'1', 0x101, 0x23},                    // VK_END
        {u'2', 0x101, 0x28},                    // VK_DOWN
        {u'3', 0x101, 0x22},                    // VK_NEXT
        {u'4', 0x101, 0x25},                    // VK_LEFT
        {u'5', 0x101, 0x65},                    // VK_NUMPAD5
        {u'6', 0x101, 0x27},                    // VK_RIGHT
        {u'7', 0x101, 0x24},                    // VK_HOME
        {u'8', 0x101, 0x26},                    // VK_UP
        {u'9', 0x101, 0x21},                    // VK_PRIOR
        {u'9', 0x103, 0x69},                    // Shift with Ctrl is not "exactly Shift"
        {u'+', 0x100, 0x6B},                    // VK_ADD
        {u'-', 0x101, 0x6D},                    // VK_SUBTRACT
        {u'.', 0x100, 0x6E},                    // VK_DECIMAL
        {u'*', 0x100, u'*'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharToVKey(c.ch, c.flags), c.expected) << std::hex << c.ch << " flags " << c.flags;
}

// The control's word holds the key in the low byte and the modifiers in the high byte. Shift and
// Alt swap values on the way to the MOD_ flags (1 to 4, 4 to 1) while Ctrl stays 2, so a plain
// copy would register another key combination. 0x0641 is Ctrl and Alt: 2 + 1 = 3 for registration,
// 2 + 4 = 6 in the library's form, which keeps the control's bits.
TEST(HotKeys, ConvertBetweenControlRegisteredAndLibraryForms) {
    struct Case { WORD hotKey; BYTE registerModifiers; UINT orvModifiers; };
    const Case cases[] = {
        {0x0041, 0, 0},
        {0x0141, 4, 1},   // Shift -> MOD_SHIFT
        {0x0241, 2, 2},   // Ctrl -> MOD_CONTROL
        {0x0441, 1, 4},   // Alt -> MOD_ALT
        {0x0641, 3, 6},
        {0x0F41, 7, 7},   // HOTKEYF_EXT is not a modifier
    };
    for (const Case& c : cases) {
        BYTE key = 0, modifiers = 0;
        HotKey2RegisterKey(c.hotKey, key, modifiers);
        EXPECT_EQ(key, 0x41) << std::hex << c.hotKey;
        EXPECT_EQ(modifiers, c.registerModifiers) << std::hex << c.hotKey;
        UINT orvKey = 0, orvModifiers = 0;
        HotKey2OrvKey(c.hotKey, orvKey, orvModifiers);
        EXPECT_EQ(orvKey, 0x41u) << std::hex << c.hotKey;
        EXPECT_EQ(orvModifiers, c.orvModifiers) << std::hex << c.hotKey;
    }
    // The way back puts the modifiers above the key: 3 << 8 | 0x41 = 0x0341.
    EXPECT_EQ(OrvKey2HotKey(0x41, 3), 0x0341);
    EXPECT_EQ(OrvKey2HotKey(0x141, 0x10 | 4), 0x0441);   // key low byte, other modifier bits dropped
}

// Rows on both sides of a limit fix where one name ends: on 4.0, build 950 is the first release,
// 951 to 1080 is SP1 and 1081 starts OSR2. Numbers run from 1 for platform 1, from 101 for
// platform 2, and 201 is CE. Platform 2 versions above 6.0 still succeed with number 106, but
// under the name "unknown Windows version", so callers cannot tell them from Vista by number.
TEST(ClassifyWinVer, FollowsTheVersionTable) {
    struct Case { DWORD platform, major, minor, build; int number; const char16_t* name; };
    const Case cases[] = {
        {1, 4, 0, 950, 1, u"Windows 95"},
        {1, 4, 0, 951, 2, u"Windows 95 SP1"},
        {1, 4, 0, 1080, 2, u"Windows 95 SP1"},
        {1, 4, 3, 1081, 3, u"Windows 95 OSR2"},
        {1, 4, 0, 0x040003B6, 1, u"Windows 95"},     // only the low 16 bits of the build: 950
        {1, 4, 10, 1998, 4, u"Windows 98"},
        {1, 4, 10, 1999, 5, u"Windows 98 SP1"},
        {1, 4, 10, 2182, 5, u"Windows 98 SP1"},
        {1, 4, 10, 2222, 6, u"Windows 98 SE"},
        {1, 4, 90, 3000, 7, u"Windows ME"},
        {2, 3, 51, 1057, 101, u"Windows NT 3.51"},
        {2, 4, 0, 1381, 102, u"Windows NT 4"},
        {2, 5, 0, 2195, 103, u"Windows 2000"},
        {2, 5, 1, 2600, 104, u"Windows XP"},
        {2, 5, 2, 3790, 105, u"Windows Server 2003"},
        {2, 6, 0, 6002, 106, u"Windows Vista"},
        {2, 6, 1, 7601, 106, u"unknown Windows version"},
        {2, 10, 0, 19045, 106, u"unknown Windows version"},
        {3, 5, 0, 1, 201, u"Windows CE"},
    };
    for (const Case& c : cases) {
        // Starts at -1, a number no row expects, so a call that succeeds without writing it is
        // noticed.
        int number = -1;
        CString name;
        EXPECT_TRUE(ClassifyWinVer(c.platform, c.major, c.minor, c.build, number, name)) << c.number;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(name, CString(c.name)) << c.number;
    }
}

// Returning false is different from the "unknown Windows version" name above: here the combination
// is in no row and both outputs keep what the caller had. 949 and 1997 lie one below the first
// accepted builds of 4.0 and 4.10.
TEST(ClassifyWinVer, LeavesUnknownCombinationsAlone) {
    struct Case { DWORD platform, major, minor, build; };
    const Case cases[] = {
        {1, 4, 0, 949}, {1, 4, 10, 1997}, {1, 4, 20, 2500}, {1, 5, 0, 3000}, {1, 3, 0, 950},
        {2, 3, 50, 807}, {2, 4, 1, 1381}, {2, 5, 3, 1}, {2, 2, 0, 1}, {0, 3, 10, 1}, {7, 6, 1, 7601},
    };
    for (const Case& c : cases) {
        // The outputs start with values the table does not contain, so any write during a refused
        // call shows.
        int number = 42;
        CString name(u"kept");
        EXPECT_FALSE(ClassifyWinVer(c.platform, c.major, c.minor, c.build, number, name))
            << c.platform << " " << c.major << "." << c.minor << " " << c.build;
        EXPECT_EQ(number, 42);
        EXPECT_EQ(name, CString(u"kept"));
    }
}

}  // namespace

namespace {

TEST(GetWinVer, ReportsThePlatformsFixedVersion) {
    // The platform answers Windows NT 6.1, which the table names number 106.
    for (int call = 0; call < 2; ++call) {
        // Fresh variables in each pass make the second call fill both outputs by itself; an answer
        // given only once would leave -1 and an empty name.
        int number = -1;
        CString name;
        EXPECT_EQ(GetWinVer(&number, &name), 1);
        EXPECT_EQ(number, 106);
        EXPECT_EQ(name, CString(u"unknown Windows version"));
    }
    // Either output may be left out: the name alone here, then both, and the call still returns 1.
    int number = -1;
    EXPECT_EQ(GetWinVer(&number, nullptr), 1);
    EXPECT_EQ(number, 106);
    EXPECT_EQ(GetWinVer(nullptr, nullptr), 1);
}

}  // namespace
