// Sorting of file names by the number in their names (SortStringArray mode 5).
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/Strings.h"

namespace {

std::vector<CString> sorted(std::initializer_list<const char16_t*> texts, _CompareStringsEnum mode) {
    CStringArray array;
    for (const char16_t* text : texts)
        array.Add(CString(text));
    SortStringArray(array, mode);
    std::vector<CString> result;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        result.push_back(array[i]);
    return result;
}

TEST(FileNumberSort, OrdersByTheLastNumberOfTheName) {
    struct Case { std::initializer_list<const char16_t*> given; std::vector<CString> expected; };
    const Case cases[] = {
        {{u"img10.png", u"img2.png"}, {u"img2.png", u"img10.png"}},
        {{u"/shots/img10.png", u"/shots/img9.png", u"/shots/img100.png", u"/shots/img1.png"},
         {u"/shots/img1.png", u"/shots/img9.png", u"/shots/img10.png", u"/shots/img100.png"}},
        // Only the name's digits count, not those of its folder or extension.
        {{u"/take2/b.png", u"/take1/a.png"}, {u"/take1/a.png", u"/take2/b.png"}},
        {{u"shot7.mp3", u"shot12.mp4"}, {u"shot7.mp3", u"shot12.mp4"}},
        // Equal numbers and names without any fall back to the text, ignoring case.
        {{u"b05.png", u"A5.png"}, {u"A5.png", u"b05.png"}},
        {{u"Beta.png", u"alpha.png"}, {u"alpha.png", u"Beta.png"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.given, COMPARE_FILE_NUMBER), c.expected) << ToUtf8(c.expected.front());
}

TEST(FileNumberSort, TextModesStillOrderDigitsAsText) {
    EXPECT_EQ(sorted({u"img2.png", u"img10.png"}, COMPARE_NOCASE),
              (std::vector<CString>{u"img10.png", u"img2.png"}));
}

}  // namespace
