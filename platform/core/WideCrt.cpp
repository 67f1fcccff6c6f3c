// Wide C-library stand-ins on char16_t with the Microsoft runtime's "C" locale behaviour:
// comparisons, case mapping, number reading and writing, swprintf and _wsetlocale.
#include "platform/core/WideCrt.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "platform/core/LocaleCategories.h"

namespace {

// One run of the case table: letters [first, last] whose other case lies at `delta`
// (every letter of the run), or which alternate upper/lower in pairs (`pairs`: the upper
// case letter has the parity of `first`).
struct CaseRun {
    char16_t first;
    // Inclusive. In a `pairs` run this is the lower-case half of the last pair, as in
    // 0x0100-0x012F; in a plain run it is the last capital.
    char16_t last;
    int delta;   // lower = upper + delta for plain runs
    bool pairs;
};

// Runs of upper-case letters; sorted by `first`.
constexpr CaseRun kUpperRuns[] = {
    {0x0041, 0x005A, 32, false},   // A-Z
    {0x00C0, 0x00D6, 32, false},   // Latin-1 capitals before the multiplication sign
    {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012F, 1, true},     // Latin Extended-A
    {0x0132, 0x0137, 1, true},
    {0x0139, 0x0148, 1, true},
    {0x014A, 0x0177, 1, true},
    {0x0179, 0x017E, 1, true},
    {0x0182, 0x0185, 1, true},     // Latin Extended-B, the regular pairs
    {0x01A0, 0x01A5, 1, true},
    {0x01CD, 0x01DC, 1, true},
    {0x01DE, 0x01EF, 1, true},
    {0x01F8, 0x021F, 1, true},
    {0x0222, 0x0233, 1, true},
    {0x0246, 0x024F, 1, true},
    {0x0370, 0x0373, 1, true},     // Greek and Coptic
    {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},
    {0x03D8, 0x03EF, 1, true},
    {0x0400, 0x040F, 80, false},   // Cyrillic
    {0x0410, 0x042F, 32, false},
    {0x0460, 0x0481, 1, true},
    {0x048A, 0x04BF, 1, true},
    {0x04C1, 0x04CE, 1, true},
    {0x04D0, 0x052F, 1, true},
    {0x0531, 0x0556, 48, false},   // Armenian
    {0x10A0, 0x10C5, 7264, false}, // Georgian Asomtavruli -> Nuskhuri
    {0x1E00, 0x1E95, 1, true},     // Latin Extended Additional
    {0x1EA0, 0x1EFF, 1, true},
    {0x2C00, 0x2C2F, 48, false},   // Glagolitic
    {0xFF21, 0xFF3A, 32, false},   // fullwidth A-Z
};

// Single pairs that fit no run: {upper, lower}.
constexpr char16_t kUpperLowerPairs[][2] = {
    {0x0178, 0x00FF},  // Y with diaeresis
    {0x0386, 0x03AC}, {0x0388, 0x03AD}, {0x0389, 0x03AE}, {0x038A, 0x03AF},
    {0x038C, 0x03CC}, {0x038E, 0x03CD}, {0x038F, 0x03CE},
    {0x0376, 0x0377}, {0x037F, 0x03F3}, {0x03F7, 0x03F8}, {0x03FA, 0x03FB},
    {0x04C0, 0x04CF},
    {0x0187, 0x0188}, {0x018B, 0x018C}, {0x0191, 0x0192}, {0x0198, 0x0199},
    {0x01A7, 0x01A8}, {0x01AC, 0x01AD}, {0x01AF, 0x01B0}, {0x01B3, 0x01B4},
    {0x01B5, 0x01B6}, {0x01B8, 0x01B9}, {0x01BC, 0x01BD}, {0x01F4, 0x01F5},
    {0x023B, 0x023C}, {0x0241, 0x0242},
};

// Tells whether `ch` is an upper-case letter of the run. In a pairs run only even distances from
// `first` count: 0x0102 is a capital, 0x0103 is not.
bool inRun(const CaseRun& run, char16_t ch) {
    if (ch < run.first || ch > run.last) return false;
    return !run.pairs || ((ch - run.first) % 2 == 0);
}

char16_t toLowerSlow(char16_t ch) {
    for (const CaseRun& run : kUpperRuns) {
        // Relies on kUpperRuns being sorted by `first`: no later run can hold `ch`. Only the run
        // search ends here; the single pairs are still tried, which is how 0x0178, lying between
        // two runs, reaches 0x00FF.
        if (ch < run.first) break;
        if (inRun(run, ch)) return static_cast<char16_t>(ch + run.delta);
    }
    for (const auto& pair : kUpperLowerPairs) {
        if (pair[0] == ch) return pair[1];
    }
    return ch;
}

char16_t toUpperSlow(char16_t ch) {
    // Two lower-case sigmas share one capital. The table maps 0x03A3 to 0x03C3 only, so the final
    // form needs its own line, and lowering the result does not bring 0x03C2 back.
    if (ch == 0x03C2) return 0x03A3;  // final sigma
    // Works backwards: subtract the run's delta and see whether a capital of that run comes out.
    // 0x0451 - 80 = 0x0401 lies in the first Cyrillic run, so that is the answer. There is no
    // early break as in toLowerSlow, because the runs are sorted by their capitals, not by their
    // lower-case letters.
    for (const CaseRun& run : kUpperRuns) {
        const char16_t upper = static_cast<char16_t>(ch - run.delta);
        // The first test rejects characters smaller than delta, for which the subtraction above
        // has wrapped round.
        if (ch >= run.delta && inRun(run, upper)) return upper;
    }
    for (const auto& pair : kUpperLowerPairs) {
        if (pair[1] == ch) return pair[0];
    }
    return ch;
}

// Lets the comparison functions treat a null pointer as an empty text. The length is found by
// looking for the terminator, so a non-null text must have one.
std::u16string_view viewOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Reduces string_view::compare, which promises only the sign of its result, to exactly -1, 0 or 1.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int digitValue(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'z') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'Z') return ch - u'A' + 10;
    // Larger than the highest base, 36, so a caller's `digit < base` test fails for anything that
    // is not an ASCII letter or digit.
    return 99;
}

