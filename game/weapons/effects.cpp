// The scripts that add rows to the weapons' effect managers (spent cases,
// smoke puffs and trail puffs, electric flames), each making its manager
// when none exists, and the one that removes a case.
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/weapons/flames.h"
#include "game/combat/scripts.h"
#include "game/weapons/shells.h"
#include "game/weapons/smoke.h"

namespace game {

// Throws a spent case: makes the manager argument2 when none exists and adds
// the case at (argument0, argument1) with the shot's facing and angle.
GAME_SCRIPT(Shell_Create) {
  const Value x = args[0], y = args[1], manager = args[2], face = args[3], angle = args[4];
  if (!InstanceExists(manager)) InstanceCreate(0, 0, manager.Int());
  With(manager, [&] {
    const Value values[kShellLists] = {
        x,
        y,
        face,
        angle,
        0,
        Call(bi::choose, -2, -5, -10, -20, -30, -50, 2, 5, 10, 20, 30, 50),
        Call(bi::choose, 12, 13, 14),
        1,
        0,
        0,
    };
    for (size_t k = 0; k < kShellLists; ++k) ListAdd(Self(ShellLists()[k]), values[k]);
  });
  return {};
}

// Removes case argument0 from the running manager's lists.
GAME_SCRIPT(Shell_Delete) {
  for (v::Instance list : ShellLists()) ListDelete(Self(list), args[0]);
  return {};
}

}  // namespace game

namespace game {

// A rising smoke puff at (argument0, argument1); the first one makes the
// obj_smoke manager there, whose Create event lays it.
GAME_SCRIPT(Smoke_Add) {
  const Value x = args[0], y = args[1];
  if (!InstanceExists(obj::obj_smoke)) {
    InstanceCreate(x.Real(), y.Real(), obj::obj_smoke);
    return {};
  }
  With(obj::obj_smoke, [&] { AddRisingPuff(x, y); });
  return {};
}

// A fading trail puff at (argument0, argument1), kept in the caller's smk_x
// and smk_y too; makes the obj_smoke_trail manager when none exists.
GAME_SCRIPT(Smoke_Trail_Create) {
  Self(v::smk_x) = args[0];
  Self(v::smk_y) = args[1];
  const Value x = args[0], y = args[1];
  if (!InstanceExists(obj::obj_smoke_trail)) InstanceCreate(0, 0, obj::obj_smoke_trail);
  With(obj::obj_smoke_trail, [&] { AddTrailPuff(x, y); });
  return {};
}

}  // namespace game

namespace game {

// An electric flame at (argument0, argument1), with a smoke puff at the same
// point; the first flame makes the obj_electro_flames manager there.
GAME_SCRIPT(Electro_Flames_Add) {
  const Value x = args[0], y = args[1];
  if (!InstanceExists(obj::obj_electro_flames)) InstanceCreate(x.Real(), y.Real(), obj::obj_electro_flames);
  With(obj::obj_electro_flames, [&] { AddFlame(x, y); });
  Smoke_Add({x, y});
  return {};
}

}  // namespace game
