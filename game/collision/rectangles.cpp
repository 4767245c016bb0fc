// Point and rectangle tests: overlap of two axis-aligned rectangles, and a
// point against a four-cornered box of any rotation.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"

namespace game {

namespace {

struct Corner {
  double x, y;
};

// Whether (px, py) lies on the box's side of the edge from `from` to `to`.
// The box lies below an upper edge (below = true) and above a lower one.
// An edge without a finite slope is tested by x instead, against the side
// where the box's two other corners lie.
bool OnInnerSide(const Corner& from, const Corner& to, const Corner& otherA, const Corner& otherB, bool below,
                 double px, double py) {
  const double dx = to.x - from.x;
  if (!AboveEps(std::fabs(dx))) {
    const bool boxToTheRight = (otherA.x + otherB.x) / 2 > from.x;
    return boxToTheRight ? TolGreaterEq(px, from.x) : TolLessEq(px, from.x);
  }
  const double m = (to.y - from.y) / dx;
  const double height = m * px - m * from.x + from.y;
  return below ? TolGreaterEq(py, height) : TolLessEq(py, height);
}

}  // namespace

// 1 when the rectangles overlap; touching along an edge or at a corner counts.
GAME_SCRIPT(Rectangles_Intersect) {
  const double ax1 = args[0].Real(), ay1 = args[1].Real(), ax2 = args[2].Real(), ay2 = args[3].Real();
  const double bx1 = args[4].Real(), by1 = args[5].Real(), bx2 = args[6].Real(), by2 = args[7].Real();
  const bool overlap = TolGreaterEq(ax2, bx1) && TolGreaterEq(bx2, ax1) && TolGreaterEq(ay2, by1) &&
                       TolGreaterEq(by2, ay1);
  return overlap ? 1 : 0;
}

// 1 when (px, py) lies inside or on the box with corners 1 to 4, given in
// boundary order in either direction from any corner.
GAME_SCRIPT(Check_Point_In_Rotated_Rectangle) {
  const double px = args[0].Real(), py = args[1].Real();
  Var scratch = Self(v::r_arr);
  for (int32_t k = 0; k < 4; ++k) {
    scratch.Set(0, k, args[2 + 2 * k]);
    scratch.Set(1, k, args[3 + 2 * k]);
  }

  // The top corner (the first of equals) becomes A, the others follow in
  // the given order: AB and DA are the upper edges, BC and CD the lower.
  double bestY = Builtin(bv::room_height).Real();
  int32_t top = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const double y = scratch.At(1, k).Real();
    if (TolLess(y, bestY)) {
      top = k;
      bestY = y;
    }
  }
  Corner c[4];
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t from = (top + k) % 4;
    c[k] = {scratch.At(0, from).Real(), scratch.At(1, from).Real()};
  }
  scratch = 0;

  const Corner &a = c[0], &b = c[1], &cc = c[2], &d = c[3];
  const bool inside = OnInnerSide(a, b, cc, d, true, px, py) && OnInnerSide(b, cc, d, a, false, px, py) &&
                      OnInnerSide(cc, d, a, b, false, px, py) && OnInnerSide(d, a, b, cc, true, px, py);
  return inside ? 1 : 0;
}

}  // namespace game