char16_t asciiLower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

// Only `text` is folded, so `word` must be given in lower case.
bool startsWithNoCase(std::u16string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (asciiLower(text[i]) != static_cast<char16_t>(word[i])) return false;
    }
    return true;
}

// Skips white space and reads an integer for the strtol family; `text` null reads nothing.
ScannedInteger scanIntegerAfterSpace(const char16_t* text, int base, const char16_t*& end) {
    // Stays at the start of the text, before any white space, unless a number is read. That is how
    // a caller tells "nothing converted" from a real 0. For "  12x" it ends on the 'x'.
    end = text;
    if (!text || base < 0 || base == 1 || base > 36) return {};
    const char16_t* p = text;
    while (*p && iswspace(*p)) ++p;
    ScannedInteger scanned = textScanInteger(viewOf(p), base);
    if (scanned.length > 0) end = p + scanned.length;
    return scanned;
}

template <typename Signed>
Signed clampSigned(const ScannedInteger& s) {
    // The negative side reaches one further than this. For a 32-bit type 2147483648 is too large
    // as a positive number, but with a minus sign it is exactly the minimum.
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max());
    if (!s.negative) {
        if (s.overflow || s.magnitude > maxPositive) {
            errno = ERANGE;
            return std::numeric_limits<Signed>::max();
        }
        return static_cast<Signed>(s.magnitude);
    }
    if (s.overflow || s.magnitude > maxPositive + 1) {
        errno = ERANGE;
        return std::numeric_limits<Signed>::min();
    }
    // Negating in unsigned arithmetic and then converting also works for the minimum, whose
    // magnitude has no positive counterpart in the signed type.
    return static_cast<Signed>(std::uint64_t(0) - s.magnitude);
}

// The strtoul rule: a negative number is the negation of its magnitude in the unsigned
// type; a magnitude beyond the type gives the maximum.
template <typename Unsigned>
Unsigned clampUnsigned(const ScannedInteger& s) {
    constexpr std::uint64_t maxValue = std::numeric_limits<Unsigned>::max();
    if (s.overflow || s.magnitude > maxValue) {
        errno = ERANGE;
        return std::numeric_limits<Unsigned>::max();
    }
    const Unsigned value = static_cast<Unsigned>(s.magnitude);
    // "-1" therefore gives the type's maximum without touching errno, while a magnitude that is
    // too large gives the same value with ERANGE.
    return s.negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
}

