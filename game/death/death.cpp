// A player's death: the dying character in its place, the present it drops
// on the host, and the push of a shot or blast on a player's speed.
#include <cmath>

#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/death/scripts.h"

namespace game {

namespace {


constexpr double kMaxThrownSpeed = 50;
constexpr double kUnnumberedParcel = -1;

// True when a death object or a ragdoll copy already carries this death id.
bool DeathAlreadyShown(const Value& deathId) {
  CInstance* caller = SelfInstance();
  Of(caller, v::death_duplicated) = 0;
  const auto check = [&] {
    if (Self(v::death_id) == deathId) Of(caller, v::death_duplicated) = 1;
  };
  With(obj::obj_player_death, check);
  if (!IsSet(Of(caller, v::death_duplicated))) With(obj::obj_physics_mimic, check);
  return IsSet(Of(caller, v::death_duplicated));
}

// Flags the player dead and creates the death object at its body; the
// death's id is left in the caller's `inst`.
CInstance* MarkDeadAndCreateDeath(const Value& player) {
  Target(player, v::iamdead) = 1;
  Target(player, v::diddeathscene) = 1;
  Target(player, v::diesequence) = 1;
  const Value death = InstanceCreate(Target(player, v::body_x).Get().Real(), Target(player, v::body_y).Get().Real(),
                                     obj::obj_player_death);
  Self(v::inst) = death;
  return InstanceOf(death);
}

// On the host the dead player's weapon drops as a present.
void DropParcelOnHost(const Value& player) {
  if (!IsSet(Global(g::iamserver))) return;
  Create_Parcel({Target(player, v::body_x).Get(), Target(player, v::body_y).Get(), Target(player, v::pweap_on).Get(),
                 kUnnumberedParcel});
}

}  // namespace

// (player, kill type, head type, screen hit, weapon, throw angle, death id)
GAME_SCRIPT(Player_Death) {
  const Value player = args[0];
  if (!InstanceExists(player)) return {};
  const Value type = args[1], head = args[2], screenHit = args[3], weapon = args[4], throwAngle = args[5],
              deathId = args[6];
  if (DeathAlreadyShown(deathId)) return {};
  CInstance* death = MarkDeadAndCreateDeath(player);
  const auto from = [&](v::Instance name) { return Target(player, name).Get(); };
  // The pose and speeds of the moment of death, then the kill's description.
  const std::pair<v::Instance, Value> fields[] = {
      {v::my_id, from(v::my_id)},
      {v::col, from(v::display_colour)},
      {v::player, player},
      {v::facing, from(v::player_sprite_facing)},
      {v::body_x, from(v::body_x)},
      {v::body_y, from(v::body_y)},
      {v::overall_offset_x, from(v::overall_offset_x)},
      {v::body_angle, from(v::body_angle)},
      {v::head_angle, from(v::head_angle)},
      {v::head_x, from(v::head_x)},
      {v::head_y, from(v::head_y)},
      {v::arm_upper_near_x, from(v::arm_upper_near_x)},
      {v::arm_upper_near_y, from(v::arm_upper_near_y)},
      {v::arm_lower_near_x, from(v::arm_lower_near_x)},
      {v::arm_lower_near_y, from(v::arm_lower_near_y)},
      {v::angle_of_line, from(v::angle_of_line)},
      {v::bx2, from(v::bx2)},
      {v::by2, from(v::by2)},
      {v::bobble_angle, from(v::bobble_angle)},
      {v::backfire_adjust, from(v::backfire_adjust)},
      {v::type, type},
      {v::head, head},
      {v::screen_hit, screenHit},
      {v::v_speed, from(v::v_speed)},
      {v::h_speed, from(v::h_speed)},
      {v::weapon_on, weapon},
      {v::throw_angle, throwAngle},
      {v::death_id, deathId},
  };
  if (death) {
    for (const auto& [name, value] : fields) Of(death, name) = value;
  }
  DropParcelOnHost(player);
  return {};
}

// (player): the same death without its scene, and without a duplicate test.
GAME_SCRIPT(Player_Death_Skip_Death_Scene) {
  const Value player = args[0];
  if (!InstanceExists(player)) return {};
  if (CInstance* death = MarkDeadAndCreateDeath(player)) {
    Of(death, v::skip_death_scene) = 1;
    Of(death, v::player) = player;
  }
  DropParcelOnHost(player);
  return {};
}

// (x, y, weapon, spawn id): a present holding the weapon; the Snowball Gun
// is never dropped.
GAME_SCRIPT(Create_Parcel) {
  const Value weapon = args[2], spawnId = args[3];
  if (TolEqual(weapon.Real(), 0)) return {};
  CInstance* parcel = InstanceOf(InstanceCreate(args[0].Real(), args[1].Real(), obj::obj_parcel));
  if (!parcel) return {};
  Of(parcel, v::item) = weapon;
  Of(parcel, v::spawn_id) = spawnId;
  return {};
}

// (angle, strength, player): adds the push to the player's speed, each
// part kept within +-50. The angle is on screen, y downwards.
GAME_SCRIPT(Throw_Player) {
  const double radians = args[0].Real() * M_PI / 180, strength = args[1].Real();
  const double pushX = strength * Call(bi::cos, radians).Real();
  const double pushY = strength * Call(bi::sin, radians).Real();
  const Value player = args[2];
  if (!InstanceExists(player)) return {};
  With(player, [&] {
    const auto clamp = [](double speed) {
      if (TolLess(speed, -kMaxThrownSpeed)) return -kMaxThrownSpeed;
      if (TolGreater(speed, kMaxThrownSpeed)) return kMaxThrownSpeed;
      return speed;
    };
    Self(v::h_speed) = clamp(Self(v::h_speed).Real() + pushX);
    Self(v::v_speed) = clamp(Self(v::v_speed).Real() + pushY);
  });
  return {};
}

}  // namespace game
