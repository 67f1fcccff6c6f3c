// Worker threads: stop requests, the shut-down wait and the refusal to kill a thread.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/Sync.h"
#include "tools/foundation/CustomThread.h"

namespace {

using namespace std::chrono_literals;

// A worker as programs write them: it polls MustTerminate until it is asked to stop, may
// take a while to wind down, and deletes itself when it ends. It reports both moments.
class PollingWorker : public CCustomThread {
public:
    struct Signals {
        std::atomic<int> started{0};
        std::atomic<int> ended{0};
    };

    PollingWorker(Signals& signals, std::chrono::milliseconds windDown = 0ms) : m_signals(signals), m_windDown(windDown) {}
    ~PollingWorker() override { ++m_signals.ended; }

    BOOL InitInstance() override { return TRUE; }
    int Run() override {
        ++m_signals.started;
        while (!MustTerminate()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(m_windDown);
        return 0;
    }

private:
    Signals& m_signals;
    std::chrono::milliseconds m_windDown;
};

PollingWorker* startWorker(PollingWorker::Signals& signals, std::chrono::milliseconds windDown = 0ms) {
    auto* worker = new PollingWorker(signals, windDown);
    worker->m_bAutoDelete = TRUE;
    if (!worker->CreateThread()) {
        delete worker;
        return nullptr;
    }
    return worker;
}

template <typename Predicate> bool waitUntil(Predicate done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The stop-all request is never withdrawn, so whatever calls StopThreads runs in a child
// process of its own and leaves the other tests' workers alone. The child collects its
// failures and writes them to its error output, which the parent shows; a watchdog turns
// a hang into a failure.
template <typename Body> void runInChildProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(30s);
                std::fputs("hung\n", stderr);
                std::_Exit(3);
            }).detach();
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter collect(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); ++i) {
                const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
                std::fprintf(stderr, "%s:%d: %s\n", failure.file_name(), failure.line_number(), failure.message());
            }
            std::exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CustomThread, StopThreadStopsOnlyThatWorker) {
    PollingWorker::Signals first, second;
    PollingWorker* a = startWorker(first);
    PollingWorker* b = startWorker(second);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(waitUntil([&] { return first.started == 1 && second.started == 1; }));
    EXPECT_EQ(a->MustTerminate(), 0);

    a->StopThread();
    EXPECT_TRUE(waitUntil([&] { return first.ended == 1; }));
    EXPECT_EQ(second.ended, 0);
    EXPECT_EQ(b->MustTerminate(), 0);

    b->StopThread();
    EXPECT_TRUE(waitUntil([&] { return second.ended == 1; }));
}

// Killing a thread would leave its locks, its heap and its object in an unknown state:
// the call refuses, for registered workers and for any other thread alike.
TEST(CustomThread, HardTerminationRefusesAndLeavesThreadsRunning) {
    PollingWorker::Signals signals;
    PollingWorker* worker = startWorker(signals);
    ASSERT_TRUE(worker);
    ASSERT_TRUE(waitUntil([&] { return signals.started == 1; }));

    std::atomic<DWORD> plainId{0};
    std::atomic<bool> plainStop{false};
    std::thread plain([&] {
        plainId = GetCurrentThreadId();
        while (!plainStop) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(waitUntil([&] { return plainId != 0; }));

    const DWORD ids[] = {worker->m_nThreadID, plainId, 0, 0xFFFFFFFF};
    for (DWORD id : ids) EXPECT_EQ(CCustomThread::HardThreadTermination(id, 0), 0) << id;

    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(signals.ended, 0) << "the worker and its object were left alone";
    EXPECT_EQ(worker->MustTerminate(), 0);
    worker->StopThread();
    EXPECT_TRUE(waitUntil([&] { return signals.ended == 1; }));
    plainStop = true;
    plain.join();
}

TEST(CustomThreadStopAll, WithoutWorkersReturnsAndStaysSet) {
    runInChildProcess([] {
        CCustomThread::StopThreads();
        EXPECT_NE(CCustomThread::stopThread.load(), 0);

        // Registered but never started: it lives on, and a second call must not wait for it.
        auto* idle = new CCustomThread;
        EXPECT_NE(idle->MustTerminate(), 0) << "a worker made after the request must stop at once";
        CCustomThread::StopThreads();
        delete idle;

        PollingWorker::Signals late;
        ASSERT_TRUE(startWorker(late));
        EXPECT_TRUE(waitUntil([&] { return late.ended == 1; })) << "a late worker ends by itself";
    });
}

TEST(CustomThreadStopAll, WaitsUntilEveryWorkerHasEnded) {
    runInChildProcess([] {
        PollingWorker::Signals quick, slow;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(startWorker(quick));
        ASSERT_TRUE(startWorker(slow, 150ms));
        ASSERT_TRUE(waitUntil([&] { return quick.started == 3 && slow.started == 1; }));

        const auto before = std::chrono::steady_clock::now();
        CCustomThread::StopThreads();
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(quick.ended, 3);
        EXPECT_EQ(slow.ended, 1) << "returned before the slow worker had wound down";
        EXPECT_GE(waited, 150ms);
    });
}

}  // namespace