// Shared by the integer-to-text functions. The sign is passed separately, so the magnitude of the
// most negative value fits too.
errno_t unsignedToText(std::uint64_t magnitude, bool negative, char16_t* buffer, std::size_t size, int radix) {
    if (!buffer || size == 0) return EINVAL;
    // Done before the other checks, so that a bad radix or a buffer that is too small leaves an
    // empty text rather than old contents.
    buffer[0] = u'\0';
    if (radix < 2 || radix > 36) return EINVAL;
    // The longest result is 64 binary digits; a sign still fits beside them.
    char16_t digits[66];
    int count = 0;
    // Digits come out lowest first and are reversed into the buffer below. The do-while makes zero
    // produce one digit, "0".
    do {
        const int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
        digits[count++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    if (negative) digits[count++] = u'-';
    // Counts the terminator: "-5" needs a size of at least 3. Nothing but the empty text has been
    // written by then.
    if (static_cast<std::size_t>(count) + 1 > size) return ERANGE;
    for (int i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
    buffer[count] = u'\0';
    return 0;
}

}  // namespace

std::size_t u16len(const char16_t* text) { return viewOf(text).size(); }

// Compares by 16-bit unit value, without regard to case or language. Null equals the empty text.
int wcscmp(const char16_t* a, const char16_t* b) { return sign(viewOf(a).compare(viewOf(b))); }

// substr cuts at the end of a shorter text, so a large `count` is fine. Both texts must still be
// terminated even when `count` is small, since viewOf measures them whole.
int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count) {
    return sign(viewOf(a).substr(0, count).compare(viewOf(b).substr(0, count)));
}

int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count) {
    const std::u16string_view x = viewOf(a), y = viewOf(b);
    for (std::size_t i = 0; i < count; ++i) {
        // Beyond its end a text reads as zero, so a shorter text sorts before a longer one that
        // starts with it. Folding to lower case also fixes where the characters between 'Z' and
        // 'a' fall: '_' (0x5F) sorts before "A", which is compared as 0x61.
        const char16_t cx = i < x.size() ? towlower(x[i]) : u'\0';
        const char16_t cy = i < y.size() ? towlower(y[i]) : u'\0';
        if (cx != cy) return cx < cy ? -1 : 1;
        // Both texts ended together. This also ends the loop for _wcsicmp, whose count is
        // SIZE_MAX.
        if (cx == u'\0') return 0;
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, SIZE_MAX); }
int wcscoll(const char16_t* a, const char16_t* b) { return wcscmp(a, b); }
int _wcsicoll(const char16_t* a, const char16_t* b) { return _wcsicmp(a, b); }

// On failure the destination becomes an empty text, provided it exists and has room for one unit;
// a text that is too long is not cut to fit.
errno_t wcscpy_s(char16_t* destination, std::size_t size, const char16_t* source) {
    if (!destination || size == 0) return EINVAL;
    destination[0] = u'\0';
    if (!source) return EINVAL;
    const std::u16string_view text(source);
    // `>=` keeps one unit for the terminator: a size of 4 takes "abc" but not "abcd".
    if (text.size() >= size) return ERANGE;
    text.copy(destination, text.size());
    destination[text.size()] = u'\0';
    return 0;
}

// Unlike a plain append, a failure also discards the text already in the destination, including
// when `source` is null.
errno_t wcscat_s(char16_t* destination, std::size_t size, const char16_t* source) {
    if (!destination || size == 0) return EINVAL;
    std::size_t length = 0;
    while (length < size && destination[length] != u'\0') ++length;
    if (length == size || !source) {  // no terminated text to append to
        destination[0] = u'\0';
        return EINVAL;
    }
    const std::u16string_view text(source);
    // `size` is that of the whole buffer, not of the free part. With size 6 and "abc" in place,
    // "de" makes 5 and fits, while "def" makes 6 and gives ERANGE.
    if (length + text.size() >= size) {
        destination[0] = u'\0';
        return ERANGE;
    }
    text.copy(destination + length, text.size());
    destination[length + text.size()] = u'\0';
    return 0;
}

