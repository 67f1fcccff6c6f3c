#pragma once
// C3DGroup: the object of a node whose children form a group (kind 8); it never holds
// geometry. The scene's root node holds one.
#include "3d/scene/BaseObject.h"

class C3DGroup : public C3DBaseObject {
    DECLARE_SERIAL(C3DGroup)
public:
    C3DGroup();
    ~C3DGroup() override;
};
