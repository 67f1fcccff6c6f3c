// Platform threads and handles, framework threads (CWinThread) and the re-entrant lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "platform/core/App.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"

namespace {

// Returns the creation parameter as the exit code, so one number shows that both the argument and
// the result got through. The pointer only carries an integer and is never dereferenced.
DWORD returnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p)); }

// EXPECT_TRUE is used because ASSERT_TRUE works only in functions returning void. After a failed
// query the test therefore goes on with whatever code holds, which starts as 0.
DWORD exitCodeOf(HANDLE thread) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

// Sleeps in steps until told to stop; counts its steps and the destructors that ran.
struct Sleeper {
    std::atomic<int> steps{0};
    std::atomic<int> unwound{0};
    std::atomic<bool> stop{false};
};

// Thread body for the tests that suspend, terminate or stop a thread. They count on the thread
// being held or ended at its Sleep call. It returns 5 only when it leaves through the stop flag,
// which tells a normal end from a termination with another code.
DWORD sleepInSteps(LPVOID p) {
    auto* s = static_cast<Sleeper*>(p);
    // Its destructor counts, so a test can see that termination unwound the stack and ran
    // destructors instead of just abandoning the thread.
    struct Unwind {
        Sleeper* s;
        ~Unwind() { ++s->unwound; }
    } unwind{s};
    while (!s->stop) {
        ++s->steps;
        Sleep(5);
    }
    return 5;
}

// Polls for roughly ten seconds at most, 2000 rounds of 5 ms, and returns early once the condition
// holds. The condition is evaluated once more for the result, so it should have no side effects
// and should stay true once reached.
template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

}  // namespace

TEST(PlatformThreadTest, RunsAndKeepsItsExitCodeInTheHandle) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, returnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 42u);
    // The first wait does not use up the signalled state, so an ended thread can be waited for
    // again.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    // A closed handle is refused, not followed.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    // A value that never was a handle is refused in the same way as a closed one.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
}

// Follows the suspend count: 1 at creation, 2 after SuspendThread, then down to 0 over two
// resumes. Each call returns the count from before its change, so the first ResumeThread returns 2
// and leaves the thread still held at 1.
TEST(PlatformThreadTest, SuspendedThreadWaitsForItsResume) {
    std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { static_cast<std::atomic<bool>*>(p)->store(true); return 3; }, &ran,
        CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    EXPECT_EQ(exitCodeOf(thread), STILL_ACTIVE);
    EXPECT_EQ(SuspendThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 2u);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    // Resuming a thread that has ended reports a count of 0, not an error value.
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(PlatformThreadTest, TerminateEndsASleepingThreadAndUnwindsIt) {
    Sleeper sleeper;
    HANDLE thread = CreateThread(nullptr, 0, sleepInSteps, &sleeper, 0, nullptr);
    // Waiting for the first step makes sure that the thread is inside sleepInSteps and has built
    // its Unwind object. Without it, termination could come before there is anything to unwind.
    ASSERT_TRUE(waitFor([&] { return sleeper.steps > 0; }));
    EXPECT_TRUE(TerminateThread(thread, 77));
    // Sleeper lives on this test's stack, so the thread must have ended before the test returns.
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 77u);
    EXPECT_EQ(sleeper.unwound, 1);
    EXPECT_FALSE(TerminateThread(thread, 1));   // already ended
    CloseHandle(thread);
}

// A thread still held since its creation needs no resume to be ended. It takes the given exit
// code, and steps stays 0 because sleepInSteps is never entered.
TEST(PlatformThreadTest, TerminateBeforeTheFirstResumeNeverRunsTheThread) {
    Sleeper sleeper;
    HANDLE thread = CreateThread(nullptr, 0, sleepInSteps, &sleeper, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(TerminateThread(thread, 9));
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 9u);
    EXPECT_EQ(sleeper.steps, 0);
    CloseHandle(thread);
}

TEST(PlatformThreadTest, SuspendHoldsARunningThreadAtItsNextSleep) {
    Sleeper sleeper;
    HANDLE thread = CreateThread(nullptr, 0, sleepInSteps, &sleeper, 0, nullptr);
    ASSERT_TRUE(waitFor([&] { return sleeper.steps > 0; }));
    EXPECT_EQ(SuspendThread(thread), 0u);
    // The thread stops only when it reaches its next Sleep, so it gets 30 ms, several of its 5 ms
    // steps, before the count is sampled.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int held = sleeper.steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One late step is tolerated. A thread that was not held would add about ten in these 50 ms.
    EXPECT_LE(sleeper.steps - held, 1);
    EXPECT_EQ(ResumeThread(thread), 1u);
    // Asks for at least three more steps, beyond the one tolerated above, so only a resumed thread
    // can meet it.
    ASSERT_TRUE(waitFor([&] { return sleeper.steps > held + 2; }));
    sleeper.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 5u);
    CloseHandle(thread);
}