const char16_t* wcschr(const char16_t* text, char16_t ch) {
    if (!text) return nullptr;
    for (;; ++text) {
        // Tested before the end of the text, so searching for 0 gives the position of the
        // terminator.
        if (*text == ch) return text;
        if (*text == u'\0') return nullptr;
    }
}

const char16_t* wcsrchr(const char16_t* text, char16_t ch) {
    if (!text) return nullptr;
    const char16_t* found = nullptr;
    for (;; ++text) {
        // The match is noted before the end check, so here too a search for 0 answers the
        // terminator.
        if (*text == ch) found = text;
        if (*text == u'\0') return found;
    }
}

const char16_t* wcsstr(const char16_t* text, const char16_t* what) {
    if (!text) return nullptr;
    const std::u16string_view haystack(text);
    // An empty or null `what` is found at position 0, so the answer is `text` itself.
    const size_t at = haystack.find(viewOf(what));
    return at == std::u16string_view::npos ? nullptr : text + at;
}

char16_t towupper(char16_t ch) {
    // ASCII is settled here without walking the tables; toUpperSlow sees only 0x80 and above. A
    // character without a counterpart comes back unchanged.
    if (ch < 0x80) return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
    return toUpperSlow(ch);
}

char16_t towlower(char16_t ch) {
    if (ch < 0x80) return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    return toLowerSlow(ch);
}

int iswspace(char16_t ch) {
    if (ch < 0x80) return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
    return ch == 0x85 || ch == 0xA0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

// ASCII digits only. Digits of other scripts, such as the fullwidth ones, do not count, which
// matches what digitValue can convert.
int iswdigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
int iswxdigit(char16_t ch) { return digitValue(ch) < 16; }

// Reads sign, prefix and digits from the very start of `text`; white space is the caller's
// business. `length` includes the sign and prefix, and 0 means that no number was found. The
// magnitude is kept apart from the sign, so that each caller can apply the limits of its own type.
ScannedInteger textScanInteger(std::u16string_view text, int base) {
    ScannedInteger result;
    if (base < 0 || base == 1 || base > 36) return result;
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        result.negative = text[pos] == u'-';
        ++pos;
    }
    const bool hexPrefix = pos + 1 < text.size() && text[pos] == u'0' && asciiLower(text[pos + 1]) == u'x';
    // The prefix counts only when a hex digit follows. In "0xg" just the "0" is read, giving
    // length 1, and the 'x' is left to the caller.
    if ((base == 0 || base == 16) && hexPrefix && pos + 2 < text.size() && digitValue(text[pos + 2]) < 16) {
        base = 16;
        pos += 2;
    } else if (base == 0) {
        // The leading 0 is not skipped, as it is a valid octal digit. So a lone "0" still counts
        // as a number, "010" gives 8, and "08" gives 0 with length 1.
        base = pos < text.size() && text[pos] == u'0' ? 8 : 10;
    }
    const size_t firstDigit = pos;
    const std::uint64_t limit = UINT64_MAX / static_cast<unsigned>(base);
    for (; pos < text.size(); ++pos) {
        const int d = digitValue(text[pos]);
        if (d >= base) break;
        // The first test makes sure that the product cannot wrap, which the second needs in order
        // to compare it. For base 10, 18446744073709551615 still fits and 18446744073709551616
        // overflows.
        if (result.magnitude > limit || result.magnitude * base > UINT64_MAX - static_cast<unsigned>(d)) {
            result.overflow = true;
            // The loop goes on after an overflow, so `length` covers all the digits and the end
            // pointer lands behind the whole number.
            result.magnitude = UINT64_MAX;
        } else if (!result.overflow) {
            result.magnitude = result.magnitude * base + static_cast<unsigned>(d);
        }
    }
    // A fresh result drops the sign already noted, so a lone "-" or "+" counts as no number at
    // all.
    if (pos == firstDigit) return ScannedInteger{};
    result.length = pos;
    return result;
}

