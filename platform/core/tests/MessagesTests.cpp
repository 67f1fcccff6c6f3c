// The process-wide table of registered window messages.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/Messages.h"

// Registers window message names and compares the numbers that come back, first on one thread and
// then on eight at once. The table is shared by the whole process and keeps its names, so each
// test uses names of its own.
TEST(RegisteredMessageTest, SameNameSameNumberAndNewNamesNextNumbers) {
    const UINT first = RegisterWindowMessageW(u"MessagesTestFirst");
    const UINT second = RegisterWindowMessageW(u"MessagesTestSecond");
    EXPECT_GE(first, kFirstRegisteredMessage);
    EXPECT_LE(first, 0xFFFFu);
    // Holds only while both names are new together and nothing else registers a name between the
    // two calls.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(RegisterWindowMessageW(u"MessagesTestFirst"), first);
    EXPECT_EQ(RegisterWindowMessageW(u"messagestestFIRST"), first);   // names ignore case
    EXPECT_EQ(RegisterWindowMessage(u"MessagesTestSecond"), second);
}

TEST(RegisteredMessageTest, UnusableNamesGiveZero) {
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    // The limit lies between these two: 255 units are accepted, 256 give 0.
    const std::u16string longest(255, u'L'), tooLong(256, u'T');
    EXPECT_NE(RegisterWindowMessageW(longest.c_str()), 0u);
    EXPECT_EQ(RegisterWindowMessageW(tooLong.c_str()), 0u);
}

TEST(RegisteredMessageTest, ThreadsRacingForTheSameNamesAgree) {
    constexpr int kThreads = 8, kNames = 50;
    std::vector<std::vector<UINT>> seen(kThreads, std::vector<UINT>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int n = 0; n < kNames; ++n) {
                // Shifts the starting name per thread: thread 3 begins at name 3 and ends at name
                // 2, so first registrations collide in varying order.
                const int k = (n + t) % kNames;
                const std::u16string name = u"MessagesTestRace" + std::u16string{char16_t(u'0' + k / 10), char16_t(u'0' + k % 10)};
                // Each thread writes only its own row, so the results need no lock.
                seen[t][(n + t) % kNames] = RegisterWindowMessageW(name.c_str());
            }
        });
    for (auto& thread : threads) thread.join();
    for (int n = 0; n < kNames; ++n) {
        EXPECT_NE(seen[0][n], 0u);
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][n], seen[0][n]) << n;
        for (int m = 0; m < n; ++m) EXPECT_NE(seen[0][m], seen[0][n]);
    }
}
