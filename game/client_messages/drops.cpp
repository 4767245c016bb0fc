// The host's supply drops on a client: parachutes and parcels appear and go
// by the host's messages, a touched or shot drop leaves a star flying to its
// claimer, the local player's grant, the infinite-ammunition cheat, and the
// catch-up list of drops already in the map for a client that has just
// arrived.
#include <vector>

#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/hud/scripts.h"

namespace game::client {

namespace {

// Drops carry a weapon 1-5 or the health pack 6.
constexpr int kLastItem = 6;

// Destroys every drop of the object with that number.
void DestroyDrops(int object, const Value& spawnId) {
  With(object, [&] {
    if (SameNumber(Self(v::spawn_id), spawnId)) InstanceDestroy();
  });
}

bool DropLive(int object, const Value& spawnId) {
  bool live = false;
  With(object, [&] {
    if (SameNumber(Self(v::spawn_id), spawnId)) live = true;
  });
  return live;
}

// The star that carries a claimed drop's item to its claimer, and the
// crossbow reload of a touched one.
void StartStar(const Value& computer, double x, double y, const Value& item, bool shot) {
  const Value player = PlayerInstance(computer);
  if (player.IsUndefined()) return;
  if (!shot && SameNumber(item, weapon::kCrossbow)) {
    const bool local = SameNumber(computer, Global(g::computer_name));
    With(player, [local] {
      Self(v::weapon_reload).Set(weapon::kCrossbow, 1);
      if (local) Self(v::weapon_available_rounds).Set(weapon::kCrossbow, Self(v::weapon_clip)[weapon::kCrossbow]);
    });
  }
  const int32_t star = InstanceCreate(x, y + 30, obj::obj_star);
  Target(star, v::type) = shot ? 1 : 0;
  Target(star, v::who_claimed) = computer;
  Target(star, v::who_fired) = computer;
  Target(star, v::player) = player;
  Target(star, v::item) = item;
}

int32_t CreateParachute(double x, const Value& spawnId, const Value& item, double speed) {
  const int32_t parachute = InstanceCreate(x, -100, obj::obj_parachute);
  Target(parachute, v::spawn_id) = spawnId;
  Target(parachute, v::item) = item;
  Target(parachute, v::drop_speed) = speed;
  return parachute;
}

}  // namespace

void ParachuteSpawn(const Incoming&, const net::from_host::ParachuteSpawn& m) {
  CreateParachute(m.x, m.spawnId, m.item, m.dropSpeed);
}

void ParachuteDestroy(const Incoming&, const net::from_host::ParachuteDestroy& m) {
  DestroyDrops(obj::obj_parachute, m.spawnId);
  StartStar(m.claimer, m.x, m.y, m.item, m.shot);
}

void ParcelDestroy(const Incoming&, const net::from_host::ParcelDestroy& m) {
  DestroyDrops(obj::obj_parcel, m.spawnId);
  StartStar(m.claimer, m.x, m.y, m.item, false);
}

void ParcelCreate(const Incoming&, const net::from_host::ParcelCreate& m) {
  // Item 0 makes no parcel (Create_Parcel's own rule); past the health pack
  // nothing is a valid item.
  if (m.item > kLastItem) return;
  Create_Parcel({m.x, m.y, m.item, m.spawnId});
}

void Powerup(const Incoming&, const net::from_host::Powerup& m) {
  const Value player = PlayerInstance(Global(g::computer_name));
  if (player.IsUndefined()) return;
  const Value item = m.item;
  With(player, [&] {
    if (SameNumber(item, weapon::kCrossbow)) Self(v::weapon_reload).Set(weapon::kCrossbow, 1);
    if (SameNumber(item, Self(v::weapons_max))) Self(v::life) = m.life;
  });
  Powerup_Text({m.x, m.y, item});
  Add_Weapon_Or_Ammo({player, item});
}

void CheatApplied(const Incoming&, const net::from_host::CheatApplied& m) {
  const Value mode = m.mode;
  const Value player = Target(obj::obj_init_level, v::pl).Get();
  if (!player.IsNumber() || !InstanceExists(player)) return;
  if (SameNumber(mode, 0)) {
    With(player, [] {
      for (int w = 1; w < Self(v::weapons_max).Int(); ++w) Self(v::weapon_unlimited).Set(w, 0);
    });
    Console_Add_Text({"Infinite Ammo REVOKED."});
  } else if (SameNumber(mode, 1)) {
    for (int w = 0; w < Target(player, v::weapons_max).Get().Int(); ++w) {
      With(player, [w] { Self(v::weapon_unlimited).Set(w, 1); });
      Add_Weapon_Or_Ammo_Forced_Amount({player, w, Target(player, v::weapon_clip).Get()[w]});
    }
    Console_Add_Text({"Infinite Ammo Given."});
  }
}

// Every entry is read before anything is made, so a list cut short changes
// nothing. An entry with an item that is no drop, or whose number names a
// drop of its kind already in this map, is skipped.
void DropsInFlight(const Incoming& in) {
  // A parcel: spawn id, item, x, y; a parachute also its drop speed (whole
  // part and hundredths).
  struct Drop {
    bool parcel;
    Value spawnId, item, x, y, speed;
  };
  namespace Gifts = net::from_host::Gifts;
  Gifts::Count count;
  if (!net::ReadPart(in, &count)) return;
  std::vector<Drop> drops;
  for (int i = 0; i < count.count; ++i) {
    Gifts::Kind kind;
    if (!net::ReadPart(in, &kind)) return;
    if (kind.parcel) {
      Gifts::Parcel f;
      if (!net::ReadPart(in, &f)) return;
      drops.push_back({true, f.spawnId, f.item, f.x, f.y, 0});
    } else {
      Gifts::Parachute f;
      if (!net::ReadPart(in, &f)) return;
      drops.push_back({false, f.spawnId, f.item, f.x, f.y, f.speed + f.speedHundredths / 100.0});
    }
  }
  Self(v::num_gifts) = count.count;
  for (const Drop& d : drops) {
    if (d.item.Int() < 1 || d.item.Int() > kLastItem) continue;
    const int object = d.parcel ? obj::obj_parcel : obj::obj_parachute;
    if (DropLive(object, d.spawnId)) continue;
    int32_t made = 0;
    if (d.parcel) {
      made = InstanceCreate(d.x.Real(), d.y.Real(), obj::obj_parcel);
      Target(made, v::spawn_id) = d.spawnId;
      Target(made, v::item) = d.item;
    } else {
      made = CreateParachute(d.x.Real(), d.spawnId, d.item, d.speed.Real());
      Target(made, v::force_y) = d.y;
    }
    Self(v::inst) = made;
  }
}

}  // namespace game::client
