// Supply parachutes claimed by weapon fire, on the host: a hit-scan shot, a
// projectile or an explosion claims the first unclaimed parachute it meets,
// which turns into a star flying to the collector, and every client is told.
#include <algorithm>
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/settings.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// A parachute's coordinate as its message has always carried it: never
// above or left of the room, where it would stand for a clipped position.
double WireCoordinate(double v) { return std::max(v, 0.0); }

// Claims the running parachute for the collector: the star that replaces it,
// the reliable message 45 to every client, and its destruction.
void ClaimParachute(const Value& collector, const Value& collectorInstance) {
  Self(v::claimed) = 1;
  const double x = std::floor(Builtin(bv::x).Real());
  const double y = std::floor(Builtin(bv::y).Real());
  SetBuiltin(bv::x, x);
  SetBuiltin(bv::y, y);

  const int32_t star = InstanceCreate(x, y + 30, obj::obj_star);
  Self(v::star) = star;
  Target(star, v::type) = 1;
  Target(star, v::who_fired) = collector;
  Target(star, v::player) = collectorInstance;
  Target(star, v::item) = Self(v::item);
  // The drop's line is logged when the star reaches the collector; the shot
  // itself, when drops are followed, here, so whoever follows them knows a
  // star is on its way before it arrives.
  Target(star, v::spawn_id) = Self(v::spawn_id);
  Target(star, v::drop_x) = x;
  if (DropsFollowed()) {
    Call(bi::show_debug_message,
         Value("supply parachute ") + Call(bi::string, Self(v::spawn_id)) + " shot by " + Call(bi::string, collector));
  }

  net::ReliableToAll(net::from_host::ParachuteDestroy{.spawnId = net::Whole(Self(v::spawn_id)),
                                                      .shot = true,
                                                      .claimer = net::Whole(collector),
                                                      .x = net::Whole(WireCoordinate(x)),
                                                      .y = net::Whole(WireCoordinate(y)),
                                                      .item = net::Whole(Self(v::item))});
  InstanceDestroy();
}

bool Claimed() { return AboveEps(Self(v::claimed).Real() - 0.5); }

// Visits the unclaimed parachutes until `claim` claims one.
template <class F>
void EachUnclaimedParachute(F&& claim) {
  bool done = false;
  With(obj::obj_parachute, [&] {
    if (done || Claimed()) return;
    done = claim();
  });
}

}  // namespace

// A hit-scan shot from (x1, y1) to (x2, y2) claims the first parachute whose
// box border it crosses; a shot wholly inside a box crosses nothing.
GAME_SCRIPT(Check_Player_Collision_Bullet_With_Powerup) {
  Self(v::cx1) = args[0];
  Self(v::cy1) = args[1];
  Self(v::cx2) = args[2];
  Self(v::cy2) = args[3];
  const Value shot[4] = {args[0], args[1], args[2], args[3]};
  EachUnclaimedParachute([&] {
    const double left = Self(v::x1).Real(), top = Self(v::y1).Real();
    const double right = Self(v::x2).Real(), bottom = Self(v::y2).Real();
    const double corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
      const double* from = corners[i];
      const double* to = corners[(i + 1) % 4];
      if (!IsSet(Lines_Intersect_And_Where({shot[0], shot[1], shot[2], shot[3], from[0], from[1], to[0], to[1]})))
        continue;
      ClaimParachute(Other(v::who_fired), Other(v::inst_fired));
      return true;
    }
    return false;
  });
  return {};
}

// A projectile at (px, py) claims the first parachute whose box holds it,
// edges included.
GAME_SCRIPT(Check_Player_Collision_Ammo_With_Powerup) {
  if (!InstanceExists(obj::obj_parachute)) return {};
  Self(v::sarg0) = args[0];
  Self(v::sarg1) = args[1];
  const double px = args[0].Real(), py = args[1].Real();
  EachUnclaimedParachute([&] {
    const Value inside = Within_Axis({px, py, Self(v::x1), Self(v::y1), Self(v::x2), Self(v::y2)});
    if (!IsSet(inside)) return false;
    ClaimParachute(Other(v::who_fired), Other(v::inst_fired));
    return true;
  });
  return {};
}

// An explosion at (cx, cy) of `radius`, credited to computer number `comp`,
// claims the first parachute whose point 62 px below its origin lies within
// radius + 30, as long as the credited player's instance exists.
GAME_SCRIPT(Check_Explosion_Collision_Ammo_With_Powerup) {
  if (!InstanceExists(obj::obj_parachute)) return {};
  Self(v::sarg0) = args[0];
  Self(v::sarg1) = args[1];
  Self(v::sarg2) = args[2];
  Self(v::sarg3) = args[3];
  const Value comp = args[3];
  const double cx = args[0].Real(), cy = args[1].Real(), reach = args[2].Real() + 30;
  EachUnclaimedParachute([&] {
    const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
    if (!IsSet(In_Circle({cx, cy, x, y + 62, reach}))) return false;
    Self(v::clby) = Get_Instance_From_Comp_Name({comp});
    if (!AboveEps(Self(v::clby).Real())) return false;
    ClaimParachute(comp, Self(v::clby));
    return true;
  });
  return {};
}

}  // namespace game
