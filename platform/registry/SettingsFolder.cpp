// Where the settings live: the test variable, then the XDG configuration folder.
#include "platform/registry/SettingsFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/core/TextCodec.h"

namespace {

constexpr const char* kOwnFolderName = "zentrim";

// An empty HOME counts as unset; next comes the password entry of the effective user, and "/tmp"
// when there is none.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

// "/a//" becomes "/a", but a lone "/" stays, as it would otherwise turn into an empty path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

CString GetSettingsFolder(BOOL create) {
    std::string folder;
    const char* overridden = std::getenv(kSettingsFolderVariable);
    // The override is the folder itself: kOwnFolderName is not added to it.
    if (overridden && *overridden) {
        folder = overridden;
    } else {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config. "/cfg/" ends up as
        // "/cfg/zentrim".
        const std::string base = config && config[0] == '/' ? std::string(config) : homeFolder() + "/.config";
        folder = withoutTrailingSlashes(base) + "/" + kOwnFolderName;
    }
    const CString result = FromUtf8(withoutTrailingSlashes(folder));
    if (create) CreateFolderPath(result);
    return result;
}

BOOL CreateFolderPath(const CString& folder, unsigned mode) {
    const std::string path = withoutTrailingSlashes(ToUtf8(folder));
    if (path.empty()) return FALSE;
    struct stat info;
    // Something that already exists is left alone, permissions included; the answer is then just
    // whether it is a folder.
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    // Parents first; they get the usual permissions, only the last level the asked ones.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // "/a/b/c" makes "/a" and then "/a/b" here. The search starts at index 1 to pass over the
        // root's own slash.
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return FALSE;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return FALSE;
    // EEXIST above may also mean that another process was faster, or that a plain file has the
    // name, so the final word comes from a second look.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
