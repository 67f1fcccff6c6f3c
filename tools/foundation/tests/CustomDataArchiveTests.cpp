// The bag archive against bytes written by hand: the current form with plain and nested
// bags, the two old forms and the marker they leave, and archives that are cut short or
// whose counts and sizes disagree with their bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

using bag_test::Bytes;

namespace {

// Stores bags into memory and compares the result with bytes put together by hand, and loads such
// bytes back into bags. An archive is a four-letter magic, a length and a body, which the small
// builders here assemble so that a test can also damage one field at a time. Loading replaces the
// content of a bag, and a failed load leaves it empty. Identifiers are written as little-endian
// numbers, so their letters appear reversed in the bytes.
std::vector<BYTE> archived(CCustomData& bag) {
    CMemFile file;
    {
        // The archive buffers what it is given. Closing this block destroys it and flushes the
        // buffer, so the length read below is complete.
        CArchive archive(&file, CArchive::store);
        bag.Serialize(archive);
    }
    const auto length = static_cast<size_t>(file.GetLength());
    // Detach hands the memory over to the caller, so the length must be read before and the block
    // released with free after copying.
    BYTE* block = file.Detach();
    std::vector<BYTE> bytes(block, block + length);
    std::free(block);
    return bytes;
}

// The memory file wants a writable buffer, hence the copy, which is declared first and so outlives
// file and archive. An exception raised while loading passes on to the caller.
void loadArchive(const std::vector<BYTE>& bytes, CCustomData& bag) {
    std::vector<BYTE> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive archive(&file, CArchive::load);
    bag.Serialize(archive);
}

// The blob of one record, as the current form holds it.
Bytes oneRecordBlob(UINT marker, UINT id, UINT kind, const Bytes& data) {
    Bytes blob;
    // These fields make a header of 20 bytes: two of 2 bytes and four of 4 bytes, among them the
    // record count, the sum of the data bytes and the marker.
    blob.u16(1).u16(0).u32(1).u32(data.size()).u32(marker).u32(0);
    // Each record starts with 12 bytes for its identifier, size and kind, and its data follows
    // directly. A 4-byte number thus makes a blob of 20 + 12 + 4 = 36 bytes.
    blob.u32(id).u32(data.size()).u32(kind);
    blob.vec().insert(blob.vec().end(), data.vec().begin(), data.vec().end());
    return blob;
}

// The length counts the body only, not the 8 bytes of magic and length in front of it.
Bytes withLength(const char* magic, const Bytes& body) {
    Bytes archive;
    archive.text(magic).u32(body.size());
    archive.vec().insert(archive.vec().end(), body.vec().begin(), body.vec().end());
    return archive;
}

}  // namespace

TEST(CustomDataArchive, EmptyBagIsMagicAndZeroLength) {
    CCustomData bag;
    EXPECT_EQ(archived(bag), (std::vector<BYTE>{'4', 'S', 'U', 'C', 0, 0, 0, 0}));
    CCustomData loaded;
    // A value put in beforehand shows that loading an empty archive really clears the bag.
    loaded.SetInt('GONE', 1);
    loadArchive(archived(bag), loaded);
    EXPECT_FALSE(loaded.HasData());
}

