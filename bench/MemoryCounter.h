#pragma once
// Heap accounting of the benchmark programs: every malloc family call of the process is
// counted, so that a benchmark can report the bytes a structure keeps and the peak it needs
// while it is built. Not available in sanitizer builds (they own the allocator).
#include <cstddef>

namespace bench {

// False when the counting allocator is not in this build.
bool MemoryCounted();
// Bytes in use now.
std::size_t CurrentBytes();
// Highest CurrentBytes since the last ResetPeak.
std::size_t PeakBytes();
void ResetPeak();

}  // namespace bench
