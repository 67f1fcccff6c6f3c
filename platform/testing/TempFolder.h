#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes. Tests write only there.
#include <string>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a file or folder inside this one ("a/b" joins with '/').
    std::string Join(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The environment variable that roots every settings, data and preference folder of the
// system (see README); the test main sets it to a fresh folder per test program.
inline constexpr const char* kSettingsVariable = "ZENTRIM_SETTINGS_DIR";

}  // namespace testing_support
