// Property bag: record layout and order, typed getters on records of other kinds and sizes,
// texts, copies and merges, IsEqual, ChangeID, nested bags and stored objects.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/core/Collections.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

using bag_test::Bytes;
using bag_test::idsInOrder;
using bag_test::intOf;
using bag_test::ProbeBag;
using bag_test::rawBlock;

namespace {

// Turns an offset in the bag's raw block into the absolute address that a record's link holds. The
// result holds only while the block stays where it is, so take it after the last change to the
// bag.
std::uint64_t addressOf(const CCustomData& bag, UINT offset) {
    UINT size = 0;
    return reinterpret_cast<std::uintptr_t>(static_cast<const BYTE*>(bag.GetData(size)) + offset);
}

}  // namespace

// --- layout ------------------------------------------------------------------------------

TEST(CustomDataLayout, RecordsLieBackToBackWithLinksToTheNext) {
    CCustomData bag;
    bag.SetInt('DGXP', 5);
    bag.SetString('NAME', u"ab");
    bag.SetBinary('BYTE', "\x01\x02\x03", 3);

    // Each record is a 20-byte header (link 8, id 4, size 4, kind 4) and its data. The int ends at
    // 20 + 4 = 24. The text takes three UTF-16 units with its terminator, 6 bytes, so the third
    // record starts at 24 + 20 + 6 = 50. The last link is 0.
    Bytes expected;
    expected.u64(addressOf(bag, 24)).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0});
    expected.u64(addressOf(bag, 50)).text("EMAN").u32(6).text("CINU").raw({'a', 0, 'b', 0, 0, 0});
    expected.u64(0).text("ETYB").u32(3).text("NIB ").raw({1, 2, 3});
    EXPECT_EQ(rawBlock(bag), expected.vec());
}

TEST(CustomDataLayout, SameSizeStaysInPlaceOtherSizeMovesToTheEnd) {
    CCustomData bag;
    bag.SetInt('AAAA', 1);
    bag.SetString('BBBB', u"x");
    bag.SetInt('CCCC', 3);

    // Order matters here: these writes must leave the positions alone, and the later ones must
    // move records, so the id list is checked between the steps.
    bag.SetInt('AAAA', 7);        // same size
    bag.SetString('BBBB', u"y");  // same size, other text
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'AAAA', 'BBBB', 'CCCC'}));
    EXPECT_EQ(intOf(bag, 'AAAA'), 7);

    // The text grows from 4 to 14 bytes (seven UTF-16 units with the terminator), so the record
    // leaves the middle and is appended behind 'CCCC'.
    bag.SetString('BBBB', u"longer");
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'AAAA', 'CCCC', 'BBBB'}));
    bag.SetUInt('AAAA', 9);  // another kind of the same size keeps the place and takes the kind
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'AAAA', 'CCCC', 'BBBB'}));
    EXPECT_EQ(bag.GetDataKindOf('AAAA'), UINT('UINT'));
    // A double needs 8 bytes where the record had 4, so this record moves as well.
    bag.SetDouble('AAAA', 2.5);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'CCCC', 'BBBB', 'AAAA'}));

    CString text;
    EXPECT_EQ(bag.GetString('BBBB', text), 1);
    EXPECT_EQ(text, u"longer");
    EXPECT_EQ(intOf(bag, 'CCCC'), 3);
    UINT size = 0;
    bag.GetData(size);
    // The total is 24 + 34 + 28 = 86 bytes, which shows that the moved records left no gaps or old
    // copies behind.
    EXPECT_EQ(size, UINT((20 + 4) + (20 + 14) + (20 + 8)));
}

