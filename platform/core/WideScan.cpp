// The swscanf_s / fwscanf_s scanner: walks the format, reads fields from a source of
// UTF-16 units and stores them through the tagged destinations. Numbers are read by the
// same C-locale scanners as wcstol and wcstod.
#include "platform/core/WideScan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"

namespace {

// Units come back from Peek widened to int, 0 to 0xFFFF, so -1 can't collide with one, not even
// U+FFFF.
constexpr int kEnd = -1;

// Units to scan, with as much look-ahead as a number needs.
class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual int Peek() = 0;                                         // next unit or kEnd
    virtual void Advance(std::size_t count) = 0;
    // The result may be shorter than asked, and in the stream source it points into a buffer that
    // later calls change: use it before the next Advance, Peek or Window.
    virtual std::u16string_view Window(std::size_t maxUnits) = 0;   // next units, up to max
    std::size_t Consumed() const { return m_consumed; }

protected:
    // Counts units really taken, which is the value %n stores, so a source must add the clamped
    // count and not the one it was asked for.
    std::size_t m_consumed = 0;
};

class TextSource : public ScanSource {
public:
    explicit TextSource(const char16_t* text) : m_rest(text) {}
    int Peek() override { return m_rest.empty() ? kEnd : m_rest.front(); }
    void Advance(std::size_t count) override {
        // remove_prefix past the end is undefined, so the count is cut to what is left.
        count = std::min(count, m_rest.size());
        m_rest.remove_prefix(count);
        m_consumed += count;
    }
    std::u16string_view Window(std::size_t maxUnits) override { return m_rest.substr(0, maxUnits); }

private:
    std::u16string_view m_rest;
};

// Reads Windows-1252 bytes ahead of need into a buffer; when the scan ends, the stream is
// put back just after the bytes that were used (by seeking, or by returning one byte when
// the stream cannot seek).
class StreamSource : public ScanSource {
public:
    explicit StreamSource(std::FILE* stream) : m_stream(stream) {}
    ~StreamSource() override {
        // One byte gives one unit, so the size of m_ahead is also the number of bytes to step
        // back. On "12 abc" a %d reads all six bytes ahead and uses two; the four left over move
        // the stream back to just after "12".
        if (m_ahead.empty()) return;
        if (std::fseek(m_stream, -static_cast<long>(m_ahead.size()), SEEK_CUR) != 0) {
            std::ungetc(static_cast<unsigned char>(UnitToCp1252(m_ahead.front())), m_stream);
        }
    }
    int Peek() override {
        // Reads a byte only when the buffer is empty, so matching literals and text looks no
        // further than one unit ahead.
        fill(1);
        return m_ahead.empty() ? kEnd : m_ahead.front();
    }
    void Advance(std::size_t count) override {
        fill(count);
        count = std::min(count, m_ahead.size());
        m_ahead.erase(0, count);
        m_consumed += count;
    }
    std::u16string_view Window(std::size_t maxUnits) override {
        // A number without a width asks for SIZE_MAX units; without the cap the whole rest of the
        // stream would be pulled into memory.
        fill(std::min<std::size_t>(maxUnits, kMaxWindow));
        return std::u16string_view(m_ahead).substr(0, maxUnits);
    }

private:
    static constexpr std::size_t kMaxWindow = 4096;  // longest number the stream scan reads

    void fill(std::size_t units) {
        // m_atEnd remembers the end, so a stream that has once answered EOF is not asked again
        // during this scan.
        while (m_ahead.size() < units && !m_atEnd) {
            // The result stays an int until EOF is ruled out; as a byte, 0xFF could not be told
            // from the end.
            const int c = std::fgetc(m_stream);
            if (c == EOF) {
                m_atEnd = true;
                break;
            }
            m_ahead.push_back(Cp1252ToUnit(static_cast<unsigned char>(c)));
        }
    }

    std::FILE* m_stream;
    std::u16string m_ahead;
    bool m_atEnd = false;
};

