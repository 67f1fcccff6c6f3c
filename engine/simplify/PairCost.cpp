// Cost and position of one pair contraction: the merged point minimises the sum of the two
// end quadrics over a few candidates (the point of least error, the best point of the
// segment, the ends, the midpoint), chosen by rules that hold protected borders in place
// and can forbid new positions; every candidate is checked against the shape and the
// orientation of the faces around the pair. Quadric error metrics after Garland and
// Heckbert (1997).
//
// The float and double steps below are those the reduced meshes are reproduced with; do
// not regroup the arithmetic.
#include <cmath>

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

int moveFactorOf(const C3DExtPoint& p) {
    const UINT flags = p.GetFlags();
    if (!(flags & POINT_BORDER)) return MOVE_FACTOR_INTERIOR;
    return (flags & POINT_INNER_EDGE) ? MOVE_FACTOR_BORDER_INNER : MOVE_FACTOR_BORDER_ONLY;
}

// 4·√3 · area / (sum of the squared edge lengths): 1 for an equilateral triangle, 0 for a
// degenerate one (also when its three corners coincide).
double compactnessOf(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2) {
    const C3DVector e01(p0, p1);
    const C3DVector e02(p0, p2);
    const C3DVector e12(p1, p2);
    const double area = (e01 ^ e02).Length() / 2.0;
    const double lengths = e01.Length2() + e02.Length2() + e12.Length2();
    if (lengths == 0.0) return 0.0;
    return kFourRootThree * area / lengths;
}

C3DVector unitNormalOf(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2) {
    C3DVector n = C3DVector(p0, p1) ^ C3DVector(p0, p2);
    n.Normalize();
    return n;
}

// The faces around exactly one of two points, in the order in which a fresh set of 101
// slots holds them: b's faces go in, then each of a's faces comes out when b has it too and
// goes in otherwise. Only the touched slots are emptied between queries.
class ExclusiveFaces {
public:
    const std::vector<UINT>& Collect(const CFaceList& faces, int a, int b) {
        m_out.Reset(101);
        m_ofB.Reset(101);
        int na = 0;
        int nb = 0;
        const int* fa = faces.GetFacesConnectedToPoint(a, na);
        const int* fb = faces.GetFacesConnectedToPoint(b, nb);
        for (int i = 0; i < nb; ++i) {
            m_ofB.Insert(fb[i], 0);
            m_out.Insert(fb[i], 0);
        }
        for (int i = 0; i < na; ++i) {
            if (m_ofB.IsFound(fa[i]))
                m_out.Remove(fa[i]);
            else
                m_out.Insert(fa[i], 0);
        }
        return m_out.SlotOrder();
    }
    int FaceAt(UINT pos) const { return m_out.KeyAt(pos); }
    int IsLiveAt(UINT pos) const { return m_out.IsLiveAt(pos); }

private:
    CSlotOrderTable<int> m_out;
    CSlotOrderTable<int> m_ofB;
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
        const int fa = moveFactorOf(a);
        const int fb = moveFactorOf(b);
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
    // after the other on one thread, so the working set is the thread's.
    static thread_local ExclusiveFaces around;
    const std::vector<UINT>& order = around.Collect(faces, a, b);
    if (order.empty()) return PAIR_ACCEPTABLE;

    const C3DPoint moved(pair->x, pair->y, pair->z);
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    double sumOld = 0.0;
    double sumNew = 0.0;
    for (UINT pos : order) {
        if (!around.IsLiveAt(pos)) continue;
        int n = 0;
        const int* corners = store.GetData(UINT(around.FaceAt(pos)), n);
        if (n < 3) continue;
        const C3DPoint* c[3];
        int missing = 0;
        for (int k = 0; k < 3; ++k) {
            c[k] = points.ElementAt(corners[k]);
            if (!c[k]) missing = 1;
        }
        if (missing) continue;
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
            const C3DVector before = unitNormalOf(*c[0], *c[1], *c[2]);
            const C3DVector after = unitNormalOf(*changed[0], *changed[1], *changed[2]);
            if (before * after <= 0.0) return PAIR_FLIPS;
        }
    }
    if (compactness && sumNew / sumOld < kTotalCompactnessFloor) return PAIR_POOR_SHAPE;
    return PAIR_ACCEPTABLE;
}
