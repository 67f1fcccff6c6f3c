// The scene model's geometry object: ownership of its lists and channel set, the update
// bits that keep boxes and derived channels in step with the geometry, bounding boxes,
// normals on demand, cleaning, flipping, material replacement and the object record.
#include "3d/scene/BaseObject.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/geometry/LibraryText.h"
#include "3d/scene/NestedRecord.h"
#include "3d/scene/Object.h"
#include "3d/scene/ObjectCreator.h"
#include "3d/scene/Patch.h"
#include "3d/scene/SceneData.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

IMPLEMENT_SERIAL(C3DBaseObject, CObject, 1)

namespace {

// String resources of the kind names.
constexpr UINT kTextCurve = 9261;
constexpr UINT kTextObjectsGroup = 9265;
constexpr UINT kTextPatch = 9297;
constexpr UINT kTextPolygonalObject = 9298;

// The low 16 bits of an update request say what changed; the high 16 say what is out of date as a
// result. SetInvalidateFlag turns the former into the latter.
constexpr UINT kLowBits = 0xFFFF;
// Of the state bits only the view's may be passed to Invalidate.
constexpr UINT kInvalidateMask = 0x1000FFFF;
// Changed points imply the most: 0x10070000 contains the bits for changed faces (0x10040000) and
// for a changed box (0x10020000).
constexpr UINT kPointsChangedBits = 0x10070000;
constexpr UINT kFacesChangedBits = 0x10040000;
constexpr UINT kBoxChangedBits = 0x10020000;

constexpr float kPi = 3.1415927f;

[[noreturn]] void refuseRecord(CArchive& ar) { AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName); }

}  // namespace

C3DBaseObject::C3DBaseObject() { InitObject(); }

// The object takes over both lists, and its destructor deletes them. Either may be null.
C3DBaseObject::C3DBaseObject(C3DPointList* points, C3DFaceList* faces) {
    InitObject();
    m_pFaceList = faces;
    m_pPointList = points;
}

// Each constructor calls this first, because methods such as AddChannel and FlipNormals use
// m_pChannels without testing it for null.
void C3DBaseObject::InitObject() { m_pChannels = new CDependentChannels; }

C3DBaseObject::~C3DBaseObject() {
    delete m_pPointList;
    delete m_pFaceList;
    delete m_pChannels;
}

// ---------------------------------------------------------------- kind

C3DBaseObject::operator C3DObject*() { return static_cast<C3DObject*>(this); }
// These conversions do not test m_kind. The caller must know the kind beforehand, since a cast to
// a class the object does not have is undefined behaviour.
C3DBaseObject::operator C3DCurve*() { return static_cast<C3DCurve*>(this); }
C3DBaseObject::operator C3DPatch*() { return static_cast<C3DPatch*>(this); }
C3DBaseObject::operator C3DGroup*() { return static_cast<C3DGroup*>(this); }

CString C3DBaseObject::GetTypeString() const {
    UINT id = 0;
    switch (m_kind) {
        case OBJECT_KIND_POLYGON: id = kTextPolygonalObject; break;
        case OBJECT_KIND_PATCH: id = kTextPatch; break;
        case OBJECT_KIND_CURVE: id = kTextCurve; break;
        case OBJECT_KIND_GROUP: id = kTextObjectsGroup; break;
        // A plain base object, or a kind not listed above, has no name and gives an empty string.
        default: return CString();
    }
    return libraryString(id);
}

// ---------------------------------------------------------------- update bits

void C3DBaseObject::Invalidate(UINT what, int set) { SetInvalidateFlag(what & kInvalidateMask, set); }

// Derived channels were computed from the geometry, so they go when it changes; channels without
// that flag are kept.
void C3DBaseObject::RemoveDerivedChannels() {
    if (m_pChannels) m_pChannels->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_DERIVED, 1);
}

// Translates changes into out-of-date bits and passes high bits in what straight through. For
// example, OBJECT_CHANGED_BOX alone with set 1 raises 0x10020000. The list marks and the removal
// of derived channels follow from what; set decides just whether the resulting bits are raised or
// cleared.
void C3DBaseObject::SetInvalidateFlag(UINT what, int set) {
    UINT derived = 0;
    if (what & kLowBits) {
        if (what & OBJECT_CHANGED_POINTS) {
            derived = kPointsChangedBits;
            if (m_pPointList) m_pPointList->SetFlag(POINTLIST_CHANGED, 1);
            RemoveDerivedChannels();
        }
        if (what & OBJECT_CHANGED_FACES) {
            derived |= kFacesChangedBits;
            if (m_pFaceList) m_pFaceList->SetFlag(FACELIST_CHANGED, 1);
            RemoveDerivedChannels();
        }
        if (what & OBJECT_CHANGED_CHANNELS) {
            derived |= OBJECT_GENERATED_CHANNELS_OUT_OF_DATE;
            RemoveDerivedChannels();
        }
        if (what & OBJECT_CHANGED_BOX) derived |= kBoxChangedBits;
        if (what & OBJECT_CHANGED_MATERIAL) derived |= kBoxChangedBits;
    }
    // The request's own low bits are dropped here: m_updateFlags records consequences, not the
    // changes themselves.
    const UINT bits = derived | (what & 0xFFFF0000u);
    m_updateFlags = set ? (m_updateFlags | bits) : (m_updateFlags & ~bits);
}

