#pragma once
// What the system learns about the operating system. Code that branches on the Windows
// version always hears one fixed answer: Windows NT 6.1 (build 7601, Service Pack 1),
// 64-bit, a workstation. Text meant for the user names the real system instead
// (GetOperatingSystemText).
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

enum : DWORD {
    VER_PLATFORM_WIN32s = 0,
    VER_PLATFORM_WIN32_WINDOWS = 1,
    VER_PLATFORM_WIN32_NT = 2,
};

enum : BYTE {
    VER_NT_WORKSTATION = 1,
    VER_NT_DOMAIN_CONTROLLER = 2,
    VER_NT_SERVER = 3,
};

enum : WORD {
    PROCESSOR_ARCHITECTURE_INTEL = 0,
    PROCESSOR_ARCHITECTURE_AMD64 = 9,
};

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

// Major version in the low byte, minor in the next, the build in the high word; the top
// bit is clear, which marks the NT family.
DWORD GetVersion();

// Fills an OSVERSIONINFOW or OSVERSIONINFOEXW; dwOSVersionInfoSize must hold the size of
// one of them, otherwise nothing is written and the answer is FALSE.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
BOOL GetVersionExW(LPOSVERSIONINFOEXW info);
inline BOOL GetVersionEx(LPOSVERSIONINFOW info) { return GetVersionExW(info); }
inline BOOL GetVersionEx(LPOSVERSIONINFOEXW info) { return GetVersionExW(info); }

// A 64-bit system; processor count and page size are the machine's.
void GetSystemInfo(SYSTEM_INFO* info);
void GetNativeSystemInfo(SYSTEM_INFO* info);

// A 64-bit process on a 64-bit system: never running under 32-bit emulation.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// The real operating system for the user's eyes, from uname: "Linux 6.1.0-18-amd64
// x86_64"; "unknown operating system" when uname fails.
CString GetOperatingSystemText();
