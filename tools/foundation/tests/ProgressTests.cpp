// The progress stack, the per-thread cancel requests and the scoped counter.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Sync.h"
#include "tools/foundation/Progress.h"

namespace {

// A callback's view of the calls it received, and the answer it gives.
struct Listener {
    // Copies the fields, because the info belongs to the caller and may be gone by the time a test
    // looks at the recorded calls.
    struct Call {
        UINT flags;
        CString title;
        int minimum, maximum, position;
    };
    int answer = 0;
    std::vector<Call> calls;

    // Static, so that it fits the plain function pointer of the stack. The listener travels as the
    // data pointer it was pushed with, and must stay alive as long as its entry can still be
    // called.
    static int Callback(UINT flags, const ProcessProgressInfo& info, void* data) {
        auto* self = static_cast<Listener*>(data);
        self->calls.push_back({flags, info.title, info.minimum, info.maximum, info.position});
        return self->answer;
    }
};

class ProgressStackTest : public ::testing::Test {
protected:
    // The stack outlives a single test, so each test first checks that it is empty. `data` starts
    // as its own address, a value that is not null, to prove that an empty stack resets it.
    void SetUp() override {
        void* data = &data;
        ASSERT_EQ(progressGetCallback(data), nullptr) << "an earlier test left the stack dirty";
        EXPECT_EQ(data, nullptr);
    }
    // Removes what a test left pushed, on purpose or after a failed assertion, so that the next
    // SetUp finds an empty stack.
    void TearDown() override {
        void* data = nullptr;
        while (progressGetCallback(data)) progressPopCallback();
    }
};

TEST_F(ProgressStackTest, EmptyStackAnswersZeroAndCallsNothing) {
    ProcessProgressInfo info;
    EXPECT_EQ(progressPopCallback(), 0);
    EXPECT_EQ(progressCallCallback(PROGRESS_POSITION | PROGRESS_ASK_CANCEL, info), 0);
    EXPECT_EQ(progressUserCancel(), 0);
    void* data = &info;
    // The output pointer is not null on entry, so the check after this one shows that it was
    // cleared.
    EXPECT_EQ(progressGetCallback(data), nullptr);
    EXPECT_EQ(data, nullptr);
}

TEST_F(ProgressStackTest, CallReachesTopCallbackWithItsDataAndAnswers) {
    Listener lower, upper;
    upper.answer = 7;
    progressPushCallback(&Listener::Callback, &lower);
    progressPushCallback(&Listener::Callback, &upper);

    void* data = nullptr;
    EXPECT_EQ(progressGetCallback(data), &Listener::Callback);
    EXPECT_EQ(data, &upper);

    // Declared after the listeners and so destroyed before them. Its destructor still reports to
    // the callback then on top, `lower`, which has to be alive at that moment.
    ProcessProgressInfo info;
    info.title = u"Merging...";
    info.position = 40;
    EXPECT_EQ(progressCallCallback(PROGRESS_TITLE | PROGRESS_MESSAGE, info), 7);
    ASSERT_EQ(upper.calls.size(), 1u);
    // 9 is the title and message flags combined, passed through unchanged.
    EXPECT_EQ(upper.calls[0].flags, 9u);
    EXPECT_EQ(upper.calls[0].title, CString(u"Merging..."));
    EXPECT_EQ(upper.calls[0].position, 40);
    EXPECT_TRUE(lower.calls.empty());

    EXPECT_EQ(progressPopCallback(), 0) << "flags 9 do not ask, so nothing was kept";
    EXPECT_EQ(progressGetCallback(data), &Listener::Callback);
    EXPECT_EQ(data, &lower);
}

TEST_F(ProgressStackTest, OnlyAskCancelCallsKeepTheAnswer) {
    struct Case {
        UINT flags;
        int answer;
        int kept;
    };
    // The caller gets the callback's answer in each row, but the entry keeps it only when
    // PROGRESS_ASK_CANCEL is among the flags. Kept answers are stored as they are, 5 as 5, and are
    // not reduced to 0 or 1.
    const Case cases[] = {
        {PROGRESS_POSITION, 1, 0},
        {PROGRESS_POSITION | PROGRESS_ASK_CANCEL, 1, 1},
        {PROGRESS_ASK_CANCEL, 5, 5},
        {PROGRESS_TITLE | PROGRESS_MESSAGE | PROGRESS_RANGE, 1, 0},
        {PROGRESS_END, 1, 0},
    };
    for (const Case& c : cases) {
        Listener listener;
        listener.answer = c.answer;
        progressPushCallback(&Listener::Callback, &listener);
        ProcessProgressInfo info;
        EXPECT_EQ(progressCallCallback(c.flags, info), c.answer) << c.flags;
        EXPECT_EQ(progressUserCancel(), c.kept) << c.flags;
        EXPECT_EQ(progressPopCallback(), c.kept) << c.flags;
    }
}

TEST_F(ProgressStackTest, LaterAskAnswerReplacesEarlierOne) {
    Listener listener;
    progressPushCallback(&Listener::Callback, &listener);
    ProcessProgressInfo info;
    listener.answer = 1;
    // 18 is 2 + 16, a position report that also asks whether to cancel; the 2 used below is the
    // same report without the question.
    progressCallCallback(18, info);
    EXPECT_EQ(progressUserCancel(), 1);
    listener.answer = 0;
    progressCallCallback(2, info);
    EXPECT_EQ(progressUserCancel(), 1) << "a plain position call leaves the answer";
    progressCallCallback(18, info);
    EXPECT_EQ(progressUserCancel(), 0) << "a later 'go on' clears the cancel";
    EXPECT_EQ(progressPopCallback(), 0);
}

TEST_F(ProgressStackTest, NestedCancelStaysWithItsOwnEntry) {
    Listener outer, inner;
    inner.answer = 1;
    progressPushCallback(&Listener::Callback, &outer);
    progressPushCallback(&Listener::Callback, &inner);
    {
        // The inner braces end the info before the pop, so its closing report still goes to the
        // inner listener and not to the outer one.
        ProcessProgressInfo info;
        EXPECT_EQ(progressCallCallback(18, info), 1);
    }
    EXPECT_EQ(progressPopCallback(), 1);
    // A kept answer goes away with its entry. Popping returns it to the driver that pushed the
    // entry, and nothing is passed on to the entry below.
    EXPECT_EQ(progressUserCancel(), 0) << "the outer driver's run was not cancelled";
    EXPECT_EQ(progressPopCallback(), 0);
    EXPECT_EQ(progressPopCallback(), 0) << "empty again";
}

TEST_F(ProgressStackTest, InfoReportsItsEndWithItsDefaults) {
    Listener listener;
    progressPushCallback(&Listener::Callback, &listener);
    {
        ProcessProgressInfo info;
        info.title = u"Welding";
        EXPECT_EQ(info.minimum, 0);
        EXPECT_EQ(info.maximum, 100);
        EXPECT_EQ(info.position, 0);
        // Creating an info and setting its title calls nobody; the single call seen after the
        // block comes from its destructor.
        EXPECT_TRUE(listener.calls.empty());
    }
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].flags, UINT(PROGRESS_END));
    EXPECT_EQ(listener.calls[0].title, CString(u"Welding"));
    EXPECT_EQ(listener.calls[0].maximum, 100);
}

