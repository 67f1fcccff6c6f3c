#pragma once
// C3DSingleFace: a geometry face that lives outside any face list, over a one-slot index
// store of its own; every corner operation of CFace works on it unchanged.
#include "3d/geometry/Face3D.h"
#include "3d/geometry/SimpleCollection.h"

class C3DSingleFace : public C3DFace {
public:
    // No corner, room for four.
    C3DSingleFace();
    // Its own store holding a copy of the other's corners, its flags, bag and material.
    C3DSingleFace(const C3DSingleFace& other);
    // Flags, bag and material id, as between geometry faces; the corners stay.
    C3DSingleFace& operator=(const C3DSingleFace& other);
    using C3DFace::operator=;
    ~C3DSingleFace() override;

private:
    void bindOwnStore();

    CSimpleCollection<int, unsigned short> m_store;
};