TEST(CustomDataLayout, EmptyValuesAndRemovals) {
    ProbeBag bag;
    bag.SetBinary('BINA', "abc", 3);
    // Writing zero bytes removes the record, so a binary value cannot be present and empty at
    // once.
    bag.SetBinary('BINA', nullptr, 0);
    EXPECT_FALSE(bag.HasData('BINA'));
    EXPECT_FALSE(bag.HasData());

    // An empty text differs from an empty binary: its 2-byte terminator is still stored, so the
    // record exists.
    bag.SetString('TEXT', CString());
    EXPECT_EQ(bag.GetDataSize('TEXT'), 2u);
    EXPECT_EQ(bag.GetDataKindOf('TEXT'), UINT('UNIC'));

    bag.SetInt('INTE', 1);
    bag.RemoveCustom('TEXT');
    // Removing an id the bag does not hold changes nothing.
    bag.RemoveCustom('NONE');
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'INTE'}));
    UINT size = 0;
    // 'INTE' lay behind 'TEXT' and has moved to the front of the block. As the only record it is
    // also the last one, so its link must be 0.
    EXPECT_EQ(rawBlock(bag), Bytes().u64(0).text("ETNI").u32(4).text("TNI ").raw({1, 0, 0, 0}).vec());
    bag.GetData(size);
    EXPECT_EQ(size, 24u);

    // Removing the last record empties the bag and resets the string-width marker.
    ProbeBag old = bag_test::bagFromBlob(1, 'LAST', '    ', {'a', 0});
    // The marker has to be 1 before the removal, or the check for 0 at the end would prove
    // nothing.
    ASSERT_EQ(old.GetStringMarker(), 1u);
    old.RemoveCustom('LAST');
    EXPECT_FALSE(old.HasData());
    // For an empty bag GetData returns null and also writes 0 to the size, which still holds 24
    // from the call above.
    EXPECT_EQ(old.GetData(size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(old.GetStringMarker(), 0u);
}

TEST(CustomDataLayout, ValuesTakenFromTheBagItselfSurviveTheBlockMoving) {
    CCustomData bag;
    bag.SetBinary('SRC1', "0123456789", 10);
    // The digit is the lowest byte of the id, so adding i gives 'PAD0' to 'PAD7'. The block is
    // then 30 + 8 * 24 = 222 bytes long before the copy is appended.
    for (int i = 0; i < 8; ++i) bag.SetInt('PAD0' + i, i);
    // The source lies in the block that grows (and moves) to take the copy.
    bag.SetBinary('COPY', bag.GetCustomPtr('SRC1'), 10);
    char read[10] = {};
    ASSERT_EQ(bag.GetBinary('COPY', read, 10), 1);
    EXPECT_EQ(std::memcmp(read, "0123456789", 10), 0);
    // And a record rewritten from its own bytes in place.
    bag.SetBinary('SRC1', bag.GetCustomPtr('SRC1'), 10);
    ASSERT_EQ(bag.GetBinary('SRC1', read, 10), 1);
    EXPECT_EQ(std::memcmp(read, "0123456789", 10), 0);
}

// --- typed getters -----------------------------------------------------------------------

TEST(CustomDataGetters, NumbersFollowTheRecordSizeNotItsKind) {
    ProbeBag bag;
    bag.SetFloat('FLOA', 1.5f);
    bag.SetDouble('DOUB', 2.0);
    bag.SetUInt('UINT', 0xFFFFFFFFu);
    bag.SetCustom('KIN0', "\x07\x00\x00\x00", 4, 0);
    bag.SetBinary('BIN4', "\x2A\x00\x00\x00", 4);

    struct Case { UINT id; int result; int value; };
    // The int getter accepts a record of 4 bytes with a nonzero kind and hands over its bits
    // unchanged. 1.5f therefore reads as 0x3FC00000, and 0xFFFFFFFF reads as -1. That equals the
    // default, so only the result 1 tells that the record was found.
    const Case cases[] = {
        {'FLOA', 1, 0x3FC00000},  // the float's bits
        {'DOUB', 0, -1},          // 8 bytes: not an int
        {'UINT', 1, -1},          // the same bits
        {'KIN0', 0, -1},          // no kind: absent
        {'BIN4', 1, 42},
        {'NONE', 0, -1},
    };
    for (const Case& c : cases) {
        // The start value is neither the default nor a stored value, so a getter that fails
        // without writing the default is noticed.
        int value = 12345;
        EXPECT_EQ(bag.GetInt(c.id, value, -1), c.result) << std::hex << c.id;
        EXPECT_EQ(value, c.value) << std::hex << c.id;
    }

    double d = 0;
    EXPECT_EQ(bag.GetDouble('DOUB', d, 9.0), 1);
    EXPECT_EQ(d, 2.0);
    // The rule works in the other direction too: 4 bytes are not widened to a double, and the
    // output takes the default.
    EXPECT_EQ(bag.GetDouble('FLOA', d, 9.0), 0);
    EXPECT_EQ(d, 9.0);
    LONGLONG ll = 0;
    EXPECT_EQ(bag.GetLongLong('DOUB', ll, 0), 1);
    // These are the bits of the double 2.0. The 8-byte getter does not convert the number either.
    EXPECT_EQ(ll, 0x4000000000000000LL);
    BOOL b = TRUE;
    EXPECT_EQ(bag.GetBool('NONE', b, FALSE), 0);
    EXPECT_EQ(b, FALSE);

    int anchor = 0;
    void* ptr = &anchor;
    bag.SetPtr('PTR6', &anchor);
    EXPECT_EQ(bag.GetDataKindOf('PTR6'), UINT('PTR6'));
    // Cleared first, so that the address found below can only come from the record.
    ptr = nullptr;
    EXPECT_EQ(bag.GetPtr('PTR6', ptr), 1);
    EXPECT_EQ(ptr, &anchor);
    // The float record has 4 bytes, not the size of a pointer. With no default passed, the output
    // becomes null.
    EXPECT_EQ(bag.GetPtr('FLOA', ptr), 0);
    EXPECT_EQ(ptr, nullptr);
}

TEST(CustomDataGetters, BinaryNeedsTheExactSize) {
    ProbeBag bag;
    bag.SetBinary('DATA', "abcd", 4);
    bag.SetCustom('KIN0', "wxyz", 4, 0);
    // Seven dashes and the terminator fill the buffer. A wrong size or an absent id must leave it
    // untouched, unlike the number getters, which write a default on failure.
    char buffer[8] = "-------";
    EXPECT_EQ(bag.GetBinary('DATA', buffer, 3), 0);
    EXPECT_EQ(bag.GetBinary('DATA', buffer, 5), 0);
    EXPECT_EQ(bag.GetBinary('NONE', buffer, 4), 0);
    EXPECT_STREQ(buffer, "-------");
    EXPECT_EQ(bag.GetBinary('DATA', buffer, 4), 1);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    EXPECT_EQ(bag.GetBinary('KIN0', buffer, 4), 0);  // copied, but a record without kind
    // GetCustom returns the record's kind instead of 1, and BIN is padded with a leading space to
    // four characters.
    EXPECT_EQ(bag.GetCustom('DATA', buffer, 4), UINT(' BIN'));
    // ReplaceCustom writes only when the new data has the size of the existing record, and it then
    // takes the new kind as well. Other sizes, zero included, are refused, and zero does not
    // remove the record here.
    EXPECT_EQ(bag.ReplaceCustom('DATA', "ABCD", 4, 'XXXX'), 1);
    EXPECT_EQ(bag.ReplaceCustom('DATA', "ABC", 3, 'XXXX'), 0);
    EXPECT_EQ(bag.ReplaceCustom('DATA', "", 0, 'XXXX'), 0);
    EXPECT_EQ(bag.GetDataKindOf('DATA'), UINT('XXXX'));
}

TEST(CustomDataGetters, TextsByKindAndMarker) {
    const CString fallback(u"default");
    struct Case {
        UINT marker;
        UINT kind;
        std::vector<BYTE> data;
        int result;
        const char16_t* text;
    };
    // The result says whether the record was found, not whether it could be read as text: the
    // 'UINT' row returns 1 and still gives the default. The marker matters for kind '    ' only,
    // where 1 means two-byte characters, 2 means one-byte characters and 0 gives no text.
    const Case cases[] = {
        {0, 'UNIC', {'h', 0, 'i', 0, 0, 0}, 1, u"hi"},
        {0, 'UNIC', {'h', 0, 0, 0, 'x', 0, 0, 0}, 1, u"h"},     // ends at the first 0
        {0, 'UNIC', {'a', 0, 'b', 0, 'c'}, 1, u"ab"},           // no terminator, odd byte
        {0, 'ANSI', {'o', 'k', 0x80, 0}, 1, u"ok\u20AC"},        // Windows-1252
        {0, 'ANSI', {'n', 'o', 'z'}, 1, u"noz"},                // ends at the record's end
        {0, 'UINT', {1, 0, 0, 0}, 1, u"default"},               // found, but no text
        {0, '    ', {'a', 0, 0, 0}, 1, u"default"},             // untyped without a marker
        {1, '    ', {'a', 0, 'b', 0, 0, 0}, 1, u"ab"},          // old Unicode form
        {2, '    ', {'a', 0xE9, 0}, 1, u"a\u00E9"},              // old ANSI form
    };
    for (const Case& c : cases) {
        const ProbeBag bag = bag_test::bagFromBlob(c.marker, 'TEXT', c.kind, c.data);
        // bagFromBlob does not report a refused image, so this check stops the test before an
        // empty bag could be mistaken for a getter's failure.
        ASSERT_TRUE(bag.HasData('TEXT'));
        CString text;
        EXPECT_EQ(bag.GetString('TEXT', text, fallback), c.result) << std::hex << c.kind;
        EXPECT_EQ(text, c.text) << std::hex << c.kind << " marker " << c.marker;
        EXPECT_EQ(bag.GetString('NONE', text, fallback), 0);
        EXPECT_EQ(text, fallback);
    }
}

TEST(CustomDataGetters, NarrowTextsConvertWithTheAnsiCodePage) {
    CCustomData bag;
    bag.SetStringA('ANSI', CStringA("caf\xE9"));
    // Four characters and the terminator make 5 bytes. The text is stored in the narrow form and
    // not widened.
    EXPECT_EQ(rawBlock(bag), Bytes().u64(0).text("ISNA").u32(5).text("ISNA").raw({'c', 'a', 'f', 0xE9, 0}).vec());
    bag.SetString('UNIC', CString(u"\u20AC\u4E00"));  // the second has no Windows-1252 byte

    CStringA narrow;
    EXPECT_EQ(bag.GetStringA('ANSI', narrow), 1);
    EXPECT_EQ(narrow.Bytes(), "caf\xE9");
    EXPECT_EQ(bag.GetStringA('UNIC', narrow), 1);
    // The euro sign becomes the single byte 0x80, and the character without a Windows-1252 byte
    // becomes a question mark.
    EXPECT_EQ(narrow.Bytes(), "\x80?");
    CString wide;
    EXPECT_EQ(bag.GetStringW('ANSI', wide), 1);
    EXPECT_EQ(wide, u"caf\u00E9");
    EXPECT_EQ(bag.GetStringA('NONE', narrow, CStringA("dflt")), 0);
    EXPECT_EQ(narrow.Bytes(), "dflt");
}

TEST(CustomDataGetters, TextLists) {
    CStringArray array;
    array.Add(CString(u"ab"));
    array.Add(CString());
    array.Add(CString(u"\u00E9"));
    CCustomData bag;
    bag.SetStringArray('LIST', array);
    // The texts lie one after another, each with its terminator: 6 + 2 + 4 = 12 bytes. The empty
    // text in the middle is a lone terminator, and no extra one closes the list.
    EXPECT_EQ(rawBlock(bag), Bytes().u64(0).text("TSIL").u32(12).text("RTSU").raw({'a', 0, 'b', 0, 0, 0, 0, 0, 0xE9, 0, 0, 0}).vec());

    CStringList list;
    list.AddTail(CString(u"stale"));
    // The count must be 3 before the walk below, because GetNext is called three times without
    // looking for the end. The stale entry must be gone, not counted as a fourth.
    ASSERT_EQ(bag.GetStringList('LIST', list), 3);
    const char16_t* expected[] = {u"ab", u"", u"\u00E9"};
    POSITION pos = list.GetHeadPosition();
    for (const char16_t* text : expected) EXPECT_EQ(list.GetNext(pos), text);

    bag.SetStringList('COPY', list);
    EXPECT_TRUE(std::memcmp(bag.GetCustomPtr('COPY'), bag.GetCustomPtr('LIST'), 12) == 0);
    // An empty array removes the record, so reading it later gives the same empty list as an
    // absent id.
    bag.SetStringArray('COPY', CStringArray());
    EXPECT_FALSE(bag.HasData('COPY'));

    // Records from elsewhere: the width follows the kind and, for untyped ones, the marker.
    struct Case { UINT marker; UINT kind; std::vector<BYTE> data; std::vector<const char16_t*> texts; };
    // An unterminated last text is dropped here, while GetString accepts one. A single-text kind
    // such as 'UNIC' is not read as a list, and an untyped record without a marker gives no
    // entries.
    const Case cases[] = {
        {0, 'USTR', {'a', 0, 0, 0, 'b', 0}, {u"a"}},              // "b" has no terminator
        {0, 'ASTR', {'x', 0, 0x80, 'y', 0}, {u"x", u"\u20ACy"}},
        {1, '    ', {'a', 0, 0, 0, 'c', 0, 0, 0}, {u"a", u"c"}},
        {2, '    ', {'a', 0, 'c', 0}, {u"a", u"c"}},
        {0, '    ', {'a', 0}, {}},
        {0, 'UNIC', {'a', 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        const ProbeBag from = bag_test::bagFromBlob(c.marker, 'LIST', c.kind, c.data);
        CStringArray read;
        read.Add(CString(u"stale"));
        // The result is the number of texts, so 0 covers an absent record and an unreadable one
        // alike. In both cases the stale entry is cleared.
        EXPECT_EQ(from.GetStringArray('LIST', read), int(c.texts.size())) << std::hex << c.kind;
        ASSERT_EQ(read.GetSize(), INT_PTR(c.texts.size())) << std::hex << c.kind;
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(read.GetAt(INT_PTR(i)), c.texts[i]);
        EXPECT_EQ(from.GetStringArray('NONE', read), 0);
        EXPECT_EQ(read.GetSize(), 0);
    }
}

// --- whole bags --------------------------------------------------------------------------

TEST(CustomDataCopies, DeepCopiesKeepBlockAndMarker) {
    // Marker 2 and an untyped text are used because such a text can be read only if the marker is
    // copied along with the block.
    ProbeBag old = bag_test::bagFromBlob(2, 'TEXT', '    ', {'x', 0});
    old.SetInt('INTE', 4);

    CCustomData copied(old);
    ProbeBag assigned;
    assigned.SetInt('GONE', 1);
    static_cast<CCustomData&>(assigned) = old;
    // Copy returns a bag allocated on the heap that the caller owns, so the unique_ptr deletes it.
    std::unique_ptr<CCustomData> heap(old.Copy());
    ASSERT_NE(heap, nullptr);

    for (const CCustomData* bag : std::initializer_list<const CCustomData*>{&copied, &assigned, heap.get()}) {
        EXPECT_EQ(idsInOrder(*bag), (std::vector<UINT>{'TEXT', 'INTE'}));
        CString text;
        bag->GetString('TEXT', text);
        EXPECT_EQ(text, u"x");  // read as ANSI: the marker came along
        // Its own block, linked inside itself.
        EXPECT_NE(bag->GetCustomPtr('INTE'), old.GetCustomPtr('INTE'));
        std::uint64_t link = 0;
        // Copying the bytes alone would leave links into the source's block. The first record
        // takes 20 + 2 = 22 bytes, so its link must be the address at offset 22 of the copy's own
        // block.
        std::memcpy(&link, rawBlock(*bag).data(), 8);
        EXPECT_EQ(link, addressOf(*bag, 22));
    }
    // A write of the same size changes the source's block in place, so a block shared with the
    // copy would now show 5.
    old.SetInt('INTE', 5);
    EXPECT_EQ(intOf(copied, 'INTE'), 4);

    CCustomData empty;
    // Copying an empty bag gives null, not an empty bag, so callers have to check the result.
    EXPECT_EQ(empty.Copy(), nullptr);
    // The cast selects the base class assignment, since the right side is a plain CCustomData.
    // Assigning an empty bag clears both the records and the marker.
    static_cast<CCustomData&>(assigned) = empty;
    EXPECT_FALSE(assigned.HasData());
    EXPECT_EQ(assigned.GetStringMarker(), 0u);
    copied = copied;  // self-assignment keeps the records
    EXPECT_EQ(intOf(copied, 'INTE'), 4);
}

TEST(CustomDataCopies, CopyModes) {
    CCustomData source;
    source.SetInt('AAAA', 1);
    source.SetInt('BBBB', 2);

    struct Case { UINT mode; int a; int b; };
    // Modes 1 and 3 add only ids the target lacks, so 'AAAA' stays 5. Mode 2 adds and overwrites,
    // so it becomes 1. Modes 0 and 4 copy nothing, and 'BBBB' reads as intOf's -1.
    const Case cases[] = {{3, 5, 2}, {1, 5, 2}, {2, 1, 2}, {0, 5, -1}, {4, 5, -1}};
    for (const Case& c : cases) {
        CCustomData bag;
        bag.SetInt('AAAA', 5);
        bag.Copy(&source, c.mode);
        EXPECT_EQ(intOf(bag, 'AAAA'), c.a) << c.mode;
        EXPECT_EQ(intOf(bag, 'BBBB'), c.b) << c.mode;
    }
    CCustomData bag;
    bag.SetInt('AAAA', 5);
    // A null source and the bag itself as source are both accepted and change nothing.
    bag.Copy(nullptr, 2);
    bag.Copy(&bag, 2);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'AAAA'}));
    EXPECT_EQ(intOf(bag, 'AAAA'), 5);
}

