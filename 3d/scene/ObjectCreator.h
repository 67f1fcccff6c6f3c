#pragma once
// C3DObjectCreator: the factory through which the scene model makes every object, point
// list and face list while it copies objects and scenes. A subclass puts objects of its own
// classes into a copied scene, vetoes the copy of an object or watches each finished copy.
// A creator has no state; callers keep it on the stack and pass its address, and the scene
// model never stores or frees one it is given. Everything a creator returns belongs to the
// caller.
class C3DBaseObject;
class C3DObject;
class C3DCurve;
class C3DPatch;
class C3DGroup;
class C3DFaceList;
class C3DPointList;

class C3DObjectCreator {
public:
    C3DObjectCreator() = default;
    virtual ~C3DObjectCreator();

    // A new empty object of the source's kind (through the slots below); null for a kind
    // the creator does not know.
    virtual C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* source) const;
    // 0 leaves the source's node out of a copied scene.
    virtual int IsCopyAllowed(const C3DBaseObject* source) const;
    // Called with each finished copy and its source.
    virtual void CopyDone(C3DBaseObject* copy, const C3DBaseObject* source);
    virtual C3DFaceList* GetNewFaceList() const;
    virtual C3DPointList* GetNewPointList() const;
    // The lists of the objects below come from the two slots above.
    virtual C3DObject* GetNewPolygonalObject() const;
    virtual C3DCurve* GetNewCurveObject() const;  // a point list only
    virtual C3DPatch* GetNewPatchObject() const;
    virtual C3DGroup* GetNewGroupObject() const;  // no lists
};
