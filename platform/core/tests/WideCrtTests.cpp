// The wide C-library stand-ins: comparisons, case mapping, number reading and writing,
// swprintf and _wsetlocale.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/WideCrt.h"
#include "platform/core/tests/TextPrinting.h"

// Checks the char16_t counterparts of the wide C runtime functions, mostly by running tables of
// inputs against exact results. The reading tests compare three things per row: the value, how far
// the end pointer moved, and whether ERANGE was raised. Two pieces of state outlast a call: errno,
// which is cleared before a checked call, and the locale names that _wsetlocale records, which the
// last test sets back to C.
TEST(WideCrt, ComparisonsIgnoringCaseFoldToLowerCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"abc", u"ABC", 0}, {u"abc", u"abd", -1}, {u"ABD", u"abc", 1}, {u"", u"a", -1}, {u"a", u"", 1},
        {u"a_", u"aB", -1},  // '_' (0x5F) sorts before 'b' (0x62)
        {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 0}, {u"\u0101", u"\u0100", 0}, {u"\u03C3", u"\u03A3", 0},
        {u"\u0451", u"\u0401", 0}, {u"Stra\u00DFe", u"STRASSE", 1}, {u"a", nullptr, 1}, {nullptr, nullptr, 0},
    };
    // Only the sign of a comparison is meaningful, so results are reduced to -1, 0 or 1. Sharp s
    // is compared as one unit, not expanded to "ss": 0x00DF is above 's' (0x73), hence 1 for that
    // row. A null pointer sorts before text and equals another null.
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(_wcsicmp(c.a, c.b)), c.sign) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
        EXPECT_EQ(sign(_wcsicoll(c.a, c.b)), c.sign) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
    }
    EXPECT_EQ(_wcsnicmp(u"abcd", u"ABCE", 3), 0);
    // With a limit of 3 the differing fourth unit is not reached; with 4, 'd' is compared with the
    // folded 'e' and comes out smaller.
    EXPECT_LT(_wcsnicmp(u"abcd", u"ABCE", 4), 0);
    EXPECT_EQ(_wcsnicmp(u"ab", u"AB", 10), 0);
    EXPECT_EQ(_wcsnicmp(u"x", u"y", 0), 0);
    EXPECT_GT(wcscoll(u"b", u"a"), 0);
    EXPECT_LT(wcscoll(u"Z", u"a"), 0);  // ordinal in the C locale
    EXPECT_GT(wcscmp(u"\u00E9", u"z"), 0);
    EXPECT_EQ(wcsncmp(u"abX", u"abY", 2), 0);
    EXPECT_EQ(u16len(u"abc"), 3u);
    EXPECT_EQ(u16len(nullptr), 0u);
    EXPECT_EQ(wcslen(u""), 0u);
}

