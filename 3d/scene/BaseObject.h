#pragma once
// C3DBaseObject: the geometry that a scene node holds, an owned point list, face list and
// channel set with the flags and caches every object kind shares: the invalidation protocol
// that keeps boxes and derived channels in step with the geometry, bounding boxes, normals
// on demand, cleaning, the copy through an object creator and the object record of the
// native scene archive.
//
// The geometry operations (ObjectGeometryOps.cpp), welding (ObjectWeld.cpp) and the channel
// operations (ObjectChannelOps.cpp) are members too and live in their own sources.
#include "3d/geometry/Channel.h"
#include "3d/geometry/Point3D.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/HashMap.h"

class C3DPointList;
class C3DFaceList;
class CDependentChannels;
class CPointNormalChannel;
class CFaceNormalChannel;
class CMaterialMap;
class C3DScene;
class CMaterials;
class C3DObject;
class C3DCurve;
class C3DPatch;
class C3DGroup;
class C3DObjectCreator;
struct CMapChannelID;

// Object kinds.
enum _OBJECT_KINDOF : UINT {
    OBJECT_KIND_BASE = 0,
    OBJECT_KIND_POLYGON = 1,
    OBJECT_KIND_CURVE = 2,
    OBJECT_KIND_PATCH = 4,
    OBJECT_KIND_GROUP = 8,
};

// Property bits (saved and copied with the object).
enum _OBJECT_PROPERTIES : UINT {
    OBJECT_EMPTY = 0x10,  // no face and no point left
};

// Update bits. The low 16 bits, as an argument of Invalidate, say what changed; the high
// bits are state kept in the object.
enum _OBJECT_UPDATE_PROPERTIES : UINT {
    OBJECT_CHANGED_MATERIAL = 1,    // a material was shown or hidden
    OBJECT_CHANGED_POINTS = 2,
    OBJECT_CHANGED_FACES = 4,
    OBJECT_CHANGED_BOX = 8,
    OBJECT_CHANGED_CHANNELS = 16,
    OBJECT_USED_BOX_OUT_OF_DATE = 0x10000,
    OBJECT_BOX_OUT_OF_DATE = 0x20000,
    OBJECT_GENERATED_CHANNELS_OUT_OF_DATE = 0x40000,
    OBJECT_VIEW_OUT_OF_DATE = 0x10000000,
};

// Selection rule of SubObject.
enum _SUBOBJECT_MODE : int {
    SUBOBJECT_EQUAL = 1,      // faces of exactly n corners
    SUBOBJECT_MORE_THAN = 3,  // faces of more than n corners
};

// Bits of the copy flags an object copy looks at itself; the others pass on to the kinds.
enum _OBJECT_COPY_FLAGS : int {
    OBJECT_COPY_REFERENCE_SOURCE = 16,  // the copy's bag records the source's address ('RFOB')
};

class C3DBaseObject : public CObject {
    DECLARE_SERIAL(C3DBaseObject)
public:
    // How the views cull the object's faces.
    enum _faceModeEnum : UINT {
        FACE_MODE_VIEW = 0,    // the view's own setting
        FACE_MODE_CULL = 1,    // back faces culled
        FACE_MODE_BOTH = 2,    // both sides drawn
    };

    // Bag record that a copy made with flag 16 holds: the source object's address.
    static constexpr UINT kSourceReferenceID = 'RFOB';

    C3DBaseObject();
    // Takes ownership of both lists.
    C3DBaseObject(C3DPointList* points, C3DFaceList* faces);
    C3DBaseObject(const C3DBaseObject&) = delete;
    C3DBaseObject& operator=(const C3DBaseObject&) = delete;
    // Deletes the point list, the face list and the channel set, in that order.
    ~C3DBaseObject() override;

    // ---- kind
    _OBJECT_KINDOF GetKindOf() const { return static_cast<_OBJECT_KINDOF>(m_kind); }
    // The object as that class, unchecked: callers test the kind first.
    operator C3DObject*();
    operator C3DCurve*();
    operator C3DPatch*();
    operator C3DGroup*();
    // The name of the kind from the library's string table; empty for kind 0.
    CString GetTypeString() const;

    // ---- flags
    void SetFlag(UINT bits, int on) { m_properties = on ? (m_properties | bits) : (m_properties & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_properties & bits) == bits ? 1 : 0; }
    UINT GetFlags() const { return m_properties; }
    // 1 when all the given update bits are set.
    int IsInvalidate(UINT bits) const { return (m_updateFlags & bits) == bits ? 1 : 0; }
    UINT GetInvalidateFlags() const { return m_updateFlags; }
    // What changed (2 points, 4 faces, 16 channels, 1 and 8); of the high bits only
    // 0x10000000 passes. The lists' changed flags and the removal of derived channels
    // happen whether set is 0 or not.
    void Invalidate(UINT what, int set);

