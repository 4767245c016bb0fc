// Shots the host reports: a projectile shot in a message of its own (38),
// whose projectile starts in this copy's table under the host's id, and the
// frame's batch of hit-scan shots (41), each replayed as a local shot
// instance that draws the line the host decided. Either way the shooter
// shows its recoil pose, and this copy's own player recoils and spends its
// round.
#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/scripts.h"

namespace game::client {

namespace {


// The recoil of this copy's own shot: the push away from the aim and one
// round unless the weapon is unlimited.
void OwnRecoil(const Value& player, int32_t weapon, double facing, double angle) {
  const double recoil = SameNumber(facing, 1) ? angle - 180 : angle;
  With(player, [&] {
    Throw_Player({recoil, Self(v::weapon_kickback)[weapon], player});
    if (!IsSet(Self(v::weapon_unlimited)[weapon])) {
      Self(v::weapon_available_rounds).Set(weapon, Self(v::weapon_available_rounds)[weapon].Real() - 1);
    }
  });
}

// Only the two hit-scan weapons are replayed from a batch: their shot
// objects end themselves, a projectile object made here would not.
bool HitScanWeapon(const Value& weapon) {
  return SameNumber(weapon, weapon::kSubmachineGun) || SameNumber(weapon, weapon::kZuvidIrav);
}

}  // namespace

namespace {

// Replays one projectile shot (38's, or one of 138's, which has the same
// fields and a temporary id). A batched shot carries the temporary id under
// which this copy started its own projectile: that projectile takes the
// host's id instead of a second one starting, and this copy's own crossbow
// state stays its own.
template <class Shot>
void ApplyShot(const Shot& f, bool batched, const Value& tempId) {
  Self(v::who_fired) = f.shooter;
  Self(v::ammo_id) = f.ammoId;
  Self(v::fx) = f.x;
  Self(v::fy) = f.y;
  Self(v::pface) = f.facing ? Value(1) : Value(-1);
  Self(v::pweap) = f.weapon;
  Self(v::pang1) = f.angle;
  Self(v::pang2) = f.hundredths / 100.0;
  Self(v::send_ammo) = f.ammo;
  Self(v::pang) = Self(v::pang1).Real() + Self(v::pang2).Real();

  const Value player = Get_Instance_From_Comp_Name({Self(v::who_fired)});
  Self(v::c_inst) = player;
  if (!(player.Real() > 0) || !InstanceExists(player)) return;
  const bool own = SameNumber(Self(v::who_fired), Global(g::computer_name));
  const int32_t weapon = Self(v::pweap).Int();
  if (weapon == weapon::kCrossbow && !(batched && own)) {
    Self(v::preload) = Self(v::send_ammo).Real() > 0 ? 1 : 0;
    const Value preload = Self(v::preload), rounds = Self(v::send_ammo);
    With(player, [&] {
      if (!own) Self(v::weapon_available_rounds).Set(weapon::kCrossbow, rounds);
      Self(v::weapon_image_on).Set(weapon::kCrossbow, 1);
      Self(v::weapon_reload).Set(weapon::kCrossbow, preload);
    });
  }
  if (batched && own) {
    Call(bi::show_debug_message, "received confirmation");
    if (InstanceExists(obj::obj_global_ammo)) {
      const Value hostId = Self(v::ammo_id);
      With(obj::obj_global_ammo, [&] {
        const Value at = Call(bi::ds_list_find_index, Self(v::am_temp_id), tempId);
        if (at > -1) Call(bi::ds_list_replace, Self(v::am_id), at, hostId);
      });
    }
  } else {
    Ammo_Create({Self(v::fx), Self(v::fy), Self(v::pang), Self(v::pface), Self(v::pweap), Self(v::ammo_id), player,
                 Self(v::who_fired), -1});
  }
  Target(player, v::backfire_back) = 1;
  Target(player, v::backfire) = 1;
  if (own) OwnRecoil(player, weapon, Self(v::pface).Real(), Self(v::pang).Real());
}

}  // namespace

void ProjectileFired(const Incoming& in) {
  net::from_host::ProjectileFired::Shot f;
  if (!net::ReadPart(in, &f)) return;
  ApplyShot(f, false, Value());
}

// The shots of one frame: a count, then each shot with the temporary id its
// shooter gave its own projectile. Every entry is read before any applies,
// so a batch cut short changes nothing.
void FiredShots(const Incoming& in) {
  net::from_host::FiredShots::Count count;
  std::vector<net::from_host::FiredShots::Shot> entries;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::FiredShots::Shot& e : entries) ApplyShot(e, true, e.tempId);
}

void HitScanShots(const Incoming& in) {
  // An end a room's size away is often left of or above the room: the
  // coordinates are signed.
  net::from_host::FrameState::Count count;
  std::vector<net::from_host::FrameState::Shot> entries;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::FrameState::Shot& e : entries) {
    const Value shooter = e.shooter, weapon = e.weapon;
    const double angle = e.angle + e.hundredths / 100.0;
    const double facing = e.facing ? 1 : -1;
    const Value player = Get_Instance_From_Comp_Name({shooter});
    if (!HitScanWeapon(weapon) || !(player.Real() > 0) || !InstanceExists(player)) continue;
    const int32_t w = weapon.Int();
    const Value shot = InstanceCreate(e.x, e.y, Target(player, v::weapon_bullet_object).Get()[w].Int());
    Self(v::fire) = shot;
    if (InstanceExists(shot)) {
      Target(shot, v::x2) = e.endX;
      Target(shot, v::y2) = e.endY;
      Target(shot, v::pface) = facing;
      Target(shot, v::angle) = angle;
      Target(shot, v::weapon) = weapon;
      Target(shot, v::inst_fired) = player;
      Target(shot, v::who_fired) = shooter;
      Target(shot, v::do_flames) = e.flames;
    }
    Target(player, v::backfire_back) = 1;
    Target(player, v::backfire) = 1;
    if (SameNumber(shooter, Global(g::computer_name))) {
      OwnRecoil(player, w, facing, angle);
    } else {
      Call(bi::show_debug_message, "replayed the shot of client " + shooter.Text() + " weapon " + weapon.Text());
    }
  }
}

}  // namespace game::client
