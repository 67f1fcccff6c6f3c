// Reads the dynamic symbol table of an ELF shared library from its bytes: the header, the
// section header table, the first SHT_DYNSYM section and the string table it links to.
// Fields are read one by one in the file's byte order at the offsets of its class, so the
// layout of this program's own structures never matters.
#include "tools/foundation/ElfProbe.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/foundation/PathText.h"

namespace {

// The layout of one ELF class: structure sizes and the field offsets that are read.
struct ElfLayout {
    // kLayout32 and kLayout64 fill these members by position, so their order here must match the
    // order of the numbers there.
    std::uint64_t headerSize;
    std::uint64_t sectionHeaderSize;
    std::uint64_t symbolSize;
    // ELF header
    unsigned shoffOffset, shentsizeOffset, shnumOffset;
    // section header
    unsigned shTypeOffset, shOffsetOffset, shSizeOffset, shLinkOffset, shEntsizeOffset;
    // symbol
    unsigned stNameOffset, stInfoOffset, stOtherOffset, stShndxOffset;
    // Either 4 or 8, passed to FieldReader::Read as the width of offsets and sizes.
    unsigned wordSize;   // size of the class's address and offset fields
};

// Read in member order: a 52-byte header, 40-byte section headers and 16-byte symbols, then the
// header fields at 32, 46 and 48, the section fields at 4 to 36, the symbol fields at 0, 12, 13
// and 14, and a word of 4 bytes.
constexpr ElfLayout kLayout32 = {52, 40, 16, 32, 46, 48, 4, 16, 20, 24, 36, 0, 12, 13, 14, 4};
// In a 64-bit symbol the info, other and section index fields come directly after the name, at 4,
// 5 and 6, so the 32-bit symbol offsets cannot be reused by scaling.
constexpr ElfLayout kLayout64 = {64, 64, 24, 40, 58, 60, 4, 24, 32, 40, 56, 0, 4, 5, 6, 8};

// Reads fields of one byte order out of a buffer that the caller has sized.
class FieldReader {
public:
    explicit FieldReader(bool bigEndian) : m_bigEndian(bigEndian) {}

    // Collects the bytes from the most significant down, which in a little-endian file means from
    // the last one. The bytes 34 12 read with size 2 are taken as 12, then 34, and give 0x1234. A
    // size above 8 would push the leading bytes out of the result.
    std::uint64_t Read(const unsigned char* bytes, unsigned size) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            const unsigned index = m_bigEndian ? i : size - 1 - i;
            value = (value << 8) | bytes[index];
        }
        return value;
    }
    std::uint16_t U16(const unsigned char* bytes) const { return static_cast<std::uint16_t>(Read(bytes, 2)); }
    std::uint32_t U32(const unsigned char* bytes) const { return static_cast<std::uint32_t>(Read(bytes, 4)); }

private:
    bool m_bigEndian;
};

// offset + count lies within size, without overflow.
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
    // The first test keeps size - offset from wrapping. For size 100 and offset 90, a count of 10
    // fits and 11 does not; an offset close to the 64-bit limit is refused at once, where offset +
    // count could have wrapped to a small number.
    return offset <= size && count <= size - offset;
}

