// The ELF probe: exports read from hand-made libraries of both classes and byte orders,
// every truncation and a table of corruptions refused cleanly, and real files on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/ElfProbe.h"
#include "tools/foundation/OrvTools.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes of a small shared library, laid out by hand: the header, the name table, the
// symbol table, and last the three section headers (null, .dynsym, .dynstr). Offsets of
// the fields are those of the ELF format for each class.
struct HandMadeLibrary {
    bool is64;
    bool bigEndian;
    Bytes bytes;
    // Where things were put, for the corruption cases.
    std::size_t namesOffset = 0, namesSize = 0;
    std::size_t symbolsOffset = 0, symbolsSize = 0;
    std::size_t sectionsOffset = 0;

    // Writes value as size bytes in the library's byte order, growing the buffer with zeros when
    // the field ends past it. The value 3 in two bytes becomes 03 00 in little-endian order and 00
    // 03 in big-endian, where i = 0 takes the shift 8 * (2 - 1 - 0) = 8. size must be at most 8,
    // or the shift would reach the width of value.
    void put(std::size_t offset, unsigned size, std::uint64_t value) {
        if (bytes.size() < offset + size) bytes.resize(offset + size);
        for (unsigned i = 0; i < size; ++i) {
            const unsigned shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
            bytes[offset + i] = static_cast<unsigned char>(value >> shift);
        }
    }
    // Width of the fields that grow with the class, such as file offsets and section sizes. The
    // type and link of a section stay four bytes in both classes.
    unsigned word() const { return is64 ? 8 : 4; }
    std::size_t sectionHeaderSize() const { return is64 ? 64 : 40; }
    std::size_t symbolSize() const { return is64 ? 24 : 16; }

    // Offsets of section header fields.
    std::size_t shType(int index) const { return sectionsOffset + index * sectionHeaderSize() + 4; }
    // In the 64-bit library the section headers start at 320, so the offset field of section 1 is
    // at 320 + 64 + 24 = 408. These helpers read sectionsOffset, so they are right only once the
    // constructor has placed the section headers.
    std::size_t shOffset(int index) const { return sectionsOffset + index * sectionHeaderSize() + (is64 ? 24 : 16); }
    std::size_t shSize(int index) const { return sectionsOffset + index * sectionHeaderSize() + (is64 ? 32 : 20); }
    std::size_t shLink(int index) const { return sectionsOffset + index * sectionHeaderSize() + (is64 ? 40 : 24); }
    std::size_t shEntsize(int index) const { return sectionsOffset + index * sectionHeaderSize() + (is64 ? 56 : 36); }
    // Offsets of header fields.
    std::size_t ehShoff() const { return is64 ? 40 : 32; }
    std::size_t ehShentsize() const { return is64 ? 58 : 46; }
    std::size_t ehShnum() const { return is64 ? 60 : 48; }
    // The name offset is the first field of a symbol in both classes. Index 0 is the null symbol,
    // so the named symbols count from 1.
    std::size_t symName(int index) const { return symbolsOffset + index * symbolSize(); }

