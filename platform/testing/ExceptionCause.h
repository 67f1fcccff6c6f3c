#pragma once
// The cause of the framework exception a step raised, for tests of the error paths.
#include "platform/core/Exceptions.h"

namespace testing_support {

// The cause of the CFileException that action raised, or -1.
template <typename Action>
int fileCause(Action action) {
    try {
        action();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace testing_support
