#pragma once
// CFace: the polygon of every face list (geometry faces and channel faces). A face owns no
// index storage: it is a handle onto slot i of its list's pooled corner store, plus flags
// and a property bag made on demand. The list re-binds the handle on every access, so a
// face obtained from a list is valid until the next operation that may move that store.
//
// Fewer than three corners make a face invalid: the operations that change the corner count
// keep the invalid bit of the face's own class (SetInvalidFlag) in step with that rule.
#include "3d/geometry/Point.h"
#include "3d/geometry/SimpleCollection.h"
#include "platform/core/WinTypes.h"

class CArchive;
class CCustomData;
class CGeomInfo;

// Face flag bits of the whole system.
enum _FACE_PROPERTIES : UINT {
    FACE_INVALID = 1,               // invalid geometry face, removed by cleaning
    FACE_CHANNEL_INVALID = 2,       // invalid channel face, skipped but not removed
    FACE_HIDDEN = 4,                // hidden or excluded: left out of bounding boxes
    FACE_BORDER = 16,               // owns an edge used by no other face
    FACE_SMOOTH_BREAK = 32,         // left out of a point's shared normal
    FACE_TO_TRIANGULATE = 128,      // selection mark of the scene export
    FACE_PARTLY_OPTIMIZABLE = 0x100000,
    FACE_OPTIMIZABLE = 0x200000
};

// Either invalid bit: such faces are skipped by graphs, flipping, cleaning and point queries.
constexpr UINT FACE_ANY_INVALID = FACE_INVALID | FACE_CHANNEL_INVALID;

// Result of IsPointFlagSet.
enum FLAGRESULT { FLAG_NONE = 0, FLAG_SOME = 1, FLAG_ALL = 2 };

class CFace : public CCollectionElement<int, unsigned short> {
public:
    using Corners = CCollectionElement<int, unsigned short>;

    // ReplaceIndex results.
    enum ReplaceResult {
        REPLACE_NONE = 0,         // nothing changed
        REPLACE_DONE = 1,         // the corner now holds the new index
        REPLACE_INVALIDATED = 2,  // a corner was removed and the face fell below three corners
        REPLACE_REMOVED = 5       // the new index was already a corner: the old corner was removed
    };
    static constexpr int REPLACE_REMOVED_BIT = 4;

    CFace();
    // The same slot, the flags and a copy of the other's bag.
    CFace(const CFace& other);
    virtual ~CFace();

    // Flags, and a copy of the other's bag when it has one (else this face's bag stays);
    // never the corner indices. Derived faces add their fields and call this one.
    virtual CFace& operator=(const CFace& other) = 0;
    // The face record: the flags as uint32; derived faces append their fields.
    virtual void Serialize(CArchive& ar);
    // CFace marks bit 2 (channel faces); geometry faces override it with bit 1.
    virtual void SetInvalidFlag(int invalid);
    // Centre of the face in the coordinates of its own point list.
    virtual void GetCenter(const CGeomInfo& geometry, C4DPoint& center) const = 0;
    // Flags and a copy of the other's bag (when it has one); derived faces add their fields.
    virtual void InheritFlags(const CFace& other);

    // The bag; made empty on the first request with create != 0, else null when absent.
    CCustomData* GetCustomData(int create);
    const CCustomData* GetCustomData() const { return m_pCustomData; }

    UINT GetFlags(UINT mask = 0xFFFFFFFFu) const { return m_flags & mask; }
    void SetFlag(UINT bits, int on) { SetFlags(bits, on); }
    void SetFlags(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    int IsOneFlagSet(int bits) const { return (m_flags & UINT(bits)) != 0 ? 1 : 0; }
    int IsValid() const { return (m_flags & FACE_ANY_INVALID) == 0 ? 1 : 0; }

    int IsTriangular() const { return GetSize() == 3 ? 1 : 0; }
    void Flip();
    // Position of the first corner equal to point; -1 when none.
    int IsFacePoint(int point) const;
    // Position k of the first side (corner k, corner k + 1, the last closing to the first)
    // that is (a, b), or also (b, a) when oriented is 0; -1 when none.
    int IsFaceEdge(int a, int b, int oriented) const;
    // Over the corner points in the source 3D point list of the geometry; corners outside
    // that list count as not set. An invalid face gives FLAG_NONE, one without corners FLAG_ALL.
    FLAGRESULT IsPointFlagSet(const CGeomInfo& geometry, _POINT_PROPERTIES flag) const;
    // Sets or clears the point flag on every corner point inside the source point list.
    void SetPointFlag(const CGeomInfo& geometry, _POINT_PROPERTIES flag, int on) const;

    // New corner count; new corners hold whatever the store holds.
    void SetSize(int n);
    void SetTriangle(int a, int b, int c);
    void SetQuadrangle(int a, int b, int c, int d);
    // Appends a corner; the new count.
    int AddIndex(int index);
    // Removes the last corner equal to index; 1 when one was removed.
    int RemoveIndex(int index);
    // Replaces corner old by new; see ReplaceResult. position: the corner concerned, or -1.
    int ReplaceIndex(int oldIndex, int newIndex, int& position);
    // No corner left; the face becomes invalid.
    void RemoveAll();
    // With withIndices != 0 this face's corners become other's (both may share one store);
    // then always InheritFlags(other).
    void Copy(const CFace& other, int withIndices);

protected:
    // The body of the pure operator=, for the derived classes.
    void CopyBase(const CFace& other);

    CCustomData* m_pCustomData = nullptr;
    UINT m_flags = 0;
};
