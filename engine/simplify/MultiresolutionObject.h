#pragma once
// CMultiresolutionObject: one reduced object shown at any level of detail between its fully
// reduced and its full form, by replaying the contraction history instead of running the
// contraction loop again. It is extracted once from a C3DExtObject reduced all the way with
// the history recorded (C3DExtObject::GetMultiresolutionObject): the reduced mesh, then every
// point and face the reduction removed, laid out so that whatever a level shows is a prefix
// of the point list and of the face list, and the history renumbered to that layout.
//
// Layout: at every level the points 0 .. current points - 1 and the faces 0 .. current
// faces - 1 are present; the faces beyond carry face flag 1 and the lists always hold the
// maximum counts. Contraction k of the history is undone after contraction k + 1.
//
// The cursor names the contraction that the last walk applied or undid. After Init it
// stands one past the last contraction; a walk that runs past either end leaves it one
// step outside the history, and the next walk in the other direction starts again on the
// end contraction, so that every call that can move the object moves it at once.
//
// An archive holds only the polygon object; a copy is a plain polygon object of the level
// shown (Copy).
#include <vector>

#include "3d/scene/Object.h"
#include "platform/core/WinTypes.h"

class C3DExtObject;
class CFaceList;
class CTrackContractions;

// What SetObjectRatio aims at.
enum optimizeToMode : int {
    OPTIMIZE_TO_FACE_RATIO = 0,
    OPTIMIZE_TO_POINT_RATIO = 1,
    OPTIMIZE_TO_FACE_COUNT = 2,
    OPTIMIZE_TO_POINT_COUNT = 3,
};

class CMultiresolutionObject : public C3DObject {
    DECLARE_SERIAL(CMultiresolutionObject)
public:
    // An empty polygon object without history, counts 0, cursor 0, walks going up.
    CMultiresolutionObject();
    // The same, remembering the object it is built from (not owned; it must outlive this
    // object, whose frozen-face display reads its excluded materials).
    explicit CMultiresolutionObject(C3DExtObject* source);
    // The history, then the polygon object.
    ~CMultiresolutionObject() override;

    using C3DObject::Copy;

    // Sets up the replay and shows the full form.
    void Init();
    // Moves to the finest level whose count does not exceed the target (or to an end of
    // the history): mode 0 and 1 aim at minimum + trunc((maximum - minimum) * ratio) faces
    // or points, mode 2 and 3 at `count` faces or points. 1 when the level changed.
    int SetObjectRatio(double ratio, int count, optimizeToMode mode);
    // The level shown becomes a plain mesh with nothing left to replay.
    void FreezeObject();

    // (current - minimum) / (maximum - minimum) in faces; 1.0 when both are equal (nothing
    // to replay, as after FreezeObject).
    float GetCurrentRatio() const;
    void GetCurrentSize(int& faces, int& points) const;
    void GetMinSize(int& faces, int& points) const;
    void GetMaxSize(int& faces, int& points) const;
    void SetMinSize(int faces, int points);
    void SetMaxSize(int faces, int points);
    // The object owns the history it receives (the one it held before is not deleted).
    void SetTrackInfo(CTrackContractions* history) { m_pHistory = history; }
    CTrackContractions* GetTrackInfo() const { return m_pHistory; }
    C3DExtObject* GetSourceObject() const { return m_pSource; }

    // Face flag 4 marks the faces that the reduction leaves alone: those without face flag
    // 0x100000 and those of a material the source excludes. Cleared first in every case.
    void ShowSelectedFaces(int show);

    // ---- inspection (tests, bench)
    int GetCursor() const { return m_cursor; }
    int GetDirection() const { return m_direction; }

protected:
    // The base copy through the creator, then Clean on the copy: it holds the current level
    // only. 0 when the base copy fails.
    int Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const override;

private:
    // Undoes (up) or redoes one contraction with its cells.
    void replayContraction(int index, int up);
    // The face lists that channel cells name, looked up once per walk.
    void bindChannelLists();

    CTrackContractions* m_pHistory = nullptr;
    int m_cursor = 0;
    int m_maxFaces = 0;
    int m_minFaces = 0;
    int m_maxPoints = 0;
    int m_minPoints = 0;
    int m_curPoints = 0;
    int m_curFaces = 0;
    int m_walkGuard = 0;
    int m_direction = 1;
    C3DExtObject* m_pSource = nullptr;

    // Working state of a walk: the texture-coordinate channels' face lists in channel
    // order, and the specified-normal channel's.
    std::vector<CFaceList*> m_uvFaces;
    CFaceList* m_normalFaces = nullptr;
};
