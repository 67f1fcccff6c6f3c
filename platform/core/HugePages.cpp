#include "platform/core/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// Below this many bytes the translation cache holds the range anyway.
constexpr size_t kWorthwhile = 4 * kLargePage;
// Synchronous gathering of pages in use (Linux 6.1); older headers lack the name.
#ifndef MADV_COLLAPSE
constexpr int MADV_COLLAPSE = 25;
#endif

}  // namespace

void AdviseHugePages(const void* data, size_t bytes) {
    if (!data || bytes < kWorthwhile) return;
    const std::uintptr_t begin = (std::uintptr_t(data) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(kLargePage - 1);
    if (end <= begin) return;
    void* range = reinterpret_cast<void*>(begin);
    const size_t length = size_t(end - begin);
    if (madvise(range, length, MADV_HUGEPAGE) != 0) return;
    (void)madvise(range, length, MADV_COLLAPSE);
}