// ---------------------------------------------------------------- lists and channels

int C3DBaseObject::GetPointNbr() const { return m_pPointList ? m_pPointList->GetSize() : 0; }

int C3DBaseObject::GetFaceNbr() const { return m_pFaceList ? m_pFaceList->GetSize() : 0; }

// The list passed in becomes the object's to delete, and null leaves the object without faces. The
// previous list is not deleted here, so a caller that has to free it must fetch it first.
void C3DBaseObject::SetFaceList(C3DFaceList* faces) {
    m_pFaceList = faces;
    SetInvalidateFlag(OBJECT_CHANGED_FACES, 1);
}

void C3DBaseObject::SetPointList(C3DPointList* points) {
    m_pPointList = points;
    SetInvalidateFlag(OBJECT_CHANGED_POINTS, 1);
}

void C3DBaseObject::SetChannels(CDependentChannels* channels) {
    m_pChannels = channels;
    // Just the view bit is raised. Reporting OBJECT_CHANGED_CHANNELS through SetInvalidateFlag
    // would strip the derived channels from the set that was just handed over.
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
}

int C3DBaseObject::AddChannel(CChannel* channel) { return m_pChannels->AddChannel(channel); }

CChannel* C3DBaseObject::GetChannelByID(UINT id, _Channel3DType type) const {
    return CDependentChannels::OrEmpty(m_pChannels).GetChannelByID(id, type);
}

CHashTable<unsigned int>* C3DBaseObject::GetMaterialsHash() {
    if (!m_pFaceList) return nullptr;
    CGeomInfo info(this);
    return m_pFaceList->GetMaterialsHash(&info);
}

int C3DBaseObject::ReplaceMaterial(UINT from, UINT to) {
    if (from == to || !m_pFaceList) return 0;
    // When the list reports that nothing was replaced, the update bits and the derived channels
    // stay as they are.
    if (!m_pFaceList->ReplaceMaterial(from, to)) return 0;
    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return 1;
}

// Returns 0 without any change when there are no faces or the object is empty. Otherwise the mesh
// faces and the channel faces are flipped together, because a channel corner belongs to the mesh
// corner at the same place in its face; flipping one side alone would move colours or texture
// positions to other corners.
int C3DBaseObject::FlipNormals() {
    if (!m_pFaceList || IsFlagSet(OBJECT_EMPTY)) return 0;
    m_pFaceList->FlipNormals();
    for (int i = 0; i < m_pChannels->GetCount(); ++i) {
        CChannel* channel = m_pChannels->GetChannelByIndex(i);
        // An out-of-date channel need not match the faces any more, and derived channels are
        // removed by the SetInvalidateFlag call below, so neither kind is worth flipping.
        if (channel->IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_DERIVED)) continue;
        if (CFaceList* faces = channel->GetFaceList()) faces->FlipNormals();
    }
    SetInvalidateFlag(OBJECT_CHANGED_FACES, 1);
    return 1;
}

void C3DBaseObject::Clean() {
    if (!m_pFaceList || IsFlagSet(OBJECT_EMPTY)) return;
    // Without points the corners name nothing: every face goes, and the object is empty.
    if (!m_pPointList) {
        // With no faces left to remove, the object is left untouched, flags included.
        if (m_pFaceList->GetSize() == 0) return;
        m_pFaceList->RemoveAll();
        // The channels describe the corners of the faces just removed, so they go too.
        m_pChannels->RemoveAll();
        SetFlag(OBJECT_EMPTY, 1);
        SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
        return;
    }
    CGeomInfo info(this);
    // A zero result means the list changed nothing, so boxes and derived channels remain valid.
    if (!m_pFaceList->Clean(&info)) return;
    // The object counts as empty when both lists have run out; points left without faces keep it
    // alive.
    if (m_pFaceList->GetSize() == 0 && m_pPointList->GetSize() == 0) SetFlag(OBJECT_EMPTY, 1);
    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
}

