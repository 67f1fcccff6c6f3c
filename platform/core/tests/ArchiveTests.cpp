// The archive's byte format against bytes written out by hand: numbers, counts, strings,
// class tags and back references; and its answers to truncated and damaged streams.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "platform/testing/ArchiveBytes.h"
#include "platform/core/Object.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

using Bytes = std::vector<BYTE>;

// "FF FE 41" -> the three bytes.
Bytes hex(std::string_view text) {
    Bytes bytes;
    // Holds the first digit of a pair, or -1 when none is waiting. A single digit left at the end
    // adds no byte.
    int high = -1;
    for (char c : text) {
        int digit;
        // Anything that isn't a hex digit is skipped, even between the two digits of a byte, so
        // blanks only group the text for the reader.
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<BYTE>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

Bytes ascii(std::string_view text) {
    // Adds neither a length nor a null; the expected streams write the length themselves in the
    // hex text before the name.
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    // The left side is a copy, so constants such as kLeafClass can start many streams without
    // being changed.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes repeated(const Bytes& piece, size_t times) {
    Bytes all;
    all.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

using testing_support::loadCause;
using testing_support::stored;

// ---------------------------------------------------------------- classes of the tests

class CArchLeaf : public CObject {
    DECLARE_SERIAL(CArchLeaf)
public:
    // Loading makes the object first and fills it through Serialize, so a serializable class needs
    // a constructor without arguments.
    CArchLeaf() = default;
    explicit CArchLeaf(LONG v) : value(v) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    // Four bytes in the stream: 0x11 appears as "11 00 00 00".
    LONG value = 0;
};
// The 1 is the schema, written as "01 00" in each class record of this class.
IMPLEMENT_SERIAL(CArchLeaf, CObject, 1)

class CArchSubLeaf : public CArchLeaf {
    // Inherits Serialize, so its members take the same bytes as a CArchLeaf's and only the class
    // record tells the two apart.
    DECLARE_SERIAL(CArchSubLeaf)
};
IMPLEMENT_SERIAL(CArchSubLeaf, CArchLeaf, 1)

// Versionable: loads what older schemas stored and remembers which schema it was given.
class CArchTag : public CObject {
    DECLARE_SERIAL(CArchTag)
public:
    CArchTag() = default;
    explicit CArchTag(WORD v) : value(v) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
        } else {
            // Asked twice on purpose: the archive tells the schema once per object, and the tests
            // expect 0xFFFFFFFF from the second call.
            schemaGiven = ar.GetObjectSchema();
            schemaAfter = ar.GetObjectSchema();
            ar >> value;
        }
    }
    WORD value = 0;
    UINT schemaGiven = 0;
    UINT schemaAfter = 0;
};
// The flag lets the class load streams of other schemas; without it a differing schema is refused
// with badSchema, as CArchLeaf shows below.
IMPLEMENT_SERIAL(CArchTag, CObject, VERSIONABLE_SCHEMA | 2)

// Owns its child; its partner is only a reference, possibly to itself.
class CArchNode : public CObject {
    DECLARE_SERIAL(CArchNode)
public:
    // The partner must not be deleted here: it may be the node itself, which would then be
    // destroyed twice.
    ~CArchNode() override { delete child; }
    // Loading has to read child and partner in the order they were stored, since nothing in the
    // stream names the members.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << child << partner;
        else
            ar >> child >> partner;
    }
    CObject* child = nullptr;
    CObject* partner = nullptr;
};
IMPLEMENT_SERIAL(CArchNode, CObject, 1)

class CArchPlain : public CObject {
    // Can be created by name but has no serial schema, which makes it the class that archives must
    // refuse.
    DECLARE_DYNCREATE(CArchPlain)
};
IMPLEMENT_DYNCREATE(CArchPlain, CObject)

// Reads objects until the stream gives out; the cause that stopped it. What was read is freed.
int causeReadingAllObjects(const Bytes& bytes) {
    // A set, because a back reference returns an object already read: in a list it would be
    // deleted twice. A null from the stream does no harm, as deleting null does nothing.
    std::set<CObject*> objects;
    const int cause = loadCause(bytes, [&](CArchive& ar) {
        // There is no other way out than an exception, so each stream passed here must end in one.
        for (;;) objects.insert(ar.ReadObject(nullptr));
    });
    for (CObject* object : objects) delete object;
    return cause;
}