// Returns how many units the number takes, or 0 when there is none, in which case `value` is left
// alone. It skips no white space. The accepted part is copied to plain ASCII for std::from_chars,
// which does not depend on the C library's locale.
std::size_t textScanDouble(std::u16string_view text, double& value, bool* outOfRange) {
    if (outOfRange) *outOfRange = false;
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    const std::u16string_view rest = text.substr(pos);
    if (startsWithNoCase(rest, "inf")) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        // Anything short of the full word takes only three units: "infinit" is read as "inf" with
        // "init" left over.
        return pos + (startsWithNoCase(rest, "infinity") ? 8 : 3);
    }
    if (startsWithNoCase(rest, "nan")) {
        size_t length = 3;
        if (length < rest.size() && rest[length] == u'(') {
            size_t close = length + 1;
            while (close < rest.size() && (digitValue(rest[close]) < 36 || rest[close] == u'_')) ++close;
            // The bracketed part belongs to the number only when it is closed. "nan(12)" takes 7
            // units, "nan(12" takes 3.
            if (close < rest.size() && rest[close] == u')') length = close + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return pos + length;
    }

    const bool hex = rest.size() >= 2 && rest[0] == u'0' && asciiLower(rest[1]) == u'x';
    const int radix = hex ? 16 : 10;
    // The "0x" is left out of `ascii`, because from_chars does not accept a prefix in hex format.
    size_t at = hex ? 2 : 0;
    // The longest prefix that forms a number: digits, a point, digits, and an exponent
    // only when digits follow it.
    std::string ascii;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers and "." alone is not.
    size_t digits = 0;
    for (; at < rest.size() && digitValue(rest[at]) < radix; ++at, ++digits) ascii.push_back(static_cast<char>(rest[at]));
    if (at < rest.size() && rest[at] == u'.') {
        ascii.push_back('.');
        for (++at; at < rest.size() && digitValue(rest[at]) < radix; ++at, ++digits) ascii.push_back(static_cast<char>(rest[at]));
    }
    if (digits == 0) {
        if (hex) {  // "0x" without digits is the number 0 followed by 'x'
            value = negative ? -0.0 : 0.0;
            return pos + 1;
        }
        return 0;
    }
    const char16_t expLetter = hex ? u'p' : u'e';
    if (at < rest.size() && asciiLower(rest[at]) == expLetter) {
        size_t e = at + 1;
        // Collected apart from `ascii` and added only once a digit has been seen. In "1e+" the
        // exponent is dropped and the length is 1, so the 'e' stays unread.
        std::string exponent(1, static_cast<char>(expLetter));
        if (e < rest.size() && (rest[e] == u'+' || rest[e] == u'-')) exponent.push_back(static_cast<char>(rest[e++]));
        if (e < rest.size() && iswdigit(rest[e])) {
            while (e < rest.size() && iswdigit(rest[e])) exponent.push_back(static_cast<char>(rest[e++]));
            ascii += exponent;
            at = e;
        }
    }
    double magnitude = 0.0;
    const std::chars_format style = hex ? std::chars_format::hex : std::chars_format::general;
    const std::from_chars_result r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude, style);
    // from_chars reports values that are too large and too small with the same code and leaves
    // `magnitude` unset, so the direction has to be worked out from the text.
    if (r.ec == std::errc::result_out_of_range) {
        if (outOfRange) *outOfRange = true;
        // Too large or too small: decide by the position of the first significant digit.
        long long scale = 0;
        const size_t point = ascii.find('.');
        const size_t expAt = ascii.find(static_cast<char>(expLetter));
        const std::string mantissa = ascii.substr(0, expAt);
        const size_t firstSignificant = mantissa.find_first_not_of("0.");
        if (firstSignificant != std::string::npos) {
            const long long intDigits = static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
            // Place of the first significant digit relative to the point. "1" gives 1 - 0 = 1.
            // "0.001" gives 1 - 4 + 1 = -2, the added 1 making up for the point itself, which
            // takes up a position in the string.
            scale = intDigits - static_cast<long long>(firstSignificant) - (point != std::string::npos && firstSignificant > point ? -1 : 0);
        }
        if (expAt != std::string::npos) scale += std::strtoll(ascii.c_str() + expAt + 1, nullptr, 10) / (hex ? 4 : 1);
        magnitude = scale > 0 ? HUGE_VAL : 0.0;
    }
    // The sign is applied last, so "-0" and a negative number too small to represent both give
    // -0.0.
    value = negative ? -magnitude : magnitude;
    return pos + at;
}