// ---------------------------------------------------------------- boxes

int C3DBaseObject::GetBoundingBox(C3DPoint& minimum, C3DPoint& maximum, int usedOnly) {
    // An empty object returns 0 with minimum and maximum untouched.
    if (IsFlagSet(OBJECT_EMPTY)) return 0;
    // The box of the used points has no bit of its own to say it is current, so it is computed on
    // each call. Both corners are written whatever the face list returns. Without a face list the
    // request falls through to the box of the point list.
    if (usedOnly && m_pFaceList) {
        CGeomInfo info(this);
        const int result = m_pFaceList->GetBoundingBox(&info, m_usedBoxMin, m_usedBoxMax);
        minimum = m_usedBoxMin;
        maximum = m_usedBoxMax;
        return result;
    }
    // The stored box may be handed out as long as no change has raised its bit since it was
    // computed.
    if (!usedOnly && !IsInvalidate(OBJECT_BOX_OUT_OF_DATE)) {
        minimum = m_boxMin;
        maximum = m_boxMax;
        return 1;
    }
    if (!m_pPointList) return 0;
    m_pPointList->GetBoundingBox(m_boxMin, m_boxMax, static_cast<_POINT_PROPERTIES>(0), 1);
    // Clears this one bit directly; the view and generated channel bits still wait for their own
    // updates.
    m_updateFlags &= ~OBJECT_BOX_OUT_OF_DATE;
    minimum = m_boxMin;
    maximum = m_boxMax;
    return 1;
}

// The centre is the middle of the bounding box, not the mean of the points: x values 0, 0 and 10
// give 5, not 3.33. The box is recomputed even when current, and the stored copy is refreshed on
// the way. Returns 0 and leaves centre alone when there is no point list.
int C3DBaseObject::GetCG(C3DPoint& centre) {
    if (!m_pPointList) return 0;
    m_pPointList->GetBoundingBox(m_boxMin, m_boxMax, static_cast<_POINT_PROPERTIES>(0), 1);
    m_updateFlags &= ~OBJECT_BOX_OUT_OF_DATE;
    C3DPoint middle = (m_boxMin + m_boxMax) / 2.0;
    centre = middle;
    return 1;
}

// ---------------------------------------------------------------- shading

void C3DBaseObject::SetFaceMode(_faceModeEnum mode) {
    m_faceMode = mode;
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
}

// The angle is in radians and must lie between 0 and 180 degrees: 1.5707964 becomes about 90 and
// passes. Other values are ignored, among them the -1 that GetSmoothAngle treats as unset.
void C3DBaseObject::SetSmoothAngle(float angle) {
    const float degrees = angle * 180.0f / kPi;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(degrees >= 0.0f && degrees <= 180.0f)) return;
    // Setting the same angle again returns here and so keeps the normals already computed.
    if (angle == m_smoothAngle) return;
    m_smoothAngle = angle;
    // Point normals depend on the angle. With the stored channels gone, the next
    // GetPointNormalChannel call computes them with the new one.
    m_pChannels->RemoveChannels(int(CHANNEL_POINT_NORMAL | CHANNEL_FACE_NORMAL), 0, 0);
}

// A stored -1 means the object has no angle of its own and follows the scene's. The exact
// comparison works because -1 is a marker, not a computed value.
float C3DBaseObject::GetSmoothAngle() const {
    return m_smoothAngle == -1.0f ? GlobalSceneData.smoothAngle : m_smoothAngle;
}

CPointNormalChannel* C3DBaseObject::GetPointNormalChannel() {
    // Curves and groups get no normals, so callers must be ready for null.
    if (m_kind == OBJECT_KIND_CURVE || m_kind == OBJECT_KIND_GROUP) return nullptr;
    CPointNormalChannel* channel = m_pChannels->GetPointNormalChannel();
    if (!channel) return nullptr;
    CGeomInfo info(this);
    // InitNormals runs on each request, with the angle that applies now. The channel returned
    // stays in m_pChannels, and SetSmoothAngle or a geometry change can remove it, so the pointer
    // should not be held across such calls.
    channel->InitNormals(&info, GetSmoothAngle());
    return channel;
}

CFaceNormalChannel* C3DBaseObject::GetFaceNormalChannel() {
    if (m_kind == OBJECT_KIND_CURVE || m_kind == OBJECT_KIND_GROUP) return nullptr;
    CFaceNormalChannel* channel = m_pChannels->GetFaceNormalChannel();
    if (!channel) return nullptr;
    CGeomInfo info(this);
    // Unlike point normals, face normals take no smoothing angle.
    channel->InitNormals(&info);
    return channel;
}