TEST(CustomDataCopies, UntypedRecordsCopyOnlyWhereTheyStayReadable) {
    // An untyped 4-byte value from an old Unicode bag.
    const ProbeBag old = bag_test::bagFromBlob(1, 'VALU', '    ', {9, 0, 0, 0});

    CCustomData typed;  // holds a typed value: the untyped one takes its kind
    typed.SetUInt('VALU', 1);
    typed.Copy(&old, 2);
    EXPECT_EQ(typed.GetDataKindOf('VALU'), UINT('UINT'));
    // The value 9 comes from the source while the kind stays the target's own, so the record
    // remains readable although this bag has no marker.
    EXPECT_EQ(intOf(typed, 'VALU'), 9);

    CCustomData current;  // marker 0: the text width is unknown, the value is skipped
    current.Copy(&old, 2);
    EXPECT_FALSE(current.HasData('VALU'));

    ProbeBag sameWidth = bag_test::bagFromBlob(1, 'OTHR', '    ', {'q', 0, 0, 0});
    sameWidth.Copy(&old, 2);  // the same marker: the value stays untyped and readable
    EXPECT_EQ(sameWidth.GetDataKindOf('VALU'), UINT('    '));
    // The int getter accepts the four-space kind, unlike kind 0, so an untyped value of 4 bytes
    // reads as a number.
    EXPECT_EQ(intOf(sameWidth, 'VALU'), 9);
}

