// Byte images of the property bag: the raw block (GetData / SetData) that travels between
// processes, the archive image ("blob") of nested bags and archives, and the record list of
// the old archive forms; each against bytes written by hand, and each refusing damaged input
// while the bag keeps what it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/foundation/CustomData.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

using bag_test::Bytes;
using bag_test::idsInOrder;
using bag_test::ProbeBag;
using bag_test::rawBlock;

namespace {

// The bag every refusal must leave as it was.
ProbeBag bystander() {
    ProbeBag bag;
    bag.SetInt('KEEP', 42);
    bag.SetString('NAME', u"kept");
    return bag;
}

void expectBystander(const ProbeBag& bag, const char* what) {
    EXPECT_EQ(idsInOrder(bag), (std::vector<UINT>{'KEEP', 'NAME'})) << what;
    int value = 0;
    EXPECT_EQ(bag.GetInt('KEEP', value), 1) << what;
    EXPECT_EQ(value, 42) << what;
    EXPECT_EQ(bag.GetStringMarker(), 0u) << what;
}

// The raw block a sender in another process would send: its links are its own addresses.
Bytes senderBlock() {
    Bytes b;
    b.u64(0x00007F1234560040ULL).text("HTAP").u32(6).text("CINU").raw({'/', 0, 'a', 0, 0, 0});
    b.u64(0).text("RPD3").u32(8).text("6RTP").u64(0x1122334455667788ULL);
    return b;
}

}  // namespace

// --- raw block ---------------------------------------------------------------------------

TEST(CustomDataRawBlock, ReceivedBlockIsRelinkedAndRead) {
    const Bytes sent = senderBlock();
    CCustomData bag;
    ASSERT_EQ(bag.SetData(sent.data(), sent.size()), 1);

    CString path;
    EXPECT_EQ(bag.GetString('PATH', path), 1);
    EXPECT_EQ(path, u"/a");
    void* token = nullptr;
    EXPECT_EQ(bag.GetPtr('3DPR', token), 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(token), 0x1122334455667788ULL);

    // The same bytes, with the links now pointing into this bag's own block.
    UINT size = 0;
    const BYTE* block = static_cast<const BYTE*>(bag.GetData(size));
    Bytes expected;
    expected.u64(reinterpret_cast<std::uintptr_t>(block + 26)).text("HTAP").u32(6).text("CINU").raw({'/', 0, 'a', 0, 0, 0});
    expected.u64(0).text("RPD3").u32(8).text("6RTP").u64(0x1122334455667788ULL);
    EXPECT_EQ(rawBlock(bag), expected.vec());

    // A bag set from its own block, and from nothing.
    ASSERT_EQ(bag.SetData(bag.GetData(size), size), 1);
    EXPECT_EQ(bag.GetString('PATH', path), 1);
    ASSERT_EQ(bag.SetData(nullptr, 0), 1);
    EXPECT_FALSE(bag.HasData());
}

