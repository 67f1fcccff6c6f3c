#pragma once
// Growth of the lists an object appends to. The element arrays grow by a bounded step, so
// joining many objects one after the other into one (the scene joins its objects so)
// would copy the lists again for every object; these helpers at least double a block
// whenever it must move.
#include "platform/core/WinTypes.h"

class CPointList;
class CFaceList;

// The list resized to count points; new points are constructed empty.
void growPointList(CPointList& list, int count);
// The list resized to count faces; faces added have room for 4 corners, none in use, and
// get the flags.
void growFaceList(CFaceList& list, int count, UINT flags);
