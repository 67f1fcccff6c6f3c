// File dates read from and written to the file system.
#include "tools/foundation/FileDates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/core/Exceptions.h"
#include "tools/foundation/PathText.h"

namespace {

// Converts between the dates the kernel keeps for a file and CTime values. Both readers run
// through readDate, which takes whole seconds from readDateSeconds and assigns the caller's time
// only after every check has passed. The writer goes the other way through an open descriptor and
// changes the last-write date alone.
enum class DateKind { creation, lastWrite };

bool readDateSeconds(const CString& path, DateKind kind, __time64_t& seconds) {
    std::string systemPath;
    if (!pathToSystem(path, systemPath))
        return false;
    struct statx info;
    // Both dates are requested for a creation date, so that the last write is at hand if there is
    // no birth time.
    const unsigned mask = kind == DateKind::creation ? (STATX_BTIME | STATX_MTIME) : STATX_MTIME;
    if (::statx(AT_FDCWD, systemPath.c_str(), 0, mask, &info) != 0)
        return false;
    // statx can succeed without supplying a birth time; only the returned mask tells whether
    // stx_btime was filled in.
    const bool birthKnown = kind == DateKind::creation && (info.stx_mask & STATX_BTIME) != 0;
    seconds = birthKnown ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    return true;
}

BOOL readDate(const CString& path, DateKind kind, CTime& time) {
    __time64_t seconds = 0;
    if (!readDateSeconds(path, kind, seconds))
        return FALSE;
    const CTime date(seconds);
    std::tm local{};
    if (!date.GetLocalTm(&local))
        AfxThrowInvalidArgException();
    // tm_year counts from 1900, so a local date in 1899 has tm_year -1, and the sum 1899 gives
    // CTime(0).
    time = local.tm_year + 1900 < 1900 ? CTime(0) : date;
    return TRUE;
}

}  // namespace

BOOL fileGetCreationDate(const CString& path, CTime& time) {
    return readDate(path, DateKind::creation, time);
}

BOOL fileGetLastWriteDate(const CString& path, CTime& time) {
    return readDate(path, DateKind::lastWrite, time);
}

BOOL fileSetLastWriteDate(const CString& path, const CTime& time) {
    std::string systemPath;
    if (!pathToSystem(path, systemPath))
        return FALSE;
    // Opened for writing as an existing file, as the right to change a date requires;
    // non-blocking so that a pipe without a reader fails instead of waiting.
    const int descriptor = ::open(systemPath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return FALSE;
    struct timespec dates[2];
    // futimens takes the access time first and the last write second; UTIME_OMIT keeps the access
    // time.
    dates[0].tv_sec = 0;
    dates[0].tv_nsec = UTIME_OMIT;
    dates[1].tv_sec = static_cast<time_t>(time.GetTime());
    dates[1].tv_nsec = 0;
    const bool done = ::futimens(descriptor, dates) == 0;
    ::close(descriptor);
    return done ? TRUE : FALSE;
}

BOOL fileSetCreationDate(const CString&, const CTime&) {
    return FALSE;
}