struct Field {
    bool suppress = false;
    std::size_t width = 0;   // 0: none
    int bits = 32;           // size of the value from the prefix
    bool isLong = false;     // 'l' or 'L' (the only floating prefixes)
    // Stays 0 when the format ends before the conversion letter; Run takes that as a match
    // failure.
    char16_t conversion = 0;
};

// The two failures differ only in finish: running out of input can turn the result into EOF, a
// mismatch can't.
enum class Step { Done, MatchFailure, InputFailure };

// Serves a single scan: Run drives the format, the scan functions take input from the source, and
// m_next walks the arguments alongside. The source is held by reference and must outlive the
// scanner.
class Scanner {
public:
    // With a null argument array the count becomes 0, so nextArg finds nothing and a field that
    // has to be stored ends the scan instead of reading through the null.
    Scanner(ScanSource& source, const ScanArg* args, int count) : m_source(source), m_args(args), m_count(args ? count : 0) {}

    int Run(std::u16string_view format) {
        size_t pos = 0;
        while (pos < format.size()) {
            const char16_t f = format[pos];
            // One white-space unit in the format matches a run of any length in the input, an
            // empty one included, so this step can't fail even at the end of the text.
            if (iswspace(f)) {
                skipSpace();
                ++pos;
                continue;
            }
            if (f != u'%') {
                // The end is tested before the comparison: kEnd differs from every unit and would
                // otherwise count as a mismatch, which never gives EOF.
                if (m_source.Peek() == kEnd) return finish(Step::InputFailure);
                if (m_source.Peek() != f) return finish(Step::MatchFailure);
                m_source.Advance(1);
                ++pos;
                continue;
            }
            Field field;
            pos = parseField(format, pos + 1, field);
            if (field.conversion == 0) return finish(Step::MatchFailure);  // format ends after '%'
            Step step = Step::Done;
            if (field.conversion == u'[') {
                // pos stands just behind the '[' here. The set handed on leaves out both brackets
                // but keeps a leading '^', and the walk resumes after the closing ']'.
                const size_t close = scansetEnd(format, pos);
                if (close == std::u16string_view::npos) return finish(Step::MatchFailure);
                step = scanText(field, format.substr(pos, close - pos));
                pos = close + 1;
            } else {
                step = scanField(field);
            }
            if (step != Step::Done) return finish(step);
        }
        // The format is used up. Input left over is not an error, and a format without assigned
        // fields gives 0.
        return m_assigned;
    }

private:
    int finish(Step step) const {
        // m_converted also counts suppressed fields: "%*d %d" on "5" converts one number, assigns
        // none and then meets the end, so the result is 0 and not EOF.
        if (step == Step::InputFailure && !m_converted) return EOF;
        return m_assigned;
    }

    void skipSpace() {
        while (m_source.Peek() != kEnd && iswspace(static_cast<char16_t>(m_source.Peek()))) m_source.Advance(1);
    }

    // Gives null once the arguments run out. Suppressed fields must not call it, or the later
    // fields would store into the wrong destinations.
    const ScanArg* nextArg() {
        const ScanArg* arg = m_next < m_count ? &m_args[m_next] : nullptr;
        ++m_next;
        return arg;
    }

