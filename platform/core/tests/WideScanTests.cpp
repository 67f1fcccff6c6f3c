// swscanf_s / fwscanf_s: counts returned, values stored, sized buffers, C-locale numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/WideScan.h"
#include "platform/core/tests/TextPrinting.h"

// Checks formatted scanning of char16_t strings and of byte streams: the count returned, the
// values stored and the input left over. Destinations are handled by their real type, so an
// integer is cut to the width of its variable and a destination of the wrong kind ends the scan
// unwritten. Text buffers are followed by their size in units. Fields are processed in order and
// the first failure stops the rest, with the count telling how many were assigned.
TEST(WideScan, ReturnsTheFieldsAssignedOrEofBeforeTheFirstConversion) {
    struct Case {
        const char16_t* text;
        const char16_t* format;
        int result;
        int first;
        int second;
    };
    // EOF means that the input ended before any conversion completed; 0 means that text was there
    // but did not match. So "x" against "x%d" gives EOF, while "y5" gives 0. With "%*d %d" on "1"
    // the suppressed field completes, which turns EOF (-1) into 0.
    const Case cases[] = {
        {u"12 34", u"%d %d", 2, 12, 34},
        {u"  -7,+8", u"%d,%d", 2, -7, 8},
        {u"12 abc", u"%d %d", 1, 12, 0},
        {u"12", u"%d %d", 1, 12, 0},       // input ends after one conversion
        {u"abc", u"%d", 0, 0, 0},          // matching failure
        {u"", u"%d", EOF, 0, 0},
        {u"   ", u"%d", EOF, 0, 0},
        {u"x", u"x%d", EOF, 0, 0},         // only a literal before the input ends
        {u"y5", u"x%d", 0, 0, 0},
        {u"5;6", u"%d,%d", 1, 5, 0},
        {u"1 2 3", u"%*d %d %d", 2, 2, 3},
        {u"1", u"%*d %d", EOF + 1, 0, 0},  // a conversion completed, none assigned
        {u"50%7", u"%d%%%d", 2, 50, 7},
        {u"--5", u"%d", 0, 0, 0},
        {u"2147483648", u"%d", 1, INT32_MIN, 0},  // wraps to 32 bits as the runtime does
    };
    for (const Case& c : cases) {
        // Zeroed for every row, so a field that was not assigned shows up as 0 in the expected
        // columns.
        int a = 0, b = 0;
        EXPECT_EQ(swscanf_s(c.text, c.format, &a, &b), c.result) << Utf8Of(c.text) << " / " << Utf8Of(c.format);
        EXPECT_EQ(a, c.first) << Utf8Of(c.text);
        EXPECT_EQ(b, c.second) << Utf8Of(c.text);
    }
    int a = 0;
    EXPECT_EQ(swscanf_s(nullptr, u"%d", &a), EOF);
    EXPECT_EQ(swscanf_s(u"1", nullptr, &a), EOF);
}