class MemorySource : public CElfProbe::Source {
public:
    // Keeps the pointer without copying, so the caller's bytes must stay valid for the whole
    // probe.
    MemorySource(const void* data, std::size_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) const override {
        if (!fits(offset, count, m_size)) return false;
        // An empty source may have a null pointer, which memcpy must not be given even for no
        // bytes.
        if (count) std::memcpy(buffer, m_data + offset, count);
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

class DescriptorSource : public CElfProbe::Source {
public:
    // The descriptor is borrowed and is not closed here. The size is the one measured at the start
    // and bounds the reads even if the file grows meanwhile.
    DescriptorSource(int descriptor, std::uint64_t size) : m_descriptor(descriptor), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) const override {
        if (!fits(offset, count, m_size)) return false;
        auto* out = static_cast<unsigned char*>(buffer);
        while (count > 0) {
            // pread takes its own offset, so the caller's file position does not move. It may
            // deliver less than asked, hence the loop that advances buffer, offset and remaining
            // count together.
            const ssize_t got = ::pread(m_descriptor, out, count, static_cast<off_t>(offset));
            // A call interrupted by a signal has read nothing and is simply repeated.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;   // a file that shrank under us reads short
            out += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_descriptor;
    std::uint64_t m_size;
};

// One section header, the fields the probe needs.
struct Section {
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
    // For a symbol table this is the index of the section that holds its names.
    std::uint32_t link;
    std::uint64_t entrySize;
};

bool readSection(const CElfProbe::Source& source, const ElfLayout& layout, const FieldReader& fields,
                 std::uint64_t tableOffset, std::uint64_t index, Section& section) {
    // Large enough for both classes, whose section headers take 40 and 64 bytes. The index must
    // already be bounded by the table's size, or the offset computed below could wrap.
    unsigned char bytes[64];
    if (!source.Read(tableOffset + index * layout.sectionHeaderSize, bytes, layout.sectionHeaderSize)) return false;
    section.type = fields.U32(bytes + layout.shTypeOffset);
    section.offset = fields.Read(bytes + layout.shOffsetOffset, layout.wordSize);
    section.size = fields.Read(bytes + layout.shSizeOffset, layout.wordSize);
    section.link = fields.U32(bytes + layout.shLinkOffset);
    section.entrySize = fields.Read(bytes + layout.shEntsizeOffset, layout.wordSize);
    return true;
}

bool isExported(unsigned char info, unsigned char other, std::uint16_t sectionIndex) {
    // The info byte holds the binding in its upper four bits and the type in the lower four: 0x12
    // is binding 1 (global) and type 2 (function). Visibility is in the lowest two bits of the
    // other byte.
    const unsigned binding = info >> 4;
    const unsigned type = info & 0xF;
    const unsigned visibility = other & 0x3;
    // An undefined symbol is one the library needs from elsewhere, not one it offers.
    if (sectionIndex == SHN_UNDEF) return false;
    if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) return false;
    if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) return false;
    // Other types, such as section, file and thread-local symbols, are not counted as exports.
    return type == STT_NOTYPE || type == STT_OBJECT || type == STT_FUNC || type == STT_GNU_IFUNC;
}

constexpr int nativeClass() { return sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32; }

int nativeByteOrder() {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return ELFDATA2MSB;
#else
    return ELFDATA2LSB;
#endif
}

// The machine this program was built for; 0 where it is not known here (then only the
// class and byte order are compared, and the dynamic loader has the last word).
UINT nativeMachine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__i386__)
    return EM_386;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__arm__)
    return EM_ARM;
#elif defined(__riscv)
    return EM_RISCV;
#elif defined(__powerpc64__)
    return EM_PPC64;
#elif defined(__s390x__)
    return EM_S390;
#else
    return 0;
#endif
}

}  // namespace

CElfProbe::ProbeResult CElfProbe::fail(ProbeResult result) {
    // Names collected before the failure are dropped, so a failed probe leaves no partial export
    // list. Header values already read are kept, which lets IsNativeMachine still answer for a
    // file refused at a later step.
    m_exports.clear();
    m_result = result;
    return result;
}

void CElfProbe::forgetHeader() {
    // Class 0 matches neither ELF class, so IsNativeMachine returns FALSE until a header has been
    // read.
    m_class = m_byteOrder = 0;
    m_machine = 0;
}

CElfProbe::ProbeResult CElfProbe::failUnread() {
    // Used when the file could not be opened or is not a regular file; values from an earlier
    // probe must not remain beside the new result.
    forgetHeader();
    return fail(ELF_PROBE_CANNOT_READ);
}

CElfProbe::ProbeResult CElfProbe::ProbeFile(const CString& path) {
    std::string systemPath;
    if (!pathToSystem(path, systemPath)) return failUnread();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; ProbeDescriptor then turns such files away.
    // O_NOFOLLOW fails the open when the last part of the path is a symbolic link.
    const int descriptor = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return failUnread();
    const ProbeResult result = ProbeDescriptor(descriptor);
    ::close(descriptor);
    return result;
}

