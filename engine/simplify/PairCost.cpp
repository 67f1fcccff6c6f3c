// Cost and position of one pair contraction: the merged point minimises the sum of the two
// end quadrics over a few candidates (the point of least error, the best point of the
// segment, the ends, the midpoint), chosen by rules that hold protected borders in place
// and can forbid new positions; every candidate is checked against the shape and the
// orientation of the faces around the pair. Quadric error metrics after Garland and
// Heckbert (1997).
//
// The float and double steps below are those the reduced meshes are reproduced with; do
// not regroup the arithmetic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/SlotOrderTable.h"
#include "engine/simplify/ExtObject.h"

namespace {

// 4·√3: the compactness of an equilateral triangle is 1.
constexpr double kFourRootThree = 6.928203230275509;
// A determinant this small against the size of its terms counts as 0.
constexpr double kNegligibleDeterminant = 1e-12;
// Below this fraction of its former compactness a changed face is too poor; below the second
// the faces around the pair are, taken together.
constexpr double kFaceCompactnessFloor = 0.2;
constexpr double kTotalCompactnessFloor = 0.5;

float costAt(const CSymMatrix& q, float x, float y, float z) { return float(q.Evaluate(double(x), double(y), double(z))); }

// The vector arithmetic of C3DVector, inline: differences, cross and dot products and sums
// of squares in float, lengths as the float square root.
struct Vec {
    float x, y, z;
};
inline Vec from(const C3DPoint& a, const C3DPoint& b) { return {b.x - a.x, b.y - a.y, b.z - a.z}; }
inline Vec cross(const Vec& u, const Vec& w) { return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x}; }
inline float dot(const Vec& u, const Vec& w) { return u.x * w.x + u.y * w.y + u.z * w.z; }
inline float squares(const Vec& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline double lengthOf(const Vec& v) { return std::sqrt(squares(v)); }

// 4·√3 · area / (sum of the squared edge lengths): 1 for an equilateral triangle, 0 for a
// degenerate one (also when its three corners coincide).
double compactnessOf(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2) {
    const Vec e01 = from(p0, p1);
    const Vec e02 = from(p0, p2);
    const Vec e12 = from(p1, p2);
    const double area = lengthOf(cross(e01, e02)) / 2.0;
    const double lengths = double(squares(e01)) + double(squares(e02)) + double(squares(e12));
    if (lengths == 0.0) return 0.0;
    return kFourRootThree * area / lengths;
}

// The face's normal before normalisation: the cross product of its first two edges.
Vec crossOf(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2) { return cross(from(p0, p1), from(p0, p2)); }

Vec unitNormalOf(Vec n) {
    const double length = lengthOf(n);
    if (length != 0.0) n = {float(n.x / length), float(n.y / length), float(n.z / length)};
    return n;
}

// True when the two faces' normals are so far from perpendicular (cosine above 0.001) that
// the dot product of their unit normals is surely positive, whatever the rounding of the
// normalisation; the exact test is then not needed.
bool clearlyUnflipped(const Vec& na, const Vec& nb) {
    const double d = dot(na, nb);
    return d > 0.0 && d * d > 1e-6 * double(squares(na)) * double(squares(nb));
}

// The faces around exactly one of two points in the order in which a fresh CHashTable<int>
// of 101 slots hands them out after the graph query fills it: b's faces go in, then each
// of a's faces comes out when b has it and goes in otherwise. Sets of a few faces are
// placed by probing a slot map that a generation stamp empties at once, and read back in
// slot order from a bit mask of the live slots; a set large enough to grow the table takes
// the table itself.
class ExclusiveFaces {
public:
    static constexpr int kSmall = 48;  // fewer than the 50 insertions that grow the table

    // The faces in slot order; the array holds until the next call.
    const int* Collect(const CFaceList& faces, int a, int b, int& n) {
        int na = 0;
        int nb = 0;
        const int* fa = faces.GetFacesConnectedToPoint(a, na);
        const int* fb = faces.GetFacesConnectedToPoint(b, nb);
        if (na + nb >= kSmall) return collectLarge(fa, na, fb, nb, n);
        startSet();
        for (int i = 0; i < nb; ++i) insert(fb[i], true);
        for (int i = 0; i < na; ++i) {
            const int e = find(fa[i]);
            if (e >= 0 && m_entries[e].fromB)
                m_entries[e].live = false;
            else
                insert(fa[i], false);
        }
        std::uint64_t live[2] = {0, 0};
        for (int i = 0; i < m_count; ++i)
            if (m_entries[i].live) live[m_entries[i].pos >> 6] |= std::uint64_t(1) << (m_entries[i].pos & 63);
        n = 0;
        for (UINT word = 0; word < 2; ++word) {
            for (std::uint64_t bits = live[word]; bits; bits &= bits - 1) {
                const UINT pos = word * 64 + UINT(__builtin_ctzll(bits));
                m_order[n++] = m_entries[m_holder[pos]].key;
            }
        }
        return m_order;
    }

private:
    struct Entry {
        int key;
        UINT pos;
        bool live;
        bool fromB;
    };
    static constexpr UINT kSlots = 101;

    // Every slot empty again: a slot is taken only while its stamp is the current one.
    void startSet() {
        m_count = 0;
        if (++m_generation == 0) {
            std::fill(std::begin(m_stamp), std::end(m_stamp), 0u);
            m_generation = 1;
        }
    }
    // The member holding the key's slot on its probe path; -1 when the path ends at an empty
    // slot, which is then the free one.
    int find(int key) {
        UINT pos = (UINT(key) << 4) % kSlots;
        UINT step = 1;
        for (;;) {
            if (m_stamp[pos] != m_generation) {
                m_free = pos;
                return -1;
            }
            const int holder = m_holder[pos];
            if (m_entries[holder].key == key) return holder;
            pos += step;
            if (pos >= kSlots) pos -= kSlots;
            step += 2;
        }
    }
    void insert(int key, bool ofB) {
        const int e = find(key);
        if (e >= 0) {
            m_entries[e].live = true;
            return;
        }
        m_stamp[m_free] = m_generation;
        m_holder[m_free] = m_count;
        m_entries[m_count++] = {key, m_free, true, ofB};
    }

    const int* collectLarge(const int* fa, int na, const int* fb, int nb, int& n) {
        m_large.Reset(kSlots);
        m_ofB.Reset(kSlots);
        for (int i = 0; i < nb; ++i) {
            m_ofB.Insert(fb[i], 0);
            m_large.Insert(fb[i], 0);
        }
        for (int i = 0; i < na; ++i) {
            if (m_ofB.IsFound(fa[i]))
                m_large.Remove(fa[i]);
            else
                m_large.Insert(fa[i], 0);
        }
        m_largeOrder.clear();
        for (UINT pos : m_large.SlotOrder())
            if (m_large.IsLiveAt(pos)) m_largeOrder.push_back(m_large.KeyAt(pos));
        n = int(m_largeOrder.size());
        return m_largeOrder.data();
    }

    Entry m_entries[kSmall];
    int m_count = 0;
    UINT m_free = 0;
    UINT m_generation = 0;
    UINT m_stamp[kSlots] = {};
    int m_holder[kSlots] = {};
    int m_order[kSmall];
    CSlotOrderTable<int> m_large;
    CSlotOrderTable<int> m_ofB;
    std::vector<int> m_largeOrder;
};

}  // namespace