    // ---- geometry and channels
    C3DPointList* GetPointList() const { return m_pPointList; }
    C3DFaceList* GetFaceList() const { return m_pFaceList; }
    int GetPointNbr() const;
    int GetFaceNbr() const;
    // Store and own the list (the replaced one is not freed), then count as a change of
    // points (faces).
    virtual void SetFaceList(C3DFaceList* faces);
    virtual void SetPointList(C3DPointList* points);
    // Never null on a constructed object.
    CDependentChannels* GetChannels() { return m_pChannels; }
    const CDependentChannels* GetChannels() const { return m_pChannels; }
    // Stores and owns the set (the replaced one is not freed); the view redraws.
    void SetChannels(CDependentChannels* channels);
    // The set owns the channel; its index.
    int AddChannel(CChannel* channel);
    CChannel* GetChannelByID(UINT id, _Channel3DType type) const;
    CCustomData& GetCustomData() { return m_customData; }
    const CCustomData& GetCustomData() const { return m_customData; }
    // The material ids the faces use, owned by the face list; null without one.
    virtual CHashTable<unsigned int>* GetMaterialsHash();
    // 1 when a face changed its material.
    int ReplaceMaterial(UINT from, UINT to);
    // Reverses every face and the faces of the channels that are current; 0 without faces
    // or for an empty object.
    int FlipNormals();
    // Removes degenerate and invalid faces and unused points; marks the object empty when
    // nothing remains.
    virtual void Clean();
    // The box of all points (cached) or of the points faces use (computed afresh); 0 for an
    // empty object or without points.
    int GetBoundingBox(C3DPoint& minimum, C3DPoint& maximum, int usedOnly);
    // Centre of the box of all points, computed afresh; 0 without points.
    int GetCG(C3DPoint& centre);

    // ---- shading
    void SetFaceMode(_faceModeEnum mode);
    _faceModeEnum GetFaceMode() const { return static_cast<_faceModeEnum>(m_faceMode); }
    // Taken only within 0 to 180 degrees and when it differs; drops the normal channels.
    void SetSmoothAngle(float angle);
    // The own angle, or the scene's global one while the own one is -1.
    float GetSmoothAngle() const;
    // Brought up to date on demand; null for curves and groups.
    CPointNormalChannel* GetPointNormalChannel();
    CFaceNormalChannel* GetFaceNormalChannel();
    UINT GetGlobalUVWChannel() const { return m_globalUVWChannel; }
    void SetGlobalUVWChannel(UINT id);
    UINT GetGlobalVCChannel(float& weight) const {
        weight = m_globalVCWeight;
        return m_globalVCChannel;
    }
    void SetGlobalVCChannel(UINT id, float weight);

    // ---- copy and archive
    // A new object of this kind made by the creator (a default one without), holding a copy
    // of this one; null when the copy fails. The caller owns it.
    C3DBaseObject* Copy(int flags, C3DObjectCreator* creator) const;
    // Properties, update flags, boxes, angles, face mode, global channels and the bag.
    void InheritFlags(C3DBaseObject& destination) const;
    // The object record; a damaged one raises CArchiveException.
    void Serialize(CArchive& ar) override;

    // ---- geometry operations (ObjectGeometryOps.cpp); 1 when the object changed
    int Triangulate(UINT faceMask, int mode);
    int MergeCoplanarFaces(float angle, UINT channelTypes);
    int UnifyNormals();
    int Concatenate(C3DBaseObject* other, int reset);
    // A new polygon object of the selected faces; null when none matches. The caller owns it.
    C3DObject* SubObject(int n, _SUBOBJECT_MODE mode);

    // ---- welding and border disconnection (ObjectWeld.cpp)
    int Weld3DPoints(float distance, int& removedPoints, int& removedFaces, UINT channelTypes);
    int DisconnectBorderFaces();

    // ---- channel operations (ObjectChannelOps.cpp)
    void CleanChannels(UINT types, int keepMode);
    int GenerateUVW(C3DScene* scene, int keep);
    void Update(C3DScene* scene, UINT flags);
    int GlobalizeChannels(C3DScene* scene, int removeSources);
    // The same with the materials of a material table, which is what the scene's forms
    // read (its GetMaterial is the table's); until the scene exists, callers pass a table.
    int GenerateUVW(CMaterials* materials, int keep);
    void Update(CMaterials* materials, UINT flags);
    int GlobalizeChannels(CMaterials* materials, int removeSources);

protected:
    // Copies into the destination, made by the creator (a default one without) when null;
    // 0 when the kinds do not agree or no destination can be made.
    virtual int Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const;
    void SetInvalidateFlag(UINT what, int set);
    // Deletes the channels flagged derived.
    void RemoveDerivedChannels();

    // ObjectChannelOps.cpp
    UINT CreateUVWChannel(CMaterialMap* map);
    CChannel* MakeGlobalChannel(CHashTable<CMapChannelID>*& pairs, _Channel3DType type);

    UINT m_kind = OBJECT_KIND_BASE;
    UINT m_properties = 0;
    UINT m_updateFlags = OBJECT_USED_BOX_OUT_OF_DATE | OBJECT_BOX_OUT_OF_DATE;
    CCustomData m_customData;
    C3DPoint m_boxMin;
    C3DPoint m_boxMax;
    C3DPoint m_usedBoxMin;
    C3DPoint m_usedBoxMax;
    float m_smoothAngle = -1.0f;
    UINT m_faceMode = FACE_MODE_VIEW;
    C3DFaceList* m_pFaceList = nullptr;
    C3DPointList* m_pPointList = nullptr;
    CDependentChannels* m_pChannels = nullptr;
    UINT m_globalUVWChannel = 0xFFFFFFFFu;
    UINT m_globalVCChannel = 0xFFFFFFFFu;
    float m_globalVCWeight = 1.0f;

private:
    void InitObject();
    // Reads the lists and channels of a record and checks them against each other.
    void LoadRecord(CArchive& ar);
};