    // The 64-bit form takes 512 bytes: header from 0, names from 64, symbols from 152, section
    // headers from 320. The 32-bit form has names at 52, symbols at 136, section headers at 248
    // and ends at 368. The section headers must stay last: then a cut of any length damages the
    // table the header points to, which the truncation test relies on.
    HandMadeLibrary(bool is64Bit, bool big) : is64(is64Bit), bigEndian(big) {
        const std::size_t headerSize = is64 ? 64 : 52;
        // Fields not set below, such as the entry point and the program header table, stay zero.
        bytes.assign(headerSize, 0);
        bytes[0] = 0x7F; bytes[1] = 'E'; bytes[2] = 'L'; bytes[3] = 'F';
        bytes[4] = is64 ? 2 : 1;          // class
        bytes[5] = bigEndian ? 2 : 1;     // byte order
        bytes[6] = 1;                     // version
        put(16, 2, 3);                    // e_type: shared object
        put(18, 2, is64 ? 62 : 20);       // e_machine: x86-64, or PowerPC for the 32-bit one
        put(20, 4, 1);                    // e_version
        put(is64 ? 52 : 40, 2, headerSize);   // e_ehsize

        // Name table; each name's offset is noted for its symbol.
        const char* names[] = {"GetLibraryVersion", "InitBitmapParser", "hiddenThing", "localThing", "undefinedThing", "weakThing"};
        namesOffset = bytes.size();
        std::vector<std::uint32_t> nameAt;
        // Offset 0 of a name table is the empty string. The null symbol's zero name field points
        // here, and the real names start at 1.
        bytes.push_back(0);
        for (const char* name : names) {
            // Symbols refer to names by the distance from the start of the table, not of the file:
            // 1, 19, 36, 48, 59 and 74 for these six.
            nameAt.push_back(static_cast<std::uint32_t>(bytes.size() - namesOffset));
            for (const char* c = name; *c; ++c) bytes.push_back(static_cast<unsigned char>(*c));
            bytes.push_back(0);
        }
        // Taken before the padding, so the 84 bytes end exactly with the NUL of the last name. The
        // case of the unterminated name depends on this.
        namesSize = bytes.size() - namesOffset;
        while (bytes.size() % 8) bytes.push_back(0);

        // Symbols: {name, info (binding << 4 | type), other (visibility), section index}.
        struct Symbol { int name; unsigned info; unsigned other; unsigned section; };
        // hiddenThing, localThing and undefinedThing each differ from an exported function in one
        // field, so each tests one reason for leaving a symbol out. Info 0x21 is binding 2, weak,
        // with type 1, object. Sections 7 and 8 have no header here; what counts is that they are
        // not 0, the mark of an undefined symbol.
        const Symbol symbols[] = {
            {0, 0x12, 0, 7},   // GetLibraryVersion: global function
            {1, 0x12, 0, 7},   // InitBitmapParser: global function
            {2, 0x12, 2, 7},   // hiddenThing: hidden visibility
            {3, 0x02, 0, 7},   // localThing: local binding
            {4, 0x12, 0, 0},   // undefinedThing: imported, not defined here
            {5, 0x21, 0, 8},   // weakThing: weak object
        };
        symbolsOffset = bytes.size();
        bytes.resize(bytes.size() + symbolSize(), 0);   // the null symbol
        for (const Symbol& s : symbols) {
            const std::size_t at = bytes.size();
            // The entry is zeroed as a whole, so the symbol's size, which neither branch writes,
            // stays 0.
            bytes.resize(at + symbolSize(), 0);
            put(at, 4, nameAt[s.name]);
            // The order of the fields depends on the class: a 64-bit entry has info, visibility
            // and section before the value, a 32-bit one has value and size first.
            if (is64) {
                bytes[at + 4] = static_cast<unsigned char>(s.info);
                bytes[at + 5] = static_cast<unsigned char>(s.other);
                put(at + 6, 2, s.section);
                put(at + 8, 8, 0x1000);
            } else {
                put(at + 4, 4, 0x1000);
                bytes[at + 12] = static_cast<unsigned char>(s.info);
                bytes[at + 13] = static_cast<unsigned char>(s.other);
                put(at + 14, 2, s.section);
            }
        }
        symbolsSize = bytes.size() - symbolsOffset;

        sectionsOffset = bytes.size();
        // Section 0 stays zero as the null section; the test of extended numbering later writes to
        // its size field.
        bytes.resize(sectionsOffset + 3 * sectionHeaderSize(), 0);
        put(shType(1), 4, 11);   // SHT_DYNSYM
        put(shOffset(1), word(), symbolsOffset);
        put(shSize(1), word(), symbolsSize);
        // The link of .dynsym is the index of the section that holds its names.
        put(shLink(1), 4, 2);
        put(shEntsize(1), word(), symbolSize());
        put(shType(2), 4, 3);    // SHT_STRTAB
        put(shOffset(2), word(), namesOffset);
        put(shSize(2), word(), namesSize);

        // The header is completed last because the place of the section headers is known only
        // after everything before them is laid out.
        put(ehShoff(), word(), sectionsOffset);
        put(ehShentsize(), 2, sectionHeaderSize());
        put(ehShnum(), 2, 3);
    }
};

// Compared as a whole vector, so an extra, missing or reordered name fails. weakThing belongs
// here: a weak definition is exported like a global one, and objects count as well as functions.
const std::vector<std::string> kExpectedExports = {"GetLibraryVersion", "InitBitmapParser", "weakThing"};

