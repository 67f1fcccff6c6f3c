#pragma once
// Small disk fixtures for the tests of the path helpers: files, folders and links made in
// a fresh temporary folder, and a current folder that comes back when the test ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/String.h"
#include "platform/core/TextCodec.h"
#include "platform/testing/TempFolder.h"

namespace path_tests {

inline CString textOf(const std::string& utf8) { return FromUtf8(utf8); }

// The folder as the system names it once links are resolved.
inline std::string realFolder(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// Whether something (a link included, not followed) or a folder stands at the path.
inline bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline bool isFolder(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline void makeFile(const std::string& path, const std::string& bytes = "", mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

inline void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

inline void makeLink(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Changes the current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) {
        char buffer[PATH_MAX];
        m_saved = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(::chdir(folder.c_str()), 0) << folder;
    }
    ~CurrentFolder() { EXPECT_EQ(::chdir(m_saved.c_str()), 0); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string m_saved;
};

inline std::string currentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace path_tests