    // Reads '*', width, size prefix and conversion in that order and returns the position behind
    // the conversion. Each step checks the end first, so pos never passes format.size(), where
    // substr would throw.
    static size_t parseField(std::u16string_view format, size_t pos, Field& field) {
        if (pos < format.size() && format[pos] == u'*') {
            field.suppress = true;
            ++pos;
        }
        while (pos < format.size() && iswdigit(format[pos])) {
            // Capped at 2^30 on each digit, so a long row of digits can't overflow the
            // multiplication. A width of 0 means the same as none.
            field.width = std::min<std::size_t>(field.width * 10 + (format[pos] - u'0'), 1u << 30);
            ++pos;
        }
        const auto startsWith = [&](std::u16string_view s) { return format.substr(pos, s.size()) == s; };
        // The longer prefixes go before the single letters: in "%I64d" the bare 'I' would match
        // otherwise and leave '6' as the conversion.
        if (startsWith(u"I64")) { field.bits = 64; pos += 3; }
        else if (startsWith(u"I32")) { field.bits = 32; pos += 3; }
        else if (startsWith(u"ll")) { field.bits = 64; field.isLong = true; pos += 2; }
        else if (startsWith(u"hh")) { field.bits = 8; pos += 2; }
        else if (pos < format.size()) {
            switch (format[pos]) {
            // A Microsoft `long` has 32 bits, so 'l' leaves the integer size at 32, while 'I',
            // 'j', 'z' and 't' below mean 64.
            case u'l': case u'L': field.isLong = true; field.bits = 32; ++pos; break;
            case u'w': ++pos; break;
            case u'h': field.bits = 16; ++pos; break;
            case u'I': case u'j': case u'z': case u't': field.bits = 64; ++pos; break;
            default: break;
            }
        }
        if (pos < format.size()) field.conversion = format[pos++];
        return pos;
    }

    // The position of the ']' that closes a scanset starting at `pos` (a ']' right after
    // '[' or "[^" belongs to the set).
    static size_t scansetEnd(std::u16string_view format, size_t pos) {
        size_t at = pos;
        // In "%[^]]" the '^' and the first ']' are stepped over and the search finds the second
        // ']', so the set is "^]": anything but a closing bracket.
        if (at < format.size() && format[at] == u'^') ++at;
        if (at < format.size() && format[at] == u']') ++at;
        return format.find(u']', at);
    }

    static bool inScanset(std::u16string_view set, char16_t ch) {
        bool negate = false;
        if (!set.empty() && set.front() == u'^') {
            negate = true;
            set.remove_prefix(1);
        }
        bool found = false;
        for (size_t i = 0; i < set.size() && !found; ++i) {
            // A '-' makes a range only between two members; first or last it stands for itself.
            // The upper end is skipped as already tested, yet it can start the next range: "a-c-e"
            // covers a to c and c to e, so 'd' matches.
            if (i > 0 && i + 1 < set.size() && set[i] == u'-') {
                // Ordering the ends makes "z-a" the same range as "a-z".
                const char16_t low = std::min(set[i - 1], set[i + 1]);
                const char16_t high = std::max(set[i - 1], set[i + 1]);
                found = ch >= low && ch <= high;
                ++i;
            } else {
                found = set[i] == ch;
            }
        }
        return found != negate;
    }

    Step scanField(const Field& field) {
        const char16_t c = field.conversion;
        if (c == u'%') {
            skipSpace();
            if (m_source.Peek() == kEnd) return Step::InputFailure;
            if (m_source.Peek() != u'%') return Step::MatchFailure;
            m_source.Advance(1);
            return Step::Done;
        }
        // Handled before the test for the end, so %n still works when the text is used up. It
        // takes no input and counts neither as assigned nor as converted.
        if (c == u'n') {
            if (!field.suppress && !storeInteger(nextArg(), static_cast<std::uint64_t>(m_source.Consumed()), false, field.bits)) {
                return Step::MatchFailure;
            }
            return Step::Done;
        }
        // Must come before skipSpace: %c and %[ take white space as data, and scanText skips it
        // itself for %s.
        if (c == u'c' || c == u's' || c == u'S' || c == u'C') return scanText(field, {});
        skipSpace();
        if (m_source.Peek() == kEnd) return Step::InputFailure;
        // The width is applied by shortening the window: "%2d" on "1234" sees only "12" and leaves
        // "34" for the next field. White space skipped before it does not count.
        const std::u16string_view window = m_source.Window(field.width ? field.width : SIZE_MAX);
        switch (c) {
        case u'd': return scanInteger(field, window, 10, true);
        // Base 0 lets the text choose: "0x1F" gives 31, "017" gives 15 and "17" gives 17.
        case u'i': return scanInteger(field, window, 0, true);
        case u'u': return scanInteger(field, window, 10, false);
        case u'x': case u'X': return scanInteger(field, window, 16, false);
        case u'o': return scanInteger(field, window, 8, false);
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
            return scanFloat(field, window);
        default: return Step::MatchFailure;
        }
    }

