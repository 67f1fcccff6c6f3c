// The fixed Windows version answer and the real operating-system text.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "platform/core/SystemInfo.h"
#include "platform/core/TextCodec.h"

// Pins the version and system queries to one fixed identity, Windows 7 with Service Pack 1 on x64,
// and checks separately that the descriptive text comes from uname. Callers must fill in
// dwOSVersionInfoSize before GetVersionExW, since the size tells the call which of the two
// structures it was given.
TEST(SystemInfoTest, VersionIsNtSixOneBuild7601) {
    // The low byte holds major version 6, the next byte minor version 1, and the high word 0x1DB1
    // is 7601.
    EXPECT_EQ(GetVersion(), 0x1DB10106u);

    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionExW(&ex));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.dwBuildNumber, 7601u);
    EXPECT_EQ(ex.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(CString(ex.szCSDVersion), CString(u"Service Pack 1"));

    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    ASSERT_TRUE(GetVersionExW(&basic));
    EXPECT_EQ(basic.dwBuildNumber, 7601u);

    OSVERSIONINFOEXW wrong{};
    // A size that fits neither structure is rejected, and the zeroed major version stays as it
    // was.
    wrong.dwOSVersionInfoSize = sizeof(wrong) - 1;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(wrong.dwMajorVersion, 0u);

    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    BOOL wow64 = TRUE;
    EXPECT_TRUE(IsWow64Process(nullptr, &wow64));
    EXPECT_FALSE(wow64);
}

TEST(SystemInfoTest, OperatingSystemTextIsTheRealOne) {
    utsname name;
    ASSERT_EQ(uname(&name), 0);
    const std::string text = ToUtf8(GetOperatingSystemText());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind(std::string(name.sysname) + " " + name.release, 0), 0u) << text;
    EXPECT_EQ(text.find("Windows"), std::string::npos);
}