TEST(CustomDataCopies, CopyIdCopiesTheListedRecordsOnly) {
    CCustomData source;
    source.SetInt('AAAA', 1);
    source.SetString('BBBB', u"two");
    source.SetInt('CCCC', 3);

    CCustomData bag;
    // Starts as a 4-byte int, so the 8-byte text copied over it has another size. The record moves
    // behind 'AAAA', which gives the order checked below.
    bag.SetInt('BBBB', 0);
    // The ids are variable arguments without a count, so the 0 is required to end them. 'DDDD' is
    // not in the source and is skipped without ending the copy; 'CCCC' comes after the 0 and is
    // not reached.
    bag.CopyID(&source, 'AAAA', 'BBBB', 'DDDD', 0, 'CCCC');  // the list ends at 0
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'AAAA', 'BBBB'}));
    CString text;
    bag.GetString('BBBB', text);
    EXPECT_EQ(text, u"two");
    EXPECT_EQ(bag.GetDataKindOf('BBBB'), UINT('UNIC'));
    bag.CopyID(nullptr, 'CCCC', 0);
    EXPECT_FALSE(bag.HasData('CCCC'));
}

TEST(CustomDataCompare, IsEqualComparesIdsSizesAndBytesNotKinds) {
    ProbeBag a, b;
    // The size is given separately because the bytes contain zeros and cannot be measured as a C
    // string.
    struct Record { UINT id; UINT kind; const char* bytes; UINT size; };
    struct Case { std::vector<Record> left; std::vector<Record> right; int equal; };
    // The rows with 4 against 8 bytes and with one record against two hold a pair where one side
    // is a prefix of the other. A comparison of only the shorter part would wrongly call them
    // equal.
    const Case cases[] = {
        {{}, {}, 1},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}}, {{'AAAA', ' INT', "\1\0\0\0", 4}}, 1},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}, {'BBBB', 'UINT', "\2\0\0\0", 4}},
         {{'AAAA', 'UINT', "\1\0\0\0", 4}, {'CCCC', 'UINT', "\2\0\0\0", 4}}, 0},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}, {'BBBB', 'UINT', "\2\0\0\0", 4}},
         {{'BBBB', 'UINT', "\2\0\0\0", 4}, {'AAAA', 'UINT', "\1\0\0\0", 4}}, 1},  // order does not count
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}}, {{'AAAA', 'UINT', "\1\0\0\0\0\0\0\0", 8}}, 0},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}}, {{'AAAA', 'UINT', "\1\0\0\1", 4}}, 0},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}, {'BBBB', 'UINT', "\2\0\0\0", 4}}, {{'AAAA', 'UINT', "\1\0\0\0", 4}}, 0},
        {{{'AAAA', 'UINT', "\1\0\0\0", 4}}, {{'AAAA', 'UINT', "\1\0\0\0", 4}, {'BBBB', 'UINT', "\2\0\0\0", 4}}, 0},
        {{}, {{'AAAA', 'UINT', "\1\0\0\0", 4}}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Both bags are reused for the next row, so records left over from the row before would
        // falsify the result.
        a.RemoveAll();
        b.RemoveAll();
        for (const Record& r : cases[i].left) a.SetCustom(r.id, r.bytes, r.size, r.kind);
        for (const Record& r : cases[i].right) b.SetCustom(r.id, r.bytes, r.size, r.kind);
        EXPECT_EQ(a.IsEqual(b), cases[i].equal) << "case " << i;
        // Checked both ways because looking up only the left bag's records would miss extra ones
        // on the right.
        EXPECT_EQ(b.IsEqual(a), cases[i].equal) << "case " << i << " reversed";
    }
}

