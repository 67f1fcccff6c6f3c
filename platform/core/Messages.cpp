// The process-wide table of registered window messages.
#include "platform/core/Messages.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/WideCrt.h"

namespace {

// Gives each distinct name a number from a rising counter and remembers it in a map. The
// lower-cased key is built before the lock is taken; lookup and insertion then share one locked
// section, so two threads registering the same new name get the same number.
constexpr std::size_t kMaxNameLength = 255;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

struct RegisteredMessages {
    std::mutex lock;
    std::map<std::u16string, UINT> numbers;   // keyed by the lower-cased name
    UINT next = kFirstRegisteredMessage;
};

RegisteredMessages& table() {
    static RegisteredMessages instance;
    return instance;
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) return 0;
    std::u16string key;
    for (const char16_t* p = name; *p; ++p) {
        // Tested before the append, so 255 characters pass and a 256th is refused.
        if (key.size() == kMaxNameLength) return 0;
        key.push_back(towlower(*p));
    }
    RegisteredMessages& messages = table();
    std::lock_guard<std::mutex> guard(messages.lock);
    auto found = messages.numbers.find(key);
    if (found != messages.numbers.end()) return found->second;
    // Comes after the lookup, so names already registered are still answered once the numbers run
    // out.
    if (messages.next > kLastRegisteredMessage) return 0;
    const UINT number = messages.next++;
    messages.numbers.emplace(std::move(key), number);
    return number;
}
