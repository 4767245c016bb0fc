// A player's death, the present the host drops, and the push of a hit.
#include <vector>

#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "combat_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Checks the scripts that turn a living player into a death object, may leave a parcel behind, and
// push a player who is hit. Each test makes a player with known pose and speeds, runs a script on
// its id, then collects the resulting objects with All and compares their variables. The host flag
// is a global, so a test that counts parcels sets it first. A death id is shown once: Player_Death
// looks for it among existing deaths before it changes anything.
class Death : public CombatTest {
 protected:
  // The pose values are mostly different from each other, so a field copied from the wrong source
  // shows up in the comparison. Tests that need other speeds overwrite them afterwards.
  CInstance* Player(double weapon) {
    CInstance* p = g_WorldGame.room->AddInstance(0, 0, -1);
    As(p, [&] {
      Self(v::my_id) = 4242;
      Self(v::body_x) = 300;
      Self(v::body_y) = 200;
      Self(v::pweap_on) = weapon;
      Self(v::display_colour) = 255;
      Self(v::player_sprite_facing) = -1;
      Self(v::head_angle) = 12.5;
      Self(v::h_speed) = 3;
      Self(v::v_speed) = -4;
    });
    return p;
  }
  void Host(bool host) {
    As(self, [&] { Global(g::iamserver) = host ? 1 : 0; });
  }
  // Gathers the pointers first and returns them, so a caller can destroy the instances without
  // disturbing the walk that found them. The result is empty when the object has no instances.
  std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    As(self, [&] { With(object, [&] { out.push_back(SelfInstance()); }); });
    return out;
  }
};

TEST_F(Death, TheDeathCarriesThePoseAndTheKill) {
  Host(true);
  CInstance* p = Player(3);
  // After the player's id come type 1, head 2, screen_hit 1, weapon_on 4, throw_angle 135 and
  // death_id 77, as the table below expects them.
  Run(Player_Death, {p->id, 1, 2, 1, 4, 135, 77});
  for (v::Instance flag : {v::iamdead, v::diddeathscene, v::diesequence}) EXPECT_EQ(Var(p, flag), Value(1));
  const auto deaths = All(obj::obj_player_death);
  ASSERT_EQ(deaths.size(), 1u);
  CInstance* d = deaths[0];
  EXPECT_EQ(Var(self, v::inst), Value(d->id));
  const std::pair<v::Instance, Value> expected[] = {
      {v::my_id, 4242}, {v::col, 255},         {v::player, p->id}, {v::facing, -1},       {v::body_x, 300},
      {v::body_y, 200}, {v::head_angle, 12.5}, {v::type, 1},       {v::head, 2},          {v::screen_hit, 1},
      {v::h_speed, 3},  {v::v_speed, -4},      {v::weapon_on, 4},  {v::throw_angle, 135}, {v::death_id, 77},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Var(d, name), value) << static_cast<int>(name);
  EXPECT_EQ(d->x, 300);
  EXPECT_EQ(d->y, 200);
  const auto parcels = All(obj::obj_parcel);
  ASSERT_EQ(parcels.size(), 1u);
  // The item is the player's own pweap_on, 3, and not the weapon argument, 4, which goes to the
  // death object.
  EXPECT_EQ(Var(parcels[0], v::item), Value(3));
  EXPECT_EQ(Var(parcels[0], v::spawn_id), Value(-1));
}

TEST_F(Death, ParcelsOnlyOnTheHostAndNeverForTheSnowballGun) {
  const struct {
    bool host;
    double weapon;
    size_t parcels;
  } cases[] = {{true, 0, 0}, {false, 3, 0}, {true, 2, 1}};
  double deathId = 1;
  for (const auto& c : cases) {
    Host(c.host);
    // Parcels of the previous case would otherwise be counted in this one.
    for (CInstance* parcel : All(obj::obj_parcel))
      As(self, [&] { With(Value(parcel->id), [] { InstanceDestroy(); }); });
    // The id rises with each case, because a repeated one would be taken for a duplicate and drop
    // nothing.
    Run(Player_Death, {Player(c.weapon)->id, 0, 0, 0, 0, 0, deathId++});
    EXPECT_EQ(All(obj::obj_parcel).size(), c.parcels) << c.host << " " << c.weapon;
  }
}

TEST_F(Death, ADeathIdAlreadyShownChangesNothing) {
  Host(true);
  CInstance* first = Player(3);
  Run(Player_Death, {first->id, 0, 0, 0, 0, 0, 9});
  CInstance* second = Player(3);
  Run(Player_Death, {second->id, 0, 0, 0, 0, 0, 9});
  // Undefined rather than 0: the script returned before its first write to this player.
  EXPECT_TRUE(Var(second, v::iamdead).IsUndefined());
  EXPECT_EQ(Var(self, v::death_duplicated), Value(1));
  EXPECT_EQ(All(obj::obj_player_death).size(), 1u);
  EXPECT_EQ(All(obj::obj_parcel).size(), 1u);
  // A ragdoll copy with the id counts as well.
  As(self, [] { Target(InstanceCreate(0, 0, obj::obj_physics_mimic), v::death_id) = 31; });
  Run(Player_Death, {second->id, 0, 0, 0, 0, 0, 31});
  EXPECT_TRUE(Var(second, v::iamdead).IsUndefined());
  Run(Player_Death, {999999, 0, 0, 0, 0, 0, 32});  // a player that is gone
  EXPECT_EQ(All(obj::obj_player_death).size(), 1u);
}

TEST_F(Death, SkippingTheSceneHasNoDuplicateGuard) {
  Host(false);
  CInstance* p = Player(3);
  Run(Player_Death_Skip_Death_Scene, {p->id});
  // The same player dies twice here and gets a second death object, where Player_Death with a
  // repeated id would add none.
  Run(Player_Death_Skip_Death_Scene, {p->id});
  const auto deaths = All(obj::obj_player_death);
  ASSERT_EQ(deaths.size(), 2u);
  EXPECT_EQ(Var(deaths[1], v::skip_death_scene), Value(1));
  EXPECT_EQ(Var(deaths[1], v::player), Value(p->id));
  EXPECT_EQ(Var(p, v::iamdead), Value(1));
  EXPECT_TRUE(All(obj::obj_parcel).empty());
}

TEST_F(Death, PushesAddToTheSpeedWithinFifty) {
  const struct {
    double h, v, angle, strength, hAfter, vAfter;
  } cases[] = {
      {0, 7, 0, 80, 50, 7},      // clamped, vertical untouched
      {0, 0, 90, 20, 0, 20},     // downwards on screen
      {-60, 0, 180, 5, -50, 0},  // already beyond the limit
      {10, -10, 180, 15, -5, -10},
  };
  // The strength is split by angle, added, and the horizontal sum is held to -50..50: 0 + 80 gives
  // 50, -60 - 5 gives -50, and 10 - 15 gives -5.
  for (const auto& c : cases) {
    CInstance* p = Player(0);
    As(p, [&] {
      Self(v::h_speed) = c.h;
      Self(v::v_speed) = c.v;
    });
    Run(Throw_Player, {c.angle, c.strength, p->id});
    // Sine and cosine of 90 or 180 degrees leave tiny remainders, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(Var(p, v::h_speed).Real(), c.hAfter, 1e-9) << c.angle;
    EXPECT_NEAR(Var(p, v::v_speed).Real(), c.vAfter, 1e-9) << c.angle;
  }
  Run(Throw_Player, {0, 10, 999999});
}

}  // namespace
}  // namespace gametest