// Returns 0 both for the number 0 and for no number; `end` tells them apart. errno is set only
// when the value is clamped and is never cleared, so a caller that checks it must reset it first.
LONG wcstol(const char16_t* text, char16_t** end, int base) {
    const char16_t* stop = nullptr;
    const ScannedInteger s = scanIntegerAfterSpace(text, base, stop);
    if (end) *end = const_cast<char16_t*>(stop);
    return s.length ? clampSigned<LONG>(s) : 0;
}

// Takes a minus sign as well; clampUnsigned wraps the value into the unsigned range.
ULONG wcstoul(const char16_t* text, char16_t** end, int base) {
    const char16_t* stop = nullptr;
    const ScannedInteger s = scanIntegerAfterSpace(text, base, stop);
    if (end) *end = const_cast<char16_t*>(stop);
    return s.length ? clampUnsigned<ULONG>(s) : 0;
}

std::int64_t _wcstoi64(const char16_t* text, char16_t** end, int base) {
    const char16_t* stop = nullptr;
    const ScannedInteger s = scanIntegerAfterSpace(text, base, stop);
    if (end) *end = const_cast<char16_t*>(stop);
    return s.length ? clampSigned<std::int64_t>(s) : 0;
}

std::uint64_t _wcstoui64(const char16_t* text, char16_t** end, int base) {
    const char16_t* stop = nullptr;
    const ScannedInteger s = scanIntegerAfterSpace(text, base, stop);
    if (end) *end = const_cast<char16_t*>(stop);
    return s.length ? clampUnsigned<std::uint64_t>(s) : 0;
}

double wcstod(const char16_t* text, char16_t** end) {
    // Set first, so that both early returns report that nothing was read.
    if (end) *end = const_cast<char16_t*>(text);
    if (!text) return 0.0;
    const char16_t* p = text;
    while (*p && iswspace(*p)) ++p;
    double value = 0.0;
    bool outOfRange = false;
    const std::size_t length = textScanDouble(viewOf(p), value, &outOfRange);
    if (length == 0) return 0.0;
    // The value is still returned: an infinity when too large, a zero when too small, each with
    // its sign.
    if (outOfRange) errno = ERANGE;
    if (end) *end = const_cast<char16_t*>(p + length);
    return value;
}

int _wtoi(const char16_t* text) {
    const char16_t* stop = nullptr;
    const ScannedInteger s = scanIntegerAfterSpace(text, 10, stop);
    // Out-of-range text is clamped: "99999999999" gives the largest int and sets ERANGE.
    return s.length ? clampSigned<int>(s) : 0;
}

std::int64_t _wtoi64(const char16_t* text) { return _wcstoi64(text, nullptr, 10); }
LONG _wtol(const char16_t* text) { return wcstol(text, nullptr, 10); }
double _wtof(const char16_t* text) { return wcstod(text, nullptr); }

char16_t* _itow(int value, char16_t* buffer, int radix) {
    // 33 is the longest result, 32 binary digits and the terminator. The real size of `buffer` is
    // unknown here, so the caller must provide room for the text its radix can produce. A bad
    // radix leaves the buffer empty.
    _itow_s(value, buffer, 33, radix);
    return buffer;
}

errno_t _itow_s(int value, char16_t* buffer, std::size_t size, int radix) {
    // Only base 10 has a sign; other bases show the 32-bit pattern.
    const bool negative = radix == 10 && value < 0;
    // The 32-bit cast stops a negative value from being widened with its sign: -1 in base 16 gives
    // "ffffffff", not sixteen digits. In base 10 the value is widened before it is negated, so the
    // smallest int works too.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::int64_t>(value) : static_cast<std::uint32_t>(value);
    return unsignedToText(magnitude, negative, buffer, size, radix);
}

errno_t _i64tow_s(std::int64_t value, char16_t* buffer, std::size_t size, int radix) {
    // As in _itow_s, only base 10 shows a sign; in other bases -1 appears as the full 64-bit
    // pattern.
    const bool negative = radix == 10 && value < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return unsignedToText(magnitude, negative, buffer, size, radix);
}

errno_t _ui64tow_s(std::uint64_t value, char16_t* buffer, std::size_t size, int radix) {
    return unsignedToText(value, false, buffer, size, radix);
}