void C3DExtObject::ComputePairCost(CExtPointList& points, C3DFaceList& faces, CInitialCost* pair) {
    if (!pair) return;
    const C3DExtPoint* pa = points.ElementAt(pair->a);
    const C3DExtPoint* pb = points.ElementAt(pair->b);
    if (!pa || !pb) {
        // Not a pair of this list: never the cheapest choice, and b stays.
        pair->cost = HUGE_VALF;
        pair->flags = PAIR_FLIPS | PAIR_AT_B;
        return;
    }
    const C3DExtPoint& a = *pa;
    const C3DExtPoint& b = *pb;
    CSymMatrix q(a.GetQuadric());
    q += b.GetQuadric();

    // Every chosen position is written into the record and then checked.
    auto settle = [&](float x, float y, float z, float cost, int placement) {
        pair->x = x;
        pair->y = y;
        pair->z = z;
        pair->cost = cost;
        const int quality = VerifyPairQuality(points, faces, pair->a, pair->b, pair);
        pair->flags = static_cast<unsigned short>(quality + placement);
        return quality;
    };
    auto atA = [&](float cost) { settle(a.x, a.y, a.z, cost, PAIR_AT_A); };
    auto atB = [&](float cost) { settle(b.x, b.y, b.z, cost, PAIR_AT_B); };
    auto at = [&](const C3DPoint& p, int placement) { return settle(p.x, p.y, p.z, costAt(q, p.x, p.y, p.z), placement); };
    // The cheaper end, or the midpoint when neither end is cheaper than it (also on NaN).
    auto endsOrMidpoint = [&] {
        const float ca = costAt(q, a.x, a.y, a.z);
        const float cb = costAt(q, b.x, b.y, b.z);
        const float sx = a.x + b.x;
        const float sy = a.y + b.y;
        const float sz = a.z + b.z;
        const C3DPoint m(double(sx) * 0.5, double(sy) * 0.5, double(sz) * 0.5);
        const float cm = costAt(q, m.x, m.y, m.z);
        if (cb > ca && cm > ca)
            atA(ca);
        else if (cm > cb)
            atB(cb);
        else
            settle(m.x, m.y, m.z, cm, PAIR_AT_MIDPOINT);
    };

    const UINT mode = m_mode;
    const bool endsOnly = (mode & OPTIMIZE_ENDS_ONLY) != 0;
    C3DPoint p;
    if (mode & OPTIMIZE_BORDER_PROTECT) {
        // The end that resists moving more stays where it is.
        const int fa = GetPointMoveFactor(&a);
        const int fb = GetPointMoveFactor(&b);
        if (fa > fb) {
            atA(costAt(q, a.x, a.y, a.z));
            return;
        }
        if (fb > fa) {
            atB(costAt(q, b.x, b.y, b.z));
            return;
        }
        if (fa > MOVE_FACTOR_INTERIOR && !endsOnly) {
            // Two border points: along their edge, or at an end or the midpoint.
            if (FindBestPosOnLine(q, a, b, p))
                at(p, PAIR_ON_SEGMENT);
            else
                endsOrMidpoint();
            return;
        }
    }
    if (endsOnly) {
        const float ca = costAt(q, a.x, a.y, a.z);
        const float cb = costAt(q, b.x, b.y, b.z);
        if (cb > ca)
            atA(ca);
        else
            atB(cb);
        return;
    }
    if (InverseExist(q, p) && at(p, PAIR_AT_OPTIMUM) == PAIR_ACCEPTABLE) return;
    if (FindBestPosOnLine(q, a, b, p)) {
        at(p, PAIR_ON_SEGMENT);
        return;
    }
    endsOrMidpoint();
}

