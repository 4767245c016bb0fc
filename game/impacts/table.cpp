// The scripts that add and remove the impact particles: snow crumbs of a
// snowball or crossbow strike and sparks of a nebula strike. Each adds its
// rows to every manager of its kind, making one when none exists.
#include <cmath>
#include <span>

#include "game/combat/emitters.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/impacts/impacts.h"
#include "game/impacts/scripts.h"

namespace game {

namespace {

using combat::CreatePlacedEmitter;

constexpr int kCrumbs = 3;
constexpr double kSparkFrames = 14;

// Removes row `row` of the running manager's lists, freeing its emitter.
void DeleteRow(std::span<const v::Instance> lists, v::Instance emitterList, const Value& row) {
  if (!(row >= 0) || !(row < ListSize(Self(lists[0])))) return;
  const Value emitter = ListGet(Self(emitterList), row.Int());
  if (emitter != -1) Call(bi::audio_emitter_free, emitter);
  for (v::Instance list : lists) ListDelete(Self(list), row);
}

}  // namespace

// (x, y): three crumbs about the point, the first with the burst's sound.
GAME_SCRIPT(Snowball_Collision_Create) {
  const Value x = args[0], y = args[1];
  if (!InstanceExists(obj::obj_snowball_collision)) InstanceCreate(0, 0, obj::obj_snowball_collision);
  With(obj::obj_snowball_collision, [&] {
    for (int k = 0; k < kCrumbs; ++k) {
      double spin = std::floor(Random(160));
      if (Call(bi::choose, 0, 1) == 1) spin = -spin;
      const Value values[] = {
          x - 6 + std::floor(Random(12)),
          y - 6 + std::floor(Random(12)),
          Call(bi::choose, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6),
          Call(bi::choose, -3, -2, -1, 0),
          spin,
          0,
          0,
          1,
          k == 0 ? CreatePlacedEmitter(x, y) : Value(-1),
      };
      for (size_t i = 0; i < std::size(kCrumbLists); ++i) ListAdd(Self(kCrumbLists[i]), values[i]);
    }
  });
  return {};
}

// (row): run as the crumb manager.
GAME_SCRIPT(Snowball_Collision_Delete) {
  DeleteRow(kCrumbLists, v::emitter, args[0]);
  return {};
}

// (x, y, several, rising, depth, with sound, alpha): one spark, or three
// when several. The depth argument (the menus' cursor effect passes its own)
// is not applied: the runner keeps no drawing depth a script can set.
GAME_SCRIPT(Nebula_Collision_Create) {
  const Value x = args[0], y = args[1], several = args[2], rising = args[3], sound = args[5], alpha = args[6];
  if (!InstanceExists(obj::obj_nebula_collision)) InstanceCreate(0, 0, obj::obj_nebula_collision);
  With(obj::obj_nebula_collision, [&] {
    const int sparks = IsSet(several) ? 3 : 1;
    for (int k = 0; k < sparks; ++k) {
      const Value values[] = {
          x,
          y,
          Call(bi::choose, -3, -2, -1, 1, 2, 3),
          IsSet(rising) ? Call(bi::choose, -4, -3, -2, -1) : Call(bi::choose, 0, 1, 2),
          std::floor(Random(kSparkFrames)),
          alpha,
          1,
          0,
          90,
          0,
          k == 0 && IsSet(sound) ? CreatePlacedEmitter(x, y) : Value(-1),
      };
      for (size_t i = 0; i < std::size(kSparkLists); ++i) ListAdd(Self(kSparkLists[i]), values[i]);
    }
  });
  return {};
}

// (row): run as the spark manager.
GAME_SCRIPT(Nebula_Collision_Delete) {
  DeleteRow(kSparkLists, v::nebula_emitter, args[0]);
  return {};
}

}  // namespace game