TEST(CustomDataIds, ChangeIdKeepsThePosition) {
    CCustomData bag;
    bag.SetInt('AAAA', 1);
    bag.SetInt('BBBB', 2);
    bag.SetInt('CCCC', 3);

    // The record with the old target id is dropped and the renamed one keeps its own place and
    // value: 'BBBB' is now first and holds 1, not 2.
    EXPECT_EQ(bag.ChangeID('AAAA', 'BBBB'), 1);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'BBBB', 'CCCC'}));
    EXPECT_EQ(intOf(bag, 'BBBB'), 1);

    EXPECT_EQ(bag.ChangeID('CCCC', 'DDDD'), 1);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'BBBB', 'DDDD'}));

    // Renaming an id to itself reports only whether the record exists: 1 here, 0 for the absent
    // 'NONE' below.
    EXPECT_EQ(bag.ChangeID('BBBB', 'BBBB'), 1);
    EXPECT_EQ(bag.ChangeID('NONE', 'NONE'), 0);
    // An absent source changes nothing: the target keeps its value.
    EXPECT_EQ(bag.ChangeID('NONE', 'DDDD'), 0);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'BBBB', 'DDDD'}));
    EXPECT_EQ(intOf(bag, 'DDDD'), 3);

    // A received block may hold an id twice: every record of the target id goes.
    Bytes twice;
    // The links need not be real addresses. SetData relinks the block, so any nonzero value does
    // for a record that has a successor, and the last one must be 0.
    twice.u64(1).text("BBBB").u32(4).text("TNI ").raw({1, 0, 0, 0});
    twice.u64(1).text("AAAA").u32(4).text("TNI ").raw({2, 0, 0, 0});
    twice.u64(0).text("BBBB").u32(4).text("TNI ").raw({3, 0, 0, 0});
    ASSERT_EQ(bag.SetData(twice.data(), twice.size()), 1);
    // The renamed record lies between the two old 'BBBB' records, so one before it and one behind
    // it must go. Its value 2 is what remains.
    EXPECT_EQ(bag.ChangeID('AAAA', 'BBBB'), 1);
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'BBBB'}));
    EXPECT_EQ(intOf(bag, 'BBBB'), 2);
}

