#pragma once
// C3DMeshObjectCreator: the creator that turns every object it copies into a polygon
// object; a patch copied through it becomes a polygon object holding what the patch shows.
#include "3d/scene/ObjectCreator.h"

class C3DMeshObjectCreator : public C3DObjectCreator {
public:
    C3DMeshObjectCreator() = default;
    ~C3DMeshObjectCreator() override;

    // A plain polygon object, whatever the source's kind.
    C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* source) const override;
};
