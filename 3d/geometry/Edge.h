#pragma once
// C3DEdge: the key of every edge table of the 3D library, an unordered mesh edge held as
// (smaller point index, larger point index), so that the sides 3 -> 5 and 5 -> 3 of two
// faces meet under one key.
#include "platform/core/WinTypes.h"

class C3DEdge {
public:
    C3DEdge() = default;
    // Either order of the two corners gives the same edge.
    C3DEdge(int p, int q) : a(p < q ? p : q), b(p < q ? q : p) {}

    // The hash of the edge tables, a * 256 + b in unsigned 32-bit arithmetic; the tables
    // reduce it modulo their size.
    UINT GetHashValue() const { return static_cast<UINT>(a) * 256u + static_cast<UINT>(b); }

    // Both indices compared: distinct edges never compare equal, however many points.
    bool operator==(const C3DEdge& other) const { return a == other.a && b == other.b; }
    bool operator!=(const C3DEdge& other) const { return !(*this == other); }

    int a = 0;  // smaller point index
    int b = 0;  // larger point index
};
