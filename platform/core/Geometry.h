/*
 * Does integer arithmetic on points, sizes and rectangles: moving, growing, intersecting, joining
 * and hit-testing. The free functions take rectangles by pointer, check for null and answer
 * through a BOOL. CPoint, CSize and CRect derive from the plain structs and add no data, and many
 * CRect methods pass this to the free function of the same name, so the rules for empty rectangles
 * sit in one place. No constructor or setter puts edges in order, so a rectangle can be inverted
 * until NormalizeRect is called.
 */
#pragma once
// Integer points, sizes and rectangles of the window system (POINT, SIZE, RECT) and their
// MFC wrappers CPoint, CSize and CRect. Coordinates are 32-bit; a rectangle includes its
// left and top edges and excludes its right and bottom ones.
#include <algorithm>

#include "platform/core/WinTypes.h"

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Stores the edges as given, even when right is less than left.
inline BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
inline BOOL CopyRect(LPRECT target, LPCRECT source) {
    if (!target || !source) return FALSE;
    *target = *source;
    return TRUE;
}
// Null and inverted rectangles count as empty too: {10, 0, 5, 8} is empty because 5 <= 10.
inline BOOL IsRectEmpty(LPCRECT rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }
// Compares edges, not areas, so {5, 5, 5, 5} and {0, 0, 0, 0} differ though both are empty. A null
// on either side gives FALSE, even when both are null.
inline BOOL EqualRect(LPCRECT a, LPCRECT b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// For {0, 0, 10, 10} the point (9, 9) is inside and (10, 9) is not, so rectangles that share an
// edge never both claim a point.
inline BOOL PtInRect(LPCRECT rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}
inline BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
// Each side moves, so the width changes by twice dx: {10, 10, 20, 20} by 2, 3 becomes {8, 7, 22,
// 23}. Negative amounts shrink, and shrinking too far leaves inverted edges that IsRectEmpty
// reports as empty.
inline BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}
// The common part; empty (all zero) and FALSE when the two do not overlap.
inline BOOL IntersectRect(LPRECT target, LPCRECT a, LPCRECT b) {
    if (!target || !a || !b) return FALSE;
    // The result is built in a local because target may be a or b, as in CRect::operator&=. {0, 0,
    // 10, 10} with {5, 5, 20, 20} gives {5, 5, 10, 10}; rectangles that merely touch give left
    // equal to right, which counts as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(target);
        return FALSE;
    }
    *target = r;
    return TRUE;
}
// The smallest rectangle holding both; an empty one does not count.
inline BOOL UnionRect(LPRECT target, LPCRECT a, LPCRECT b) {
    if (!target || !a || !b) return FALSE;
    // Empty operands are set aside first, or an all-zero rectangle would stretch the result to the
    // origin. Both flags are taken before target is written, since target may be one of the
    // operands.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        SetRectEmpty(target);
        return FALSE;
    }
    if (emptyA) *target = *b;
    else if (emptyB) *target = *a;
    else *target = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Declared ahead because CPoint names both as return types; the operators that need the complete
