#pragma once
// CCrashHandler, as far as the optimizer library's crash callback uses it: the flag word
// that chooses the report (low byte: 1 error report, 2 files report; 0x100 an option bit)
// and the files that the next report carries. The problem-reporting subsystem of the base
// library brings the whole handler (dump, log, archive, report dialog, the process's
// handler table and its installation); this stand-in then goes and the callback includes
// that one instead.
#include "platform/core/Collections.h"
#include "platform/core/WinTypes.h"

// Report modes, the low byte of the flag word.
enum _HandlerCrashMode : UINT {
    CRASH_MODE_ERROR_REPORT = 1,
    CRASH_MODE_FILES_REPORT = 2,
};

class CCrashHandler {
public:
    // The close button of the report dialog reads "&Exit".
    static constexpr UINT kExitButtonOption = 0x100;

    explicit CCrashHandler(UINT flags = kExitButtonOption | CRASH_MODE_ERROR_REPORT) : m_flags(flags) {}
    virtual ~CCrashHandler() = default;
    CCrashHandler(const CCrashHandler&) = delete;
    CCrashHandler& operator=(const CCrashHandler&) = delete;

    void SetFlags(UINT flags) { m_flags = flags; }
    _HandlerCrashMode GetMode() const { return static_cast<_HandlerCrashMode>(m_flags & 0xFF); }
    // The option bits (bits 8 to 15).
    UINT GetFlags() const { return m_flags & 0xFF00; }

    // Replaces the files of the next report by those of the paths that exist now, in the
    // given order; the others are skipped without a word.
    void AddFiles(const CStringArray& files);
    const CStringArray& GetAddedFiles() const { return m_addedFiles; }

private:
    CStringArray m_addedFiles;
    UINT m_flags;
};