TEST(WideCrt, BoundedCopiesAndSearches) {
    char16_t buffer[6] = {u'?', u'?', u'?', u'?', u'?', u'?'};
    EXPECT_EQ(wcscpy_s(buffer, u"abc"), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(wcscat_s(buffer, u"de"), 0);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    // "abcde" and its terminator already fill all six units. Appending one more fails, and the
    // failure empties the string instead of keeping the old text.
    EXPECT_EQ(wcscat_s(buffer, u"f"), ERANGE);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(wcscpy_s(buffer, u"abcdef"), ERANGE);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(wcscpy_s(buffer, 6, nullptr), EINVAL);
    EXPECT_EQ(wcscpy_s(nullptr, 6, u"x"), EINVAL);
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    char16_t copy[3];
    // Copies exactly three units and no terminator, so the append below finds no end of string
    // within the buffer and reports EINVAL.
    std::char_traits<char16_t>::copy(copy, unterminated, 3);
    EXPECT_EQ(wcscat_s(copy, u"x"), EINVAL);  // never reads past the buffer
    EXPECT_EQ(copy[0], u'\0');

    const char16_t* text = u"a/b/c";
    EXPECT_EQ(wcschr(text, u'/'), text + 1);
    EXPECT_EQ(wcsrchr(text, u'/'), text + 3);
    // The terminator counts as part of the searched string, so looking for the null unit finds
    // index 5 and not nullptr.
    EXPECT_EQ(wcschr(text, u'\0'), text + 5);
    EXPECT_EQ(wcschr(text, u'z'), nullptr);
    EXPECT_EQ(wcsstr(text, u"b/c"), text + 2);
    EXPECT_EQ(wcsstr(text, u""), text);
    EXPECT_EQ(wcsstr(text, u"x"), nullptr);
}

TEST(WideCrt, CaseMapping) {
    struct Case {
        char16_t lower;
        char16_t upper;
    };
    const Case pairs[] = {
        {u'a', u'A'}, {u'z', u'Z'}, {0x00E0, 0x00C0}, {0x00FE, 0x00DE}, {0x00FF, 0x0178}, {0x0101, 0x0100},
        {0x0142, 0x0141}, {0x017E, 0x017D}, {0x0151, 0x0150}, {0x01B0, 0x01AF}, {0x03B1, 0x0391}, {0x03C9, 0x03A9},
        {0x03AC, 0x0386}, {0x03CE, 0x038F}, {0x03CA, 0x03AA}, {0x0430, 0x0410}, {0x044F, 0x042F}, {0x0451, 0x0401},
        {0x045F, 0x040F}, {0x0461, 0x0460}, {0x04CF, 0x04C0}, {0x04D1, 0x04D0}, {0x0561, 0x0531}, {0x1E01, 0x1E00},
        {0x1EF9, 0x1EF8}, {0xFF41, 0xFF21},
    };
    for (const Case& c : pairs) {
        EXPECT_EQ(towupper(c.lower), c.upper) << std::hex << int(c.lower);
        EXPECT_EQ(towlower(c.upper), c.lower) << std::hex << int(c.upper);
    }
    // This mapping goes one way: 0x03A3 lowers to the ordinary sigma 0x03C3, not back to 0x03C2.
    // The full-range loop below therefore exempts 0x03C2 from the round trip.
    EXPECT_EQ(towupper(char16_t(0x03C2)), char16_t(0x03A3));  // final sigma
    // Several of these do have a case partner in Unicode, but using it would break the one-to-one
    // mapping. The Kelvin sign 0x212A would lower to ASCII 'k', and dotless i 0x0131 would rise to
    // ASCII 'I', whose lower case is 'i'.
    const char16_t unchanged[] = {u'1', u'_', 0x00D7, 0x00F7, 0x00DF, 0x00B5, 0x0131, 0x0130, 0x017F, 0x212A, 0x4E2D, 0xD800};
    for (char16_t ch : unchanged) {
        EXPECT_EQ(towupper(ch), ch) << std::hex << int(ch);
        EXPECT_EQ(towlower(ch), ch) << std::hex << int(ch);
    }

    // Over the whole unit range: the mapping is one-to-one both ways and never crosses
    // between ASCII and the rest.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from 0xFFFF
        // to 0 and the loop would not end.
        const char16_t ch = static_cast<char16_t>(u);
        const char16_t up = towupper(ch), low = towlower(ch);
        if (up != ch && ch != 0x03C2) {
            EXPECT_EQ(towlower(up), ch) << std::hex << u;
        }
        if (low != ch) {
            EXPECT_EQ(towupper(low), ch) << std::hex << u;
        }
        EXPECT_EQ(up < 0x80, ch < 0x80) << std::hex << u;
        EXPECT_EQ(low < 0x80, ch < 0x80) << std::hex << u;
    }
}

TEST(WideCrt, CharacterClasses) {
    for (char16_t ch : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r', char16_t(0xA0), char16_t(0x2003), char16_t(0x3000)}) {
        EXPECT_TRUE(iswspace(ch)) << std::hex << int(ch);
    }
    // The null unit must not count as space, or a loop skipping blanks would run past the
    // terminator. The zero-width space 0x200B and the byte order mark 0xFEFF are not space either.
    for (char16_t ch : {u'a', u'0', u'\0', char16_t(0x200B), char16_t(0xFEFF)}) EXPECT_FALSE(iswspace(ch)) << std::hex << int(ch);
    EXPECT_TRUE(iswdigit(u'7'));
    // Only ASCII digits qualify; 0x0661 is a digit of the Arabic script.
    EXPECT_FALSE(iswdigit(char16_t(0x0661)));
    EXPECT_TRUE(iswxdigit(u'F'));
    EXPECT_FALSE(iswxdigit(u'g'));
}

