// A projectile shot the host reports in a message of its own (38): the
// shooter's projectile starts in this copy's table under the host's id, the
// shooter shows its recoil pose, and this copy's own player recoils and
// spends its round.
#include "game/client_messages/client.h"
#include "game/combat/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

namespace {

constexpr int32_t kCrossbow = 4;

}  // namespace

void ProjectileFired(const Incoming& in) {
  std::vector<Value> f;
  // shooter, projectile id, x, y, facing, weapon, angle whole, hundredths,
  // the crossbow's loaded state
  if (!ReadLayout(in, "u16 u8 u16 u16 bool weapon s8 s8 u8", &f)) return;
  Self(v::who_fired) = f[0];
  Self(v::ammo_id) = f[1];
  Self(v::fx) = f[2];
  Self(v::fy) = f[3];
  Self(v::pface) = SameNumber(f[4], 0) ? Value(-1) : f[4];
  Self(v::pweap) = f[5];
  Self(v::pang1) = f[6];
  Self(v::pang2) = f[7].Real() / 100;
  Self(v::send_ammo) = f[8];
  Self(v::pang) = Self(v::pang1).Real() + Self(v::pang2).Real();

  const Value player = Get_Instance_From_Comp_Name({Self(v::who_fired)});
  Self(v::c_inst) = player;
  if (!(player.Real() > 0) || !InstanceExists(player)) return;
  const bool own = SameNumber(Self(v::who_fired), Global(g::computer_name));
  const int32_t weapon = Self(v::pweap).Int();
  if (weapon == kCrossbow) {
    Self(v::preload) = Self(v::send_ammo).Real() > 0 ? 1 : 0;
    const Value preload = Self(v::preload), rounds = Self(v::send_ammo);
    With(player, [&] {
      if (!own) Self(v::weapon_available_rounds).Set(kCrossbow, rounds);
      Self(v::weapon_image_on).Set(kCrossbow, 1);
      Self(v::weapon_reload).Set(kCrossbow, preload);
    });
  }
  Ammo_Create({Self(v::fx), Self(v::fy), Self(v::pang), Self(v::pface), Self(v::pweap), Self(v::ammo_id), player,
               Self(v::who_fired), -1});
  Target(player, v::backfire_back) = 1;
  Target(player, v::backfire) = 1;
  if (!own) return;
  const double recoil = SameNumber(Self(v::pface), 1) ? Self(v::pang).Real() - 180 : Self(v::pang).Real();
  With(player, [&] {
    Throw_Player({recoil, Self(v::weapon_kickback)[weapon], player});
    if (!(Self(v::weapon_unlimited)[weapon] > 0.5)) {
      Self(v::weapon_available_rounds).Set(weapon, Self(v::weapon_available_rounds)[weapon].Real() - 1);
    }
  });
}

}  // namespace game::client