TEST(CustomDataArchive, OneRecordBagMatchesTheDocumentedBytes) {
    CCustomData bag;
    bag.SetInt('DGXP', 5);
    Bytes expected;
    expected.text("4SUC").u32(36);
    expected.raw({0x01, 0x00, 0x00, 0x00}).u32(1).u32(4).u32(0).u32(0);
    expected.text("PXGD").u32(4).text("TNI ").raw({0x05, 0x00, 0x00, 0x00});
    EXPECT_EQ(archived(bag), expected.vec());

    CCustomData loaded;
    // The hand-written bytes are loaded, not the bag's own output, so a mistake shared by storing
    // and loading would not pass.
    loadArchive(expected.vec(), loaded);
    int value = 0;
    EXPECT_EQ(loaded.GetInt('DGXP', value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(loaded.GetDataKindOf('DGXP'), UINT(CUSTOMDATA_INT));
}

TEST(CustomDataArchive, NestedBagTravelsAsTheBlobOfItsRecord) {
    CCustomData inner;
    inner.SetString('NAME', u"x");
    CCustomData outer;
    outer.SetInt('AAAA', 1);
    outer.SetCustomData('NEST', inner);

    const Bytes innerBlob = oneRecordBlob(0, 'NAME', 'UNIC', Bytes().raw({'x', 0, 0, 0}));
    // The size is written as a plain 36 in the outer bag, so a different size would make all later
    // bytes wrong.
    ASSERT_EQ(innerBlob.size(), 36u);
    Bytes blob;
    // The data sum is 4 bytes for the number and 36 for the nested blob, which has neither magic
    // nor length of its own.
    blob.u16(1).u16(0).u32(2).u32(4 + 36).u32(0).u32(0);
    blob.text("AAAA").u32(4).text("TNI ").u32(1);
    blob.text("TSEN").u32(36).text("TADC");
    blob.vec().insert(blob.vec().end(), innerBlob.vec().begin(), innerBlob.vec().end());
    EXPECT_EQ(archived(outer), withLength("4SUC", blob).vec());

    CCustomData loaded;
    loadArchive(withLength("4SUC", blob).vec(), loaded);
    CCustomData nested;
    ASSERT_EQ(loaded.GetCustomData('NEST', nested), 1);
    CString name;
    EXPECT_EQ(nested.GetString('NAME', name), 1);
    EXPECT_EQ(name, u"x");
    EXPECT_EQ(loaded.IsEqual(outer), 1);
}

TEST(CustomDataArchive, OldUnicodeFormKeepsItsMarkerThroughTheCurrentForm) {
    Bytes list;
    // An old record holds its identifier, its size and a field that is 1 when another record
    // follows and 0 at the end. Here 6 bytes hold "hi" and its terminator in UTF-16.
    list.text("EMAN").u32(6).u32(1).raw({'h', 0, 'i', 0, 0, 0}).zeros(3);
    list.text("BMUN").u32(4).u32(0).u32(7);
    CCustomData bag;
    loadArchive(withLength("USUC", list).vec(), bag);
    CString text;
    EXPECT_EQ(bag.GetString('NAME', text), 1);
    EXPECT_EQ(text, u"hi");
    int number = 0;
    EXPECT_EQ(bag.GetInt('NUMB', number), 1);
    EXPECT_EQ(number, 7);
    // The old form has no field for a kind, so the record is loaded as untyped and can still be
    // read as text or number.
    EXPECT_EQ(bag.GetDataKindOf('NAME'), UINT(CUSTOMDATA_UNTYPED));

    // Stored again in the current form, with marker 1 in the blob header.
    Bytes blob;
    // The data sum is 6 + 4 = 10 bytes.
    blob.u16(1).u16(0).u32(2).u32(10).u32(1).u32(0);
    blob.text("EMAN").u32(6).text("    ").raw({'h', 0, 'i', 0, 0, 0});
    blob.text("BMUN").u32(4).text("    ").u32(7);
    const std::vector<BYTE> current = withLength("4SUC", blob).vec();
    EXPECT_EQ(archived(bag), current);

    CCustomData again;
    loadArchive(current, again);
    EXPECT_EQ(again.GetString('NAME', text), 1);
    EXPECT_EQ(text, u"hi") << "marker 1 came back from the blob";
    EXPECT_EQ(archived(again), current);
}

TEST(CustomDataArchive, OldAnsiFormReadsWindows1252Text) {
    Bytes list;
    // Byte 0xE9 is "é" in Windows-1252, and the text takes one byte per character with its
    // terminator.
    list.text("EMAN").u32(5).u32(0).raw({'c', 'a', 'f', 0xE9, 0});
    CCustomData bag;
    loadArchive(withLength("TSUC", list).vec(), bag);
    CString text;
    EXPECT_EQ(bag.GetString('NAME', text), 1);
    EXPECT_EQ(text, u"café");

    CCustomData empty;
    empty.SetInt('GONE', 1);
    loadArchive(withLength("TSUC", Bytes()).vec(), empty);
    EXPECT_FALSE(empty.HasData());
}

TEST(CustomDataArchive, DamagedArchivesRaiseTheGenericFileException) {
    // An intact archive of 8 + 36 = 44 bytes. The cuts leave 0 to 43 of them, so the whole archive
    // is not among the failing cases.
    const std::vector<BYTE> good = withLength("4SUC", oneRecordBlob(0, 'DGXP', ' INT', Bytes().u32(5))).vec();
    std::vector<std::pair<std::string, std::vector<BYTE>>> cases;
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.emplace_back("cut at " + std::to_string(cut), std::vector<BYTE>(good.begin(), good.begin() + cut));
    cases.emplace_back("unknown magic", Bytes().text("5SUC").u32(0).vec());
    // Lengths and counts that the bytes do not hold.
    cases.emplace_back("blob longer than the archive", Bytes().text("4SUC").u32(0xFFFFFFF0u).u32(1).vec());
    Bytes shortHeader;
    // Only 8 bytes, where the header alone needs 20.
    shortHeader.u16(1).u16(0).u32(0);
    cases.emplace_back("blob shorter than its header", withLength("4SUC", shortHeader).vec());
    Bytes twoCounted = oneRecordBlob(0, 'DGXP', ' INT', Bytes().u32(5));
    // Byte 4 is the lowest byte of the record count, so the blob now claims two records and holds
    // one.
    twoCounted.vec()[4] = 2;
    cases.emplace_back("count beyond the records", withLength("4SUC", twoCounted).vec());
    Bytes wrongSum = oneRecordBlob(0, 'DGXP', ' INT', Bytes().u32(5));
    // Byte 8 is the lowest byte of the data sum, which now says 3 while the record holds 4 bytes.
    wrongSum.vec()[8] = 3;
    cases.emplace_back("data bytes disagree", withLength("4SUC", wrongSum).vec());
    // 20 + 12 n wraps to the blob's length in 32 bits, and 20 n + d would too.
    Bytes wrapped;
    // 12 times 0x15555556 is 8 more than 2 to the power 32. In 32 bits the size becomes 20 + 8 =
    // 28, exactly the length of this blob, so the check needs wider numbers.
    wrapped.u16(1).u16(0).u32(0x15555556u).u32(0).u32(0).u32(0).zeros(8);
    cases.emplace_back("count that wraps 32 bits", withLength("4SUC", wrapped).vec());
    Bytes wrappedData;
    // The same count with 4 data bytes wraps to 20 + 8 + 4 = 32, again the true length of the
    // blob.
    wrappedData.u16(1).u16(0).u32(0x15555556u).u32(4).u32(0).u32(0).zeros(12);
    cases.emplace_back("count and data that wrap 32 bits", withLength("4SUC", wrappedData).vec());
    Bytes zeroRecord;
    zeroRecord.u16(1).u16(0).u32(1).u32(0).u32(0).u32(0).text("PXGD").u32(0).text("TNI ");
    cases.emplace_back("record of no bytes", withLength("4SUC", zeroRecord).vec());
    cases.emplace_back("unknown marker", withLength("4SUC", oneRecordBlob(3, 'DGXP', ' INT', Bytes().u32(5))).vec());
    Bytes longOld;
    // The record announces 100 bytes and the list holds 4.
    longOld.text("EMAN").u32(100).u32(0).zeros(4);
    cases.emplace_back("old record past its list", withLength("USUC", longOld).vec());
    Bytes endless;
    endless.text("EMAN").u32(1).u32(1).raw({'x'}).zeros(3);
    cases.emplace_back("old list announcing a record that is not there", withLength("USUC", endless).vec());
    cases.emplace_back("old list longer than the archive", Bytes().text("USUC").u32(0x7FFFFFFFu).vec());

    for (const auto& [what, bytes] : cases) {
        CCustomData bag;
        // The value shows below whether a failed load empties the bag.
        bag.SetInt('GONE', 1);
        try {
            loadArchive(bytes, bag);
            // Reached only when the damaged bytes were accepted.
            ADD_FAILURE() << what << ": loaded";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::genericException) << what;
            EXPECT_EQ(e->m_lOsError, -1) << what;
            // The exception is thrown as a pointer, so the handler that keeps it must release it.
            e->Delete();
        }
        EXPECT_FALSE(bag.HasData()) << what;
    }
}