int C3DExtObject::InverseExist(const CSymMatrix& q, C3DPoint& p) {
    const double a00 = q(0, 0), a01 = q(0, 1), a02 = q(0, 2);
    const double a11 = q(1, 1), a12 = q(1, 2), a22 = q(2, 2);
    // The determinant of the 3x3 block from its six products, the positive and the negative
    // ones summed apart so that their size can judge the result.
    const double terms[6] = {a00 * a11 * a22,   a01 * a12 * a02,    a02 * a01 * a12,
                             -(a02 * a11 * a02), -(a01 * a01 * a22), -(a12 * a00 * a12)};
    double positive = 0.0;
    double negative = 0.0;
    for (double t : terms) {
        if (t >= 0.0)
            positive += t;
        else
            negative += t;
    }
    const double det = positive + negative;
    if (det == 0.0) return 0;
    if (std::fabs(det / (positive - negative)) < kNegligibleDeterminant) return 0;

    // p = -A⁻¹·c with the inverse from the cofactors.
    const double i00 = (a11 * a22 - a12 * a12) / det;
    const double i01 = (a02 * a12 - a01 * a22) / det;
    const double i02 = (a01 * a12 - a02 * a11) / det;
    const double i11 = (a00 * a22 - a02 * a02) / det;
    const double i12 = (a01 * a02 - a00 * a12) / det;
    const double i22 = (a00 * a11 - a01 * a01) / det;
    const double c0 = q(0, 3), c1 = q(1, 3), c2 = q(2, 3);
    p.x = static_cast<float>(-(i00 * c0 + i01 * c1 + i02 * c2));
    p.y = static_cast<float>(-(i01 * c0 + i11 * c1 + i12 * c2));
    p.z = static_cast<float>(-(i02 * c0 + i12 * c1 + i22 * c2));
    return 1;
}

