#pragma once
// Large-page backing for big arrays that are read in random order (the engine's points,
// faces, graphs, heap and pair index): with 4 KB pages nearly every such read also misses
// the address-translation cache, which costs as much again as the cache miss itself.
#include <cstddef>

// Asks the kernel to back the whole 2 MB pages inside [data, data + bytes) with large pages:
// pages already in use are gathered into large ones now, later ones become large when first
// touched. A hint only: ranges below a few large pages, kernels without transparent large
// pages and refusals are silently left as they are.
void AdviseHugePages(const void* data, size_t bytes);
