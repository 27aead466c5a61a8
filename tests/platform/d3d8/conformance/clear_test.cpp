// Clear's rectangle count and array: no array clears the whole target whatever the count says,
// an array with a count of 0 clears nothing, and both given clear the rectangles.
#include <string>

#include "tests/platform/d3d8/conformance/probe.h"

namespace d3d8_test {
namespace {

struct Case {
  std::string name;
  DWORD count;
  bool withArray;  // the array holds the one rectangle (4, 4) - (8, 8)
  D3DCOLOR inside, outside;  // at (5, 5) and at (20, 20) afterwards
};

using ClearRectangles = Probe;

TEST_F(ClearRectangles, CountAndArrayAsThePlatformReadsThem) {
  const Case cases[] = {
      {"count 0, no array: everything", 0, false, kRed, kRed},
      {"count 1, no array: everything", 1, false, kRed, kRed},
      {"count 0, an array: nothing", 0, true, kBackground, kBackground},
      {"count 1, an array: the rectangle", 1, true, kRed, kBackground},
  };
  const D3DRECT rect{4, 4, 8, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Clear(c.count, c.withArray ? &rect : nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    EXPECT_EQ(BackBufferPixel(5, 5), c.inside);
    EXPECT_EQ(BackBufferPixel(20, 20), c.outside);
  }
}

}  // namespace
}  // namespace d3d8_test
