// %NAME% expansion as REG_EXPAND_SZ readers use it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry/Environment.h"

// Sets one variable, clears another, and checks two forms of the expansion against fixed results.
// A table drives ExpandEnvironmentText, where an unset name keeps its percent signs, and the
// buffer-filling ExpandEnvironmentStringsW is then held to its size rules.
TEST(Environment, VariablesExpandAndTheRestStays) {
    setenv("ZENTRIM_TEST_TOOL", "/opt/tool", 1);
    unsetenv("ZENTRIM_TEST_UNSET");
    struct Case {
        const char16_t* text;
        const char16_t* expanded;
    };
    const Case cases[] = {
        {u"%ZENTRIM_TEST_TOOL%/bin", u"/opt/tool/bin"},
        {u"%ZENTRIM_TEST_TOOL%%ZENTRIM_TEST_TOOL%", u"/opt/tool/opt/tool"},
        {u"%ZENTRIM_TEST_UNSET%/x", u"%ZENTRIM_TEST_UNSET%/x"},
        {u"100% %ZENTRIM_TEST_TOOL%", u"100% /opt/tool"},   // the stray '%' does not swallow a name
        {u"%%", u"%%"},
        {u"50%", u"50%"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentText(c.text), CString(c.expanded)) << Utf8Of(c.text);
}

TEST(Environment, WindowsFormAnswersTheSizeItNeeds) {
    setenv("ZENTRIM_TEST_TOOL", "/opt/tool", 1);
    char16_t buffer[16] = {u'#'};
    // The result is 13 units, 9 for /opt/tool and 4 for /bin. The answer counts the null too, so
    // 14 is also the smallest buffer that works.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%ZENTRIM_TEST_TOOL%/bin", buffer, 8), 14u);
    EXPECT_EQ(buffer[0], u'#') << "nothing is written into a short buffer";
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%ZENTRIM_TEST_TOOL%/bin", buffer, 14), 14u);
    EXPECT_EQ(std::u16string(buffer), u"/opt/tool/bin");
    EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, buffer, 14), 0u);
}
