// The host makes every player's shot, its own and the clients', in the step
// that reports it: a projectile row for the flying weapons, an instance of the
// weapon's shot object for the two hit-scan weapons.
#include "game/combat/scripts.h"
#include "game/common/rule_log.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/weapons/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/wire.h"

namespace game {

using namespace net;

namespace {

// A projectile shot carries at most this many rounds in its report.
constexpr double kMaxReportedAmmo = 5;

bool HitScan(const Value& weapon) { return Same(weapon, weapon::kSubmachineGun) || Same(weapon, weapon::kZuvidIrav); }
bool Gun(const Value& weapon) { return weapon >= 0 && weapon <= 5; }

// The crossbow's loaded state follows the rounds the shot leaves; the host
// mirrors a remote shooter's count, its own player spends its round below.
void CrossbowState(bool remote) {
  Self(v::weapon_image_on).Set(0, weapon::kCrossbow, 1);
  Value ammo = Self(v::do_fire_ammo);
  if (ammo.Real() < kMaxReportedAmmo - kTolerance) ammo = ammo.Real() - 1;
  if (ammo.Real() < 0) ammo = 0;
  Self(v::do_fire_ammo) = ammo;
  Self(v::preload) = ammo.Real() > kTolerance ? 1 : 0;
  Self(v::weapon_reload).Set(0, weapon::kCrossbow, Self(v::preload));
  if (remote) Self(v::weapon_available_rounds).Set(0, weapon::kCrossbow, ammo);
}

// Right-facing shots fly at the weapon's speed, left-facing ones at its
// negation; a facing of 0 is left.
void Facing(int32_t weapon) {
  if (Same(Self(v::pface), 0)) Self(v::pface) = -1;
  const Value speed = Self(v::weapon_bullet_speed)[weapon];
  Self(v::spd) = Same(Self(v::pface), 1) ? speed : Value(-speed.Real());
}

}  // namespace

// Self an obj_player whose `do_fire` is set and whose `ammo_id`, `fx`, `fy`,
// `pface`, `fangle`, `fang1`, `fang2` were prepared for this step: adds the
// shot's parts to the player's record of the state packet (to none when it
// has no record: no room in the packet), makes the shot and clears the
// waiting shot. Only the host's own player recoils and spends a round here.
void HostMakeShot(net::Outgoing<net::from_host::FrameStateFull::Open>* record, const Value& host_computer) {
  namespace State = net::from_host::FrameStateFull;
  const Value weapon_value = Self(v::do_fire_weapon);
  const bool own = Same(Self(v::my_id), host_computer);
  const bool hit_scan = HitScan(weapon_value);
  if (record) record->Add(State::ShotKind{.instant = hit_scan});
  // A weapon outside the tables makes no shot.
  if (!Gun(weapon_value)) {
    Self(v::do_fire) = 0;
    Self(v::fire_handling) = 0;
    return;
  }
  const int32_t weapon = weapon_value.Int();
  const Value player = Builtin(bv::id);
  if (!hit_scan) {
    if (Same(weapon_value, weapon::kCrossbow)) CrossbowState(!own);
    if (Self(v::do_fire_ammo).Real() > kMaxReportedAmmo) Self(v::do_fire_ammo) = kMaxReportedAmmo;
    if (record) {
      record->Add(State::Projectile{.ammoId = net::Whole(Self(v::ammo_id)),
                                    .x = net::Whole(Self(v::fx)),
                                    .y = net::Whole(Self(v::fy)),
                                    .ammo = net::Whole(Self(v::do_fire_ammo)),
                                    .tempId = net::Whole(Self(v::do_fire_temp_id))});
    }
    Facing(weapon);
    Ammo_Create({Self(v::fx), Self(v::fy), Self(v::fangle), Self(v::pface), weapon_value, Self(v::ammo_id), player,
                 Self(v::my_id), -1});
  } else {
    Facing(weapon);
    const Value shot = InstanceCreate(Self(v::fx).Real(), Self(v::fy).Real(),
                                      Self(v::weapon_bullet_object)[weapon].Int());
    Self(v::fire) = shot;
    const Value values[] = {Self(v::fang1),
                            Self(v::fang2),
                            player,
                            Self(v::pface),
                            Self(v::fangle),
                            weapon_value,
                            Self(v::my_id),
                            Self(v::ammo_id),
                            Self(v::spd),
                            Self(v::weapon_bullet_gravity)[weapon],
                            Self(v::weapon_bullet_gravity_max)[weapon]};
    static constexpr v::Instance kFields[] = {v::pang1,     v::pang2,   v::inst_fired, v::pface, v::angle,   v::weapon,
                                              v::who_fired, v::ammo_id, v::spd,        v::grav,  v::grav_max};
    // The shot object may have ended itself in its Create event.
    if (InstanceExists(shot)) {
      for (size_t k = 0; k < std::size(kFields); ++k) Target(shot, kFields[k]) = values[k];
    }
  }
  Self(v::backfire_back) = 1;
  Self(v::backfire) = 1;
  Self(v::weapon_last_fired).Set(0, weapon, CurrentTime());
  Self(v::do_fire) = 0;
  Self(v::fire_handling) = 0;
  if (!own) {
    // Where the shooter stood, as this copy last heard it: a client's
    // position is known to the host alone.
    RuleLog("made the shot of client " + Self(v::my_id).Get().Text() + " weapon " + weapon_value.Text() + " from " +
            RuleNumber(Builtin(bv::x)) + " " + RuleNumber(Builtin(bv::y)));
    return;
  }
  const double recoil = Same(Self(v::pface), 1) ? Self(v::fangle).Real() - 180 : Self(v::fangle).Real();
  Throw_Player({recoil, Self(v::weapon_kickback)[weapon], player});
  if (!IsSet(Self(v::weapon_unlimited)[weapon])) {
    Self(v::weapon_available_rounds).Set(0, weapon, Self(v::weapon_available_rounds)[weapon].Real() - 1);
  }
}

}  // namespace game