TEST(WideScan, IntegerConversionsAndSizes) {
    std::int64_t i64 = 0;
    EXPECT_EQ(swscanf_s(u"-9223372036854775808", u"%I64d", &i64), 1);
    EXPECT_EQ(i64, INT64_MIN);
    std::uint64_t u64 = 0;
    EXPECT_EQ(swscanf_s(u"18446744073709551615", u"%I64u", &u64), 1);
    EXPECT_EQ(u64, UINT64_MAX);
    long long ll = 0;
    unsigned long long ull = 0;
    EXPECT_EQ(swscanf_s(u"-5 7", u"%lld %llu", &ll, &ull), 2);
    EXPECT_EQ(ll, -5);
    EXPECT_EQ(ull, 7u);

    struct Case {
        const char16_t* text;
        const char16_t* format;
        std::int64_t want;
    };
    // The h size cuts the number before it is stored: 70000 - 65536 = 4464, even though the
    // destination has 64 bits. A bare "0x" still counts as a converted zero.
    const Case cases[] = {
        {u"ff", u"%x", 255}, {u"0xFF", u"%x", 255}, {u"0x1A", u"%i", 26}, {u"017", u"%i", 15},
        {u"-12", u"%i", -12}, {u"17", u"%o", 15}, {u"12345", u"%3d", 123}, {u"0x", u"%x", 0},
        {u"42", u"%ld", 42}, {u"70000", u"%hd", 4464},
    };
    for (const Case& c : cases) {
        // Starting with all bits set exposes a store that is too narrow: writing only 32 bits of
        // 255 would leave the upper half set and the comparison would fail.
        std::int64_t value = -1;
        EXPECT_EQ(swscanf_s(c.text, c.format, &value), 1) << Utf8Of(c.text);
        EXPECT_EQ(value, c.want) << Utf8Of(c.text) << " / " << Utf8Of(c.format);
    }

    // The store follows the destination's own width.
    unsigned u = 0;
    short s = 0;
    unsigned char byte = 0;
    EXPECT_EQ(swscanf_s(u"-1 -2 300", u"%u %hd %d", &u, &s, &byte), 3);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(byte, 44);  // 300 cut to 8 bits
    LONG l = 0;
    EXPECT_EQ(swscanf_s(u"-3", u"%ld", &l), 1);
    EXPECT_EQ(l, -3);

    // What a field leaves is there for the next one.
    int first = 0;
    char16_t rest[8] = {};
    // The number ends after the 0 because no hex digit follows the x, so the x is given back and
    // starts the text field.
    EXPECT_EQ(swscanf_s(u"0xg", u"%x%s", &first, rest, 8u), 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(std::u16string(rest), u"xg");
}

TEST(WideScan, FloatingPointInTheCLocale) {
    struct Case {
        const char16_t* text;
        double want;
        const char16_t* rest;
    };
    const Case cases[] = {
        {u"1.25", 1.25, u""}, {u"  -1.5e-3x", -0.0015, u"x"}, {u"1e3", 1000.0, u""}, {u".5", 0.5, u""},
        {u"1e", 1.0, u"e"}, {u"1e+", 1.0, u"e+"}, {u"2.5,7", 2.5, u",7"}, {u"+3.", 3.0, u""},
        {u"0x1p4", 16.0, u""}, {u"1e400", HUGE_VAL, u""},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        char16_t rest[16] = {};
        // The trailing %s collects whatever the number left. With nothing left that field fails,
        // and the count is 1 instead of 2. An overflowing number such as 1e400 still counts as
        // assigned.
        const int n = swscanf_s(c.text, u"%lf%s", &value, rest, 16u);
        EXPECT_EQ(n, c.rest[0] ? 2 : 1) << Utf8Of(c.text);
        EXPECT_EQ(value, c.want) << Utf8Of(c.text);
        EXPECT_EQ(std::u16string(rest), std::u16string(c.rest)) << Utf8Of(c.text);
    }

    float f = 0.0f;
    double d = 0.0;
    // The destination's type decides between float and double here, so %g fills a double without
    // an l.
    EXPECT_EQ(swscanf_s(u"0.1 2.5", u"%f %g", &f, &d), 2);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(d, 2.5);
    double inf = 0.0, nan = 0.0;
    EXPECT_EQ(swscanf_s(u"-Infinity nan", u"%e %E", &inf, &nan), 2);
    EXPECT_EQ(inf, -HUGE_VAL);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(swscanf_s(u".", u"%lf", &d), 0);
    EXPECT_EQ(swscanf_s(u"123456", u"%3lf", &d), 1);
    EXPECT_EQ(d, 123.0);
}

TEST(WideScan, TextFieldsNeedTheirBufferSize) {
    char16_t a[16] = {}, b[16] = {};
    EXPECT_EQ(swscanf_s(u"  hello world", u"%s %s", a, 16u, b, std::size(b)), 2);
    EXPECT_EQ(std::u16string(a), u"hello");
    EXPECT_EQ(std::u16string(b), u"world");

    // A field longer than its buffer empties the buffer and ends the scan.
    char16_t small[3] = {u'z', u'z', u'z'};
    int after = 0;
    // "hello" needs six units with its terminator. Only the first unit of the buffer is cleared,
    // and the 5 is not reached, so after keeps its zero.
    EXPECT_EQ(swscanf_s(u"hello 5", u"%s %d", small, 3u, &after), 0);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(small[1], u'z');
    EXPECT_EQ(after, 0);
    EXPECT_EQ(swscanf_s(u"hi", u"%s", small, 3u), 1);
    EXPECT_EQ(std::u16string(small), u"hi");

    // A buffer without its size is never written.
    char16_t unsized[4] = {u'q', 0};
    EXPECT_EQ(swscanf_s(u"abc", u"%s", unsized), 0);
    EXPECT_EQ(unsized[0], u'q');

    char16_t word[4] = {};
    EXPECT_EQ(swscanf_s(u"abcdef", u"%3s", word, 4u), 1);
    EXPECT_EQ(std::u16string(word), u"abc");

    // %c keeps white space, writes no null, and reads exactly its width.
    char16_t chars[4] = {u'-', u'-', u'-', u'-'};
    EXPECT_EQ(swscanf_s(u" ab", u"%c", chars, 4u), 1);
    EXPECT_EQ(chars[0], u' ');
    EXPECT_EQ(chars[1], u'-');
    EXPECT_EQ(swscanf_s(u"xyz", u"%3c", chars, 4u), 1);
    EXPECT_EQ(std::u16string(chars, 4), u"xyz-");
    // Three units are asked for and the buffer holds two, so the field fails rather than being
    // shortened.
    EXPECT_EQ(swscanf_s(u"xyz", u"%3c", chars, 2u), 0);

    char16_t set[8] = {};
    EXPECT_EQ(swscanf_s(u"abc123", u"%[a-z]", set, 8u), 1);
    EXPECT_EQ(std::u16string(set), u"abc");
    EXPECT_EQ(swscanf_s(u"one,two", u"%[^,]", set, 8u), 1);
    EXPECT_EQ(std::u16string(set), u"one");
    // A closing bracket directly after the opening one is a member of the set, not its end.
    EXPECT_EQ(swscanf_s(u"]]x", u"%[]]", set, 8u), 1);
    EXPECT_EQ(std::u16string(set), u"]]");
    EXPECT_EQ(swscanf_s(u"123", u"%[a-z]", set, 8u), 0);

    // A narrow buffer receives Windows-1252.
    char narrow[8] = {};
    EXPECT_EQ(swscanf_s(u"caf\u00E9\u20AC", u"%S", narrow, 8u), 1);
    // In Windows-1252 U+00E9 is the byte E9 and the euro sign U+20AC is the byte 80.
    EXPECT_EQ(std::string(narrow), "caf\xE9\x80");
}

TEST(WideScan, WrongDestinationsStopTheScan) {
    double d = 0.0;
    int i = 7;
    // An integer conversion does not accept a double, nor %f an int: the scan ends with count 0
    // and the variable keeps its value.
    EXPECT_EQ(swscanf_s(u"5", u"%d", &d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(swscanf_s(u"5.5", u"%f", &i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(swscanf_s(u"1 2", u"%d %d", &i), 1);  // too few destinations
    // A lone % at the end of the format stops the scan but keeps the count reached so far.
    EXPECT_EQ(swscanf_s(u"1", u"%d%", &i), 1);
    int* none = nullptr;
    EXPECT_EQ(swscanf_s(u"1", u"%d", none), 0);
}

TEST(WideScan, CountsUnitsWithPercentN) {
    int value = 0, consumed = -1;
    EXPECT_EQ(swscanf_s(u"  42abc", u"%d%n", &value, &consumed), 1);
    EXPECT_EQ(value, 42);
    // Two blanks and two digits make 4. Storing the position does not add to the returned count,
    // which stays 1.
    EXPECT_EQ(consumed, 4);
}

TEST(WideScan, StreamsKeepWhatTheScanDidNotUse) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The space after \xE9 also ends the hex escape, which would otherwise take in any hex digits
    // that followed.
    std::fputs("12 3.5 caf\xE9 rest", file);
    std::rewind(file);
    int i = 0;
    double d = 0.0;
    char16_t word[8] = {};
    EXPECT_EQ(fwscanf_s(file, u"%d %lf %s", &i, &d, word, 8u), 3);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(std::u16string(word), u"caf\u00E9");
    // The text field ended at this space and put it back, so it is the next byte read from the
    // stream.
    EXPECT_EQ(std::fgetc(file), ' ');
    EXPECT_EQ(fwscanf_s(file, u"%d", &i), 0);
    EXPECT_EQ(std::fgetc(file), 'r');  // the failed field read nothing away
    // The r was taken by fgetc above, so the text field reads "est" and the number then meets the
    // end of the file. One field was already assigned, hence 1 and not EOF; the next call, with
    // nothing left, gives EOF.
    EXPECT_EQ(fwscanf_s(file, u"%s%d", word, 8u, &i), 1);
    EXPECT_EQ(fwscanf_s(file, u"%d", &i), EOF);
    std::fclose(file);
}

TEST(WideScan, NumbersIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // French writes a decimal comma, so a reader that followed the process locale would stop at
    // the point and return 1.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "locale fr_FR.UTF-8 is not installed";
    double d = 0.0;
    const int n = swscanf_s(u"1.25", u"%lf", &d);
    // The locale is restored before the checks, so a failure cannot leave French settings behind
    // for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 1.25);
}
