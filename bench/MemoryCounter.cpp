// The counting allocator: the malloc family of the process is wrapped around the C
// library's own entry points and keeps the usable size of every live block.
#include "bench/MemoryCounter.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace bench {
// Keeps a running total and a high-water mark of the process heap. In sanitizer builds the four
// calls are stubs that return false and zeros. Otherwise the allocation functions defined here
// forward to the C library and adjust two atomics shared by all threads, which the bench functions
// read.
bool MemoryCounted() { return false; }
std::size_t CurrentBytes() { return 0; }
std::size_t PeakBytes() { return 0; }
void ResetPeak() {}
}  // namespace bench

#else

#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void counted(void* block) {
    if (!block) return;
    // fetch_add returns the total before the addition, so the size is added again: 100 bytes in
    // use plus a block of 24 gives 124.
    const std::size_t now = g_current.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void released(void* block) {
    if (block) g_current.fetch_sub(malloc_usable_size(block));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    counted(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    counted(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    // Read first, because the old block may be gone after the call.
    const std::size_t old = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the old block alive, so it stays counted; with size 0 a null result
    // means it was freed.
    if (moved || size == 0) g_current.fetch_sub(old);
    counted(moved);
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    counted(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = memalign(alignment, size);
    if (!block) return 12;  // ENOMEM
    *out = block;
    return 0;
}

void free(void* block) {
    // Must precede the release, while the block's size can still be asked.
    released(block);
    __libc_free(block);
}

}  // extern "C"

namespace bench {
bool MemoryCounted() { return true; }
std::size_t CurrentBytes() { return g_current.load(); }
std::size_t PeakBytes() { return g_peak.load(); }
void ResetPeak() { g_peak.store(g_current.load()); }
}  // namespace bench

#endif