// A class record: the tag FFFF for a class not seen before, schema 1, the name's length 9 and the
// name without a null.
const Bytes kLeafClass = hex("FF FF 01 00 09 00") + ascii("CArchLeaf");
// The same layout with schema 2 and 8 letters. The versionable flag is not in the bytes.
const Bytes kTagClass = hex("FF FF 02 00 08 00") + ascii("CArchTag");

// ---------------------------------------------------------------- numbers

TEST(ArchiveNumbers, EveryTypeHasItsWidthAndLittleEndianBytes) {
    const Bytes bytes = stored([](CArchive& ar) {
        ar << BYTE(0x12) << 'A' << true << false << WORD(0x3456) << short(-2) << u'\u00E9' << -1 << 0x89ABCDEFu
           << 1.0f << -2.0 << LONGLONG(-3) << ULONGLONG(0x0102030405060708ULL);
    });
    // In order: the BYTE, 'A', two one-byte bools, 0x3456 as "56 34", the short -2 as "FE FF", a
    // two-byte char16_t, the int -1 in four bytes, 0x89ABCDEF, then the float, the double and the
    // two 64-bit numbers.
    EXPECT_EQ(bytes, hex("12 41 01 00 56 34 FE FF E9 00 FF FF FF FF EF CD AB 89 00 00 80 3F"
                         "00 00 00 00 00 00 00 C0 FD FF FF FF FF FF FF FF 08 07 06 05 04 03 02 01"));

    BYTE b = 0;
    char c = 0;
    // Preset to the opposite of what the stream holds, so a read that left them alone would be
    // noticed.
    bool t = false, f = true;
    WORD w = 0;
    short s = 0;
    char16_t u = 0;
    int i = 0;
    UINT d = 0;
    float fl = 0;
    double db = 0;
    LONGLONG ll = 0;
    ULONGLONG ull = 0;
    // Here and in the other tests -1 means that the load ended without an archive exception.
    EXPECT_EQ(loadCause(bytes, [&](CArchive& ar) { ar >> b >> c >> t >> f >> w >> s >> u >> i >> d >> fl >> db >> ll >> ull; }), -1);
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(c, 'A');
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(u, u'\u00E9');
    EXPECT_EQ(i, -1);
    EXPECT_EQ(d, 0x89ABCDEFu);
    // Exact comparison is right here: 1.0 and -2.0 have exact binary forms and pass through
    // unchanged.
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(db, -2.0);
    EXPECT_EQ(ll, -3);
    EXPECT_EQ(ull, 0x0102030405060708ULL);
}

TEST(ArchiveNumbers, AnyNonZeroByteReadsAsTrue) {
    bool value = false;
    EXPECT_EQ(loadCause(hex("02"), [&](CArchive& ar) { ar >> value; }), -1);
    EXPECT_TRUE(value);
}

