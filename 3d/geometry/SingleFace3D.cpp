// C3DSingleFace: a stand-alone geometry face bound to its own one-slot store.
#include "3d/geometry/SingleFace3D.h"

C3DSingleFace::C3DSingleFace() : m_store(3) { bindOwnStore(); }

C3DSingleFace::C3DSingleFace(const C3DSingleFace& other) : C3DFace(other), m_store(3) {
    // The copied handle names the other's store: take our own, then the corners.
    bindOwnStore();
    Corners::Copy(other);
}

C3DSingleFace& C3DSingleFace::operator=(const C3DSingleFace& other) {
    C3DFace::operator=(other);
    return *this;
}

C3DSingleFace::~C3DSingleFace() { m_store.RemoveAll(); }

void C3DSingleFace::bindOwnStore() {
    m_store.SetSize(1, 4, CSimpleCollection<int, unsigned short>::SIZE_EMPTY_SLOTS);
    Init(&m_store, 0, 0, nullptr);
    Rebind();
}
