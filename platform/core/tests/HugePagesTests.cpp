#include "platform/core/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The hint may move the pages of a range in use into large ones: whatever the kernel does,
// every byte of the range and of its neighbours keeps its value, and odd ranges are taken.
TEST(HugePages, AdvisedRangesKeepTheirContents) {
    std::vector<std::uint32_t> data(6u << 20);  // 24 MB, several large pages and ragged ends
    for (size_t i = 0; i < data.size(); ++i) data[i] = std::uint32_t(i * 2654435761u);
    struct Case {
        size_t first;
        size_t count;
    };
    const Case cases[] = {{0, data.size()}, {3, data.size() - 7}, {1000, 100}, {0, 0}};
    for (const Case& c : cases) AdviseHugePages(data.data() + c.first, c.count * sizeof(std::uint32_t));
    AdviseHugePages(nullptr, 1u << 30);
    size_t wrong = 0;
    for (size_t i = 0; i < data.size(); ++i) wrong += data[i] != std::uint32_t(i * 2654435761u);
    EXPECT_EQ(wrong, 0u);
    data[data.size() - 1] = 7;  // still ordinary writable memory
    EXPECT_EQ(data.back(), 7u);
}
