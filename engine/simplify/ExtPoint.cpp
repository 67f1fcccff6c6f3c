// Points with quadrics: copies that carry the quadric, and the quadric of one point from the
// planes of the faces around it.
#include "engine/simplify/ExtPoint.h"

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/Plane.h"
#include "engine/simplify/ExtPointList.h"

C3DExtPoint::~C3DExtPoint() = default;

C3DExtPoint& C3DExtPoint::operator=(const C3DExtPoint& other) {
    if (this == &other) return *this;
    C3DPoint::operator=(other);
    m_quadric = other.m_quadric;
    return *this;
}

// The static type of the source picks the overload, so a C3DExtPoint assigned through a CPt
// reference lands here and its quadric is not copied.
CPt& C3DExtPoint::operator=(const CPt& other) {
    C3DPoint::operator=(other);
    return *this;
}

void C3DExtPoint::ComputeQuadric(int index, C3DFaceList& faces, CExtPointList& points) {
    C3DExtPoint* target = points.ElementAt(index);
    if (!target) return;
    int count = 0;
    const int* around = faces.GetFacesConnectedToPoint(index, count);
    if (!around || count <= 0) return;
    CSymMatrix& quadric = target->m_quadric;
    // Restarting the sum keeps a repeated call from adding the same planes twice. A point whose
    // faces are all skipped below ends with just this starting value.
    quadric.Init();
    CSymMatrix plane;
    C4DVector equation;
    for (int k = 0; k < count; ++k) {
        const C3DFace* face = faces.ElementAt(around[k]);
        if (!face || face->GetSize() < 3) continue;
        const C3DExtPoint* p0 = points.ElementAt((*face)[0]);
        const C3DExtPoint* p1 = points.ElementAt((*face)[1]);
        const C3DExtPoint* p2 = points.ElementAt((*face)[2]);
        if (!p0 || !p1 || !p2) continue;
        // The first three corners give the plane; a quad's fourth has no say.
        equation.GetPlaneVector(*p0, *p1, *p2);
        plane.ComputeErrorQuadric(equation);
        // A flat quad split into two triangles meeting at this point adds its plane twice, unsplit
        // once.
        quadric += plane;
    }
}
