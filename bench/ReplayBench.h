#pragma once
// The replay figures of the engine benchmark: an object reduced all the way with every
// contraction recorded (the optimizer window's mode word), its multiresolution object, and
// the time to move that object from 100 % to 10 % and back, per history cell and per
// contraction, beside the time of only touching each of those cells once.
#include <cstdio>
#include <string>

class C3DExtObject;

namespace bench {

// The object is changed: reduced, then its history taken over by the multiresolution
// object. 0 on success, 1 when no multiresolution object could be made.
int RunReplay(const std::string& name, C3DExtObject& object, std::FILE* out);

}  // namespace bench
