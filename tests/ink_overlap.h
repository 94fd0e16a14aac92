// How far two renderings of the same page agree: the share of one's ink that has ink of the other near it.
#pragma once

namespace ninepin::testing {

// The share of the ink of `from` that has ink of `to` within `reach` pixels across and down (0: at the same
// pixel), over the pixels (x, y) with 0 <= x < width and 0 <= y < height; `to` is also asked about the pixels
// just outside.
template <class A, class B>
double covered(int width, int height, A from, B to, int reach = 1) {
  int ink = 0, near = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!from(x, y)) continue;
      ++ink;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy)
        for (int dx = -reach; dx <= reach && !found; ++dx) found = to(x + dx, y + dy);
      near += found;
    }
  return ink == 0 ? 0.0 : static_cast<double>(near) / ink;
}

}  // namespace ninepin::testing
