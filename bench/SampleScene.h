#pragma once
// The main job of a fresh build, until the host stand-in takes that role: a built-in
// sample scene of several objects with texture coordinates, vertex colours and specified
// normals goes through the scene optimizer as the optimizer window drives it: one full
// reduction with every contraction recorded, the multiresolution scene, then replays to a
// few ratios and back, and the levels frozen. Per object it prints the face and point
// counts of each level, and the time of each step.
#include <cstdio>

namespace bench {

// 0 when every step gave what it must (the full form restored, the minimum reached, the
// frozen levels kept), else 1 with the reason printed.
int RunSampleScene(std::FILE* out);

}  // namespace bench
