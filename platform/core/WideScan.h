#pragma once
// The swscanf_s family on char16_t text, with the Microsoft runtime's rules in the C locale
// (a '.' decimal point whatever the user's language). Destinations travel as ScanArg, a
// tagged pointer: the scanner stores into the type the pointer really has, and a
// conversion whose destination is of the wrong class (a number into a text buffer) stops
// the scan instead of writing through it.
//
// Conversions: %d %i %u %x %X %o, %e %f %g %a (and upper case), %s %c %[...] %n %%, with
// '*' (no assignment), field widths and the size prefixes h hh l ll I64 I32 L (they size
// the value; the store follows the destination's own type). As swscanf_s requires, %s, %c
// and %[ take the buffer and then its size in units (the null included); a field that does
// not fit empties the buffer and ends the scan. A narrow (char) buffer receives the text in
// Windows-1252.
//
// Result: the number of fields assigned, or EOF (-1) when the input ends before the first
// conversion (or the text or the format is null).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

class ScanArg {
public:
    enum class Kind { None, SignedInteger, UnsignedInteger, Float, Double, WideBuffer, NarrowBuffer, Size };

    ScanArg() = default;
    ScanArg(float* p) : m_kind(Kind::Float), m_pointer(p) {}
    ScanArg(double* p) : m_kind(Kind::Double), m_pointer(p) {}
    ScanArg(char16_t* p) : m_kind(Kind::WideBuffer), m_pointer(p) {}
    ScanArg(char* p) : m_kind(Kind::NarrowBuffer), m_pointer(p) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                               !std::is_same_v<T, bool>, int> = 0>
    ScanArg(T* p)
        : m_kind(std::is_signed_v<T> ? Kind::SignedInteger : Kind::UnsignedInteger), m_pointer(p), m_bytes(sizeof(T)) {}
    // A buffer size, as swscanf_s takes it after a %s, %c or %[ buffer.
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    ScanArg(T size) : m_kind(Kind::Size), m_size(size < 0 ? 0 : static_cast<std::size_t>(size)) {}

    Kind GetKind() const { return m_kind; }
    void* Pointer() const { return m_pointer; }
    int Bytes() const { return m_bytes; }           // width of an integer destination
    std::size_t Size() const { return m_size; }

private:
    Kind m_kind = Kind::None;
    void* m_pointer = nullptr;
    int m_bytes = 0;
    std::size_t m_size = 0;
};

int swscanfPacked(const char16_t* text, const char16_t* format, const ScanArg* args, int count);
// Reads from a stream of Windows-1252 bytes; what the scan did not use stays in the stream.
int fwscanfPacked(std::FILE* stream, const char16_t* format, const ScanArg* args, int count);

template <typename... Args>
int swscanf_s(const char16_t* text, const char16_t* format, Args... args) {
    const ScanArg packed[] = {ScanArg(args)..., ScanArg()};
    return swscanfPacked(text, format, packed, sizeof...(Args));
}

template <typename... Args>
int fwscanf_s(std::FILE* stream, const char16_t* format, Args... args) {
    const ScanArg packed[] = {ScanArg(args)..., ScanArg()};
    return fwscanfPacked(stream, format, packed, sizeof...(Args));
}