int C3DExtObject::FindBestPosOnLine(const CSymMatrix& q, const C3DExtPoint& a, const C3DExtPoint& b, C3DPoint& p) {
    // Along b + t·(a - b), with the products of the quadric taken projectively (each
    // argument divided by its homogeneous row first): that is how the positions are made.
    const C3DVector d(b, a);
    const C3DVector vb(b);
    const C3DVector qb = q * vb;
    const C3DVector qd = q * d;
    const double den = 2.0 * (qd * d);
    if (den == 0.0) return 0;
    const double t = ((qb * d) + (qd * vb)) / den;
    if (t < 0.0 || t > 1.0) return 0;
    const C3DPoint at = b + d * t;
    p.x = at.x;
    p.y = at.y;
    p.z = at.z;
    return 1;
}

int C3DExtObject::VerifyPairQuality(CExtPointList& points, C3DFaceList& faces, int a, int b, CInitialCost* pair) {
    const UINT mode = m_mode;
    const bool compactness = (mode & OPTIMIZE_COMPACTNESS_TEST) != 0;
    const bool flip = (mode & OPTIMIZE_FLIP_TEST) != 0;
    if ((!compactness && !flip) || !pair) return PAIR_ACCEPTABLE;

    // The faces that survive the contraction and change shape. Pair costs are made one
    // after the other on the user-interface thread; the working set is shared.
    static ExclusiveFaces around;
    int count = 0;
    const int* order = around.Collect(faces, a, b, count);
    if (count == 0) return PAIR_ACCEPTABLE;

    const C3DPoint moved(pair->x, pair->y, pair->z);
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    const int pointCount = points.GetSize();
    double sumOld = 0.0;
    double sumNew = 0.0;
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const int* corners = store.GetData(UINT(order[i]), n);
        if (n < 3) continue;
        if (UINT(corners[0]) >= UINT(pointCount) || UINT(corners[1]) >= UINT(pointCount) ||
            UINT(corners[2]) >= UINT(pointCount))
            continue;
        const C3DPoint* c[3] = {points.ElementAt(corners[0]), points.ElementAt(corners[1]), points.ElementAt(corners[2])};
        const C3DPoint* changed[3] = {c[0], c[1], c[2]};
        for (int k = 0; k < 3; ++k) {
            if (corners[k] == a || corners[k] == b) {
                changed[k] = &moved;
                break;
            }
        }
        if (compactness) {
            const double qOld = compactnessOf(*c[0], *c[1], *c[2]);
            const double qNew = compactnessOf(*changed[0], *changed[1], *changed[2]);
            if (qOld == 0.0) return PAIR_POOR_SHAPE;
            if (qNew / qOld < kFaceCompactnessFloor) return PAIR_POOR_SHAPE;
            sumOld += qOld;
            sumNew += qNew;
        }
        if (flip) {
            const Vec normalBefore = crossOf(*c[0], *c[1], *c[2]);
            const Vec normalAfter = crossOf(*changed[0], *changed[1], *changed[2]);
            if (!clearlyUnflipped(normalBefore, normalAfter) &&
                double(dot(unitNormalOf(normalBefore), unitNormalOf(normalAfter))) <= 0.0)
                return PAIR_FLIPS;
        }
    }
    if (compactness && sumNew / sumOld < kTotalCompactnessFloor) return PAIR_POOR_SHAPE;
    return PAIR_ACCEPTABLE;
}
