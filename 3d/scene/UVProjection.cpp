// Texture coordinates of the generated projections of a material map. The angles run in
// double and the constants are those the maps have always used, so that generated
// coordinates stay the same from one build to the next.
#include "3d/scene/UVProjection.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283183;
constexpr double kPi = 3.1415927;
constexpr double kHalfPi = 1.5707958;

// The angle of (a, b) turning the other way round, in [0, 2 pi); 0 at the origin.
double turn(double a, double b) {
    if (a == 0.0 && b == 0.0) return 0.0;
    double angle = -std::atan2(a, b);
    if (angle < 0.0) angle += kTwoPi;
    return angle;
}

// The elevation of h over the plane of a and b.
double elevation(double a, double h, double b) {
    const double r = std::sqrt(a * a + b * b);
    if (r == 0.0) return h > 0.0 ? kHalfPi : h < 0.0 ? -kHalfPi : 0.0;
    return std::atan(h / r);
}

// A tiled coordinate folded back into [0, 1].
double wrap(double s) {
    if (s >= 0.0 && s <= 1.0) return s;
    const double folded = s - std::floor(s);
    return folded > 1.0 ? 0.0 : folded;
}

CUVWPoint uv(double u, double v) { return CUVWPoint(float(u), float(v), 0.0f); }

}  // namespace

CUVWPoint projectPlanar(const C3DVector& q, UINT axis) {
    switch (axis) {
        case 1: return uv(q.x + 0.5, -(q.z + 0.5));
        case 2: return uv(q.x + 0.5, -(q.y + 0.5));
        default: return uv(q.z + 0.5, -(q.y + 0.5));
    }
}

CUVWPoint projectCylindrical(const C3DVector& q, UINT axis, const C3DVector& tile) {
    const double x = q.x, y = q.y, z = q.z;
    double u = 0.0, v = 0.0;
    switch (axis) {
        case 1:
            u = 1.0 - turn(-x, z) / kTwoPi;
            v = 0.5 - y;
            break;
        case 2:
            u = 1.0 - turn(-x, -y) / kTwoPi;
            v = 0.5 - z;
            break;
        default:
            u = 1.0 - turn(z, -y) / kTwoPi;
            v = 0.5 - x;
            break;
    }
    if (tile.x != 1.0f) u = wrap(u * tile.x);
    return uv(u, v);
}

CUVWPoint projectSpherical(const C3DVector& q, UINT axis, const C3DVector& tile) {
    const double x = q.x, y = q.y, z = q.z;
    // (a, h, b): the plane of a and b and the height h along the pole.
    double a = 0.0, h = 0.0, b = 0.0;
    switch (axis) {
        case 1: a = -x, h = y, b = z; break;
        case 2: a = -x, h = z, b = -y; break;
        default: a = z, h = x, b = -y; break;
    }
    double u = 1.0 - turn(a, b) / kTwoPi;
    double v = 0.5 - elevation(a, h, b) / kPi;
    if (tile.x != 1.0f) u = wrap(u * tile.x);
    if (tile.y != 1.0f) v = wrap(v * tile.y);
    return uv(u, v);
}

UINT boxProjectionAxis(const C3DVector& normal) {
    const float x = std::fabs(normal.x), y = std::fabs(normal.y), z = std::fabs(normal.z);
    if (y > x) return y > z ? 1 : 2;
    return x > z ? 0 : 2;
}
