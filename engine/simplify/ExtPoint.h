#pragma once
// C3DExtPoint: a mesh point that carries its quadric error matrix, the element of the
// engine's point lists. The quadric travels with the point through copies of points and
// lists, but never into an archive and never into a comparison: those are C3DPoint's.
#include "3d/geometry/Point3D.h"
#include "engine/simplify/SymMatrix.h"

class C3DFaceList;
class CExtPointList;

class C3DExtPoint : public C3DPoint {
public:
    // At (0, 0, 0) with a cleared quadric.
    C3DExtPoint() : m_quadric(1) {}
    C3DExtPoint(float px, float py, float pz) : C3DPoint(px, py, pz), m_quadric(1) {}
    // The coordinates (as C3DPoint's copy) and the quadric.
    C3DExtPoint(const C3DExtPoint& other) : C3DPoint(other), m_quadric(other.m_quadric) {}
    ~C3DExtPoint() override;

    using C3DPoint::operator=;
    // The point part (flags, bag, coordinates) and the quadric.
    C3DExtPoint& operator=(const C3DExtPoint& other);
    // The point part only: the quadric stays as it is.
    CPt& operator=(const CPt& other) override;

    CSymMatrix& GetQuadric() { return m_quadric; }
    const CSymMatrix& GetQuadric() const { return m_quadric; }

    // The quadric of point `index` of `points` becomes the sum of the plane quadrics of the
    // faces around it (unweighted), taken from the face list's point-to-face graph, which
    // the caller builds. A point without faces keeps its quadric; faces with fewer than three
    // corners, or with a corner outside the list, add nothing.
    void ComputeQuadric(int index, C3DFaceList& faces, CExtPointList& points);

private:
    CSymMatrix m_quadric;
};