void C3DBaseObject::SetGlobalUVWChannel(UINT id) {
    m_globalUVWChannel = id;
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
}

void C3DBaseObject::SetGlobalVCChannel(UINT id, float weight) {
    m_globalVCChannel = id;
    m_globalVCWeight = weight;
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
}

// ---------------------------------------------------------------- copy

namespace {

// Kinds that copy into each other: polygon objects and patches, curves, groups.
bool kindsAgree(UINT source, UINT destination) {
    // The relation is not symmetric: a base object may be copied into a curve, but a curve goes
    // into nothing except another curve. Polygon objects and patches accept each other.
    switch (source) {
        case OBJECT_KIND_BASE: return true;
        case OBJECT_KIND_POLYGON:
        case OBJECT_KIND_PATCH: return destination == OBJECT_KIND_POLYGON || destination == OBJECT_KIND_PATCH;
        default: return destination == source;
    }
}

}  // namespace

static_assert(sizeof(void*) == 8, "the source reference record holds an 8-byte address");

// Returns a new object that the caller owns, or null when none could be made or filled; a
// half-filled one is deleted. CopyDone is called last, when the lists, channels and settings are
// in place.
C3DBaseObject* C3DBaseObject::Copy(int flags, C3DObjectCreator* creator) const {
    C3DObjectCreator defaultCreator;
    C3DObjectCreator* factory = creator ? creator : &defaultCreator;
    C3DBaseObject* destination = factory->GetNewObjectFrom(this);
    if (!destination) return nullptr;
    if (!Copy(destination, flags, nullptr)) {
        delete destination;
        return nullptr;
    }
    factory->CopyDone(destination, this);
    return destination;
}

// A null destination receives a newly made object, which stays with the caller even if the kinds
// then disagree and the result is 0. With an existing destination the creator is not used.
int C3DBaseObject::Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
    if (!destination) {
        C3DObjectCreator defaultCreator;
        destination = (creator ? creator : &defaultCreator)->GetNewObjectFrom(this);
        if (!destination) return 0;
    }
    C3DBaseObject& target = *destination;
    if (!kindsAgree(m_kind, target.m_kind)) return 0;

    // A destination that lacks a list the source holds gets one of the plain classes.
    if (m_pPointList) {
        if (!target.m_pPointList) target.m_pPointList = new C3DPointList(int(sizeof(C3DPoint)));
        *target.m_pPointList = *m_pPointList;
    }
    if (m_pFaceList) {
        if (!target.m_pFaceList) target.m_pFaceList = new C3DFaceList(int(sizeof(C3DFace)));
        *target.m_pFaceList = *m_pFaceList;
    }
    // Ids are kept because the global texture and colour channel settings, which InheritFlags
    // copies, name their channels by id. Derived channels are left behind and can be computed
    // again from the copied geometry.
    target.m_pChannels->CopyChannels(*m_pChannels, int(CHANNEL_ALL_TYPES),
                                     CHANNEL_COPY_KEEP_ID | CHANNEL_COPY_SKIP_DERIVED);
    // Must come before the steps below: it overwrites the target's custom data and update flags,
    // and would wipe out the source reference and the out-of-date bit added there.
    InheritFlags(target);
    if (flags & OBJECT_COPY_REFERENCE_SOURCE) {
        const C3DBaseObject* source = this;
        // Stores the address itself as bytes. It does not keep the source alive and means
        // something only while that object exists in this process.
        target.m_customData.SetBinary(kSourceReferenceID, &source, UINT(sizeof(source)));
    }
    // Removes what the target had derived from its former geometry.
    target.RemoveDerivedChannels();
    target.m_updateFlags |= OBJECT_GENERATED_CHANNELS_OUT_OF_DATE;
    return 1;
}

// The update flags travel together with the stored boxes, so the bit that says whether a box is
// current stays true for the copy. The kind, the lists and the channels are not touched here.
void C3DBaseObject::InheritFlags(C3DBaseObject& destination) const {
    destination.m_properties = m_properties;
    destination.m_updateFlags = m_updateFlags;
    destination.m_boxMin = m_boxMin;
    destination.m_boxMax = m_boxMax;
    destination.m_usedBoxMin = m_usedBoxMin;
    destination.m_usedBoxMax = m_usedBoxMax;
    destination.m_smoothAngle = m_smoothAngle;
    destination.m_faceMode = m_faceMode;
    destination.m_globalUVWChannel = m_globalUVWChannel;
    destination.m_globalVCChannel = m_globalVCChannel;
    destination.m_globalVCWeight = m_globalVCWeight;
    destination.m_customData = m_customData;
}

