// Stand-in for the combat code's shot making on the host, until that code
// has it: the shot a player left waiting is written after its record of the
// state packet and made on the host.
#include "game/combat/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/net_core.h"

namespace game {
namespace {

using namespace net;

constexpr int kCrossbow = 4;
constexpr double kMostCrossbowRounds = 5;

bool HitScan(const Value& weapon) { return Same(weapon, 1) || Same(weapon, 5); }
bool Gun(const Value& weapon) { return weapon >= 0 && weapon <= 5; }

// The signed speed of the shot; a facing of 0 counts as left.
void Facing(int weapon) {
  if (Same(Self(v::pface), 0)) Self(v::pface) = -1;
  const Value speed = Self(v::weapon_bullet_speed)[weapon];
  Self(v::spd) = Same(Self(v::pface), 1) ? speed : Value(-speed.Real());
}

void CrossbowCount(bool remote) {
  Self(v::weapon_image_on).Set(kCrossbow, 1);
  if (Self(v::do_fire_ammo) < kMostCrossbowRounds) Self(v::do_fire_ammo) = Self(v::do_fire_ammo) - 1;
  if (Self(v::do_fire_ammo) < 0) Self(v::do_fire_ammo) = 0;
  Self(v::preload) = Self(v::do_fire_ammo) > MathEpsilon ? 1 : 0;
  Self(v::weapon_reload).Set(kCrossbow, Self(v::preload));
  if (remote) Self(v::weapon_available_rounds).Set(kCrossbow, Self(v::do_fire_ammo));
}

void WriteIf(const Value& buffer, int type, const Value& value) {
  if (!buffer.IsUndefined()) Write(buffer, type, value);
}

}  // namespace

// (state packet buffer or undefined, host's computer number), self the
// player with a waiting shot.
GAME_SCRIPT(Host_Make_Shot) {
  const Value buffer = args[0];
  const Value weapon = Self(v::do_fire_weapon);
  const bool hitScan = HitScan(weapon);
  const bool own = Same(Self(v::my_id), args[1]);
  WriteIf(buffer, kBool, hitScan ? 1 : 0);
  Self(v::do_fire) = 0;
  Self(v::fire_handling) = 0;
  // A weapon outside the tables makes no shot.
  if (!Gun(weapon)) return {};
  const int w = weapon.Int();
  if (!hitScan) {
    if (w == kCrossbow) CrossbowCount(!own);
    if (Self(v::do_fire_ammo) > kMostCrossbowRounds) Self(v::do_fire_ammo) = kMostCrossbowRounds;
    WriteIf(buffer, kU8, Self(v::ammo_id));
    WriteIf(buffer, kU16, Self(v::fx));
    WriteIf(buffer, kU16, Self(v::fy));
    WriteIf(buffer, kU8, Self(v::do_fire_ammo));
    WriteIf(buffer, kU8, Self(v::do_fire_temp_id));
    Facing(w);
    Ammo_Create({Self(v::fx), Self(v::fy), Self(v::fangle), Self(v::pface), weapon, Self(v::ammo_id),
                 Builtin(bv::id), Self(v::my_id), -1});
  } else {
    Facing(w);
    const int32_t shot = InstanceCreate(Self(v::fx).Get().Real(), Self(v::fy).Get().Real(),
                                        Self(v::weapon_bullet_object)[w].Int());
    Self(v::fire) = shot;
    if (shot >= 0) {
      const Value player = Builtin(bv::id);
      Target(shot, v::pang1) = Self(v::fang1);
      Target(shot, v::pang2) = Self(v::fang2);
      Target(shot, v::inst_fired) = player;
      Target(shot, v::pface) = Self(v::pface);
      Target(shot, v::angle) = Self(v::fangle);
      Target(shot, v::weapon) = weapon;
      Target(shot, v::who_fired) = Self(v::my_id);
      Target(shot, v::ammo_id) = Self(v::ammo_id);
      Target(shot, v::spd) = Self(v::spd);
      Target(shot, v::grav) = Self(v::weapon_bullet_gravity)[w];
      Target(shot, v::grav_max) = Self(v::weapon_bullet_gravity_max)[w];
    }
  }
  Self(v::backfire_back) = 1;
  Self(v::backfire) = 1;
  Self(v::weapon_last_fired).Set(w, CurrentTime());
  if (own) {
    const Value angle = Same(Self(v::pface), 1) ? Self(v::fangle) - 180 : Self(v::fangle).Get();
    Throw_Player({angle, Self(v::weapon_kickback)[w], Builtin(bv::id)});
    if (!(Self(v::weapon_unlimited)[w] > 0.5)) {
      Self(v::weapon_available_rounds).Set(w, Self(v::weapon_available_rounds)[w] - 1);
    }
  }
  return {};
}

}  // namespace game
