// The present a dead player leaves: it drops from the place of death to the
// ground and lies there until a living player walks into its box. Every copy
// lets it fall by the same rules; the host numbers it, announces it and
// decides who takes it.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/weapons/scripts.h"
#include "game/weapons/supplies.h"

namespace game {

namespace {

using namespace supplies;

constexpr int kLastParcelNumber = 255;

// Both ground probes, half the width to each side, at `depth` below the
// parcel's bottom, are free.
bool ProbesFree(double depth) {
  const double x = Builtin(bv::x).Real(), width = Self(v::width).Real();
  const double probeY = Builtin(bv::y).Real() + Self(v::height).Real() + depth;
  return Get_Map_Position_Collision({x - width, probeY}) == -1 && Get_Map_Position_Collision({x + width, probeY}) == -1;
}

void Fall() {
  const double speed = Self(v::drop_speed).Real();
  if (ProbesFree(speed)) {
    SetBuiltin(bv::y, Builtin(bv::y).Real() + speed);
    Self(v::drop_speed) = speed + Self(v::drop_acc).Real();
    return;
  }
  // Land at the deepest whole step short of the ground, or stay put.
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): the real speed less whole steps, as written
  for (double d = speed; d >= 0; d -= 1) {
    if (ProbesFree(d)) {
      SetBuiltin(bv::y, Builtin(bv::y).Real() + d);
      break;
    }
  }
  Self(v::stopped) = 1;
}

void Announce() {
  Self(v::spawn_id) = Global(g::parcel_spawn);
  const double next = Global(g::parcel_spawn).Real() + 1;
  Global(g::parcel_spawn) = next > kLastParcelNumber ? 0 : next;
  net::ReliableToAll(net::from_host::ParcelCreate{.spawnId = net::Whole(Self(v::spawn_id)),
                                                  .item = net::Whole(Self(v::item)),
                                                  .x = net::Whole(Builtin(bv::x)),
                                                  .y = net::Whole(Builtin(bv::y))});
}

void HandOver() {
  const Value claimer = Self(v::claimed_by);
  if (!LiveInstance(claimer)) {
    Self(v::claimed) = 0;
    Self(v::claimed_by) = -1;
    return;
  }
  const double x = std::floor(Builtin(bv::x).Real()), y = std::floor(Builtin(bv::y).Real());
  SetBuiltin(bv::x, x);
  SetBuiltin(bv::y, y);
  const Value item = Self(v::item);
  HandOverToClaimer(claimer, x, y);
  if (item == weapon::kCrossbow) With(claimer, [] { Self(v::weapon_reload).Set(weapon::kCrossbow, 1); });
  net::ReliableToAll(net::from_host::ParcelDestroy{.spawnId = net::Whole(Self(v::spawn_id)),
                                                   .claimer = net::Whole(Target(claimer, v::my_id)),
                                                   .x = net::Whole(x),
                                                   .y = net::Whole(y),
                                                   .item = net::Whole(item)});
  LeaveStar(claimer, x, y);
  InstanceDestroy();
}

}  // namespace

GAME_EVENT(obj_parcel_Create_0) {
  Self(v::drop_speed) = 1;
  Self(v::drop_acc) = 0.4;
  Self(v::height) = 32;
  Self(v::width) = 28;
  Self(v::stopped) = 0;
  Self(v::virgin) = 1;
  Self(v::claimed) = 0;
  SetBuiltin(bv::x, std::floor(Builtin(bv::x).Real()));
  SetBuiltin(bv::y, std::floor(Builtin(bv::y).Real()));
  Self(v::iserver) = Global(g::iamserver);
}

GAME_EVENT(obj_parcel_Step_0) {
  if (IsSet(Self(v::virgin))) {
    const Value player = FirstPlayer();
    if (!player.IsUndefined() && Self(v::item).Get().IsNumber()) {
      Self(v::parcel_col) = Target(player, v::weapon_parcel_col).Get()[Self(v::item).Int()];
      Self(v::ribbon_col) = Target(player, v::weapon_ribbon_col).Get()[Self(v::item).Int()];
    }
    if (IsSet(Self(v::iserver))) Announce();
    Self(v::virgin) = 0;
  }
  if (!IsSet(Self(v::stopped))) Fall();
  if (!IsSet(Self(v::iserver))) return;
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const Value claimer = FirstLivingPlayerInside(x - 60, y - 80, x + 60, y + 80 + Self(v::height).Real());
  if (!claimer.IsUndefined()) {
    Self(v::claimed) = 1;
    Self(v::claimed_by) = claimer;
  }
  if (IsSet(Self(v::claimed))) HandOver();
}

GAME_EVENT(obj_parcel_Draw_0) {
  if (IsSet(Self(v::virgin))) return;
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Call(bi::draw_sprite_ext, spr::spr_parcel, 0, x, y, 1, 1, 0, Self(v::parcel_col), 1);
  Call(bi::draw_sprite_ext, spr::spr_parcel, 1, x, y, 1, 1, 0, Self(v::ribbon_col), 1);
}

}  // namespace game