TEST(CustomDataRawBlock, MalformedBlocksAreRefused) {
    auto patched = [](size_t offset, std::vector<BYTE> bytes) {
        Bytes b = senderBlock();
        std::memcpy(b.vec().data() + offset, bytes.data(), bytes.size());
        return b;
    };
    auto cut = [](size_t length) {
        Bytes b = senderBlock();
        b.vec().resize(length);
        return b;
    };
    struct Case { const char* what; Bytes block; };
    const Case cases[] = {
        {"cut inside the first header", cut(10)},
        {"cut inside the first data", cut(24)},
        {"cut inside the last header", cut(40)},
        {"cut inside the last data", cut(50)},
        {"trailing bytes", Bytes(senderBlock()).zeros(3)},
        {"first link zero", patched(0, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"last link set", patched(26, {1, 0, 0, 0, 0, 0, 0, 0})},
        {"size past the end", patched(12, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"size one too long", patched(12, {7, 0, 0, 0})},
        {"size one too short", patched(12, {5, 0, 0, 0})},
        {"size zero", patched(12, {0, 0, 0, 0})},
        {"last size zero", patched(26 + 12, {0, 0, 0, 0})},
        {"single record too short for a header", Bytes().u64(0).text("ABCD").u32(0)},
    };
    for (const Case& c : cases) {
        ProbeBag bag = bystander();
        EXPECT_EQ(bag.SetData(c.block.data(), c.block.size()), 0) << c.what;
        expectBystander(bag, c.what);
    }
}

// --- archive image -----------------------------------------------------------------------

TEST(CustomDataBlob, ImageBytes) {
    ProbeBag bag;
    UINT size = 99;
    EXPECT_EQ(bag.RawFromCustomData(bag, size), nullptr);
    EXPECT_EQ(size, 0u);

    bag.SetInt('DGXP', 5);
    BYTE* blob = bag.RawFromCustomData(bag, size);
    Bytes expected;
    expected.raw({0x01, 0x00, 0x00, 0x00}).u32(1).u32(4).u32(0).u32(0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0});
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::vector<BYTE>(blob, blob + size), expected.vec());
    std::free(blob);

    // Two records of a bag read from the old ANSI form: the marker goes into the header.
    ProbeBag old = bag_test::bagFromBlob(2, 'TEXT', '    ', {'h', 'i', 0});
    old.SetBinary('BYTE', "\xAB", 1);
    blob = old.RawFromCustomData(old, size);
    Bytes expectedOld;
    expectedOld.u16(1).u16(0).u32(2).u32(4).u32(2).u32(0);
    expectedOld.text("TXET").u32(3).text("    ").raw({'h', 'i', 0});
    expectedOld.text("ETYB").u32(1).text("NIB ").raw({0xAB});
    ASSERT_EQ(size, expectedOld.size());
    EXPECT_EQ(std::vector<BYTE>(blob, blob + size), expectedOld.vec());
    std::free(blob);
}

TEST(CustomDataBlob, ImageIsReadBack) {
    Bytes blob;
    blob.u16(1).u16(0).u32(2).u32(6).u32(1).u32(0);
    blob.text("AAAA").u32(4).text("TNIU").raw({0x78, 0x56, 0x34, 0x12});
    blob.text("TXET").u32(2).text("    ").raw({'z', 0});
    ProbeBag bag;
    bag.SetInt('GONE', 1);
    ASSERT_EQ(bag.CustomDataFromRaw(bag, blob.data(), blob.size()), 1);

    EXPECT_EQ(bag.GetStringMarker(), 1u);
    Bytes block;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(bag.GetCustomPtr('AAAA')) - 20;
    block.u64(start + 24);
    block.text("AAAA").u32(4).text("TNIU").raw({0x78, 0x56, 0x34, 0x12});
    block.u64(0).text("TXET").u32(2).text("    ").raw({'z', 0});
    EXPECT_EQ(rawBlock(bag), block.vec());
    CString text;
    EXPECT_EQ(bag.GetString('TEXT', text), 1);
    EXPECT_EQ(text, u"z");

    // A header without records gives an empty bag.
    const Bytes none = Bytes().u16(1).u16(0).u32(0).u32(0).u32(2).u32(0);
    ASSERT_EQ(bag.CustomDataFromRaw(bag, none.data(), none.size()), 1);
    EXPECT_FALSE(bag.HasData());
    EXPECT_EQ(bag.GetStringMarker(), 0u);
}

