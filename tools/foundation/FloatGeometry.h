#pragma once
// Floating-point rectangles, sizes and points: the zoomed view coordinates, paper and print
// areas of the window framework, the 2D viewer and printing. Plain values. Conversions to
// the integer types round: rectangles half away from zero, sizes and points by adding 0.5
// and truncating; NearestInt takes the floor at an exact half.
#include "platform/core/Geometry.h"

class CFPoint {
public:
    float x = 0.0f;
    float y = 0.0f;

    CFPoint() = default;
    CFPoint(float px, float py) : x(px), y(py) {}
    CFPoint(const CPoint& point);

    bool operator==(const CFPoint&) const = default;

    // Each component + 0.5, truncated toward zero.
    operator CPoint() const;
};

class CFSize {
public:
    float cx = 0.0f;
    float cy = 0.0f;

    CFSize() = default;
    CFSize(float width, float height) : cx(width), cy(height) {}
    CFSize(const CSize& size);
    CFSize(const CRect& rect);                  // right - left, bottom - top

    bool operator==(const CFSize&) const = default;

    CFSize operator+(const CFSize& other) const { return CFSize(cx + other.cx, cy + other.cy); }
    CFSize operator-(const CFSize& other) const { return CFSize(cx - other.cx, cy - other.cy); }
    CFSize operator*(float factor) const { return CFSize(cx * factor, cy * factor); }
    CFSize operator/(float divisor) const { return CFSize(cx / divisor, cy / divisor); }
    CFSize operator*(const CFSize& factor) const { return CFSize(cx * factor.cx, cy * factor.cy); }
    CFSize operator/(const CFSize& divisor) const { return CFSize(cx / divisor.cx, cy / divisor.cy); }
    CFSize& operator*=(float factor) { return *this = *this * factor; }
    CFSize& operator/=(float divisor) { return *this = *this / divisor; }
    CFSize& operator*=(const CFSize& factor) { return *this = *this * factor; }
    CFSize& operator/=(const CFSize& divisor) { return *this = *this / divisor; }

    operator CFPoint() const { return CFPoint(cx, cy); }
    // Each component + 0.5, truncated toward zero.
    operator CSize() const;
};

class CFRect {
public:
    // Stored in this order; constructors take left, top, right, bottom as CRect does.
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    CFRect() = default;
    CFRect(float l, float t, float r, float b) : left(l), right(r), top(t), bottom(b) {}
    CFRect(const CRect& rect);

    bool operator==(const CFRect&) const = default;

    void SetRect(float l, float t, float r, float b) { *this = CFRect(l, t, r, b); }
    void OffsetRect(float dx, float dy);
    void InflateRect(float dx, float dy);

    CFRect operator*(float factor) const { return CFRect(left * factor, top * factor, right * factor, bottom * factor); }
    CFRect operator/(float divisor) const { return CFRect(left / divisor, top / divisor, right / divisor, bottom / divisor); }
    // Left and right by cx, top and bottom by cy.
    CFRect operator*(const CFSize& s) const { return CFRect(left * s.cx, top * s.cy, right * s.cx, bottom * s.cy); }
    CFRect operator/(const CFSize& s) const { return CFRect(left / s.cx, top / s.cy, right / s.cx, bottom / s.cy); }
    CFRect& operator*=(float factor) { return *this = *this * factor; }
    CFRect& operator/=(float divisor) { return *this = *this / divisor; }
    CFRect& operator*=(const CFSize& s) { return *this = *this * s; }
    CFRect& operator/=(const CFSize& s) { return *this = *this / s; }

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    int IsNull() const;
    // 1 when the width and the height are both greater than 0 (the system's callers test
    // it that way round).
    int IsEmpty() const;
    int IsNormalized() const;
    void NormalizeRect();
    // 1 and this rectangle = the overlap of a and b; edges that only touch overlap (the
    // result may have no width or height). 0 leaves this rectangle unchanged.
    int IntersectRect(const CFRect& a, const CFRect& b);
    void UnionRect(const CFRect& a, const CFRect& b);

    // Each coordinate rounded half away from zero.
    operator CRect() const;
};

float MMToInch(float millimetres);
float InchToMM(float inches);
CFSize MMToInch(const CFSize& size);
CFSize InchToMM(const CFSize& size);
CFRect MMToInch(const CFRect& rect);
CFRect InchToMM(const CFRect& rect);

// The nearer of the floor and the ceiling; at an exact half the floor (2.5 gives 2, -2.5
// gives -3). Values beyond the int range give its limits, NaN gives 0.
int NearestInt(float x);
