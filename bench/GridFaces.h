#pragma once
// The faces of the generated grid meshes of the benchmarks: (w + 1) x (h + 1) points stored
// row by row, each of the w x h squares between them cut into two triangles along the
// diagonal from its first point.
#include "3d/geometry/FaceList3D.h"

namespace bench {

inline void TriangulateGrid(C3DFaceList& faces, int w, int h) {
    faces.SetSize(2 * w * h, 3);
    int f = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int p = y * (w + 1) + x;
            faces.ElementAt(f++)->SetTriangle(p, p + 1, p + w + 2);
            faces.ElementAt(f++)->SetTriangle(p, p + w + 2, p + w + 1);
        }
}

}  // namespace bench
