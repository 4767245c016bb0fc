// The choice of the point where a player comes back: a random respawn point
// of the map, in team games one of the player's own half of the room.
#include <cmath>

#include "game/common/game_types.h"
#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

// Draws after which a team map without a point in the player's half takes
// the nearest point instead of drawing forever.
constexpr int kMaxDraws = 1000;

struct Points {
  Value xs;
  Value ys;
  int32_t count;
};

void Take(const Points& points, int32_t i) {
  Self(v::resp_x) = points.xs[i];
  Self(v::resp_y) = points.ys[i];
}

void Draw(const Points& points) { Take(points, static_cast<int32_t>(std::floor(Random(points.count)))); }

bool OutsideHalf() { return Self(v::resp_x) < Self(v::s_min) || Self(v::resp_x) > Self(v::s_max); }

// The point whose x lies nearest to the player's half.
void TakeNearest(const Points& points) {
  double lo = Self(v::s_min).Real(), hi = Self(v::s_max).Real();
  int32_t best = 0;
  double bestGap = INFINITY;
  for (int32_t i = 0; i < points.count; ++i) {
    double x = points.xs[i].Real();
    double gap = x < lo ? lo - x : (x > hi ? x - hi : 0);
    if (gap < bestGap) bestGap = gap, best = i;
  }
  Take(points, best);
}

}  // namespace

GAME_SCRIPT(Respawn_Choose_Point) {
  // Outside a map (no controller, or one whose tables are not set up yet) the
  // count is not a number: that is a room without respawn points.
  const Value count = Target(obj::obj_init_level, v::respawn_points).Get();
  Points points{Target(obj::obj_init_level, v::respawn_point_x), Target(obj::obj_init_level, v::respawn_point_y),
                count.IsNumber() ? count.Int() : 0};
  if (points.count < 1) {
    // A room without respawn points: the room's top-left corner rather than a
    // read past the empty tables.
    Self(v::resp_x) = 0;
    Self(v::resp_y) = 0;
    return {};
  }
  Draw(points);
  if (!game_type::IsTeam(Target(obj::obj_init_level, v::game_type))) return {};

  Value half = Builtin(bv::room_width) * 0.5;
  Self(v::team) = Get_Team_From_Comp_Name({args[0]});
  if (Self(v::team) == 0) {
    Self(v::s_min) = 0;
    Self(v::s_max) = half;
  } else {
    Self(v::s_min) = half;
    Self(v::s_max) = Builtin(bv::room_width);
  }
  for (int draws = 1; OutsideHalf(); ++draws) {
    if (draws >= kMaxDraws) {
      TakeNearest(points);
      break;
    }
    Draw(points);
  }
  return {};
}

}  // namespace game
