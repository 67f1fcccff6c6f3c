#pragma once
// The projections through which a material map generates texture coordinates: planar,
// cylindrical and spherical about one axis, and the box projection, which takes for every
// face the planar projection of the axis its normal is closest to. Each works on a point q
// already brought into the map's frame ((P - T) turned by the map's matrix); w stays 0.
#include "3d/geometry/Point3D.h"
#include "3d/geometry/UVWPointList.h"
#include "platform/core/WinTypes.h"

// u, v of the planar projection along axis 1 (y), 2 (z) or any other value (x).
CUVWPoint projectPlanar(const C3DVector& q, UINT axis);
// The cylinder around the axis; u is tiled by tile.x when that is not 1.
CUVWPoint projectCylindrical(const C3DVector& q, UINT axis, const C3DVector& tile);
// The sphere around the origin with its pole on the axis; u tiled by tile.x and v by
// tile.y when they are not 1.
CUVWPoint projectSpherical(const C3DVector& q, UINT axis, const C3DVector& tile);
// The axis of the box projection for a face normal: the largest component, ties going to
// the later test (y over x, z over the other).
UINT boxProjectionAxis(const C3DVector& normal);
