// The run-time class of the test channel face list.
#include "3d/geometry/tests/FaceFixtures.h"

namespace geometry_test {

IMPLEMENT_DYNAMIC(CTestChannelFaceList, CFaceList)

}  // namespace geometry_test
