// The engine's point list: element hooks that keep the quadric with its point.
#include "engine/simplify/ExtPointList.h"

#include <new>

IMPLEMENT_SERIAL(CExtPointList, C3DPointList, 1)

CExtPointList::CExtPointList() : C3DPointList(int(sizeof(C3DExtPoint))) {}

CExtPointList::~CExtPointList() { RemoveAll(); }

void CExtPointList::ConstructElement(void* element) {
    if (element) new (element) C3DExtPoint;
}

void CExtPointList::CopyElement(void* target, const void* source) {
    C3DExtPoint* to = static_cast<C3DExtPoint*>(target);
    const C3DExtPoint* from = static_cast<const C3DExtPoint*>(source);
    static_cast<C3DPoint&>(*to) = static_cast<const C3DPoint&>(*from);
    to->GetQuadric() = from->GetQuadric();
}