TEST(WideCrt, IntegerReadingKeepsTheMicrosoftWidths) {
    struct Case {
        const char16_t* text;
        int base;
        // The result is 32 bits wide even where the host's long has 64, so 2147483648 clamps to
        // INT32_MAX with ERANGE.
        LONG want;
        int used;       // units read
        bool range;     // ERANGE expected
    };
    // The used column shows where reading stops. "0x" without a hex digit yields just the zero,
    // one unit; "09" in base 0 is octal and stops before the 9. With no digits at all, as in "
    // -", the end pointer returns to the very start, before the blanks. An overflowing number is
    // still consumed to its last digit, and bases 1 and 37 read nothing.
    const Case cases[] = {
        {u"  42abc", 10, 42, 4, false}, {u"-0x1A", 16, -26, 5, false}, {u"0x1A", 0, 26, 4, false},
        {u"017", 0, 15, 3, false}, {u"09", 0, 0, 1, false}, {u"+7", 10, 7, 2, false},
        {u"2147483647", 10, INT32_MAX, 10, false}, {u"2147483648", 10, INT32_MAX, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false}, {u"-2147483649", 10, INT32_MIN, 11, true},
        {u"99999999999999999999999", 10, INT32_MAX, 23, true},
        {u"abc", 10, 0, 0, false}, {u"", 10, 0, 0, false}, {u"  -", 10, 0, 0, false},
        {u"0x", 16, 0, 1, false}, {u"0xg", 0, 0, 1, false}, {u"z", 36, 35, 1, false}, {u"12", 1, 0, 0, false},
        {u"12", 37, 0, 0, false}, {u"\u00A012", 10, 12, 3, false},
    };
    for (const Case& c : cases) {
        char16_t* end = nullptr;
        // A successful call does not reset errno, so a leftover ERANGE from an earlier row would
        // spoil the check below.
        errno = 0;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.want) << Utf8Of(c.text);
        EXPECT_EQ(end - c.text, c.used) << Utf8Of(c.text);
        EXPECT_EQ(errno == ERANGE, c.range) << Utf8Of(c.text);
    }

    errno = 0;
    // The minus sign is applied in unsigned 32-bit arithmetic: 0 - 1 gives 4294967295, which is
    // not a range error, as the errno check two lines on confirms.
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295u);
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295u);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wcstoi64(u"-9223372036854775808", nullptr, 10), INT64_MIN);
    EXPECT_EQ(_wcstoi64(u"9223372036854775808", nullptr, 10), INT64_MAX);
    EXPECT_EQ(_wcstoui64(u"ffffffffffffffff", nullptr, 16), UINT64_MAX);
    EXPECT_EQ(_wcstoui64(u"18446744073709551616", nullptr, 10), UINT64_MAX);

    EXPECT_EQ(_wtoi(u"  -12xyz"), -12);
    // Reading is decimal only, so it stops at the 'x' and returns the leading zero.
    EXPECT_EQ(_wtoi(u"0x10"), 0);
    EXPECT_EQ(_wtoi(u"99999999999"), INT_MAX);
    EXPECT_EQ(_wtoi(u"-99999999999"), INT_MIN);
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(_wtoi64(u"12345678901"), 12345678901LL);
    EXPECT_EQ(_wtol(u"3000000000"), INT32_MAX);
}

TEST(WideCrt, FloatingPointReading) {
    struct Case {
        const char16_t* text;
        double want;
        int used;
        bool range;
    };
    // An exponent without digits is given back: "1e+" reads as 1 and uses one unit. "infinit"
    // matches only "inf", three units. The row 0.0000000001e-395 amounts to 1e-405, so underflow
    // has to be judged on the whole number, not on the exponent alone. A comma always ends the
    // number.
    const Case cases[] = {
        {u"1.25", 1.25, 4, false}, {u" -1.5e3x", -1500.0, 7, false}, {u"1e", 1.0, 1, false},
        {u"1e+", 1.0, 1, false}, {u".5", 0.5, 2, false}, {u"5.", 5.0, 2, false}, {u".", 0.0, 0, false},
        {u"-", 0.0, 0, false}, {u"1,25", 1.0, 1, false}, {u"0x1p4", 16.0, 5, false}, {u"0x1.8", 1.5, 5, false},
        {u"0x", 0.0, 1, false}, {u"inf", HUGE_VAL, 3, false}, {u"-Infinity!", -HUGE_VAL, 9, false},
        {u"infinit", HUGE_VAL, 3, false}, {u"1e400", HUGE_VAL, 5, true}, {u"-1e400", -HUGE_VAL, 6, true},
        {u"1e-400", 0.0, 6, true}, {u"0.0000000001e-395", 0.0, 17, true}, {u"4.9e-324", 4.9e-324, 8, false},
        {u"123456789012345678901234567890", 1.2345678901234568e29, 30, false},
    };
    for (const Case& c : cases) {
        char16_t* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstod(c.text, &end), c.want) << Utf8Of(c.text);
        EXPECT_EQ(end - c.text, c.used) << Utf8Of(c.text);
        EXPECT_EQ(errno == ERANGE, c.range) << Utf8Of(c.text);
    }
    char16_t* end = nullptr;
    // NaN compares unequal even to itself, so it needs isnan and cannot be a row of the table
    // above.
    EXPECT_TRUE(std::isnan(wcstod(u"nan(123)x", &end)));
    EXPECT_EQ(std::u16string(end), u"x");
    // An opening parenthesis that is not closed does not belong to the number and stays unread.
    EXPECT_TRUE(std::isnan(wcstod(u"NaN(", &end)));
    EXPECT_EQ(std::u16string(end), u"(");
    EXPECT_EQ(_wtof(u"3.5kg"), 3.5);
    EXPECT_EQ(_wtof(nullptr), 0.0);
}

