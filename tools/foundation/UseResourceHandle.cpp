// The resource-handle guard.
#include "tools/foundation/UseResourceHandle.h"

// Saves the old handle before switching, so that destruction can restore it.
CUseResourceHandle::CUseResourceHandle(HINSTANCE handle) : m_hOldResourceHandle(AfxGetResourceHandle()) {
    AfxSetResourceHandle(handle);
}

// Nested guards must end in reverse order.
CUseResourceHandle::~CUseResourceHandle() { AfxSetResourceHandle(m_hOldResourceHandle); }