// The stream closes when the function returns, so a probe that follows does not meet a
// half-buffered file.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ElfProbe, ReadsTheExportsOfBothClassesAndByteOrders) {
    struct Case { bool is64; bool bigEndian; };
    // The machine field follows the class alone, so Case{true, true} is an x86-64 file in
    // big-endian order. It must still parse, because decoding goes by the class and byte order
    // fields.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        HandMadeLibrary library(c.is64, c.bigEndian);
        CElfProbe probe;
        ASSERT_EQ(probe.ProbeBytes(library.bytes.data(), library.bytes.size()), CElfProbe::ELF_PROBE_OK)
            << c.is64 << c.bigEndian;
        EXPECT_EQ(probe.GetExports(), kExpectedExports);
        EXPECT_EQ(probe.GetClass(), c.is64 ? 2 : 1);
        EXPECT_EQ(probe.GetByteOrder(), c.bigEndian ? 2 : 1);
        EXPECT_TRUE(probe.ExportsSymbol("GetLibraryVersion"));
        EXPECT_FALSE(probe.ExportsSymbol("hiddenThing"));
        EXPECT_FALSE(probe.ExportsSymbol("localThing"));
        EXPECT_FALSE(probe.ExportsSymbol("undefinedThing"));
        // A prefix of an exported name is no match.
        EXPECT_FALSE(probe.ExportsSymbol("GetLibrary"));
        // The null symbol has an empty name, which must not make an empty query succeed.
        EXPECT_FALSE(probe.ExportsSymbol(""));
    }
    // Only the little-endian 64-bit x86 one is a library for this machine.
    HandMadeLibrary native(true, false), foreign(false, true);
    CElfProbe probe;
    probe.ProbeBytes(native.bytes.data(), native.bytes.size());
#if defined(__x86_64__)
    EXPECT_TRUE(probe.IsNativeMachine());
#endif
    // The probe object is used a second time, so its answer must come from the new bytes and not
    // from the native library before.
    probe.ProbeBytes(foreign.bytes.data(), foreign.bytes.size());
    EXPECT_FALSE(probe.IsNativeMachine());
}

TEST(ElfProbe, ExtendedSectionNumberingIsFollowed) {
    HandMadeLibrary library(true, false);
    // A count of 0 with a nonzero table offset is how ELF says that the number of sections did not
    // fit the 16-bit field and is kept in the size of section 0.
    library.put(library.ehShnum(), 2, 0);
    library.put(library.shSize(0), 8, 3);   // the real count sits in section 0
    CElfProbe probe;
    EXPECT_EQ(probe.ProbeBytes(library.bytes.data(), library.bytes.size()), CElfProbe::ELF_PROBE_OK);
    EXPECT_EQ(probe.GetExports(), kExpectedExports);
}

