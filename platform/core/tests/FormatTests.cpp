// CString::Format with the Microsoft runtime's printf rules, in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Format.h"
#include "platform/core/String.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// One row of a table. The result is an owned string, while the expected text is only a pointer and
// has to be a literal or something else that outlives the table.
struct Case {
    CString got;
    const char16_t* want;
};

template <typename... Args>
CString fmt(const char16_t* format, const Args&... args) {
    // The result is copied into a string of its own, so arguments that are temporaries, such as a
    // joined CString, may die once the row is built.
    CString s;
    s.Format(format, args...);
    return s;
}

void expectAll(const std::vector<Case>& cases) {
    // All the rows were formatted before this loop began, and a failure would point to this line
    // for each of them. The row number, counted from 0, tells which one it was.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, CString(cases[i].want)) << "row " << i;
}

}  // namespace

TEST(Format, IntegersWithFlagsWidthsAndPrecisions) {
    // Some flags cancel others: minus beats zero, plus beats the blank, and a precision turns zero
    // padding into blanks, so "%08.5d" gives three blanks and 00042. With precision 0 the value 0
    // has no digits at all, though a plus sign still appears. The # prefix is left out for a
    // hexadecimal 0, and an octal number that already starts with 0 gets no second one.
    expectAll({
        {fmt(u"%d", -42), u"-42"},
        {fmt(u"%i", 7), u"7"},
        {fmt(u"%5d|", 42), u"   42|"},
        {fmt(u"%-5d|", 42), u"42   |"},
        {fmt(u"%05d", -42), u"-0042"},
        {fmt(u"%-05d|", 42), u"42   |"},
        {fmt(u"%+d %+d", 42, -42), u"+42 -42"},
        {fmt(u"% d|% d", 42, -42), u" 42|-42"},
        {fmt(u"%+ d", 42), u"+42"},
        {fmt(u"%.5d", 42), u"00042"},
        {fmt(u"%8.5d|", -42), u"  -00042|"},
        {fmt(u"%08.5d|", 42), u"   00042|"},
        {fmt(u"[%.0d]", 0), u"[]"},
        {fmt(u"[%3.0d]", 0), u"[   ]"},
        {fmt(u"[%+.0d]", 0), u"[+]"},
        {fmt(u"%d", INT32_MIN), u"-2147483648"},
        {fmt(u"%u", -1), u"4294967295"},
        {fmt(u"%+u", 5u), u"5"},
        {fmt(u"%x %X", 255, 255), u"ff FF"},
        {fmt(u"%#x %#X %#x", 255, 255, 0), u"0xff 0XFF 0"},
        {fmt(u"%08x", 0xBEEF), u"0000beef"},
        {fmt(u"%#010x", 255), u"0x000000ff"},
        {fmt(u"%.8x", 0x1234), u"00001234"},
        {fmt(u"%o %#o %#o %#.3o", 8, 8, 0, 8), u"10 010 0 010"},
        {fmt(u"%x", -1), u"ffffffff"},
        {fmt(u"%d", true), u"1"},
        {fmt(u"%c%d", 'a', 'a'), u"a97"},
        {fmt(u"%d", static_cast<unsigned char>(200)), u"200"},
    });
}

TEST(Format, SizePrefixesFollowTheMicrosoftWidths) {
    const long long big = 0x100000005LL;  // needs more than 32 bits
    expectAll({
        // `l` is 32-bit: a 64-bit value prints its low 32 bits, as signed for %ld.
        {fmt(u"%ld", big), u"5"},
        {fmt(u"%ld", 0x1FFFFFFFFLL), u"-1"},
        {fmt(u"%ld", 3000000000LL), u"-1294967296"},
        {fmt(u"%li", 3000000000LL), u"-1294967296"},
        {fmt(u"%lu", 0x1FFFFFFFFLL), u"4294967295"},
        {fmt(u"%lx", 0x123456789LL), u"23456789"},
        {fmt(u"%d", big), u"5"},
        {fmt(u"%I64d", 1LL << 40), u"1099511627776"},
        {fmt(u"%I64d", -1LL), u"-1"},
        {fmt(u"%I64d", INT64_MIN), u"-9223372036854775808"},
        {fmt(u"%I64i", -5), u"-5"},
        {fmt(u"%I64u", -1LL), u"18446744073709551615"},
        {fmt(u"%I64u", 4294967295u), u"4294967295"},
        {fmt(u"%I64x", -1LL), u"ffffffffffffffff"},
        {fmt(u"%lld %llu", -2LL, 2ULL), u"-2 2"},
        {fmt(u"%I32d", big), u"5"},
        {fmt(u"%Id", big), u"4294967301"},
        {fmt(u"%zu", static_cast<size_t>(1) << 33), u"8589934592"},
        {fmt(u"%hd", 65537), u"1"},
        {fmt(u"%hd", 40000), u"-25536"},
        {fmt(u"%hu", 70000), u"4464"},
        {fmt(u"%hx", 0x12345), u"2345"},
    });
}

