#pragma once
// Switches the current resource module of the calling thread for a scope, so that a
// library finds its own strings and dialogs while it works on behalf of another module:
//
//     CUseResourceHandle useOwn(OrvToolsResourceHandle());
//
// Guards nest: each puts back the handle that was current when it was made.
#include "platform/core/Module.h"

class CUseResourceHandle {
public:
    explicit CUseResourceHandle(HINSTANCE handle);
    ~CUseResourceHandle();
    CUseResourceHandle(const CUseResourceHandle&) = default;
    // Takes over the other guard's saved handle.
    CUseResourceHandle& operator=(const CUseResourceHandle& other) = default;

private:
    HINSTANCE m_hOldResourceHandle;
};