CElfProbe::ProbeResult CElfProbe::ProbeDescriptor(int descriptor) {
    struct stat info;
    // Only a regular file has an st_size that can serve as the bound for the reads. The descriptor
    // stays open and belongs to the caller.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return failUnread();
    return Probe(DescriptorSource(descriptor, static_cast<std::uint64_t>(info.st_size)));
}

CElfProbe::ProbeResult CElfProbe::ProbeBytes(const void* data, std::size_t size) {
    return Probe(MemorySource(data, size));
}

// Works from the identification bytes to the header, the section table, the symbol section and its
// names, checking sizes and offsets at each stage before the next one uses them. The export list
// becomes valid together with ELF_PROBE_OK at the end.
CElfProbe::ProbeResult CElfProbe::Probe(const Source& source) {
    forgetHeader();
    m_exports.clear();
    const std::uint64_t fileSize = source.Size();

    // Holds the larger of the two headers, 64 bytes. The first 16 are read alone because the class
    // in them decides how long the rest is.
    unsigned char header[64];
    // Too short or without the magic number means not ELF; once the magic number has matched, a
    // truncated or inconsistent file counts as bad format.
    if (fileSize < EI_NIDENT) return fail(ELF_PROBE_NOT_ELF);
    if (!source.Read(0, header, EI_NIDENT)) return fail(ELF_PROBE_CANNOT_READ);
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return fail(ELF_PROBE_NOT_ELF);
    if (header[EI_CLASS] != ELFCLASS32 && header[EI_CLASS] != ELFCLASS64) return fail(ELF_PROBE_BAD_FORMAT);
    if (header[EI_DATA] != ELFDATA2LSB && header[EI_DATA] != ELFDATA2MSB) return fail(ELF_PROBE_BAD_FORMAT);
    if (header[EI_VERSION] != EV_CURRENT) return fail(ELF_PROBE_BAD_FORMAT);
    m_class = header[EI_CLASS];
    m_byteOrder = header[EI_DATA];
    const ElfLayout& layout = m_class == ELFCLASS64 ? kLayout64 : kLayout32;
    const FieldReader fields(m_byteOrder == ELFDATA2MSB);

    if (fileSize < layout.headerSize) return fail(ELF_PROBE_BAD_FORMAT);
    if (!source.Read(0, header, layout.headerSize)) return fail(ELF_PROBE_CANNOT_READ);
    // Type and machine directly follow the 16 identification bytes and are at 16 and 18 in both
    // classes, so they need no layout entry.
    const std::uint16_t type = fields.U16(header + 16);
    // Stored before the type is tested, so the machine is known even for a file that is not a
    // library.
    m_machine = fields.U16(header + 18);
    if (type != ET_DYN) return fail(ELF_PROBE_NOT_LIBRARY);

    const std::uint64_t tableOffset = fields.Read(header + layout.shoffOffset, layout.wordSize);
    const std::uint16_t entrySize = fields.U16(header + layout.shentsizeOffset);
    std::uint64_t sectionCount = fields.U16(header + layout.shnumOffset);
    // Offset 0 means that the file has no section header table, which is legal but leaves no
    // section to search.
    if (tableOffset == 0) return fail(ELF_PROBE_NO_SYMBOLS);
    if (entrySize != layout.sectionHeaderSize) return fail(ELF_PROBE_BAD_FORMAT);
    // Section 0 must be inside the file before it can be read for the extended count below.
    if (!fits(tableOffset, layout.sectionHeaderSize, fileSize)) return fail(ELF_PROBE_BAD_FORMAT);
    if (sectionCount == 0) {
        // Extended numbering: the real count is the size field of section 0.
        Section first;
        if (!readSection(source, layout, fields, tableOffset, 0, first)) return fail(ELF_PROBE_CANNOT_READ);
        sectionCount = first.size;
    }
    // The whole table must be there; this also bounds every index below by the file size.
    if (sectionCount == 0 || sectionCount > (fileSize - tableOffset) / layout.sectionHeaderSize)
        return fail(ELF_PROBE_BAD_FORMAT);

    Section symbols{};
    bool found = false;
    for (std::uint64_t i = 0; i < sectionCount && !found; ++i) {
        if (!readSection(source, layout, fields, tableOffset, i, symbols)) return fail(ELF_PROBE_CANNOT_READ);
        // The loop ends on the first match, so symbols still holds that section's fields
        // afterwards.
        found = symbols.type == SHT_DYNSYM;
    }
    if (!found) return fail(ELF_PROBE_NO_SYMBOLS);
    // The entry size must equal the layout's, since the loop below steps by it, and the size must
    // be a whole number of entries. Link 0 is the reserved null section and cannot be a name
    // table.
    if (symbols.entrySize != layout.symbolSize || symbols.size % layout.symbolSize != 0 ||
        !fits(symbols.offset, symbols.size, fileSize) || symbols.link == 0 || symbols.link >= sectionCount)
        return fail(ELF_PROBE_BAD_FORMAT);
    Section names{};
    if (!readSection(source, layout, fields, tableOffset, symbols.link, names)) return fail(ELF_PROBE_CANNOT_READ);
    if (names.type != SHT_STRTAB || !fits(names.offset, names.size, fileSize)) return fail(ELF_PROBE_BAD_FORMAT);

    // Both sizes are now known to be at most the file's size.
    std::vector<unsigned char> nameBytes(static_cast<std::size_t>(names.size));
    std::vector<unsigned char> symbolBytes(static_cast<std::size_t>(symbols.size));
    if (!source.Read(names.offset, nameBytes.data(), nameBytes.size()) ||
        !source.Read(symbols.offset, symbolBytes.data(), symbolBytes.size()))
        return fail(ELF_PROBE_CANNOT_READ);

    // For example, 72 bytes of 64-bit symbols are 72 / 24 = 3 entries, of which 1 and 2 are
    // examined.
    const std::size_t count = symbolBytes.size() / layout.symbolSize;
    // Symbol 0 is the reserved null symbol.
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned char* symbol = symbolBytes.data() + i * layout.symbolSize;
        const std::uint32_t nameOffset = fields.U32(symbol + layout.stNameOffset);
        const unsigned char info = symbol[layout.stInfoOffset];
        const unsigned char other = symbol[layout.stOtherOffset];
        const std::uint16_t sectionIndex = fields.U16(symbol + layout.stShndxOffset);
        // This and the search for the terminator come before the export filter, so a bad name
        // offset in a symbol that is not exported also fails the probe. An empty name table fails
        // here as soon as there is a symbol to look up.
        if (nameOffset >= nameBytes.size()) return fail(ELF_PROBE_BAD_FORMAT);
        const auto* nameStart = nameBytes.data() + nameOffset;
        // The search stops at the end of the table, so a name without a terminator is refused
        // instead of being read past the buffer. In a table holding a zero byte, foo, a zero byte,
        // bar and a zero byte, offset 5 gives bar.
        const auto* nameEnd = static_cast<const unsigned char*>(std::memchr(nameStart, 0, nameBytes.size() - nameOffset));
        if (!nameEnd) return fail(ELF_PROBE_BAD_FORMAT);
        if (nameEnd == nameStart || !isExported(info, other, sectionIndex)) continue;
        m_exports.emplace_back(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(nameEnd - nameStart));
    }
    // ExportsSymbol searches by halves and needs this order, and unique removes only neighbouring
    // duplicates. One name can occur several times, for instance under different symbol versions.
    std::sort(m_exports.begin(), m_exports.end());
    m_exports.erase(std::unique(m_exports.begin(), m_exports.end()), m_exports.end());
    m_result = ELF_PROBE_OK;
    return m_result;
}

BOOL CElfProbe::IsNativeMachine() const {
    // The numeric machine code is compared only after class and byte order, because some machines
    // share one code across variants, as EM_RISCV does for 32 and 64 bits.
    if (m_class != nativeClass() || m_byteOrder != nativeByteOrder()) return FALSE;
    const UINT machine = nativeMachine();
    return machine == 0 || m_machine == machine;
}

BOOL CElfProbe::ExportsSymbol(const char* name) const {
    if (!name || !*name) return FALSE;
    // The name must match exactly as stored in the symbol table, so a C++ function is found by its
    // mangled name. After a failed probe the list is empty and the answer is FALSE.
    return std::binary_search(m_exports.begin(), m_exports.end(), std::string(name));
}
