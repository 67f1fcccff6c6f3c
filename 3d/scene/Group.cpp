// The group object: the object of a node whose children form a group.
#include "3d/scene/Group.h"

IMPLEMENT_SERIAL(C3DGroup, C3DBaseObject, 1)

C3DGroup::C3DGroup() { m_kind = OBJECT_KIND_GROUP; }

C3DGroup::~C3DGroup() = default;