int swprintfPacked(char16_t* buffer, std::size_t count, const char16_t* format, const FormatArg* args, int argCount) {
    if (!buffer || count == 0) return -1;
    // The text is complete before the buffer is written, so an argument may point into `buffer`.
    const std::u16string text = FormatUnits(format, args, argCount);
    const bool fits = text.size() < count;
    // A text that is too long is cut, not dropped: with count 4, "12345" leaves "123" and returns
    // -1. The buffer is terminated either way.
    const std::size_t n = fits ? text.size() : count - 1;
    text.copy(buffer, n);
    buffer[n] = u'\0';
    return fits ? static_cast<int>(n) : -1;
}

namespace {

struct LocaleNames {
    // Guards `names`, which all threads share. _wsetlocale holds it from the first change until
    // its answer has been built.
    std::mutex lock;
    // Indexed like kLocaleCategories. The number of initialisers has to follow
    // kLocaleCategoryCount: a category without one would start with an empty name instead of "C".
    std::u16string names[kLocaleCategoryCount] = {u"C", u"C", u"C", u"C", u"C"};
};

LocaleNames& localeNames() {
    static LocaleNames names;
    return names;
}

std::u16string environmentLocale(const char* variable) {
    const char* value = localeFromEnvironment(variable);
    if (!value) return u"C";
    std::u16string result;
    // The cast to unsigned char keeps bytes above 0x7F from being extended with their sign: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (const char* p = value; *p; ++p) result.push_back(static_cast<unsigned char>(*p));
    return result;
}

// Applies "LC_X=name;LC_Y=name" to the categories it names; false when it is not such a text.
bool applyComposite(LocaleNames& names, std::u16string_view text) {
    // Without '=' the text is a plain locale name, which the caller then gives to all categories.
    if (text.find(u'=') == std::u16string_view::npos) return false;
    while (!text.empty()) {
        // For the last part find gives npos, and min turns that into the end of the text.
        const size_t end = std::min(text.find(u';'), text.size());
        const std::u16string_view part = text.substr(0, end);
        const size_t eq = part.find(u'=');
        if (eq == std::u16string_view::npos) return false;
        bool known = false;
        for (int i = 0; i < kLocaleCategoryCount; ++i) {
            if (part.substr(0, eq) == kLocaleCategories[i].name) {
                // Stored at once, so parts before a bad one have already taken effect when false
                // is returned. _wsetlocale then overwrites every category, so none of them remain.
                names.names[i] = std::u16string(part.substr(eq + 1));
                known = true;
            }
        }
        if (!known) return false;
        // Steps over the ';' when there is one. A trailing ';' leaves an empty text, which ends
        // the loop normally.
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
    return true;
}

}  // namespace

// Records names and reports them; it does not check that a locale of that name exists. A null
// `locale` only asks, an empty one takes the names from the environment, and any other text is
// stored.
char16_t* _wsetlocale(int category, const char16_t* locale) {
    // One per thread, because the returned pointer is used after the lock is released. It stays
    // valid until the same thread calls again, so a caller who wants to restore a locale later
    // must copy the text.
    thread_local std::u16string answer;
    LocaleNames& names = localeNames();
    std::lock_guard<std::mutex> guard(names.lock);
    const int index = localeCategoryIndex(category);
    // Must come before `index` is used. LC_ALL has its own branches below and does not use the
    // index.
    if (category != LC_ALL && index < 0) return nullptr;
    if (locale) {
        const std::u16string_view requested(locale);
        if (category == LC_ALL) {
            if (!applyComposite(names, requested)) {
                for (int i = 0; i < kLocaleCategoryCount; ++i) {
                    // Looked up per category, since each has an environment variable of its own
                    // and the results can differ.
                    names.names[i] = requested.empty() ? environmentLocale(kLocaleCategories[i].variable) : std::u16string(requested);
                }
            }
        } else {
            names.names[index] = requested.empty() ? environmentLocale(kLocaleCategories[index].variable) : std::u16string(requested);
        }
    }
    // For LC_ALL the answer describes all categories together, and applyComposite can read the
    // "name=value" form back, which lets a caller save and restore the whole state.
    answer = category == LC_ALL ? compositeLocaleName(names.names) : names.names[index];
    return answer.data();
}
