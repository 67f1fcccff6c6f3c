#pragma once
// A fresh settings folder for one test: the settings variable points at it while the
// object lives, and the previous value comes back afterwards.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "platform/registry/SettingsFolder.h"
#include "platform/testing/TempFolder.h"

namespace registry_test {

class SettingsScope {
public:
    SettingsScope() {
        if (const char* old = std::getenv(kSettingsFolderVariable)) m_previous = old;
        setenv(kSettingsFolderVariable, m_folder.Path().c_str(), 1);
    }
    ~SettingsScope() {
        if (m_previous)
            setenv(kSettingsFolderVariable, m_previous->c_str(), 1);
        else
            unsetenv(kSettingsFolderVariable);
    }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string Join(const std::string& name) const { return m_folder.Join(name); }
    std::string Hive(const char* root) const { return Join(std::string("registry/") + root + ".reg"); }

private:
    testing_support::TempFolder m_folder;
    std::optional<std::string> m_previous;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace registry_test