    Step scanInteger(const Field& field, std::u16string_view window, int base, bool isSigned) {
        const ScannedInteger scanned = textScanInteger(window, base);
        if (scanned.length == 0) return Step::MatchFailure;
        // The number is used up before its destination is looked at, so a failed store still
        // leaves the input behind the number.
        m_source.Advance(scanned.length);
        m_converted = true;
        if (field.suppress) return Step::Done;
        // The value (saturated at 64 bits) is cut to the size the prefix names, as the
        // runtime cuts its accumulator: "2147483648" with %d gives INT_MIN.
        std::uint64_t value = scanned.negative ? std::uint64_t(0) - scanned.magnitude : scanned.magnitude;
        // "-1" with %hu becomes 2^64-1 and is cut to 65535. The test for 64 avoids a shift by the
        // full width, which is undefined.
        if (field.bits < 64) value &= (std::uint64_t(1) << field.bits) - 1;
        if (!storeInteger(nextArg(), value, isSigned, field.bits)) return Step::MatchFailure;
        ++m_assigned;
        return Step::Done;
    }

    // Stores a value of `bits` bits into an integer destination of its own width,
    // extending the sign when the conversion is signed.
    static bool storeInteger(const ScanArg* arg, std::uint64_t value, bool isSigned, int bits) {
        // Answers false for a missing, null or non-integer destination, and the callers make that
        // a match failure.
        if (!arg || !arg->Pointer()) return false;
        if (arg->GetKind() != ScanArg::Kind::SignedInteger && arg->GetKind() != ScanArg::Kind::UnsignedInteger) return false;
        // Copies the top bit of the prefix's size upwards: 0xFF from %hhd becomes -1 in a 4-byte
        // int, where %hhu leaves 255.
        if (isSigned && bits < 64 && (value >> (bits - 1)) & 1) value |= ~((std::uint64_t(1) << bits) - 1);
        // The destination's own width decides how many bytes are written, so %d into a 16-bit
        // variable touches two bytes and %hd into an int fills all four.
        switch (arg->Bytes()) {
        case 1: { const std::uint8_t v = static_cast<std::uint8_t>(value); std::memcpy(arg->Pointer(), &v, 1); break; }
        case 2: { const std::uint16_t v = static_cast<std::uint16_t>(value); std::memcpy(arg->Pointer(), &v, 2); break; }
        case 4: { const std::uint32_t v = static_cast<std::uint32_t>(value); std::memcpy(arg->Pointer(), &v, 4); break; }
        case 8: std::memcpy(arg->Pointer(), &value, 8); break;
        default: return false;
        }
        return true;
    }

    Step scanFloat(const Field& field, std::u16string_view window) {
        double value = 0.0;
        // The out-of-range flag is not asked for, so a number too large or too small is stored as
        // textScanDouble returns it and counts as assigned.
        const std::size_t length = textScanDouble(window, value);
        if (length == 0) return Step::MatchFailure;
        m_source.Advance(length);
        m_converted = true;
        if (field.suppress) return Step::Done;
        const ScanArg* arg = nextArg();
        if (!arg || !arg->Pointer()) return Step::MatchFailure;
        // The pointer's type decides between float and double, not an 'l' in the format, so %f
        // into a double stores a full double.
        if (arg->GetKind() == ScanArg::Kind::Double) {
            *static_cast<double*>(arg->Pointer()) = value;
        } else if (arg->GetKind() == ScanArg::Kind::Float) {
            *static_cast<float*>(arg->Pointer()) = static_cast<float>(value);
        } else {
            return Step::MatchFailure;
        }
        ++m_assigned;
        return Step::Done;
    }