// ---------------------------------------------------------------- archive

void C3DBaseObject::Serialize(CArchive& ar) {
    // The order of the fields is the format: LoadRecord reads them in the same sequence, so a
    // change here needs the same change there.
    if (ar.IsStoring()) {
        ar << m_properties << m_smoothAngle << m_faceMode;
        ar << UINT(m_pFaceList ? 1 : 0);
        if (m_pFaceList) {
            // The class goes before the list's own record so that loading can create a list of the
            // same derived class.
            ar.WriteClass(m_pFaceList->GetRuntimeClass());
            m_pFaceList->Serialize(ar);
        }
        ar << UINT(m_pPointList ? 1 : 0);
        if (m_pPointList) {
            ar.WriteClass(m_pPointList->GetRuntimeClass());
            m_pPointList->Serialize(ar);
        }
        ar << m_globalUVWChannel << m_globalVCChannel << m_globalVCWeight;
        m_pChannels->Serialize(ar);
        m_customData.Serialize(ar);
        return;
    }
    LoadRecord(ar);
}

namespace {

// Reads the class of a stored list, which must be the expected one or derive from it, and
// makes an object of it that has read its record; the caller owns the result.
template <typename LIST>
LIST* loadList(CArchive& ar, const CRuntimeClass* expected) {
    CRuntimeClass* stored = ar.ReadClass(expected);
    // CreateObject gives null for a class that cannot be created dynamically, which is refused
    // like an unknown class.
    CObject* made = stored ? stored->CreateObject() : nullptr;
    if (!made) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    // The made object is checked before the static_cast below, which tests nothing itself.
    if (!made->IsKindOf(expected)) {
        delete made;
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    }
    LIST* list = static_cast<LIST*>(made);
    try {
        list->Serialize(ar);
    } catch (...) {
        // No one else holds the list yet, so it is freed here before the exception moves on.
        delete list;
        throw;
    }
    return list;
}

// A present field holds 1 or 0; anything else is a damaged record.
int readPresent(CArchive& ar) {
    UINT present = 0;
    ar >> present;
    if (present > 1) refuseRecord(ar);
    return int(present);
}

}  // namespace

void C3DBaseObject::LoadRecord(CArchive& ar) {
    ar >> m_properties >> m_smoothAngle >> m_faceMode;
    if (readPresent(ar)) {
        C3DFaceList* faces = loadList<C3DFaceList>(ar, RUNTIME_CLASS(C3DFaceList));
        // The old list is deleted once the new one has loaded completely. If loading throws,
        // m_pFaceList still points to a valid list. When the present field is 0, the current list
        // stays.
        delete m_pFaceList;
        m_pFaceList = faces;
    }
    if (readPresent(ar)) {
        C3DPointList* points = loadList<C3DPointList>(ar, RUNTIME_CLASS(C3DPointList));
        delete m_pPointList;
        m_pPointList = points;
    }
    ar >> m_globalUVWChannel >> m_globalVCChannel >> m_globalVCWeight;
    m_pChannels->Serialize(ar);
    readNestedRecord(m_customData, ar);

    // Faces that name a point beyond the list are removed, as the scene's check-out does;
    // channels that no longer run parallel to the faces are out of date.
    const int points = GetPointNbr();
    // Counts faces, not corners. With 8 points, corner 7 is accepted and corner 8 marks its face
    // invalid.
    int outside = 0;
    if (m_pFaceList) {
        for (int i = 0; i < m_pFaceList->GetSize(); ++i) {
            CFace* face = m_pFaceList->ElementAt(i);
            int count = 0;
            const int* corners = face->GetData(count);
            for (int k = 0; k < count; ++k) {
                if (corners[k] >= points) {
                    face->SetFlag(FACE_INVALID, 1);
                    ++outside;
                    // One bad corner condemns the face, so the rest need no look.
                    break;
                }
            }
        }
    }
    for (int i = 0; i < m_pChannels->GetCount(); ++i) {
        CChannel* channel = m_pChannels->GetChannelByIndex(i);
        const CFaceList* channelFaces = channel->GetFaceList();
        // Channel faces match mesh faces by index, so a channel with 10 faces beside a mesh with
        // 12 cannot be used as it stands. Channels without a face list are not judged.
        if (channelFaces && channelFaces->GetSize() != GetFaceNbr()) channel->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    }

    // Boxes and derived channels may stem from what the object held before loading. This call is
    // needed even when Clean follows, because Clean invalidates nothing if it makes no change.
    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    // Runs last, with the bad faces already marked and the channels compared against the face
    // count as stored, before any removal changes it.
    if (outside) Clean();
}
