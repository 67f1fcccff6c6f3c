// The slot pools and handles of the 3D library's own instances, compiled once into Orv3D:
// face corners and the point-to-face graph (int, 16-bit counts), the value pool of the
// (int, int, 32-bit) association map (int, 32-bit counts).
#include "3d/geometry/SimpleCollection.h"

template class CSimpleCollection<int, unsigned short>;
template class CSimpleCollection<int, unsigned int>;
template class CCollectionElement<int, unsigned short>;