// A second handle has its own value but acts on the same thread: terminating through it ends the
// thread the first handle waits for, and closing it leaves the first one usable.
TEST(PlatformThreadTest, OpenThreadFindsLivingPlatformThreadsById) {
    Sleeper sleeper;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, sleepInSteps, &sleeper, 0, &id);
    HANDLE second = OpenThread(THREAD_ALL_ACCESS, FALSE, id);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, thread);
    EXPECT_EQ(GetThreadId(second), id);
    EXPECT_TRUE(TerminateThread(second, 1));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 1u);
    CloseHandle(thread);
    // Once the thread has ended and both handles are closed, its id finds nothing. The thread
    // running the test was not made by CreateThread, so its id is not found either.
    EXPECT_EQ(OpenThread(THREAD_ALL_ACCESS, FALSE, id), nullptr);
    EXPECT_EQ(OpenThread(THREAD_ALL_ACCESS, FALSE, GetCurrentThreadId()), nullptr);
}

TEST(PlatformThreadTest, ExitThreadEndsWithItsCode) {
    // The lambda needs no return statement because ExitThread does not come back to it.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(12); }, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 12u);
    // A duplicate keeps the exit code available after the original handle has been closed.
    HANDLE copy = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(thread);
    EXPECT_EQ(exitCodeOf(copy), 12u);
    CloseHandle(copy);
}

TEST(PlatformThreadTest, ThreadIdsAreDistinctAndStable) {
    std::set<DWORD> ids;
    std::mutex lock;
    std::vector<std::thread> threads;
    // Eight threads and the test's own make nine ids. An early thread may have ended before a
    // later one starts, so the count also requires that ids are not reused between them. The mutex
    // guards the set, which is not thread-safe.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            const DWORD id = GetCurrentThreadId();
            EXPECT_EQ(id, GetCurrentThreadId());
            std::lock_guard<std::mutex> guard(lock);
            ids.insert(id);
        });
    for (auto& t : threads) t.join();
    ids.insert(GetCurrentThreadId());
    EXPECT_EQ(ids.size(), 9u);
}

namespace {

// Holds what the worker saw from the inside. The test reads it only after waiting for the thread,
// so plain fields are enough.
struct WorkerRecord {
    DWORD idInside = 0;
    CWinThread* threadInside = nullptr;
};

UINT recordWorker(LPVOID p) {
    auto* r = static_cast<WorkerRecord*>(p);
    r->idInside = GetCurrentThreadId();
    r->threadInside = AfxGetThread();
    return 21;
}

// A thread object with InitInstance and Run, recording its calls.
class CCountingThread : public CWinThread {
public:
    BOOL InitInstance() override { ++initCalls; return initResult; }
    int Run() override { ++runCalls; return CWinThread::Run(); }
    // Adds 30 to the base result, so the exit code shows that this override ran and also what the
    // base returned: 30 for a base result of 0, and 37 when the installed message loop supplies 7.
    int ExitInstance() override { ++exitCalls; return 30 + CWinThread::ExitInstance(); }
    // Writes through destroyed, so a test must point it at a counter before the object can be
    // deleted. The counter lives outside the object so that it can still be read afterwards.
    ~CCountingThread() override { ++*destroyed; }

    BOOL initResult = TRUE;
    std::atomic<int> initCalls{0}, runCalls{0}, exitCalls{0};
    std::atomic<int>* destroyed = nullptr;
};

}  // namespace