    // %s, %c and %[: collects the field, then stores it into the sized buffer.
    Step scanText(const Field& field, std::u16string_view scanset) {
        const char16_t c = field.conversion;
        const bool isChars = c == u'c' || c == u'C';
        const bool isSet = c == u'[';
        if (!isChars && !isSet) skipSpace();
        if (m_source.Peek() == kEnd) return Step::InputFailure;
        // Without a width %c takes exactly one unit, while %s and %[ run until a unit stops them.
        const std::size_t limit = field.width ? field.width : (isChars ? 1 : SIZE_MAX);
        std::u16string units;
        // Units are peeked before they are taken, so the one that ends the field stays in the
        // source for the next step.
        while (units.size() < limit && m_source.Peek() != kEnd) {
            const char16_t ch = static_cast<char16_t>(m_source.Peek());
            if (isSet ? !inScanset(scanset, ch) : (!isChars && iswspace(ch))) break;
            units.push_back(ch);
            m_source.Advance(1);
        }
        // Only a scanset gets here with nothing, when the first unit is outside the set.
        if (units.empty()) return Step::MatchFailure;
        // %c needs its full width: "%3c" on "ab" is an input failure and stores nothing.
        if (isChars && units.size() < limit) return Step::InputFailure;
        m_converted = true;
        if (field.suppress) return Step::Done;
        const ScanArg* buffer = nextArg();
        const ScanArg* size = nextArg();
        // The tag shows whether a size really follows the buffer; without one the room is unknown
        // and nothing may be written.
        if (!buffer || !size || size->GetKind() != ScanArg::Kind::Size || !buffer->Pointer()) return Step::MatchFailure;
        const std::size_t room = size->Size();
        // %s and %[ need one unit more for the null, %c stores none: three letters need room for 4
        // with %s and 3 with %c.
        const std::size_t needed = units.size() + (isChars ? 0 : 1);
        if (buffer->GetKind() == ScanArg::Kind::WideBuffer) {
            char16_t* out = static_cast<char16_t*>(buffer->Pointer());
            if (needed > room) {
                // With a size of 0 not even the null may be written.
                if (room > 0) out[0] = u'\0';
                return Step::MatchFailure;
            }
            units.copy(out, units.size());
            if (!isChars) out[units.size()] = u'\0';
        } else if (buffer->GetKind() == ScanArg::Kind::NarrowBuffer) {
            char* out = static_cast<char*>(buffer->Pointer());
            const std::string bytes = Utf16ToCp1252(units);
            // The room of a narrow buffer counts bytes, so the fit is judged on the converted
            // text.
            const std::size_t neededBytes = bytes.size() + (isChars ? 0 : 1);
            if (neededBytes > room) {
                if (room > 0) out[0] = '\0';
                return Step::MatchFailure;
            }
            bytes.copy(out, bytes.size());
            if (!isChars) out[bytes.size()] = '\0';
        } else {
            return Step::MatchFailure;
        }
        ++m_assigned;
        return Step::Done;
    }

    ScanSource& m_source;
    const ScanArg* m_args;
    int m_count;
    int m_next = 0;
    int m_assigned = 0;
    bool m_converted = false;   // a conversion has completed (assigned or not)
};

}  // namespace

int swscanfPacked(const char16_t* text, const char16_t* format, const ScanArg* args, int count) {
    if (!text || !format) return EOF;
    TextSource source(text);
    return Scanner(source, args, count).Run(format);
}

int fwscanfPacked(std::FILE* stream, const char16_t* format, const ScanArg* args, int count) {
    if (!stream || !format) return EOF;
    StreamSource source(stream);
    // The result is computed before `source` is destroyed, and that destruction puts unused bytes
    // back, so the stream is in place when the caller gets the count.
    return Scanner(source, args, count).Run(format);
}