TEST(ElfProbe, EveryTruncationIsRefused) {
    for (bool is64 : {true, false}) {
        // Pairs 64-bit with little-endian and 32-bit with big-endian, so two passes meet both
        // classes and both byte orders.
        const HandMadeLibrary library(is64, !is64);
        // Length 0 is included, where the data pointer of the empty vector may be null. The full
        // size is left out because that library is valid.
        for (std::size_t length = 0; length < library.bytes.size(); ++length) {
            const Bytes cut(library.bytes.begin(), library.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            CElfProbe probe;
            const CElfProbe::ProbeResult result = probe.ProbeBytes(cut.data(), cut.size());
            // Either refusal will do, since the result depends on how much of the header is left.
            EXPECT_TRUE(result == CElfProbe::ELF_PROBE_NOT_ELF || result == CElfProbe::ELF_PROBE_BAD_FORMAT)
                << "length " << length << " gave " << result;
            EXPECT_TRUE(probe.GetExports().empty());
        }
    }
}

TEST(ElfProbe, CorruptedTablesAreRefused) {
    const HandMadeLibrary model(true, false);
    using R = CElfProbe::ProbeResult;
    struct Case { const char* what; std::size_t offset; unsigned size; std::uint64_t value; R expected; };
    // In this library 64 + 84 - 1 = 147, the terminator of weakThing. Overwriting it lets that
    // name run to the end of the table.
    const std::size_t lastNul = model.namesOffset + model.namesSize - 1;
    // Some values aim at one check in particular. The overflowing offset is 2^64 - 9; adding the
    // 192 bytes of three section headers wraps to 183, which looks as if it were inside the file.
    // The huge symbol table size is a multiple of 24, so a test for whole entries passes it and
    // only the bounds can refuse it. Link 3 is the first index past the three sections.
    const Case cases[] = {
        {"magic", 1, 1, 'X', CElfProbe::ELF_PROBE_NOT_ELF},
        {"class", 4, 1, 3, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"byte order", 5, 1, 0, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"version", 6, 1, 0, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"executable type", 16, 2, 2, CElfProbe::ELF_PROBE_NOT_LIBRARY},
        {"no section table", model.ehShoff(), 8, 0, CElfProbe::ELF_PROBE_NO_SYMBOLS},
        {"section table past the end", model.ehShoff(), 8, model.bytes.size(), CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"section table offset overflows", model.ehShoff(), 8, ~0ULL - 8, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"section header size", model.ehShentsize(), 2, 63, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"section count", model.ehShnum(), 2, 0xFFFF, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"no dynamic symbols", model.shType(1), 4, 1, CElfProbe::ELF_PROBE_NO_SYMBOLS},
        {"huge symbol table", model.shSize(1), 8, 0x7FFFFFFFFFFFFFF8ULL, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"symbol table past the end", model.shOffset(1), 8, model.bytes.size() - 8, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"symbol size 0", model.shEntsize(1), 8, 0, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"symbol table of a partial entry", model.shSize(1), 8, model.symbolsSize - 1, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"no name table", model.shLink(1), 4, 0, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"name table beyond the sections", model.shLink(1), 4, 3, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"name table that is no string table", model.shLink(1), 4, 1, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"huge name table", model.shSize(2), 8, ~0ULL, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"name outside the name table", model.symName(2), 4, model.namesSize, CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"unterminated last name", lastNul, 1, 'x', CElfProbe::ELF_PROBE_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damage of one case out of the next. The offsets in the table fit
        // it because they were taken from the same model.
        HandMadeLibrary library = model;
        library.put(c.offset, c.size, c.value);
        CElfProbe probe;
        EXPECT_EQ(probe.ProbeBytes(library.bytes.data(), library.bytes.size()), c.expected) << c.what;
        EXPECT_TRUE(probe.GetExports().empty()) << c.what;
    }
}

TEST(ElfProbe, ReadsFilesWithoutFollowingALink) {
    testing_support::TempFolder folder;
    const HandMadeLibrary library(true, false);
    writeFile(folder.Join("lib.so"), library.bytes);
    // Ten bytes less cuts into the last section header, the one of the name table.
    writeFile(folder.Join("cut.so"), Bytes(library.bytes.begin(), library.bytes.end() - 10));
    // Seventeen bytes, more than the 16 of the ELF identification, so the text is not refused
    // merely for being too short to hold one.
    writeFile(folder.Join("text.so"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 'a', 'b', 'c', 'd', 'e'});
    // The link leads to the valid library, so a refusal of link.so is due to the link and not to
    // what it points at.
    ASSERT_EQ(::symlink(folder.Join("lib.so").c_str(), folder.Join("link.so").c_str()), 0);

    struct Case { const char* name; CElfProbe::ProbeResult expected; };
    const Case cases[] = {
        {"lib.so", CElfProbe::ELF_PROBE_OK},
        {"cut.so", CElfProbe::ELF_PROBE_BAD_FORMAT},
        {"text.so", CElfProbe::ELF_PROBE_NOT_ELF},
        {"link.so", CElfProbe::ELF_PROBE_CANNOT_READ},
        {"missing.so", CElfProbe::ELF_PROBE_CANNOT_READ},
        {"", CElfProbe::ELF_PROBE_CANNOT_READ},   // the folder itself
    };
    for (const Case& c : cases) {
        CElfProbe probe;
        EXPECT_EQ(probe.ProbeFile(FromUtf8(folder.Join(c.name))), c.expected) << c.name;
    }

    // A real library: the base library itself.
    const CString self = GetModulePath(OrvToolsResourceHandle());
    ASSERT_FALSE(self.IsEmpty());
    CElfProbe probe;
    ASSERT_EQ(probe.ProbeFile(self), CElfProbe::ELF_PROBE_OK) << ToUtf8(self);
    EXPECT_TRUE(probe.IsNativeMachine());
    // The second spelling is the C++ mangled name of InitOrvTools taking an unsigned int, so the
    // check holds whether or not the function has C linkage.
    EXPECT_TRUE(probe.ExportsSymbol("InitOrvTools") || probe.ExportsSymbol("_Z12InitOrvToolsj"));
}

}  // namespace
