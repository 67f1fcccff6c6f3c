// Table sizes of the hash containers, and the int instance that OrvTools exports.
#include "tools/foundation/HashMap.h"

namespace {

constexpr UINT kLargestPrime = 4294967291u;  // the largest prime below 2^32

bool hasOddDivisor(UINT candidate) {
    for (std::uint64_t d = 3; d * d <= candidate; d += 2)
        if (candidate % d == 0) return true;
    return false;
}

}  // namespace

UINT NextPrime(UINT n) {
    if (n == 1) return 2;
    if (n == 2 || n == 3) return n;
    UINT candidate = (n % 2 == 0) ? n + 1 : n;
    if (candidate > kLargestPrime) return kLargestPrime;
    // Candidates below 9 (1, 3, 5, 7) are taken as they are.
    while (candidate >= 9 && hasOddDivisor(candidate)) candidate += 2;
    return candidate;
}

template class hash_detail::HashCore<int, hash_detail::MapSlot<int, int>>;
template class CHashMap<int, int, int>;

CIntMap::~CIntMap() = default;
