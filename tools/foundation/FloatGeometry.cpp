// Float rectangles, sizes and points, their rounding to the integer types, and the
// millimetre/inch conversions. Rounding is done in double so that a float just below a
// half (0.49999997) does not round up through the sum.
#include "tools/foundation/FloatGeometry.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Converts float geometry to and from the integer types, combines rectangles and scales between
// millimetres and inches. The conversions to integers end in truncateToLong, which keeps the
// result within 32 bits; the two rounding helpers before it differ in how they treat negative
// values. The size and rectangle forms of the unit conversions apply the scalar form to each
// component.
constexpr float kMillimetresPerInch = 25.4f;

// Truncates toward zero into the 32-bit range: out-of-range values give its limits and NaN
// gives 0, instead of an undefined conversion.
LONG truncateToLong(double value) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<LONG>(value);
}

LONG roundHalfAwayFromZero(float value) {
    const double x = value;
    return truncateToLong(x > 0.0 ? x + 0.5 : x - 0.5);
}

LONG roundByAddingHalf(float value) {
    return truncateToLong(static_cast<double>(value) + 0.5);
}

}  // namespace

// A float holds whole numbers exactly only up to 16777216; a coordinate of 16777217 becomes
// 16777216.
CFPoint::CFPoint(const CPoint& point) : x(static_cast<float>(point.x)), y(static_cast<float>(point.y)) {}

CFPoint::operator CPoint() const {
    return CPoint(roundByAddingHalf(x), roundByAddingHalf(y));
}

CFSize::CFSize(const CSize& size) : cx(static_cast<float>(size.cx)), cy(static_cast<float>(size.cy)) {}

// The subtraction is done in double because it could overflow in LONG: 2000000000 - (-2000000000)
// is 4000000000.
CFSize::CFSize(const CRect& rect)
    : cx(static_cast<float>(double(rect.right) - rect.left)), cy(static_cast<float>(double(rect.bottom) - rect.top)) {}

CFSize::operator CSize() const {
    return CSize(roundByAddingHalf(cx), roundByAddingHalf(cy));
}

CFRect::CFRect(const CRect& rect)
    : left(static_cast<float>(rect.left)), right(static_cast<float>(rect.right)),
      top(static_cast<float>(rect.top)), bottom(static_cast<float>(rect.bottom)) {}

void CFRect::OffsetRect(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

// Each side moves, so the width changes by twice dx. A negative dx shrinks and may turn the sides
// round: width 10 with dx -6 gives -2.
void CFRect::InflateRect(float dx, float dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
}

int CFRect::IsNull() const {
    return (left == 0.0f && right == 0.0f && top == 0.0f && bottom == 0.0f) ? 1 : 0;
}

int CFRect::IsEmpty() const {
    return (Width() > 0.0f && Height() > 0.0f) ? 1 : 0;
}

int CFRect::IsNormalized() const {
    return (right >= left && bottom >= top) ? 1 : 0;
}

void CFRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

namespace {

// One axis of the overlap of [aLow, aHigh] and [bLow, bHigh]; false when they do not meet.
bool overlapAxis(float aLow, float aHigh, float bLow, float bHigh, float& low, float& high) {
    // The lower end of the overlap is whichever low end lies inside the other interval, and the
    // upper end likewise: [0, 10] and [5, 20] give 5 and 10. Both intervals are expected with low
    // <= high.
    if (bLow <= aLow && aLow <= bHigh)
        low = aLow;
    else if (aLow <= bLow && bLow <= aHigh)
        low = bLow;
    else
        return false;
    if (bLow <= aHigh && aHigh <= bHigh)
        high = aHigh;
    else if (aLow <= bHigh && bHigh <= aHigh)
        high = bHigh;
    else
        return false;
    return true;
}

}  // namespace

int CFRect::IntersectRect(const CFRect& a, const CFRect& b) {
    // Built aside because the horizontal axis may already be written when the vertical one fails,
    // and because a or b may be this rectangle.
    CFRect overlap;
    if (!overlapAxis(a.left, a.right, b.left, b.right, overlap.left, overlap.right))
        return 0;
    if (!overlapAxis(a.top, a.bottom, b.top, b.bottom, overlap.top, overlap.bottom))
        return 0;
    *this = overlap;
    return 1;
}

void CFRect::UnionRect(const CFRect& a, const CFRect& b) {
    // Empty rectangles count too: one at 0, 0, 0, 0 stretches the result to the origin.
    const CFRect merged(std::fmin(a.left, b.left), std::fmin(a.top, b.top), std::fmax(a.right, b.right),
                        std::fmax(a.bottom, b.bottom));
    *this = merged;
}

// Each edge is rounded by itself, so the width can change: 0.4 to 2.6 becomes 0 to 3.
CFRect::operator CRect() const {
    return CRect(roundHalfAwayFromZero(left), roundHalfAwayFromZero(top), roundHalfAwayFromZero(right),
                 roundHalfAwayFromZero(bottom));
}

float MMToInch(float millimetres) {
    return millimetres / kMillimetresPerInch;
}

float InchToMM(float inches) {
    return inches * kMillimetresPerInch;
}

CFSize MMToInch(const CFSize& size) {
    return CFSize(MMToInch(size.cx), MMToInch(size.cy));
}

CFSize InchToMM(const CFSize& size) {
    return CFSize(InchToMM(size.cx), InchToMM(size.cy));
}

CFRect MMToInch(const CFRect& rect) {
    return CFRect(MMToInch(rect.left), MMToInch(rect.top), MMToInch(rect.right), MMToInch(rect.bottom));
}

CFRect InchToMM(const CFRect& rect) {
    return CFRect(InchToMM(rect.left), InchToMM(rect.top), InchToMM(rect.right), InchToMM(rect.bottom));
}

int NearestInt(float x) {
    if (std::isnan(x))
        return 0;
    const double value = x;
    const double c = std::ceil(value);
    const double f = std::floor(value);
    // For 2.7 the distances are 0.3 up and 0.7 down, so the ceiling 3 wins. An infinite value
    // makes the comparison false and passes through c to the limit.
    return truncateToLong((c - value >= value - f) ? f : c);
}
