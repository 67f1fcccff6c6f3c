// Key conversions and the Windows version table. Everything here is pure apart from the
// process-wide version record of GetWinVer.
#include "tools/foundation/ScreenHelpers.h"

#include <mutex>

#include "platform/core/SystemInfo.h"

namespace {

// The virtual keys used here (the Windows values).
constexpr UINT kVkPrior = 0x21;
constexpr UINT kVkNext = 0x22;
constexpr UINT kVkEnd = 0x23;
constexpr UINT kVkHome = 0x24;
constexpr UINT kVkLeft = 0x25;
constexpr UINT kVkUp = 0x26;
constexpr UINT kVkRight = 0x27;
constexpr UINT kVkDown = 0x28;
constexpr UINT kVkInsert = 0x2D;
constexpr UINT kVkNumpad0 = 0x60;
constexpr UINT kVkNumpad5 = 0x65;
constexpr UINT kVkAdd = 0x6B;
constexpr UINT kVkSubtract = 0x6D;
constexpr UINT kVkDecimal = 0x6E;

// Hot-key control modifier bits (high byte of its value) and RegisterHotKey's.
constexpr UINT kHotKeyShift = 0x01;
constexpr UINT kHotKeyControl = 0x02;
constexpr UINT kHotKeyAlt = 0x04;
// Shift and Alt swap values between the two sets and Control is 2 in both, so the bits must be
// translated one by one.
constexpr BYTE kModAlt = 0x01;
constexpr BYTE kModControl = 0x02;
constexpr BYTE kModShift = 0x04;

// The three bits shared by hot-key values and the library's modifiers; the extended-key bit 0x08
// is dropped.
constexpr UINT kModifierMask = 0x1 | 0x2 | 0x4;

constexpr DWORD kPlatformWin32CE = 3;

}  // namespace

UINT CharToVKey(UINT ch, UINT flags) {
    if ((flags & CHARTOVKEY_VKEY) || ch == 0)
        return ch;
    if (flags & CHARTOVKEY_NUMPAD) {
        if (ch >= u'0' && ch <= u'9') {
            const UINT digit = ch - u'0';
            // Shift must be the only modifier: with Ctrl as well the bits are 3 and the digit
            // stays a digit key.
            if ((flags & 0xF) == 0x1) {
                // Indexed by the digit, following the keypad's layout: 7 gives Home, 3 Page Down,
                // 0 Insert. 5 has no navigation key and keeps its own code.
                static const UINT navigation[10] = {kVkInsert, kVkEnd,   kVkDown, kVkNext, kVkLeft,
                                                    kVkNumpad5, kVkRight, kVkHome, kVkUp,   kVkPrior};
                return navigation[digit];
            }
            return kVkNumpad0 + digit;
        }
        switch (ch) {
        case u'+': return kVkAdd;
        case u'-': return kVkSubtract;
        case u'.': return kVkDecimal;
        default: return ch;
        }
    }
    return ch & 0xFFFF;
}

// Example: 0x0341 has key 0x41 and bits 3, Shift and Control, which become 4 + 2 = 6.
void HotKey2RegisterKey(WORD hotKey, BYTE& key, BYTE& modifiers) {
    key = LOBYTE(hotKey);
    const UINT bits = HIBYTE(hotKey);
    modifiers = 0;
    if (bits & kHotKeyAlt)
        modifiers |= kModAlt;
    if (bits & kHotKeyControl)
        modifiers |= kModControl;
    if (bits & kHotKeyShift)
        modifiers |= kModShift;
}

void HotKey2OrvKey(WORD hotKey, UINT& key, UINT& modifiers) {
    key = LOBYTE(hotKey);
    // The library uses the same bit values as the control, so masking is enough: 0x0341 gives key
    // 0x41 and modifiers 3.
    modifiers = HIBYTE(hotKey) & kModifierMask;
}

// Reverses HotKey2OrvKey: key 0x41 with modifiers 3 gives 0x0341. Key codes are cut to one byte so
// that they cannot spill into the modifiers.
WORD OrvKey2HotKey(UINT key, UINT modifiers) {
    return static_cast<WORD>(((modifiers & kModifierMask) << 8) | (key & 0xFF));
}

bool ClassifyWinVer(DWORD platformId, DWORD major, DWORD minor, DWORD build, int& number, CString& name) {
    // Windows 9x puts the major and minor version into the high word of the build number.
    // 0x040A07CE is 4.10 build 0x07CE, which is 1998.
    build &= 0xFFFF;
    struct Entry { int number; const char16_t* name; };
    // The null name marks "not found". Results are collected here and handed out only at the end,
    // so number and name stay untouched on failure.
    Entry found{0, nullptr};
    switch (platformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major != 4)
            break;
        // The builds divide the releases, and one below 950 matches none. Under minor 10 the same
        // holds below 1998; build 2222 there is number 6.
        if (minor < 10) {
            if (build == 950)
                found = {1, u"Windows 95"};
            else if (build > 950 && build <= 1080)
                found = {2, u"Windows 95 SP1"};
            else if (build > 1080)
                found = {3, u"Windows 95 OSR2"};
        } else if (minor == 10) {
            if (build == 1998)
                found = {4, u"Windows 98"};
            else if (build > 1998 && build < 2183)
                found = {5, u"Windows 98 SP1"};
            else if (build >= 2183)
                found = {6, u"Windows 98 SE"};
        } else if (minor == 90) {
            found = {7, u"Windows ME"};
        }
        break;
    case VER_PLATFORM_WIN32_NT:
        // The exact 6.0 test must come before the open one for 6 and up. Later systems such as 6.1
        // or 10.0 share number 106 with Vista, so 106 means "6.0 or later" and only the name tells
        // them apart.
        if (major == 3 && minor == 51)
            found = {101, u"Windows NT 3.51"};
        else if (major == 4 && minor == 0)
            found = {102, u"Windows NT 4"};
        else if (major == 5 && minor == 0)
            found = {103, u"Windows 2000"};
        else if (major == 5 && minor == 1)
            found = {104, u"Windows XP"};
        else if (major == 5 && minor == 2)
            found = {105, u"Windows Server 2003"};
        else if (major == 6 && minor == 0)
            found = {106, u"Windows Vista"};
        else if (major >= 6)
            found = {106, u"unknown Windows version"};
        break;
    case kPlatformWin32CE:
        found = {201, u"Windows CE"};
        break;
    default:
        break;
    }
    if (!found.name)
        return false;
    number = found.number;
    name = found.name;
    return true;
}

int GetWinVer(int* number, CString* name) {
    struct Detected {
        std::mutex lock;
        int number = 0;
        CString name{u"unknown Windows version"};
        bool known = false;
    };
    static Detected detected;
    // The lock is held through detection and copying, so threads calling together detect one after
    // the other and no caller sees a number without its matching name.
    std::lock_guard<std::mutex> guard(detected.lock);
    if (!detected.known) {
        OSVERSIONINFOW info{};
        // GetVersionExW needs the structure size filled in beforehand and fails without it.
        info.dwOSVersionInfoSize = sizeof info;
        int found = detected.number;
        CString foundName;
        // The table is consulted only if the system call worked. Results go to local copies first,
        // so a failed attempt leaves the shared record unchanged.
        detected.known = GetVersionExW(&info) && ClassifyWinVer(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                                                                info.dwBuildNumber, found, foundName);
        if (detected.known) {
            detected.number = found;
            detected.name = foundName;
        }
    }
    // An unknown system keeps the previous number with no name, and is asked again next time.
    if (number)
        *number = detected.number;
    if (name)
        *name = detected.known ? detected.name : CString();
    return 1;
}
