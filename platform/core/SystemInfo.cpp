// The fixed Windows version answer and the real operating-system text.
#include "platform/core/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/TextCodec.h"

namespace {

// Answers version queries from one set of constants, while processor count, page size and the
// user-visible system text come from the running machine. GetVersion packs the constants into one
// number, and both GetVersionExW overloads write them through fillCommon. The caller's size field,
// not the pointer type, decides which structure is filled.
constexpr DWORD kMajor = 6;
constexpr DWORD kMinor = 1;
constexpr DWORD kBuild = 7601;
constexpr char16_t kServicePack[] = u"Service Pack 1";

void fillCommon(DWORD& major, DWORD& minor, DWORD& build, DWORD& platform, WCHAR (&csd)[128]) {
    major = kMajor;
    minor = kMinor;
    build = kBuild;
    platform = VER_PLATFORM_WIN32_NT;
    std::memset(csd, 0, sizeof(csd));
    // The copied size includes the terminator: 15 units for the 14 characters. The rest of the
    // buffer stays zero from the memset, so no old text remains behind it.
    std::memcpy(csd, kServicePack, sizeof(kServicePack));
}

}  // namespace

// 7601 is 0x1DB1, so the packed value is 0x1DB10106.
DWORD GetVersion() { return kMajor | (kMinor << 8) | (kBuild << 16); }

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) return FALSE;
    // Each overload hands over only when the size is exactly the other structure's, so the two
    // cannot call each other endlessly.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW))
        return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOEXW>(info));
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return FALSE;
    fillCommon(info->dwMajorVersion, info->dwMinorVersion, info->dwBuildNumber, info->dwPlatformId, info->szCSDVersion);
    return TRUE;
}

BOOL GetVersionExW(LPOSVERSIONINFOEXW info) {
    if (!info) return FALSE;
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOW))
        return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(info));
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) return FALSE;
    fillCommon(info->dwMajorVersion, info->dwMinorVersion, info->dwBuildNumber, info->dwPlatformId, info->szCSDVersion);
    info->wServicePackMajor = 1;
    info->wServicePackMinor = 0;
    info->wSuiteMask = 0x100;   // single user
    info->wProductType = VER_NT_WORKSTATION;
    info->wReserved = 0;
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    // Also gives the fields not assigned below, wReserved and wProcessorRevision, a defined value
    // of zero.
    std::memset(info, 0, sizeof(*info));
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    // sysconf returns -1 on failure; the page size then falls back to 4096 and the processor count
    // to 1.
    info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFULL);
    info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    // One bit per processor: 4 give (1 << 4) - 1 = 0xF. Shifting a 64-bit value by 64 is
    // undefined, so 64 or more take the all-ones mask directly.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = 8664;   // PROCESSOR_AMD_X8664
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

void GetNativeSystemInfo(SYSTEM_INFO* info) { GetSystemInfo(info); }

BOOL IsWow64Process(HANDLE, BOOL* wow64) {
    if (!wow64) return FALSE;
    *wow64 = FALSE;
    // TRUE means the query succeeded; the answer itself is in *wow64.
    return TRUE;
}

CString GetOperatingSystemText() {
    utsname name;
    if (uname(&name) != 0) return CString(u"unknown operating system");
    std::string text = name.sysname;
    if (name.release[0]) text += std::string(" ") + name.release;
    if (name.machine[0]) text += std::string(" ") + name.machine;
    return FromUtf8(text);
}
