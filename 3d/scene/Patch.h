#pragma once
// C3DPatch: a subdivision surface (kind 4). It keeps a control mesh and shows, in its own
// lists and channels, that mesh subdivided `level` times: triangles by Loop's rules,
// quadrilaterals by Catmull and Clark's, larger polygons carried over unchanged.
//
// Level -1 (before the first SetLevel, and after a load): the own lists hold the control
// mesh and the source pointers are null. Level 0: the own lists are the source lists
// themselves. Above 0: the own lists hold the subdivided mesh and the patch owns the
// source lists and channels separately.
#include "3d/scene/BaseObject.h"

class C3DPatch : public C3DBaseObject {
    DECLARE_SERIAL(C3DPatch)
public:
    static constexpr int kMaxLevel = 8;

    C3DPatch();
    ~C3DPatch() override;

    int GetLevel() const { return m_level; }
    // Shows the mesh at that level (above 8 taken as 8, below 0 as 0), subdividing afresh
    // from the control mesh. A level whose mesh would exceed 2^31 - 1 faces is refused: the
    // patch keeps its level and lists, and the result is 0; else 1.
    int SetLevel(int level);
    // A new polygon object holding the control mesh; the caller owns it.
    C3DObject* GetSourceObject();
    // The faces that subdividing the object's faces to the level would give: each face not
    // flagged removed with 3 or 4 corners counts 4^level; at level 0 every face counts 1.
    // Sums in 64 bits: 4^8 per face overflows an int from 32,768 faces on.
    static long long EstimateLevel(const C3DBaseObject* object, UINT level);
    // 0 when the control mesh subdivided to the level would exceed 2^31 - 1 faces.
    int CanSubdivide(int level) const;

    C3DBaseObject* Copy(int flags, C3DObjectCreator* creator) const { return C3DBaseObject::Copy(flags, creator); }

    // The object record of what the patch shows. Loading gives level -1: the record read
    // becomes the control mesh of the next SetLevel.
    void Serialize(CArchive& ar) override;

protected:
    int Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const override;

    void Subdivide(int level);
    void Subdivide3(C3DObject* triangles);
    void Subdivide4(C3DObject* quadrangles);
    // The own lists become the source lists; the level stays.
    void InitPatch();
    // Above level 0 deletes the source lists and channels; level -1, no source.
    void ReleasePatch();

private:
    int m_level = -1;
    C3DFaceList* m_pSourceFaces = nullptr;
    C3DPointList* m_pSourcePoints = nullptr;
    CDependentChannels* m_pSourceChannels = nullptr;
};