// --- nested bags and stored objects ------------------------------------------------------

TEST(CustomDataNested, NestedBagsTravelAsTheirArchiveImage) {
    CCustomData inner;
    inner.SetInt('DGXP', 5);
    CCustomData bag;
    bag.SetCustomData('NEST', inner);
    EXPECT_EQ(bag.GetDataKindOf('NEST'), UINT('CDAT'));
    // The image carries no links: a 20-byte header with the record count 1, the data total 4 and
    // the marker 0, then 12 bytes of id, size and kind and the 4 data bytes, 36 in all.
    const Bytes image = Bytes().u16(1).u16(0).u32(1).u32(4).u32(0).u32(0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0});
    ASSERT_EQ(bag.GetDataSize('NEST'), image.size());
    EXPECT_EQ(std::memcmp(bag.GetCustomPtr('NEST'), image.data(), image.size()), 0);

    CCustomData out;
    out.SetInt('GONE', 1);
    EXPECT_EQ(bag.GetCustomData('NEST', out), 1);
    EXPECT_TRUE(out.IsEqual(inner));
    // An absent record does not leave the output alone: the records read just before are cleared.
    EXPECT_EQ(bag.GetCustomData('NONE', out), 0);
    EXPECT_FALSE(out.HasData());

    // A bag read into itself.
    EXPECT_EQ(bag.GetCustomData('NEST', bag), 1);
    // The image lay in the very block that the read replaces. The bag now holds the inner records
    // only, and 'NEST' itself is gone.
    EXPECT_EQ(intOf(bag, 'DGXP'), 5);
    EXPECT_FALSE(bag.HasData('NEST'));

    bag.SetCustomData('NEST', inner);
    // Storing an empty bag removes the existing record instead of writing an image with no
    // records.
    bag.SetCustomData('NEST', CCustomData());
    EXPECT_FALSE(bag.HasData('NEST'));
}