TEST(WideCrt, IntegerWriting) {
    struct Case {
        int value;
        int radix;
        const char16_t* want;
    };
    // Only radix 10 writes a minus sign. Other radices show the 32-bit pattern, so -1 becomes
    // ffffffff in radix 16.
    const Case cases[] = {
        {-42, 10, u"-42"}, {0, 10, u"0"}, {INT_MIN, 10, u"-2147483648"}, {-1, 16, u"ffffffff"},
        {255, 2, u"11111111"}, {35, 36, u"z"}, {-1, 2, u"11111111111111111111111111111111"},
    };
    for (const Case& c : cases) {
        // The longest result is 32 binary digits, plus the terminator.
        char16_t buffer[33];
        EXPECT_EQ(std::u16string(_itow(c.value, buffer, c.radix)), std::u16string(c.want)) << c.value;
    }
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    // 1234 needs five units with its terminator and leaves an empty string; 123 fits the four
    // units exactly.
    EXPECT_EQ(_itow_s(1234, small, 4, 10), ERANGE);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(_itow_s(123, small, 4, 10), 0);
    EXPECT_EQ(std::u16string(small), u"123");
    EXPECT_EQ(_itow_s(1, small, 4, 1), EINVAL);
    EXPECT_EQ(_itow_s(1, nullptr, 4, 10), EINVAL);
    char16_t wide[24];
    EXPECT_EQ(_i64tow_s(INT64_MIN, wide, 24, 10), 0);
    EXPECT_EQ(std::u16string(wide), u"-9223372036854775808");
    EXPECT_EQ(_ui64tow_s(UINT64_MAX, wide, 24, 16), 0);
    EXPECT_EQ(std::u16string(wide), u"ffffffffffffffff");
}

TEST(WideCrt, SwprintfReportsTextThatDoesNotFit) {
    char16_t buffer[8];
    EXPECT_EQ(swprintf(buffer, 8, u"%d-%s", 12, u"ab"), 5);
    EXPECT_EQ(std::u16string(buffer), u"12-ab");
    // Eight characters need nine units. Unlike the bounded copies above, which empty the buffer on
    // failure, this keeps the first seven characters, terminated, and reports the loss only
    // through -1.
    EXPECT_EQ(swprintf(buffer, 8, u"%s", u"12345678"), -1);
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    // 0.25 is exact in binary and lies midway between 0.2 and 0.3; the tie goes to the even digit.
    EXPECT_EQ(swprintf_s(buffer, u"%.1f", 0.25), 3);
    EXPECT_EQ(std::u16string(buffer), u"0.2");
    EXPECT_EQ(swprintf(buffer, 0, u"x"), -1);
    EXPECT_EQ(swprintf_s(static_cast<char16_t*>(nullptr), 4, u"x"), -1);
}

TEST(WideCrt, SetLocaleRecordsNamesOnly) {
    // Kept as a copy, because a later setlocale call may overwrite the string it returned.
    const std::string processLocale = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"C")), u"C");
    EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, u"French_France.1252")), u"French_France.1252");
    EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, nullptr)), u"French_France.1252");
    EXPECT_EQ(std::u16string(_wsetlocale(LC_CTYPE, nullptr)), u"C");
    // Once the categories differ, a query of LC_ALL lists each one by name. The text is copied
    // because it is needed again after further _wsetlocale calls.
    const std::u16string composite = _wsetlocale(LC_ALL, nullptr);
    EXPECT_EQ(composite, u"LC_COLLATE=C;LC_CTYPE=C;LC_MONETARY=C;LC_NUMERIC=French_France.1252;LC_TIME=C");
    // What a query returned restores the same state.
    _wsetlocale(LC_ALL, u"German");
    // German was set in between, so equality here shows that the composite name was taken apart
    // and applied to each category.
    EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, composite.c_str())), composite);
    EXPECT_EQ(_wsetlocale(12345, u"C"), nullptr);

    // The recorded names must not reach the real C locale. That is why 1.25 is still written with
    // a point below, after a French name was recorded for numbers.
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), processLocale);
    char16_t buffer[16];
    swprintf(buffer, 16, u"%.2f", 1.25);
    EXPECT_EQ(std::u16string(buffer), u"1.25");
    _wsetlocale(LC_ALL, u"C");
}
