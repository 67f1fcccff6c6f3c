// The resource-handle guard.
#include "tools/foundation/UseResourceHandle.h"

CUseResourceHandle::CUseResourceHandle(HINSTANCE handle) : m_hOldResourceHandle(AfxGetResourceHandle()) {
    AfxSetResourceHandle(handle);
}

CUseResourceHandle::~CUseResourceHandle() { AfxSetResourceHandle(m_hOldResourceHandle); }

CUseResourceHandle& CUseResourceHandle::operator=(const CUseResourceHandle& other) {
    m_hOldResourceHandle = other.m_hOldResourceHandle;
    return *this;
}