TEST(WinThreadTest, WorkerRunsItsFunctionWithIdAndHandleSet) {
    WorkerRecord record;
    // Starting suspended leaves time to clear m_bAutoDelete. If the thread ran at once, it could
    // end and delete the object before the checks below read it.
    CWinThread* thread = AfxBeginThread(recordWorker, &record, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_NE(thread->m_hThread, nullptr);
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    thread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(*thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record.idInside, thread->m_nThreadID);
    EXPECT_EQ(record.threadInside, thread);
    EXPECT_EQ(exitCodeOf(thread->m_hThread), 21u);
    // With m_bAutoDelete off the object belongs to the test, which deletes it after the thread has
    // ended.
    delete thread;
}

TEST(WinThreadTest, AutoDeleteRemovesTheObjectWhenTheThreadEnds) {
    std::atomic<int> destroyed{0};
    auto* thread = new CCountingThread;
    thread->destroyed = &destroyed;
    // After this call the object may vanish at any moment, because auto-delete was left on. The
    // test therefore looks only at its own counter and never at the thread pointer.
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_TRUE(waitFor([&] { return destroyed == 1; }));
}

TEST(WinThreadTest, InitInstanceDecidesBetweenRunAndExitInstance) {
    struct Case { BOOL init; int runs; DWORD exitCode; };
    // When InitInstance returns FALSE, Run is skipped but ExitInstance is still called, so both
    // cases end with 30.
    const Case cases[] = {{TRUE, 1, 30}, {FALSE, 0, 30}};
    for (const Case& c : cases) {
        std::atomic<int> destroyed{0};
        auto* thread = new CCountingThread;
        thread->destroyed = &destroyed;
        thread->initResult = c.init;
        thread->m_bAutoDelete = FALSE;
        ASSERT_TRUE(thread->CreateThread());
        EXPECT_FALSE(thread->CreateThread());   // one thread per object
        EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(thread->initCalls, 1);
        EXPECT_EQ(thread->runCalls, c.runs);
        EXPECT_EQ(thread->exitCalls, 1);   // Run without a message loop ends at once
        EXPECT_EQ(exitCodeOf(thread->m_hThread), c.exitCode) << c.init;
        delete thread;
        EXPECT_EQ(destroyed, 1);
    }
}

namespace {

std::atomic<int> gPumped{0};
// The first callback counts its calls and returns FALSE on the fourth, which ends the loop with
// gPumped at 4. The second returns FALSE from a count of 3 on, yet the first still gets that
// fourth call. The third supplies the loop's result. The state is a global because the lambdas
// capture nothing.
const AFX_THREAD_MESSAGE_LOOP kCountingLoop = {
    [](CWinThread*) -> BOOL { return ++gPumped < 4; },
    [](CWinThread*) -> BOOL { return gPumped < 3; },
    [](CWinThread*) -> int { return 7; },
};

}  // namespace

TEST(WinThreadTest, RunPumpsTheInstalledLoopUntilQuit) {
    gPumped = 0;
    // The loop is set here but used by another thread, so the setting is shared. It is taken out
    // again after the wait, because other tests expect Run to end at once without a loop.
    AfxSetThreadMessageLoop(&kCountingLoop);
    std::atomic<int> destroyed{0};
    auto* thread = new CCountingThread;
    thread->destroyed = &destroyed;
    thread->m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    AfxSetThreadMessageLoop(nullptr);
    EXPECT_EQ(gPumped, 4);
    EXPECT_EQ(exitCodeOf(thread->m_hThread), 37u);
    delete thread;
}

TEST(WinThreadTest, AfxEndThreadEndsTheWorkerAndDeletesIt) {
    // Static, so that the lambda can reach it without a capture, which would prevent its
    // conversion to a plain function pointer.
    static std::atomic<bool> after{false};
    CWinThread* thread = AfxBeginThread([](LPVOID) -> UINT {
        AfxEndThread(8);
        after = true;
        return 0;
    }, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    HANDLE copy = nullptr;
    // The duplicate must be made before the resume, since m_hThread may not be read once the
    // object can delete itself. It then serves for both the wait and the exit code.
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    thread->ResumeThread();   // the object is gone once the thread ends
    EXPECT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(copy), 8u);
    EXPECT_FALSE(after);
    CloseHandle(copy);
}

TEST(WinThreadTest, ThreadClassesAreMadeFromTheirRunTimeClass) {
    // Each refused request returns null: CCmdTarget is not a thread class, CWinThread cannot be
    // created from its run-time class, and a null function leaves a worker nothing to run.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CCmdTarget)), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr);   // no factory
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
    // No CWinThread object belongs to the thread running this test.
    EXPECT_EQ(AfxGetThread(), nullptr);
}

TEST(CriticalSectionTest, ReentrantAndExclusive) {
    CCriticalSection section;
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());   // the holder may lock again
    // Starts as true so that a probe which never stored its result cannot pass. TryLock has to be
    // called from another thread, because the holder itself would succeed.
    std::atomic<bool> otherGotIt{true};
    std::thread([&] { otherGotIt = section.TryLock() != FALSE; }).join();
    EXPECT_FALSE(otherGotIt);
    section.Unlock();
    std::thread([&] { otherGotIt = section.TryLock() != FALSE; }).join();
    EXPECT_FALSE(otherGotIt);   // still held once
    section.Unlock();

    // The counter is not atomic, so four threads adding 10000 each reach 40000 reliably only if
    // CSingleLock keeps the others out until the end of its scope.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CSingleLock lock(&section, TRUE);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);

    // Without the second argument the lock starts out open, whereas TRUE in the loop above takes
    // the section in the constructor.
    CSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
}