// classes are defined at the end.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(POINT pt) : POINT(pt) {}
    // Explicit, so that a size does not silently turn into a position.
    explicit CPoint(SIZE size) : POINT{size.cx, size.cy} {}
    // Low word x, high word y, both signed (as a point packed in a message parameter).
    explicit CPoint(DWORD_PTR packed) : POINT{SHORT(LOWORD(packed)), SHORT(HIWORD(packed))} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT pt) { Offset(pt.x, pt.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    void SetPoint(int x0, int y0) { x = x0; y = y0; }

    bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const { return !(*this == pt); }
    CPoint& operator+=(SIZE size) { Offset(size); return *this; }
    CPoint& operator-=(SIZE size) { x -= size.cx; y -= size.cy; return *this; }
    CPoint& operator+=(POINT pt) { Offset(pt); return *this; }
    CPoint& operator-=(POINT pt) { x -= pt.x; y -= pt.y; return *this; }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    inline CSize operator-(POINT pt) const;
    inline CRect operator+(const RECT& rect) const;
    inline CRect operator-(const RECT& rect) const;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    CSize(SIZE size) : SIZE(size) {}
    explicit CSize(POINT pt) : SIZE{pt.x, pt.y} {}

    void SetSize(int cx0, int cy0) { cx = cx0; cy = cy0; }
    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    CSize& operator+=(SIZE size) { cx += size.cx; cy += size.cy; return *this; }
    CSize& operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; return *this; }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    // A size plus or minus a point yields a point, while the SIZE overloads above yield a size.
    CPoint operator+(POINT pt) const { return CPoint(cx + pt.x, cy + pt.y); }
    CPoint operator-(POINT pt) const { return CPoint(cx - pt.x, cy - pt.y); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}
    // A null pointer gives the all-zero rectangle instead of being dereferenced.
    CRect(LPCRECT rect) : RECT(rect ? *rect : RECT{0, 0, 0, 0}) {}
    // The far corner is the origin plus the size: (10, 20) with 30 by 40 gives {10, 20, 40, 60}.
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while the edges are inverted.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // The division rounds toward zero: edges 0 and 5 give 2, but -5 and 0 give -2, so the centre
    // can shift by one when a rectangle crosses the origin.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // The pointer refers to this object itself, so a function that writes through it changes the
    // rectangle directly.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // The leading :: is needed here and below because the member name hides the free function.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: {5, 5, 5, 5} is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const { return ::PtInRect(this, pt); }
    BOOL EqualRect(LPCRECT rect) const { return ::EqualRect(this, rect); }

    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRect(POINT topLeft, POINT bottomRight) { ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT source) { ::CopyRect(this, source); }

    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // The four fields are read as margins for each side, not as coordinates; the pointer must not
    // be null.
    void InflateRect(LPCRECT rect) { InflateRect(rect->left, rect->top, rect->right, rect->bottom); }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE size) { ::InflateRect(this, -size.cx, -size.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void DeflateRect(LPCRECT rect) { DeflateRect(rect->left, rect->top, rect->right, rect->bottom); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT pt) { ::OffsetRect(this, pt.x, pt.y); }
    void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
    // The right edge is set first because Width() still reads the old left. Moving edges 10 and 30
    // to x = 50 gives right 20 + 50 = 70, then left 50; in the other order the width would be
    // lost.
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT pt) { MoveToXY(pt.x, pt.y); }
    // Swaps each inverted pair on its own: {20, 5, 10, 15} becomes {10, 5, 20, 15}.
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

    bool operator==(const RECT& rect) const { return ::EqualRect(this, &rect) != FALSE; }
    bool operator!=(const RECT& rect) const { return !(*this == rect); }
    CRect& operator+=(POINT pt) { OffsetRect(pt); return *this; }
    CRect& operator+=(SIZE size) { OffsetRect(size); return *this; }
    CRect& operator-=(POINT pt) { ::OffsetRect(this, -pt.x, -pt.y); return *this; }
    CRect& operator-=(SIZE size) { ::OffsetRect(this, -size.cx, -size.cy); return *this; }
    // Without an overlap this becomes all zero, so the old position is lost; the BOOL is dropped,
    // and IsRectEmpty tells the outcome.
    CRect& operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); return *this; }
    // An empty rectangle adds nothing, so a default CRect can serve as the start when gathering
    // bounds.
    CRect& operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); return *this; }
    CRect operator+(POINT pt) const { CRect r(*this); r += pt; return r; }
    CRect operator+(SIZE size) const { CRect r(*this); r += size; return r; }
    CRect operator-(POINT pt) const { CRect r(*this); r -= pt; return r; }
    CRect operator-(SIZE size) const { CRect r(*this); r -= size; return r; }
    CRect operator&(const RECT& rect) const { CRect r; ::IntersectRect(&r, this, &rect); return r; }
    CRect operator|(const RECT& rect) const { CRect r; ::UnionRect(&r, this, &rect); return r; }
};

inline CSize CPoint::operator-(POINT pt) const { return CSize(x - pt.x, y - pt.y); }
inline CRect CPoint::operator+(const RECT& rect) const { return CRect(rect) + *this; }
// The result is the rectangle moved back by the point: (1, 2) minus {10, 10, 20, 20} gives {9, 8,
// 19, 18}.
inline CRect CPoint::operator-(const RECT& rect) const { return CRect(rect) - *this; }
