#pragma once
// Helpers of the tests of the object operations: an object that opens the protected
// channel members, colour channels, the values a face's corners take in a channel, and a
// recorder of what an operation reports through the progress stack.
#include <array>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/scene/Object.h"
#include "3d/scene/tests/ObjectFixtures.h"
#include "tools/foundation/Progress.h"
#include "tools/foundation/RGBColor.h"

namespace objops_test {

using scene_test::Corners;
using scene_test::UVW;
using scene_test::XYZ;

// A polygon object whose protected channel members the tests call.
class CTestObject : public C3DObject {
public:
    using C3DBaseObject::CreateUVWChannel;
    using C3DBaseObject::MakeGlobalChannel;
};

// A colour channel of the given colours and corners, appended to the object; its id.
inline UINT addVC(C3DBaseObject& object, const std::vector<CRGBColor>& colours, const std::vector<Corners>& faces,
                  UINT flags = 0) {
    CVCChannel* channel = new CVCChannel;
    geometry_test::fillVC(*channel, colours, faces);
    channel->SetFlag(flags, 1);
    object.AddChannel(channel);
    return channel->GetChannelID();
}

// The channel's faces as corner tables.
inline std::vector<Corners> channelFaces(const CChannel& channel) {
    std::vector<Corners> out;
    CFaceList* faces = channel.GetFaceList();
    for (int i = 0; faces && i < faces->GetSize(); ++i) out.push_back(geometry_test::cornersOf(faces->ElementAt(i)));
    return out;
}

// u and v at each corner of face f of a texture channel.
inline std::vector<std::array<float, 2>> uvOfFace(const CChannel& channel, int f) {
    const CUVWChannel& uvw = static_cast<const CUVWChannel&>(channel);
    std::vector<std::array<float, 2>> out;
    for (int v : geometry_test::cornersOf(uvw.GetUVWFaceList()->ElementAt(f))) {
        const CUVWPoint* p = uvw.GetUVWPointList()->ElementAt(v);
        out.push_back({p->u, p->v});
    }
    return out;
}

inline int channelsOfFlag(const C3DBaseObject& object, UINT flag) {
    int n = 0;
    for (int i = 0; i < object.GetChannels()->GetCount(); ++i)
        n += object.GetChannels()->GetChannelByIndex(i)->IsFlagSet(flag);
    return n;
}

// Records every report of the progress stack while it lives, and answers the cancel
// question with 1 from the given position on (-1: never).
class ProgressRecorder {
public:
    struct Report {
        UINT flags;
        int position;
        int maximum;
        CString title;
        CString message;
    };

    explicit ProgressRecorder(int cancelFrom = -1) : m_cancelFrom(cancelFrom) { progressPushCallback(&record, this); }
    ~ProgressRecorder() { progressPopCallback(); }
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;

    const std::vector<Report>& Reports() const { return m_reports; }
    // The positions of the position reports (flags 2 alone).
    std::vector<int> Positions() const {
        std::vector<int> out;
        for (const Report& r : m_reports)
            if (r.flags == PROGRESS_POSITION) out.push_back(r.position);
        return out;
    }

private:
    static int record(UINT flags, const ProcessProgressInfo& info, void* data) {
        ProgressRecorder& self = *static_cast<ProgressRecorder*>(data);
        self.m_reports.push_back({flags, info.position, info.maximum, info.title, info.message});
        return (flags & PROGRESS_ASK_CANCEL) && self.m_cancelFrom >= 0 && info.position >= self.m_cancelFrom ? 1 : 0;
    }

    int m_cancelFrom;
    std::vector<Report> m_reports;
};

}  // namespace objops_test
