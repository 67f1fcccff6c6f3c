#pragma once
// A process-wide replaceable hook (a test's clock, the answers to message boxes and
// dialogs). It is swapped and copied under a lock and called by the reader outside it, so
// that a hook may itself ask or replace the hook; the flag keeps the common case, no hook,
// free of the lock.
#include <atomic>
#include <mutex>
#include <utility>

template <typename Hook>
class HookSlot {
public:
    // Puts `hook` in place (an empty one removes it) and returns the one it replaces.
    Hook Exchange(Hook hook) {
        std::lock_guard<std::mutex> guard(m_lock);
        Hook previous = std::move(m_hook);
        m_hook = std::move(hook);
        m_set.store(static_cast<bool>(m_hook), std::memory_order_release);
        return previous;
    }

    // A copy of the hook in place; empty when there is none.
    Hook Get() const {
        if (!m_set.load(std::memory_order_acquire)) return Hook();
        std::lock_guard<std::mutex> guard(m_lock);
        return m_hook;
    }

private:
    mutable std::mutex m_lock;
    std::atomic<bool> m_set{false};
    Hook m_hook;
};
