#pragma once
// CGeomInfo: the one argument of every geometry algorithm, telling it which points, faces
// and channels to work on. Non-owning pointers: the scene, node and object the data come
// from (when known), and a source and a destination point list, face list and channel set.
// Algorithms read the sources and write new geometry into the destinations; a bundle is
// built on the stack for one operation and must not outlive the lists it names.
#include "platform/core/WinTypes.h"

class C3DScene;
class C3DSceneNode;
class C3DBaseObject;
class CPointList;
class C3DPointList;
class CFaceList;
class C3DFaceList;
class CDependentChannels;
class CUVWPointList;
class CUVWFaceList;
class CVCPointList;
class CVCFaceList;
class C3DVectorList;
class CNormalFaceList;

class CGeomInfo {
public:
    enum _CopyMode {
        COPY_ALL = 0,      // all nine pointers
        COPY_SOURCES = 1,  // scene, node, object and the sources; no destinations
        COPY_RESULTS = 2,  // each source replaced by its destination when that is set
    };

    CGeomInfo() = default;
    // The node's object and its point list, face list and channel set as sources.
    explicit CGeomInfo(C3DSceneNode* node);
    explicit CGeomInfo(C3DBaseObject* object);
    CGeomInfo(CFaceList* faces, CPointList* points);
    CGeomInfo(const CGeomInfo&) = default;
    CGeomInfo& operator=(const CGeomInfo&) = default;
    virtual ~CGeomInfo() = default;

    // A new bundle; any mode other than 0 and 1 copies the results.
    CGeomInfo Copy(_CopyMode mode) const;

    void SetScene(C3DScene* scene) { m_pScene = scene; }
    C3DScene* GetScene() const { return m_pScene; }
    C3DSceneNode* GetNode() const { return m_pNode; }
    C3DBaseObject* GetObject() const { return m_pObject; }

    void SetPointList(CPointList* source, CPointList* destination) { m_pSrcPoints = source; m_pDstPoints = destination; }
    void SetFaceList(CFaceList* source, CFaceList* destination) { m_pSrcFaces = source; m_pDstFaces = destination; }
    void SetChannels(CDependentChannels* source, CDependentChannels* destination) { m_pSrcChannels = source; m_pDstChannels = destination; }

    CPointList* GetSrcPointList() const { return m_pSrcPoints; }
    CPointList* GetDstPointList() const { return m_pDstPoints; }
    CFaceList* GetSrcFaceList() const { return m_pSrcFaces; }
    CFaceList* GetDstFaceList() const { return m_pDstFaces; }
    CDependentChannels* GetSrcChannels() const { return m_pSrcChannels; }
    CDependentChannels* GetDstChannels() const { return m_pDstChannels; }

    // The same pointers under the list type the caller expects, without any check.
    C3DPointList* GetSrc3DPointList() const;
    C3DPointList* GetDst3DPointList() const;
    C3DFaceList* GetSrc3DFaceList() const;
    C3DFaceList* GetDst3DFaceList() const;

    // The same for the lists of a channel handed to an algorithm as its points and faces.
    CUVWPointList* GetSrcUVWPointList() const;
    CUVWPointList* GetDstUVWPointList() const;
    CUVWFaceList* GetSrcUVWFaceList() const;
    CUVWFaceList* GetDstUVWFaceList() const;
    CVCPointList* GetSrcVCPointList() const;
    CVCPointList* GetDstVCPointList() const;
    CVCFaceList* GetSrcVCFaceList() const;
    CVCFaceList* GetDstVCFaceList() const;
    C3DVectorList* GetSrcNormalPointList() const;
    C3DVectorList* GetDstNormalPointList() const;
    CNormalFaceList* GetSrcNormalFaceList() const;
    CNormalFaceList* GetDstNormalFaceList() const;

    // Number of channels in the source channel set; 0 without one.
    int GetChannelSize() const;
    // The lists of channel i of the source set and of channel i of the destination set,
    // which holds the same channels in the same order (as after CopyChannels). A missing set
    // or a position outside either set raises CInvalidArgException.
    void GetChannelFaceList(int i, CFaceList*& source, CFaceList*& destination) const;
    void GetChannelPointList(int i, CPointList*& source, CPointList*& destination) const;

protected:
    void Init() { *this = CGeomInfo(); }

private:
    void TakeSourcesOf(C3DBaseObject* object);

    C3DScene* m_pScene = nullptr;
    C3DSceneNode* m_pNode = nullptr;
    C3DBaseObject* m_pObject = nullptr;
    CPointList* m_pSrcPoints = nullptr;
    CPointList* m_pDstPoints = nullptr;
    CFaceList* m_pSrcFaces = nullptr;
    CFaceList* m_pDstFaces = nullptr;
    CDependentChannels* m_pSrcChannels = nullptr;
    CDependentChannels* m_pDstChannels = nullptr;
};