// A callback that changes the stack under its caller's feet must not make the caller
// write into a moved or removed entry.
TEST_F(ProgressStackTest, CallbackThatChangesTheStackIsSafe) {
    struct Changer {
        static int Quiet(UINT, const ProcessProgressInfo&, void*) { return 0; }
        static int PushMany(UINT, const ProcessProgressInfo&, void*) {
            // Pushing 64 entries from inside the call is meant to make the stack's storage grow,
            // which can move the entry that is being asked.
            for (int i = 0; i < 64; ++i) progressPushCallback(&Quiet, nullptr);
            return 3;
        }
        static int PopSelf(UINT, const ProcessProgressInfo&, void*) {
            progressPopCallback();
            return 4;
        }
    };
    ProcessProgressInfo info;
    progressPushCallback(&Changer::PushMany, nullptr);
    EXPECT_EQ(progressCallCallback(18, info), 3);
    // The new entries lie on top and were never asked, so each pops with 0. Only then does the
    // asked entry appear with its 3.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(progressPopCallback(), 0);
    EXPECT_EQ(progressPopCallback(), 3) << "the answer went to the entry that was asked";

    progressPushCallback(&Changer::PopSelf, nullptr);
    // The answer 4 still reaches the caller although its entry has been removed, and it must not
    // land in another entry.
    EXPECT_EQ(progressCallCallback(18, info), 4);
    EXPECT_EQ(progressPopCallback(), 0) << "the asked entry is gone; nothing else was written";
}

// Runs `check` on a new thread and answers its result.
template <typename Check> bool onOtherThread(Check check) {
    bool result = false;
    // join() returns only after the check has finished, so the plain bool can be read without a
    // lock or an atomic.
    std::thread([&] { result = check(); }).join();
    return result;
}

TEST(CancelFlags, RequestForTheCallingThreadIsSeenOnlyThere) {
    EXPECT_FALSE(ShouldCancel());
    // A thread id of 0 stands for the calling thread, and a value of 0 withdraws the request.
    SetCancel(1, 0);
    EXPECT_TRUE(ShouldCancel());
    EXPECT_FALSE(onOtherThread([] { return ShouldCancel(); }));
    SetCancel(0, 0);
    EXPECT_FALSE(ShouldCancel());
}