TEST(CustomDataNested, UnreadableNestedRecordsGiveAnEmptyBag) {
    ProbeBag bag;
    bag.SetInt('INTE', 1);
    // An image that announces two records but holds one.
    const Bytes damaged = Bytes().u16(1).u16(0).u32(2).u32(4).u32(0).u32(0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0});
    bag.SetCustom('BAD1', damaged.data(), damaged.size(), 'CDAT');
    bag.SetCustom('BAD2', damaged.data(), damaged.size(), 0);

    // Three refusals with the same outcome: a nested-bag record whose image is damaged, one
    // without a kind, and an int, which is no nested bag. In each case the output loses what it
    // held before.
    for (UINT id : {UINT('BAD1'), UINT('BAD2'), UINT('INTE')}) {
        CCustomData out;
        out.SetInt('GONE', 1);
        EXPECT_EQ(bag.GetCustomData(id, out), 0) << std::hex << id;
        EXPECT_FALSE(out.HasData()) << std::hex << id;
    }
}

TEST(CustomDataNested, UntypedNestedRecordsAreOldRecordLists) {
    // Two old records: 'AAAA' = 7 (4 bytes) and 'TEXT' = "hi" in UTF-16.
    const Bytes list = Bytes().text("AAAA").u32(4).u32(1).raw({7, 0, 0, 0}).zeros(3).text("TXET").u32(6).u32(0).raw({'h', 0, 'i', 0, 0, 0});
    // The list is 12 + 4 + 3 bytes for the first record, whose three slack bytes are needed before
    // the next, and 12 + 6 for the last, which does without them.
    ProbeBag bag = bag_test::bagFromBlob(1, 'NEST', '    ', list.vec());
    ProbeBag out;
    ASSERT_EQ(bag.GetCustomData('NEST', out), 1);
    // The old list has no marker of its own, so the nested bag takes over the outer bag's 1.
    // Without it the untyped 'TEXT' below could not be read as UTF-16.
    EXPECT_EQ(out.GetStringMarker(), 1u);
    EXPECT_EQ(out.GetDataKindOf('AAAA'), UINT('    '));
    EXPECT_EQ(intOf(out, 'AAAA'), 7);
    CString text;
    out.GetString('TEXT', text);
    EXPECT_EQ(text, u"hi");
}