TEST(Format, FloatingPoint) {
    // %g rounds first and then picks its style: 999999.5 becomes 1000000 at six digits, whose
    // exponent 6 is no longer below the precision, so it prints as 1e+06. A precision of 0 counts
    // as 1 there. An exact tie goes to the even digit, so -1234.5 with %.3e ends in 1.234.
    // Exponents have at least two digits and take a third only when needed.
    expectAll({
        {fmt(u"%f", 1.25), u"1.250000"},
        {fmt(u"%.2f", 1.25), u"1.25"},
        {fmt(u"%.0f", 3.0), u"3"},
        {fmt(u"%#.0f", 3.0), u"3."},
        {fmt(u"%.2f", 2.675), u"2.67"},  // 2.675 is 2.67499999... in binary
        {fmt(u"%.3f", -0.0005), u"-0.001"},
        {fmt(u"%f", -0.0), u"-0.000000"},
        {fmt(u"%+f|% f", 1.5, 1.5), u"+1.500000| 1.500000"},
        {fmt(u"%010.3f", -1.5), u"-00001.500"},
        {fmt(u"%-10.2f|", 1.5), u"1.50      |"},
        {fmt(u"%10.2f|", 1.5), u"      1.50|"},
        {fmt(u"%.1f", 1e20), u"100000000000000000000.0"},
        {fmt(u"%e", 1.0), u"1.000000e+00"},
        {fmt(u"%E", 12345.678), u"1.234568E+04"},
        {fmt(u"%.2e", 0.0), u"0.00e+00"},
        {fmt(u"%e", 1e100), u"1.000000e+100"},
        {fmt(u"%e", 1e-5), u"1.000000e-05"},
        {fmt(u"%#.0e", 3.0), u"3.e+00"},
        {fmt(u"%12.3e|", -1234.5), u"  -1.234e+03|"},
        {fmt(u"%g", 0.0001), u"0.0001"},
        {fmt(u"%g", 0.00001), u"1e-05"},
        {fmt(u"%g", 123456.0), u"123456"},
        {fmt(u"%g", 1234567.0), u"1.23457e+06"},
        {fmt(u"%g", 999999.5), u"1e+06"},
        {fmt(u"%G", 1e-10), u"1E-10"},
        {fmt(u"%g %g %g", 100.0, 1.5, 0.0), u"100 1.5 0"},
        {fmt(u"%#g", 1.0), u"1.00000"},
        {fmt(u"%#g", 0.0), u"0.00000"},
        {fmt(u"%.3g", 3.14159), u"3.14"},
        {fmt(u"%.0g", 123.0), u"1e+02"},
        {fmt(u"%08.3g|", 3.14159), u"00003.14|"},
        {fmt(u"%a", 1.0), u"0x1.0000000000000p+0"},
        {fmt(u"%.1a", 1.5), u"0x1.8p+0"},
        {fmt(u"%f", 1.5f), u"1.500000"},
    });
}

