// Face-list triangulation: a copy of the list into the bundle's destination lists in which
// the selected polygons are cut into triangles by the faces' own ear clipping and every
// other face is copied; the face lists of all channels follow face for face, and the
// triangles of a face take its place in the order.
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "platform/core/Exceptions.h"

namespace {

bool isSelected(const CFace* face, UINT bits, int selection) {
    const bool hasAll = face->IsFlagSet(bits) != 0;
    return selection ? hasAll : !hasAll;
}

struct ChannelLists {
    CChannel* source;
    CChannel* destination;
};

// Channel i of the source set with channel i of the destination set, when both have faces.
// A source channel whose faces do not run parallel to the geometry's cannot follow: it and
// its twin are marked out of date and left out.
void collectChannels(CGeomInfo* geometry, const CFaceList& faces, std::vector<ChannelLists>& out) {
    out.clear();
    const CDependentChannels* sources = geometry->GetSrcChannels();
    const CDependentChannels* destinations = geometry->GetDstChannels();
    if (!sources || !destinations) return;
    const int count = sources->GetCount() < destinations->GetCount() ? sources->GetCount() : destinations->GetCount();
    for (int i = 0; i < count; ++i) {
        CChannel* source = sources->GetChannelByIndex(i);
        CChannel* destination = destinations->GetChannelByIndex(i);
        if (!source->GetFaceList() || !destination->GetFaceList()) continue;
        if (source->GetFaceList()->GetSize() != faces.GetSize()) {
            source->SetFlag(CHANNEL_OUT_OF_DATE, 1);
            destination->SetFlag(CHANNEL_OUT_OF_DATE, 1);
            continue;
        }
        out.push_back({source, destination});
    }
}

}  // namespace

int C3DFaceList::Triangulate(CGeomInfo* geometry, _FACE_PROPERTIES bits, int selection) {
    C3DFaceList* destination = geometry ? geometry->GetDst3DFaceList() : nullptr;
    if (!destination || destination == this) return 0;
    std::vector<ChannelLists> channels;
    collectChannels(geometry, *this, channels);

    // Count pass: n - 2 triangles for a selected face of n > 3 corners, one face for any other.
    const int count = GetSize();
    long long outputs = 0;
    bool allTriangles = true;
    for (int i = 0; i < count; ++i) {
        const CFace* face = static_cast<const CFace*>(CElementArray::ElementAt(i));
        const int n = face->GetSize();
        if (isSelected(face, bits, selection) && n > 3) {
            outputs += n - 2;
        } else {
            outputs += 1;
            if (n > 3) allTriangles = false;
        }
    }
    if (outputs > 0x7FFFFFFF) AfxThrowMemoryException();
    const int total = int(outputs);

    auto sizeList = [&](CFaceList& list, const std::vector<UINT>& capacities) {
        if (allTriangles) {
            list.RemoveAll();
            list.SetSize(total, 3, -1);
        } else {
            list.SetSize(total, capacities.data(), 3, -1);
        }
    };
    std::vector<UINT> capacities;
    if (!allTriangles) {
        capacities.reserve(size_t(total));
        for (int i = 0; i < count; ++i) {
            const CFace* face = static_cast<const CFace*>(CElementArray::ElementAt(i));
            const int n = face->GetSize();
            if (isSelected(face, bits, selection) && n > 3)
                capacities.insert(capacities.end(), size_t(n - 2), 3u);
            else
                capacities.push_back(UINT(n));
        }
    }
    sizeList(*destination, capacities);
    for (const ChannelLists& channel : channels) sizeList(*channel.destination->GetFaceList(), capacities);

    // Writing pass.
    int out = 0;
    for (int i = 0; i < count; ++i) {
        C3DFace* face = ElementAt(i);
        if (isSelected(face, bits, selection)) {
            out += face->Triangulate(geometry, i, out);
            continue;
        }
        destination->ElementAt(out)->Copy(*face, 1);
        for (const ChannelLists& channel : channels) {
            const CFace* from = channel.source->GetFaceList()->ElementAt(i);
            channel.destination->GetFaceList()->ElementAt(out)->Copy(*from, 1);
        }
        ++out;
    }

    // Faces that gave fewer triangles than counted leave room at the end.
    destination->SetSize(out, 3, -1);
    destination->SetFlag(FACELIST_CHANGED, 1);
    for (const ChannelLists& channel : channels) {
        CFaceList* faces = channel.destination->GetFaceList();
        faces->SetSize(out, 3, -1);
        faces->SetFlag(FACELIST_CHANGED, 1);
    }
    return destination->GetSize();
}