TEST(CustomDataNested, AddToCustomDataMergesIntoTheNestedBag) {
    CCustomData inner;
    inner.SetInt('AAAA', 5);
    CCustomData source;
    source.SetInt('AAAA', 1);
    source.SetInt('BBBB', 2);

    // The flag decides only about ids present on both sides: with 1 the nested value 5 stays, with
    // 0 the source's 1 replaces it. 'BBBB' is missing in the nested bag and is added either way.
    for (int keep : {1, 0}) {
        CCustomData bag;
        bag.SetCustomData('NEST', inner);
        bag.AddToCustomData('NEST', source, keep);
        CCustomData merged;
        ASSERT_EQ(bag.GetCustomData('NEST', merged), 1);
        EXPECT_EQ(intOf(merged, 'AAAA'), keep ? 5 : 1);
        EXPECT_EQ(intOf(merged, 'BBBB'), 2);
    }
    CCustomData fresh;
    // With no nested record yet, the merge starts from an empty bag and creates one.
    fresh.AddToCustomData('NEST', source, 1);
    CCustomData merged;
    ASSERT_EQ(fresh.GetCustomData('NEST', merged), 1);
    EXPECT_TRUE(merged.IsEqual(source));
    // Merging nothing into an absent record must not create an empty one.
    fresh.AddToCustomData('NONE', CCustomData(), 0);
    EXPECT_FALSE(fresh.HasData('NONE'));
}

namespace {

// A stored object of two values; counts the calls it receives.
class Settings : public CCustomDataClass {
public:
    int width = 0;
    CString name;
    // When set, StoreToCustomData leaves the bag it is given empty, to show what becomes of the
    // record.
    bool writeNothing = false;
    int resets = 0;

    void ResetToDefault() override {
        ++resets;
        width = 640;
        name = u"default";
    }
    void StoreToCustomData(CCustomData& bag) const override {
        if (writeNothing) return;
        bag.SetInt('WIDT', width);
        bag.SetString('NAME', name);
    }
    int LoadFromCustomData(CCustomData& bag) override {
        // 7 and 3 are used because the bag's own results are 0 and 1, so a test can tell that this
        // value was passed through. The name is read only if the width was found.
        return bag.GetInt('WIDT', width, 0) && bag.GetString('NAME', name) ? 7 : 3;
    }
};

}  // namespace

TEST(CustomDataNested, StoredObjects) {
    Settings saved;
    saved.width = 1024;
    saved.name = u"wide";
    CCustomData bag;
    bag.SetCustomClass('SETS', saved);
    EXPECT_EQ(bag.GetDataKindOf('SETS'), UINT('CDAT'));

    Settings loaded;
    EXPECT_EQ(bag.GetCustomClass('SETS', loaded), 7);  // the object's own result
    EXPECT_EQ(loaded.width, 1024);
    EXPECT_EQ(loaded.name, u"wide");
    // A successful load must not reset the object first; ResetToDefault is only for records that
    // cannot be read.
    EXPECT_EQ(loaded.resets, 0);

    bag.SetInt('INTE', 1);
    // An absent record and one of another kind are treated alike: the result is 0, and the object
    // is reset exactly once instead of keeping its width of 0.
    for (UINT id : {UINT('NONE'), UINT('INTE')}) {
        Settings missing;
        EXPECT_EQ(bag.GetCustomClass(id, missing), 0);
        EXPECT_EQ(missing.resets, 1);
        EXPECT_EQ(missing.width, 640);
    }

    // The object now stores nothing, so the nested bag is empty and the 'SETS' record written
    // earlier is removed, not left with the old values.
    saved.writeNothing = true;
    bag.SetCustomClass('SETS', saved);
    EXPECT_FALSE(bag.HasData('SETS'));
}