TEST(Format, InfinitiesAndNaNsAsTheModernRuntimePrintsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double indefinite = std::copysign(nan, -1.0);  // what 0/0 gives on x86
    // The letter's case carries over to the words, and the plus flag and the width work as for
    // numbers. The sign bit alone separates nan from -nan(ind), and a signaling NaN has its own
    // text, so the value must reach the formatter with its bits unchanged.
    expectAll({
        {fmt(u"%f", inf), u"inf"},
        {fmt(u"%f", -inf), u"-inf"},
        {fmt(u"%e|%g", inf, inf), u"inf|inf"},
        {fmt(u"%F|%E|%G", inf, -inf, inf), u"INF|-INF|INF"},
        {fmt(u"%+f", inf), u"+inf"},
        {fmt(u"%8f|%-8f|", inf, inf), u"     inf|inf     |"},
        {fmt(u"%f", nan), u"nan"},
        {fmt(u"%f", indefinite), u"-nan(ind)"},
        {fmt(u"%G", indefinite), u"-NAN(IND)"},
        {fmt(u"%f", std::numeric_limits<double>::signaling_NaN()), u"nan(snan)"},
    });
}

TEST(Format, TextAndCharacters) {
    const CString cs(u"str");
    const CStringA narrow("caf\xE9");
    const std::u16string stdWide(u"std");
    // The argument's own type decides how text is read, so the letter cannot cause a misreading.
    // Zero padding applies to text too, as "%05s" shows. A null pointer prints as "(null)", also
    // when it is a bare nullptr. A char 0x80 goes through Windows-1252 to the euro sign, and %C
    // treats the plain number 0x80 the same way.
    expectAll({
        {fmt(u"%s", u"abc"), u"abc"},
        {fmt(u"[%5s][%-5s]", u"abc", u"abc"), u"[  abc][abc  ]"},
        {fmt(u"%.2s", u"abc"), u"ab"},
        {fmt(u"%5.1s|", u"abc"), u"    a|"},
        {fmt(u"%05s", u"ab"), u"000ab"},
        {fmt(u"<%s>", cs), u"<str>"},
        {fmt(u"<%s>", CString(u"temp") + u"orary"), u"<temporary>"},
        {fmt(u"%s", stdWide), u"std"},
        // %S is narrow in a wide format; narrow text is Windows-1252 whichever letter is used.
        {fmt(u"%S", "narrow"), u"narrow"},
        {fmt(u"%s", narrow), u"caf\u00E9"},
        {fmt(u"%S", "\x80"), u"\u20AC"},
        {fmt(u"%ls|%hs", u"w", "n"), u"w|n"},
        {fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {fmt(u"%s|%S", nullptr, static_cast<const char*>(nullptr)), u"(null)|(null)"},
        {fmt(u"%c", u'A'), u"A"},
        {fmt(u"%c", u'\u0436'), u"\u0436"},
        {fmt(u"[%3c][%-3c]", u'A', u'A'), u"[  A][A  ]"},
        {fmt(u"%c", '\x80'), u"\u20AC"},
        {fmt(u"%c", 0x41), u"A"},
        {fmt(u"%C", 0x80), u"\u20AC"},
        {fmt(u"100%% %d%%", 5), u"100% 5%"},
    });
}

TEST(Format, StarWidthAndPrecisionComeFromArguments) {
    // The stars take their arguments in order, width, then precision, then the value. A negative
    // width means left-aligned with its absolute value, so -5 acts like "-5" in the format. A
    // negative precision counts as not given, which brings back the default of six decimals.
    expectAll({
        {fmt(u"%*d|", 5, 42), u"   42|"},
        {fmt(u"%-*d|", 5, 42), u"42   |"},
        {fmt(u"%*d|", -5, 42), u"42   |"},
        {fmt(u"%.*f", 2, 3.14159), u"3.14"},
        {fmt(u"%*.*f|", 8, 3, 3.14159), u"   3.142|"},
        {fmt(u"%.*f", -1, 1.5), u"1.500000"},
        {fmt(u"%.*s", 2, u"abcdef"), u"ab"},
        {fmt(u"%*s|", 4, u"x"), u"   x|"},
    });
}

TEST(Format, PointersPrintAllDigitsInUpperCase) {
    // The value is made from a number so that the text is known. It is filled up to 16 digits, two
    // for each byte of a 64-bit pointer.
    const void* p = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x12AB));
    EXPECT_EQ(fmt(u"%p", p), CString(u"00000000000012AB"));
    // A null pointer printed with %p gives zeros, not the "(null)" that %s gives.
    const int* q = nullptr;
    EXPECT_EQ(fmt(u"%p", q), CString(u"0000000000000000"));
}

