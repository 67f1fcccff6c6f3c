#pragma once
// Helpers of the channel tests: channels filled from value and corner tables, a channel
// class that can be recomputed (so never archived), and the hand-written records of
// channels and their lists.
#include <array>
#include <string>
#include <vector>

#include "3d/geometry/Channel.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "tools/foundation/RGBColor.h"

namespace geometry_test {

using UVW = std::array<float, 3>;

inline void fillUVW(CUVWChannel& channel, const std::vector<UVW>& values, const std::vector<Corners>& faces) {
    CUVWPointList& points = *channel.GetUVWPointList();
    points.SetSize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) points[int(i)]->SetUV(values[i][0], values[i][1], values[i][2]);
    buildFaces(*channel.GetUVWFaceList(), faces);
}

inline void fillVC(CVCChannel& channel, const std::vector<CRGBColor>& colours, const std::vector<Corners>& faces) {
    CVCPointList& points = *channel.GetVCPointList();
    points.SetSize(int(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) points[int(i)]->SetColor(colours[i]);
    buildFaces(*channel.GetVCFaceList(), faces);
}

// A channel of type 4 whose values are recomputed from the geometry, with a vector list and
// no face list; it counts the transforms it is given.
class CTestComputedChannel : public CChannel {
    DECLARE_SERIAL(CTestComputedChannel)
public:
    explicit CTestComputedChannel(UINT id = kNewID);
    int CanBeRecomputed() const override { return 1; }
    int MatrixTransform(const C4x4Matrix&) override {
        ++transforms;
        return 1;
    }
    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

    int transforms = 0;
};

// The packed corner pool of a face list record: slot count, then (when there are faces)
// used size, capacity, each slot's header and corners, and the slot offsets.
inline Bytes& appendCornerPool(Bytes& b, const std::vector<Corners>& faces) {
    UINT used = 0;
    for (const Corners& c : faces) used += 4 + 4 * UINT(c.size());
    b.u32(UINT(faces.size()));
    if (faces.empty()) return b;
    b.u32(used).u32(used);
    for (const Corners& c : faces) {
        b.u16(std::uint16_t(c.size())).u16(std::uint16_t(c.size()));
        for (int v : c) b.i32(v);
    }
    b.u16(std::uint16_t(faces.size()));
    UINT offset = 0;
    for (const Corners& c : faces) {
        b.u32(offset);
        offset += 4 + 4 * UINT(c.size());
    }
    return b;
}

// The record of a face list of channel faces (flags only) with the given corners, packed
// one slot after the other.
inline Bytes faceListRecord(const std::vector<Corners>& faces, const std::vector<UINT>& flags = {}) {
    Bytes b;
    b.u16(std::uint16_t(faces.size())).u32(56).i32(0);
    for (size_t i = 0; i < faces.size(); ++i) b.u32(i < flags.size() ? flags[i] : 0);
    return appendCornerPool(b, faces);
}

// The record of a texture point list: count, element size 40, growth step, the points.
inline Bytes uvwListRecord(const std::vector<UVW>& values) {
    Bytes b;
    b.u16(std::uint16_t(values.size())).u32(40).i32(0);
    for (const UVW& v : values) b.u32(0).f32(v[0]).f32(v[1]).f32(v[2]);
    return b;
}

inline Bytes& appendBytes(Bytes& b, const Bytes& tail) {
    b.vec().insert(b.vec().end(), tail.vec().begin(), tail.vec().end());
    return b;
}

// The class reference a first object of a class gets: new-class tag, schema, name.
inline Bytes& newClassTag(Bytes& b, const std::string& name, std::uint16_t schema = 1) {
    b.u16(0xFFFF).u16(schema).u16(std::uint16_t(name.size()));
    for (char c : name) b.vec().push_back(BYTE(c));
    return b;
}

}  // namespace geometry_test