TEST(CustomDataBlob, MalformedImagesAreRefused) {
    auto header = [](UINT count, UINT dataBytes, UINT marker) {
        return Bytes().u16(1).u16(0).u32(count).u32(dataBytes).u32(marker).u32(0);
    };
    auto good = [&] { return header(1, 4, 0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0}); };
    auto cut = [&](size_t length) {
        Bytes b = good();
        b.vec().resize(length);
        return b;
    };
    struct Case { const char* what; Bytes blob; };
    const Case cases[] = {
        {"empty", Bytes()},
        {"cut inside the header", cut(12)},
        {"cut inside the record header", cut(26)},
        {"cut inside the data", cut(34)},
        {"count too high", header(2, 4, 0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0})},
        {"count too low", header(0, 4, 0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0})},
        {"data bytes too high", header(1, 5, 0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0})},
        // 20 + 12 n + d wraps to the blob's length in 32 bits: 20 + 12 * 0x15555556 + 8 is
        // 2^32 + 36.
        {"header sizes overflowing 32 bits", header(0x15555556u, 8, 0).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0})},
        {"record size past the end", header(1, 4, 0).text("PXGD").u32(0x7FFFFFFF).text("TNI ").raw({5, 0, 0, 0})},
        // The header agrees with the length, but the first record runs into the second.
        {"record runs into the next",
         header(2, 4, 0).text("AAAA").u32(8).text("TNI ").raw({5, 0, 0, 0}).text("BBBB").u32(0).text("TNI ")},
        {"record size zero", header(2, 4, 0).text("AAAA").u32(0).text("TNI ").text("BBBB").u32(4).text("TNI ").raw({5, 0, 0, 0})},
        {"unknown marker", header(1, 4, 3).text("PXGD").u32(4).text("TNI ").raw({5, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        ProbeBag bag = bystander();
        EXPECT_EQ(bag.CustomDataFromRaw(bag, c.blob.vec().empty() ? nullptr : c.blob.data(), c.blob.size()), 0) << c.what;
        expectBystander(bag, c.what);

        // The same image in a nested record is not read either.
        ProbeBag outer;
        outer.SetCustom('NEST', c.blob.data(), c.blob.size(), 'CDAT');
        ProbeBag nested = bystander();
        EXPECT_EQ(outer.GetCustomData('NEST', nested), 0) << c.what;
        EXPECT_FALSE(nested.HasData()) << c.what;
    }
}

// --- old record list ---------------------------------------------------------------------

TEST(CustomDataOldList, RecordsBecomeUntypedValues) {
    // 'AAAA' = 1, then 'AAAA' again (the later value replaces it), then 'BBBB' with a last
    // record that keeps its slack; the list ends at the first "more" of 0.
    Bytes list;
    list.text("AAAA").u32(4).u32(1).raw({1, 0, 0, 0}).zeros(3);
    list.text("BBBB").u32(2).u32(1).raw({'o', 0}).zeros(3);
    list.text("AAAA").u32(8).u32(0).raw({2, 0, 0, 0, 0, 0, 0, 0}).zeros(3);
    list.text("CCCC").u32(4).u32(0).raw({3, 0, 0, 0});  // after the end: ignored
    ProbeBag target;
    target.SetInt('KEEP', 42);
    ASSERT_EQ(target.ConvertPreviousData(target, list.data(), list.size()), 1);

    Bytes expected;
    expected.u64(reinterpret_cast<std::uintptr_t>(target.GetCustomPtr('BBBB')) - 20);
    expected.text("PEEK").u32(4).text("TNI ").raw({42, 0, 0, 0});
    expected.u64(reinterpret_cast<std::uintptr_t>(target.GetCustomPtr('AAAA')) - 20);
    expected.text("BBBB").u32(2).text("    ").raw({'o', 0});
    expected.u64(0).text("AAAA").u32(8).text("    ").raw({2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(rawBlock(target), expected.vec());

    ASSERT_EQ(target.ConvertPreviousData(target, nullptr, 0), 1);
    EXPECT_EQ(idsInOrder(target), (std::vector<UINT>{'KEEP', 'BBBB', 'AAAA'}));
}

TEST(CustomDataOldList, MalformedListsAreRefused) {
    struct Case { const char* what; Bytes list; };
    const Case cases[] = {
        {"cut inside the header", Bytes().text("AAAA").u32(4)},
        {"cut inside the data", Bytes().text("AAAA").u32(4).u32(0).raw({1, 0})},
        {"size past the end", Bytes().text("AAAA").u32(0xFFFFFFF0u).u32(0).raw({1, 0, 0, 0})},
        {"more, but nothing follows", Bytes().text("AAAA").u32(4).u32(1).raw({1, 0, 0, 0}).zeros(3)},
        {"more, and the next is cut", Bytes().text("AAAA").u32(4).u32(1).raw({1, 0, 0, 0}).zeros(3).text("BBBB").u32(4)},
        {"more, slack missing", Bytes().text("AAAA").u32(4).u32(1).raw({1, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        ProbeBag bag = bystander();
        EXPECT_EQ(bag.ConvertPreviousData(bag, c.list.data(), c.list.size()), 0) << c.what;
        expectBystander(bag, c.what);
    }
}
