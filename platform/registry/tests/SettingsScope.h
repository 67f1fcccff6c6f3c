#pragma once
// A fresh settings folder for one test: the settings variable points at it while the
// object lives, and the previous value comes back afterwards.
#include <cstdlib>
#include <optional>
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

}  // namespace registry_test
