/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction,
 * where errors are swallowed because a destructor must not throw.
 */
#include "platform/testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives way to /tmp; mkdtemp then replaces the six X in place, so the
    // pattern ends up as the real path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentrim-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace testing_support