TEST(ArchiveNumbers, ReadingPastTheEndIsEndOfFile) {
    struct Case { const char* bytes; int width; };
    // Each stream is one byte short of its type: 0 bytes for 1, 1 for 2, 3 for 4 and 7 for 8.
    const Case cases[] = {{"", 1}, {"01", 2}, {"01 02 03", 4}, {"01 02 03 04 05 06 07", 8}};
    for (const Case& c : cases) {
        const int cause = loadCause(hex(c.bytes), [&](CArchive& ar) {
            if (c.width == 1) { BYTE v; ar >> v; }
            if (c.width == 2) { WORD v; ar >> v; }
            if (c.width == 4) { DWORD v; ar >> v; }
            if (c.width == 8) { double v; ar >> v; }
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << c.bytes;
    }
}

TEST(ArchiveNumbers, TheWrongDirectionAndAClosedArchiveAreRefused) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    auto causeOf = [](auto action) {
        try {
            action();
        } catch (CArchiveException* e) {
            // The cause is copied before Delete, which frees the exception it is read from.
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    };
    BYTE buffer[4] = {};
    EXPECT_EQ(causeOf([&] { WORD v; storing >> v; }), CArchiveException::writeOnly);
    EXPECT_EQ(causeOf([&] { storing.Read(buffer, 4); }), CArchiveException::writeOnly);
    EXPECT_EQ(causeOf([&] { storing.ReadObject(nullptr); }), CArchiveException::writeOnly);
    storing.Close();
    // Storing is this archive's own direction, so the refusal comes from its being closed, and the
    // cause is genericException rather than a direction error.
    EXPECT_EQ(causeOf([&] { storing << WORD(1); }), CArchiveException::genericException);

    Bytes data = hex("01 02 03 04");
    // The file works on the vector's memory, so `data` has to outlive both it and the archive.
    CMemFile source(data.data(), static_cast<UINT>(data.size()));
    CArchive loading(&source, CArchive::load);
    EXPECT_EQ(causeOf([&] { loading << WORD(1); }), CArchiveException::readOnly);
    EXPECT_EQ(causeOf([&] { loading.Write(buffer, 4); }), CArchiveException::readOnly);
    // A null object could be stored in a storing archive; here the direction alone is refused.
    EXPECT_EQ(causeOf([&] { loading.WriteObject(nullptr); }), CArchiveException::readOnly);
}

// ---------------------------------------------------------------- raw bytes and the buffer

TEST(ArchiveBuffer, BlocksCrossTheBufferInEveryWayAndComeBackWhole) {
    Bytes data(10000);
    // Multiples of 7 alone would repeat every 256 bytes. The added i / 251 shifts each round: byte
    // 0 is 0 and byte 256 is 1793, cut to 1. A block put back 256 bytes off would therefore show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7 + i / 251);
    // A 16-byte buffer: small writes fill it, large ones pass it by.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 16);
        // 5 bytes fit the buffer, 20 exceed the 11 places left in it, and 9975 are many times its
        // size; together they make the 10000.
        ar.Write(data.data(), 5);
        ar.Write(data.data() + 5, 20);
        ar.Write(data.data() + 25, 9975);
        ar.Close();
    }
    ASSERT_EQ(file.GetLength(), data.size());
    // Writing left the position at the end, where the loading archive would find nothing.
    file.SeekToBegin();
    Bytes back(10000);
    CArchive ar(&file, CArchive::load, 16);
    // The three reads take 3 + 30 + 9000 = 9033 bytes, which leaves 967 for the one that asks for
    // 5000.
    EXPECT_EQ(ar.Read(back.data(), 3), 3u);
    EXPECT_EQ(ar.Read(back.data() + 3, 30), 30u);
    EXPECT_EQ(ar.Read(back.data() + 33, 9000), 9000u);
    // Asked for more than is left: the rest, no exception.
    EXPECT_EQ(ar.Read(back.data() + 9033, 5000), 967u);
    EXPECT_EQ(back, data);
    // At the end Read answers 0, where the >> operators throw endOfFile.
    EXPECT_EQ(ar.Read(back.data(), 1), 0u);
}

TEST(ArchiveBuffer, ClosingALoadGivesTheBytesReadAheadBackToTheFile) {
    Bytes data = hex("01 00 02 00 03 00 04 00");
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    {
        CArchive ar(&file, CArchive::load);
        WORD first = 0;
        ar >> first;
        EXPECT_EQ(first, 1);
        // 8 bytes less the 2 of the WORD. What the archive has buffered but not handed out still
        // counts as left.
        EXPECT_EQ(ar.GetBytesLeftToLoad(), 6u);
        ar.Close();
    }
    // Only the two bytes consumed count, so another reader can carry on in the file right behind
    // them.
    EXPECT_EQ(file.GetPosition(), 2u);
}

TEST(ArchiveBuffer, DestroyingAStoringArchiveWritesWhatIsBuffered) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // No Close: leaving the scope has to bring the four bytes to the file.
        ar << DWORD(7);
    }
    EXPECT_EQ(file.GetLength(), 4u);

    CMemFile untouched;
    {
        // With this flag the destructor drops the buffered bytes, so the file stays empty.
        CArchive ar(&untouched, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << DWORD(7);
    }
    EXPECT_EQ(untouched.GetLength(), 0u);
}

// ---------------------------------------------------------------- counts