TEST(CancelFlags, RequestForAnotherThreadReachesThatThread) {
    std::atomic<DWORD> workerId{0};
    // `step` hands control back and forth: 1 means the worker has published its id and looked
    // once, 2 that the request is set, 3 that the worker has seen it, 4 that it is withdrawn.
    // Without these turns a check could run before the change it is meant to see.
    std::atomic<int> step{0};
    // The starting values are the opposite of what is expected, so a check that never ran fails
    // the test.
    std::atomic<bool> seenBefore{true}, seenAfter{false}, seenCleared{true};
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        seenBefore = ShouldCancel();
        step = 1;
        while (step != 2) std::this_thread::yield();
        seenAfter = ShouldCancel();
        step = 3;
        while (step != 4) std::this_thread::yield();
        seenCleared = ShouldCancel();
    });
    while (step != 1) std::this_thread::yield();
    SetCancel(1, workerId);
    // An EXPECT and not an ASSERT: returning early would destroy a thread that is still joinable,
    // which ends the whole process.
    EXPECT_FALSE(ShouldCancel()) << "the controller itself was not asked to cancel";
    step = 2;
    while (step != 3) std::this_thread::yield();
    SetCancel(0, workerId);
    step = 4;
    worker.join();
    EXPECT_FALSE(seenBefore);
    EXPECT_TRUE(seenAfter);
    EXPECT_FALSE(seenCleared);
}

TEST(CancelFlags, RequestsDoNotCount) {
    SetCancel(1, 0);
    // Any value other than 0 is a request, and a second one for the same thread changes nothing.
    SetCancel(7, 0);
    EXPECT_TRUE(ShouldCancel());
    SetCancel(0, 0);
    EXPECT_FALSE(ShouldCancel()) << "two requests, one withdrawal: withdrawn";
    SetCancel(0, 0);
    EXPECT_FALSE(ShouldCancel()) << "withdrawing an absent request does nothing";
}

// The set grows while a worker reads it: readers must never see a half-rebuilt table.
TEST(CancelFlags, WorkerKeepsItsRequestWhileTheSetGrowsAndShrinks) {
    std::atomic<DWORD> workerId{0};
    std::atomic<bool> requested{false}, stop{false}, lost{false};
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        while (!requested) std::this_thread::yield();
        // The worker asks without pause during the changes, and `lost` stays true after a single
        // wrong answer.
        while (!stop) {
            if (!ShouldCancel()) lost = true;
        }
    });
    while (workerId == 0) std::this_thread::yield();
    SetCancel(1, workerId);
    // Set only after the request is in place; a worker that began asking earlier would report a
    // loss that never happened.
    requested = true;
    // The invented ids must not include the worker's own, or withdrawing them would remove the
    // request being watched.
    const DWORD firstFake = 0x70000000;
    // Each round adds 5000 ids and removes them again, 400,000 changes in all, so the set grows
    // and shrinks many times under the reader.
    for (int round = 0; round < 40; ++round) {
        for (DWORD id = firstFake; id < firstFake + 5000; ++id) SetCancel(1, id);
        for (DWORD id = firstFake; id < firstFake + 5000; ++id) SetCancel(0, id);
    }
    stop = true;
    worker.join();
    // The request is still stored after its thread has ended. Left there, it could reach a later
    // thread that is given the same id.
    SetCancel(0, workerId);
    EXPECT_FALSE(lost);
}

TEST(PopValue, NestedGuardsRaiseAndRestoreTheCounter) {
    int counter = 5;
    UINT unsignedCounter = 0xFFFFFFFFu;
    {
        // The guard keeps hold of the caller's variable, so it must end before the counter does.
        // The nested blocks end the guards in reverse order, and each one takes back its own step.
        CPopValue outer(counter);
        CPopValue outerUnsigned(unsignedCounter);
        EXPECT_EQ(counter, 6);
        EXPECT_EQ(unsignedCounter, 0u) << "wraps as an unsigned counter";
        {
            CPopValue inner(counter);
            CPopValue innerUnsigned(unsignedCounter);
            EXPECT_EQ(counter, 7);
            EXPECT_EQ(unsignedCounter, 1u);
        }
        EXPECT_EQ(counter, 6);
        EXPECT_EQ(unsignedCounter, 0u);
    }
    EXPECT_EQ(counter, 5);
    // The way back crosses the wrap too, from 0 to 0xFFFFFFFF.
    EXPECT_EQ(unsignedCounter, 0xFFFFFFFFu);
}

}  // namespace