// Missing arguments, arguments of the wrong class and broken formats never read garbage.
TEST(Format, MissingOrMismatchedArgumentsGiveNeutralValues) {
    // An argument is not converted to another class: 2.5 under %d gives 0, not 2. A missing text
    // is empty and not "(null)". %n prints nothing but uses up its argument, so the %d after it
    // finds none and gives 0. An unknown letter is copied as it stands, and a format that ends
    // inside a specifier drops that part.
    expectAll({
        {fmt(u"%d|%s|%f", 5), u"5||0.000000"},
        {fmt(u"%d", u"text"), u"0"},
        {fmt(u"[%s]", 42), u"[]"},
        {fmt(u"%f", 42), u"0.000000"},
        {fmt(u"%d", 2.5), u"0"},
        {fmt(u"abc%"), u"abc"},
        {fmt(u"%5"), u""},
        {fmt(u"a%yb"), u"a%yb"},
        {fmt(u"%n|%d", 7), u"|0"},
        {fmt(u"plain"), u"plain"},
    });
    CString s(u"keep");
    // The string starts with text, so finding it empty shows that a null format clears the old
    // content.
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Format, AppendFormatAndPackedArguments) {
    CString s(u"x=");
    s.AppendFormat(u"%d", 3);
    s.AppendFormat(u", y=%s", u"4");
    EXPECT_EQ(s, CString(u"x=3, y=4"));

    // Each FormatArg carries its value together with its type, and the count is passed separately
    // because the array arrives as a bare pointer.
    const FormatArg args[] = {FormatArg(12), FormatArg(u"ab"), FormatArg(0.5)};
    s.FormatV(u"%d %s %.1f", args, 3);
    EXPECT_EQ(s, CString(u"12 ab 0.5"));
    // Every call starts again at the first argument, so this appends 12. The count of 1 hides the
    // other two entries.
    s.AppendFormatV(u"!%d", args, 1);
    EXPECT_EQ(s, CString(u"12 ab 0.5!12"));
    // The count sets the limit, not the array: the second %d finds no argument and gives 0,
    // although the array holds more.
    EXPECT_EQ(FormatUnits(u"%d %d", args, 1), std::u16string(u"12 0"));
}

TEST(Format, NarrowStringsFormatInWindows1252) {
    CStringA a;
    // In a narrow format the letters change sides: %s is narrow and %S is wide. Wide text is
    // converted to Windows-1252, so the euro sign becomes byte 0x80 and the character without a
    // place there becomes a question mark.
    a.Format("%s|%S|%d|%.2f", "caf\xE9", u"\u20AC\u4E2D", -3, 1.25);
    EXPECT_EQ(a.Bytes(), std::string("caf\xE9|\x80?|-3|1.25"));
}

TEST(Format, HugeWidthsAndPrecisionsStayBounded) {
    // The result is longer than a typical fixed number buffer would allow, and it must be neither
    // cut nor written past an end.
    const CString wide = fmt(u"%300d", 1);
    EXPECT_EQ(wide.GetLength(), 300);
    const CString precise = fmt(u"%.600f", 1e300);
    // The number 1e300 has 301 digits before the point, then come the point and 600 decimals, 902
    // characters together.
    EXPECT_EQ(precise.GetLength(), 301 + 1 + 600);
    EXPECT_EQ(precise.Left(4), CString(u"1000"));
}

TEST(Format, NumbersIgnoreTheProcessLocale) {
    // The name is copied into a string because the next setlocale call may overwrite the text
    // behind the returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the test can be skipped here without restoring
    // anything.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "locale fr_FR.UTF-8 is not installed";
    // French writes a decimal comma, so a formatter that relied on the process locale would give
    // "1,25".
    const CString text = fmt(u"%.2f %g %e", 1.25, 0.5, 1.5);
    // The locale belongs to the whole process and is put back straight after the formatting, so
    // later tests run as before.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, CString(u"1.25 0.5 1.500000e+00"));
}