TEST(ArchiveCounts, EachSizeTakesItsForm) {
    struct Case { ULONGLONG count; const char* bytes; };
    // The largest value of each width is the sign to read the next one. 0xFFFE still fits the
    // word; 0xFFFF means "a DWORD follows" and so has to use the DWORD itself. 0xFFFFFFFF leads on
    // to 8 bytes in the same way.
    const Case cases[] = {
        {0, "00 00"},
        {0xFFFE, "FE FF"},
        {0xFFFF, "FF FF FF FF 00 00"},
        {0x12345678, "FF FF 78 56 34 12"},
        {0xFFFFFFFE, "FF FF FE FF FF FF"},
        {0xFFFFFFFF, "FF FF FF FF FF FF FF FF FF FF 00 00 00 00"},
        {0x100000000ULL, "FF FF FF FF FF FF 00 00 00 00 01 00 00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored([&](CArchive& ar) { ar.WriteCount(c.count); }), hex(c.bytes)) << c.count;
        DWORD_PTR back = 0;
        EXPECT_EQ(loadCause(hex(c.bytes), [&](CArchive& ar) { back = ar.ReadCount(); }), -1);
        EXPECT_EQ(back, c.count);
    }
}

TEST(ArchiveCounts, CutAndImpossibleCountsAreRefused) {
    struct Case { const char* bytes; int cause; };
    // The first three end inside the word, inside the DWORD after one escape, and inside the 8
    // bytes after two, where only four are present.
    const Case cases[] = {
        {"FF", CArchiveException::endOfFile},
        {"FF FF 12 34", CArchiveException::endOfFile},
        {"FF FF FF FF FF FF 01 00 00 00", CArchiveException::endOfFile},
        // A count no array of the system can have.
        {"FF FF FF FF FF FF 00 00 00 00 00 00 00 80", CArchiveException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadCause(hex(c.bytes), [](CArchive& ar) { ar.ReadCount(); }), c.cause) << c.bytes;
}

TEST(ArchiveCounts, ACheckedCountMustFitTheBytesThatRemain) {
    // 3 elements of 4 bytes announced, 12 present.
    const Bytes fits = hex("03 00") + Bytes(12);
    // 3 times 4 bytes is exactly the 12 that remain, so the limit itself is accepted.
    EXPECT_EQ(loadCause(fits, [](CArchive& ar) { EXPECT_EQ(ar.ReadCountChecked(4), 3u); }), -1);
    // A huge count over 11 bytes is refused before anyone allocates for it.
    const Bytes huge = hex("FF FF 00 00 00 10") + Bytes(11);
    // The count is 0x10000000, which at 4 bytes each would be 1 GB.
    EXPECT_EQ(loadCause(huge, [](CArchive& ar) { ar.ReadCountChecked(4); }), CArchiveException::endOfFile);
    // One byte short of the 12 needed is enough to refuse it.
    EXPECT_EQ(loadCause(hex("03 00") + Bytes(11), [](CArchive& ar) { ar.ReadCountChecked(4); }),
              CArchiveException::endOfFile);
}

// ---------------------------------------------------------------- strings

Bytes unitsOf(char16_t unit, size_t count) {
    // Low byte first: 'x' gives "78 00".
    return repeated(Bytes{static_cast<BYTE>(unit & 0xFF), static_cast<BYTE>(unit >> 8)}, count);
}

TEST(ArchiveStrings, EachLengthTakesItsForm) {
    struct Case { int length; const char* prefix; };
    // "FF FE FF" announces UTF-16 text. Lengths up to 254 take one byte, then FF leads to a word
    // and FFFF to a DWORD. The word form stops at 65533: 65534 would be FFFE, the value that marks
    // UTF-16 text, so it takes the DWORD.
    const Case cases[] = {
        {0, "FF FE FF 00"},
        {2, "FF FE FF 02"},
        {254, "FF FE FF FE"},
        {255, "FF FE FF FF FF 00"},
        {65533, "FF FE FF FF FD FF"},
        {65534, "FF FE FF FF FF FF FE FF 00 00"},
        {70000, "FF FE FF FF FF FF 70 11 01 00"},
    };
    for (const Case& c : cases) {
        const CString text(u'x', c.length);
        const Bytes expected = hex(c.prefix) + unitsOf(u'x', static_cast<size_t>(c.length));
        EXPECT_EQ(stored([&](CArchive& ar) { ar << text; }), expected) << c.length;
        // Filled beforehand, so the case of length 0 shows that loading replaces the old text.
        CString back(u"previous");
        EXPECT_EQ(loadCause(expected, [&](CArchive& ar) { ar >> back; }), -1);
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(ArchiveStrings, TextIsStoredAsUtf16Units) {
    // Four characters but five units: U+1F600 is stored as the surrogate pair D83D DE00, and the
    // length in the stream counts units.
    const CString text(u"A\u00E9\u20AC\U0001F600");
    const Bytes expected = hex("FF FE FF 05 41 00 E9 00 AC 20 3D D8 00 DE");
    EXPECT_EQ(stored([&](CArchive& ar) { ar << text; }), expected);
    CString back;
    EXPECT_EQ(loadCause(expected, [&](CArchive& ar) { ar >> back; }), -1);
    EXPECT_EQ(back, text);
}

TEST(ArchiveStrings, NarrowFormsReadAsWindows1252) {
    struct Case { Bytes bytes; CString text; };
    // Without the UTF-16 mark one byte is one character: 0x80 becomes the euro sign. The word "00
    // 01" is length 256, and the last case gives its 5 in a DWORD.
    const Case cases[] = {
        {hex("00"), CString(u"")},
        {hex("03 61 80 63"), CString(u"a\u20ACc")},
        {hex("FF 00 01") + repeated(ascii("b"), 256), CString(u'b', 256)},
        {hex("FF FF FF 05 00 00 00") + ascii("hello"), CString(u"hello")},
    };
    for (const Case& c : cases) {
        CString back(u"previous");
        EXPECT_EQ(loadCause(c.bytes, [&](CArchive& ar) { ar >> back; }), -1);
        EXPECT_EQ(back, c.text);
    }
}

TEST(ArchiveStrings, CutAndDamagedStringsAreRefused) {
    struct Case { Bytes bytes; int cause; };
    // Lengths are checked against what follows: 5 units need 10 bytes and find 4, the narrow 4
    // finds 2, and 0x10000 units find 100. The first two end before any length is read.
    const Case cases[] = {
        {hex("FF FE"), CArchiveException::endOfFile},
        {hex("FF FE FF"), CArchiveException::endOfFile},
        {hex("FF FE FF 05 41 00 42 00"), CArchiveException::endOfFile},
        {hex("04 61 62"), CArchiveException::endOfFile},
        {hex("FF FE FF FF FF FF 00 00 01 00") + unitsOf(u'x', 100), CArchiveException::endOfFile},
        // A 64-bit length announces more than any string holds.
        {hex("FF FE FF FF FF FF FF FF FF FF 01 00 00 00 00 00 00 00 41 00"), CArchiveException::genericException},
        // Lengths of about 4 GB over a few bytes: refused before anything is allocated.
        {hex("FF FE FF FF FF FF FE FF FF 7F 41 00"), CArchiveException::endOfFile},
        {hex("FF FF FF FE FF FF FF 41"), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CString back;
        EXPECT_EQ(loadCause(c.bytes, [&](CArchive& ar) { ar >> back; }), c.cause);
    }
}

// ---------------------------------------------------------------- classes and objects

TEST(ArchiveObjects, NewAndSeenClassesAndObjectsShareOneIndexCounter) {
    CArchLeaf leaf1(0x11), leaf2(0x33);
    CArchTag tag1(0x22);
    // Classes and objects are numbered together from 1. A class is referred to with the top bit
    // set, so "01 80" is class 1 and a new object follows, while "02 00" names object 2 itself and
    // null is 0.
    const Bytes expected = kLeafClass + hex("11 00 00 00")   // class 1, leaf1 2
                           + kTagClass + hex("22 00")          // class 3, tag1 4
                           + hex("01 80 33 00 00 00")          // leaf class, leaf2 5
                           + hex("02 00")                      // leaf1
                           + hex("00 00")                      // null
                           + hex("04 00");                     // tag1
    // The cast gives the null a pointer type, so that << picks the overload for objects.
    EXPECT_EQ(stored([&](CArchive& ar) { ar << &leaf1 << &tag1 << &leaf2 << &leaf1 << static_cast<CObject*>(nullptr) << &tag1; }),
              expected);

    CObject* read[6] = {};
    EXPECT_EQ(loadCause(expected, [&](CArchive& ar) { for (CObject*& object : read) ar >> object; }), -1);
    ASSERT_TRUE(read[0] && read[1] && read[2]);
    ASSERT_TRUE(read[0]->IsKindOf(RUNTIME_CLASS(CArchLeaf)));
    ASSERT_TRUE(read[1]->IsKindOf(RUNTIME_CLASS(CArchTag)));
    ASSERT_TRUE(read[2]->IsKindOf(RUNTIME_CLASS(CArchLeaf)));
    EXPECT_EQ(static_cast<CArchLeaf*>(read[0])->value, 0x11);
    EXPECT_EQ(static_cast<CArchTag*>(read[1])->value, 0x22);
    EXPECT_EQ(static_cast<CArchLeaf*>(read[2])->value, 0x33);
    // Pointers are compared, not values: a back reference must give the same object and not a
    // second copy.
    EXPECT_EQ(read[3], read[0]);
    EXPECT_EQ(read[4], nullptr);
    EXPECT_EQ(read[5], read[1]);
    // Slots 3 and 5 repeat objects 0 and 1 and slot 4 is null, so there are just three objects to
    // free.
    delete read[0];
    delete read[1];
    delete read[2];
}

TEST(ArchiveObjects, AnObjectsClassTakesItsIndexBeforeTheObjectAndTheObjectBeforeItsMembers) {
    auto* node = new CArchNode;
    node->child = new CArchLeaf(0x44);
    // A reference to itself works only if the node has its index before its members are written;
    // otherwise storing it would start the node again.
    node->partner = node;
    const Bytes expected = hex("FF FF 01 00 09 00") + ascii("CArchNode")   // class 1, node 2
                           + kLeafClass + hex("44 00 00 00")               // class 3, leaf 4
                           + hex("02 00");                                  // the node itself
    EXPECT_EQ(stored([&](CArchive& ar) { ar << node; }), expected);
    // Frees the leaf as well, through the node's destructor.
    delete node;

    CArchNode* back = nullptr;
    EXPECT_EQ(loadCause(expected, [&](CArchive& ar) { ar >> back; }), -1);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(static_cast<CArchLeaf*>(back->child)->value, 0x44);
    // The reference is met while the node is still being read, so loading too must enter the
    // object in its table before calling Serialize.
    EXPECT_EQ(back->partner, back);
    delete back;
}

TEST(ArchiveObjects, IndexesFrom0x7FFFTakeTheLongForm) {
    // Leaves take the indexes 2 to 0x7FFF behind their class (1).
    std::vector<CArchLeaf> leaves(0x7FFE);
    // The first takes the class index past 0x7FFF; the second shows how a class is named again
    // once its index needs the long form.
    CArchTag tagA(1), tagB(2);
    const Bytes all = stored([&](CArchive& ar) {
        for (CArchLeaf& leaf : leaves) ar << &leaf;
        ar << &leaves.back() << &tagA << &tagB << &tagA << &leaves.front();
    });
    // The word 0x7FFF says that a 32-bit index follows, which is why index 0x7FFF itself can't be
    // short. In the long form the class flag is bit 31: "00 80 00 80" is class 0x8000. Small
    // indexes such as 2 stay short.
    const Bytes tail = hex("FF 7F FF 7F 00 00")            // the last leaf, object 0x7FFF
                       + kTagClass + hex("01 00")            // class 0x8000, tagA 0x8001
                       + hex("FF 7F 00 80 00 80 02 00")      // class 0x8000 again, tagB 0x8002
                       + hex("FF 7F 01 80 00 00")            // tagA
                       + hex("02 00");                       // the first leaf
    // Has to stop the test here: stepping back further than the vector's start would be undefined.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(Bytes(all.end() - static_cast<long>(tail.size()), all.end()), tail);

    // The five extra slots are for the last leaf again, tagA, tagB, tagA again and the first leaf.
    std::vector<CObject*> read(leaves.size() + 5);
    EXPECT_EQ(loadCause(all, [&](CArchive& ar) { for (CObject*& object : read) ar >> object; }), -1);
    const size_t n = leaves.size();
    EXPECT_EQ(read[n], read[n - 1]);
    ASSERT_TRUE(read[n + 1] && read[n + 2]);
    EXPECT_TRUE(read[n + 2]->IsKindOf(RUNTIME_CLASS(CArchTag)));
    EXPECT_EQ(static_cast<CArchTag*>(read[n + 2])->value, 2);
    EXPECT_EQ(read[n + 3], read[n + 1]);
    EXPECT_EQ(read[n + 4], read[0]);
    // The leaves and the two tags are the distinct objects; slots n, n + 3 and n + 4 only point to
    // them again.
    for (size_t i = 0; i < n; ++i) delete read[i];
    delete read[n + 1];
    delete read[n + 2];
}

TEST(ArchiveObjects, SerializeClassWritesTheClassOnceAndThenItsIndex) {
    const Bytes expected = kLeafClass + hex("01 80");
    EXPECT_EQ(stored([](CArchive& ar) {
                  ar.SerializeClass(RUNTIME_CLASS(CArchLeaf));
                  ar.SerializeClass(RUNTIME_CLASS(CArchLeaf));
              }),
              expected);
    EXPECT_EQ(loadCause(expected, [](CArchive& ar) {
                  ar.SerializeClass(RUNTIME_CLASS(CArchLeaf));
                  EXPECT_EQ(ar.GetObjectSchema(), 1u);
                  // The schema is handed out once; after that the answer is all ones until another
                  // class has been read.
                  EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);
                  EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArchLeaf));
              }),
              -1);
}

TEST(ArchiveObjects, AVersionableClassReadsOtherSchemasAndTellsWhichOnce) {
    // The running class has schema 2; the stream was written with schema 1.
    const Bytes older = hex("FF FF 01 00 08 00") + ascii("CArchTag") + hex("22 00") + hex("01 80 33 00");
    CObject* first = nullptr;
    CObject* second = nullptr;
    EXPECT_EQ(loadCause(older, [&](CArchive& ar) { ar >> first >> second; }), -1);
    ASSERT_TRUE(first && second);
    auto* tag1 = static_cast<CArchTag*>(first);
    auto* tag2 = static_cast<CArchTag*>(second);
    EXPECT_EQ(tag1->schemaGiven, 1u);
    EXPECT_EQ(tag1->schemaAfter, 0xFFFFFFFFu);
    // The second object has no record of its own, so the archive must keep the stream's schema
    // with the class and offer it again for each object.
    EXPECT_EQ(tag2->schemaGiven, 1u);
    EXPECT_EQ(tag2->value, 0x33);
    delete first;
    delete second;
    // The class record holds the low word of the versionable schema.
    EXPECT_EQ(stored([](CArchive& ar) { ar.WriteClass(RUNTIME_CLASS(CArchTag)); }), kTagClass);
}

TEST(ArchiveObjects, ObjectsOfTheRequestedKindOnly) {
    // The name's length 0x0C is the 12 letters of CArchSubLeaf, followed by the inherited LONG.
    const Bytes subLeaf = hex("FF FF 01 00 0C 00") + ascii("CArchSubLeaf") + hex("05 00 00 00");
    CArchLeaf* leaf = nullptr;
    EXPECT_EQ(loadCause(subLeaf, [&](CArchive& ar) { ar >> leaf; }), -1);
    ASSERT_NE(leaf, nullptr);
    // A pointer to the base accepts a derived object, which keeps its own class.
    EXPECT_TRUE(leaf->IsKindOf(RUNTIME_CLASS(CArchSubLeaf)));
    EXPECT_EQ(leaf->value, 5);
    delete leaf;

    CArchSubLeaf* sub = nullptr;
    // The other way round is refused: a CArchLeaf is no CArchSubLeaf.
    EXPECT_EQ(loadCause(kLeafClass + hex("05 00 00 00"), [&](CArchive& ar) { ar >> sub; }), CArchiveException::badClass);
    // The exception comes before the assignment, so the caller's pointer keeps its null.
    EXPECT_EQ(sub, nullptr);
    // A reference to an object read before, of another kind than requested.
    EXPECT_EQ(loadCause(kLeafClass + hex("05 00 00 00 02 00"),
                        [](CArchive& ar) {
                            // This object was read whole and belongs to the test, so it is freed
                            // on the way out; the rethrow lets loadCause see the cause.
                            CObject* first = ar.ReadObject(nullptr);
                            try {
                                ar.ReadObject(RUNTIME_CLASS(CArchTag));
                            } catch (...) {
                                delete first;
                                throw;
                            }
                        }),
              CArchiveException::badClass);
}

TEST(ArchiveObjects, DamagedClassAndObjectReferencesAreRefused) {
    struct Case { const char* what; Bytes bytes; int cause; };
    // After kLeafClass and its value the table holds class 1 and object 2. "05 80" and "09 00"
    // point beyond it, "02 80" asks for object 2 as a class and "01 00" for class 1 as an object.
    // The name with a null would pass for CArchLeaf if the comparison stopped at the null.
    const Case cases[] = {
        {"class index beyond the table", kLeafClass + hex("07 00 00 00") + hex("05 80"), CArchiveException::badIndex},
        {"class index 0", hex("00 80"), CArchiveException::badIndex},
        {"long class index 0", hex("FF 7F 00 00 00 80"), CArchiveException::badIndex},
        {"class index naming an object", kLeafClass + hex("07 00 00 00") + hex("02 80"), CArchiveException::badIndex},
        {"object index naming a class", kLeafClass + hex("07 00 00 00") + hex("01 00"), CArchiveException::badIndex},
        {"object index beyond the table", kLeafClass + hex("07 00 00 00") + hex("09 00"), CArchiveException::badIndex},
        {"long object index beyond the table", hex("FF 7F 00 00 01 00"), CArchiveException::badIndex},
        {"unknown class", hex("FF FF 01 00 09 00") + ascii("CArchLeap") + hex("07 00 00 00"), CArchiveException::badClass},
        {"name of 64 bytes", hex("FF FF 01 00 40 00") + Bytes(64, 'C'), CArchiveException::badClass},
        {"class that is not serializable", hex("FF FF FF FF 0A 00") + ascii("CArchPlain"), CArchiveException::badClass},
        {"name with a null", hex("FF FF 01 00 0A 00") + ascii("CArchLeaf") + hex("00"), CArchiveException::badClass},
        {"schema of a class that is not versionable", hex("FF FF 02 00 09 00") + ascii("CArchLeaf") + hex("07 00 00 00"),
         CArchiveException::badSchema},
        {"cut in the tag", hex("FF"), CArchiveException::endOfFile},
        {"cut in the schema", hex("FF FF 01"), CArchiveException::endOfFile},
        {"cut in the name", hex("FF FF 01 00 09 00") + ascii("CArch"), CArchiveException::endOfFile},
        {"cut in the object", kLeafClass + hex("07 00"), CArchiveException::endOfFile},
        {"cut in a long index", hex("FF 7F 01 00"), CArchiveException::endOfFile},
    };
    // Objects of any class are requested, so badClass can come only from the class record and not
    // from a mismatch with a wanted type.
    for (const Case& c : cases) EXPECT_EQ(causeReadingAllObjects(c.bytes), c.cause) << c.what;
}

TEST(ArchiveObjects, AnObjectWhoseMembersAreCutIsNotLeft) {
    // The node and its child are made, then the stream ends inside the child: both go.
    const Bytes cut = hex("FF FF 01 00 09 00") + ascii("CArchNode") + kLeafClass + hex("44 00");
    // Null at the start, so the check at the end shows that the failed load assigned nothing.
    CArchNode* node = nullptr;
    EXPECT_EQ(loadCause(cut, [&](CArchive& ar) { ar >> node; }), CArchiveException::endOfFile);
    EXPECT_EQ(node, nullptr);
}

TEST(ArchiveObjects, AClassReferenceWhereAnObjectWasExpectedIsABadIndex) {
    // The last word, "02 00", refers to the leaf as an object, while ReadClass expects a class
    // there.
    EXPECT_EQ(loadCause(kLeafClass + hex("07 00 00 00") + hex("02 00"),
                        [](CArchive& ar) {
                            CObject* first = ar.ReadObject(nullptr);
                            try {
                                ar.ReadClass();
                            } catch (...) {
                                delete first;
                                throw;
                            }
                        }),
              CArchiveException::badIndex);
}

TEST(ArchiveObjects, ClassesThatCannotBeSerializedAreNotSupported) {
    CArchPlain plain;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    bool refused = false;
    // This refusal is a CNotSupportedException and not an archive exception with a cause, so it is
    // caught here by its own type.
    try {
        ar << &plain;
    } catch (CNotSupportedException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

}  // namespace
