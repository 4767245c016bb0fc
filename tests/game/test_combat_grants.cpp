// Handing shots to a player and granting weapons and ammunition.
#include <vector>

#include "game/combat/scripts.h"
#include "combat_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Makes a player with a small weapon table, runs a script on it by instance id and compares the
// player's variables afterwards. Player writes the starting arrays in the instance's own scope,
// Run calls the script, and Row copies an array back out as plain numbers. The table has two views
// that the scripts must keep in step: player_weapon is indexed by slot and holds weapon numbers,
// while the clip, unlimited and rounds arrays are indexed by weapon number. Cases that must not
// influence each other get a fresh player.
class CombatGrants : public CombatTest {
 protected:
  // A player with weapons 0-4: weapon 0 unlimited with clips of 10, the
  // others clips of 2, 3, 4 and 5; it holds `held` with `rounds` each.
  CInstance* Player(std::vector<double> held, std::vector<double> rounds) {
    CInstance* p = g_WorldGame.room->AddInstance(0, 0, -1);
    As(p, [&] {
      Self(v::weapons_max) = 5;
      for (int32_t w = 0; w < 5; ++w) {
        Self(v::weapon_clip).Set(w, w == 0 ? 10 : w + 1);
        Self(v::weapon_unlimited).Set(w, w == 0 ? 1 : 0);
        // Reads five entries whatever the case, so `rounds` must hold at least five numbers; a
        // shorter vector would be read past its end.
        Self(v::weapon_available_rounds).Set(w, rounds[w]);
        // -1 marks an empty slot. All five are emptied first, then the held weapons fill slots
        // from 0 on: held {0, 3, 4} gives 0, 3, 4, -1, -1.
        Self(v::player_weapon).Set(w, -1);
        Self(v::weapon_last_fired).Set(w, 0);
      }
      for (size_t i = 0; i < held.size(); ++i) Self(v::player_weapon).Set(static_cast<int32_t>(i), held[i]);
      Self(v::player_weapons) = static_cast<double>(held.size());
      Self(v::iamdead) = 0;
      Self(v::fire_handling) = 0;
    });
    return p;
  }
  // Reading past the five configured weapons needs a larger `n`, as the forced test does to see
  // weapon 6.
  std::vector<double> Row(CInstance* p, v::Instance array, int32_t n = 5) {
    std::vector<double> out;
    As(p, [&] {
      for (int32_t i = 0; i < n; ++i) out.push_back(Self(array)[i].Real());
    });
    return out;
  }
};

// The result tells whether the weapon was already held, not whether rounds were added: an
// unlimited weapon with 2 shots left returns 1 and stays at 2, while on its last shot it gets a
// clip, 1 + 10 = 11. Each slot holding the weapon adds one clip, so two copies of weapon 2 turn 3
// rounds into 3 + 2 * 3 = 9. Weapon 5 equals weapons_max and is refused.
TEST_F(CombatGrants, OneClipPerGrant) {
  const struct {
    const char* what;
    std::vector<double> held, rounds;
    double weapon, result;
    std::vector<double> heldAfter, roundsAfter;
  } cases[] = {
      {"unlimited on its last shot", {0}, {1, 0, 0, 0, 0}, 0, 1, {0, -1, -1, -1, -1}, {11, 0, 0, 0, 0}},
      {"unlimited with shots left", {0}, {2, 0, 0, 0, 0}, 0, 1, {0, -1, -1, -1, -1}, {2, 0, 0, 0, 0}},
      {"a new weapon is appended", {0}, {5, 0, 0, 0, 0}, 2, 0, {0, 2, -1, -1, -1}, {5, 0, 3, 0, 0}},
      {"a held weapon gets a clip", {0, 2}, {5, 0, 3, 0, 0}, 2, 1, {0, 2, -1, -1, -1}, {5, 0, 6, 0, 0}},
      {"every held copy counts", {0, 2, 2}, {5, 0, 3, 0, 0}, 2, 1, {0, 2, 2, -1, -1}, {5, 0, 9, 0, 0}},
      {"out of range", {0}, {5, 0, 0, 0, 0}, 5, 0, {0, -1, -1, -1, -1}, {5, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    CInstance* p = Player(c.held, c.rounds);
    EXPECT_EQ(Run(Add_Weapon_Or_Ammo, {p->id, c.weapon}), Value(c.result)) << c.what;
    EXPECT_EQ(Row(p, v::player_weapon), c.heldAfter) << c.what;
    EXPECT_EQ(Row(p, v::weapon_available_rounds), c.roundsAfter) << c.what;
  }
}

TEST_F(CombatGrants, ForcedAmountsAndTheirEdges) {
  CInstance* p = Player({0}, {5, 0, 0, 0, 0});
  EXPECT_EQ(Run(Add_Weapon_Or_Ammo_Forced_Amount, {p->id, 3, 0}), Value(0));  // appended even with 0
  // The call before put weapon 3 in a slot with 0 rounds, so this one finds it held and adds 7 to
  // that 0.
  EXPECT_EQ(Run(Add_Weapon_Or_Ammo_Forced_Amount, {p->id, 3, 7}), Value(1));
  // The script leaves its result in `added` on the calling instance as well, not on the player.
  EXPECT_EQ(Var(self, v::added), Value(1));
  EXPECT_EQ(Run(Add_Weapon_Or_Ammo_Forced_Amount, {p->id, 0, 50}), Value(1));  // unlimited with 5 left
  EXPECT_EQ(Run(Add_Weapon_Or_Ammo_Forced_Amount, {p->id, 6, 4}), Value(0));   // no range test
  EXPECT_EQ(Row(p, v::player_weapon), (std::vector<double>{0, 3, 6, -1, -1}));
  // Weapon 0 keeps its 5 because the 50 were not added. Writing weapon 6 lengthened the rounds
  // array, and the skipped entry 5 reads as 0.
  EXPECT_EQ(Row(p, v::weapon_available_rounds, 7), (std::vector<double>{5, 0, 0, 7, 0, 0, 4}));
  EXPECT_EQ(Var(p, v::player_weapons), Value(3));
  // A negative weapon number changes nothing.
  EXPECT_EQ(Run(Add_Weapon_Or_Ammo_Forced_Amount, {p->id, -1, 4}), Value(0));
  EXPECT_EQ(Var(p, v::player_weapons), Value(3));
  EXPECT_EQ(Var(self, v::added), Value(0));
}

TEST_F(CombatGrants, WipeTakesLimitedWeaponsOnly) {
  CInstance* p = Player({0, 3, 4}, {1, 0, 0, 6, 8});
  Run(Ammo_Wipe, {p->id});
  EXPECT_EQ(Row(p, v::weapon_available_rounds), (std::vector<double>{1, 0, 0, 0, 0}));
  EXPECT_EQ(Row(p, v::player_weapon), (std::vector<double>{0, -1, -1, -1, -1}));
  // Wiping empties slots without lowering the count: it stays 3 although one slot is still filled,
  // so the count can't be taken as the number of weapons held.
  EXPECT_EQ(Var(p, v::player_weapons), Value(3));
}

TEST_F(CombatGrants, FullHandOverCapsTheAmmunition) {
  CInstance* p = Player({0}, {1, 0, 0, 0, 0});
  // A fixed clock lets the time stored for weapon 2 be compared exactly.
  ClockMs() = 123456;
  // 8 rounds are offered and 5 arrive. The cap is not the clip, which is 3 for weapon 2 here. 37
  // and 25 are the whole part and the hundredths of 37.25, and the 0 before the last argument
  // selects the full hand-over.
  Run(Fired_Set, {p->id, 2, 8, -1, 37.25, 37, 25, 400, 300, 0, 77});
  As(p, [] {
    EXPECT_EQ(Self(v::do_fire), Value(1));
    EXPECT_EQ(Self(v::do_fire_ammo), Value(5));
    EXPECT_EQ(Self(v::do_fire_temp_id), Value(77));
    EXPECT_EQ(Self(v::do_fire_weapon), Value(2));
    EXPECT_EQ(Self(v::do_fire_facing), Value(-1));
    EXPECT_EQ(Self(v::do_fire_angle), Value(37.25));
    EXPECT_EQ(Self(v::do_fire_pang_orig1), Value(37));
    EXPECT_EQ(Self(v::do_fire_pang_orig2), Value(25));
    EXPECT_EQ(Self(v::do_fire_fx), Value(400));
    EXPECT_EQ(Self(v::do_fire_fy), Value(300));
    EXPECT_EQ(Self(v::weapon_last_fired)[2], Value(123456));
  });
  Run(Fired_Set, {p->id, 3, 3, 1, 0, 0, 0, 0, 0, 0, 78});
  EXPECT_EQ(Var(p, v::do_fire_ammo), Value(3));
}

TEST_F(CombatGrants, ShortHandOverCarriesOnlyTheWeapon) {
  CInstance* p = Player({0}, {1, 0, 0, 0, 0});
  Run(Fired_Set, {p->id, 2, 3, -1, 10, 10, 0, 400, 300, 0, 77});
  // Lowered by hand so that the second hand-over can be seen raising it again.
  As(p, [] { Self(v::do_fire) = 0; });
  // The 1 before the last argument selects the short form. The zeros around it would overwrite the
  // ammo of 3, the facing of -1 and the temporary id 77 if the script copied them.
  Run(Fired_Set, {p->id, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  As(p, [] {
    EXPECT_EQ(Self(v::do_fire), Value(1));
    EXPECT_EQ(Self(v::do_fire_ammo_type), Value(1));
    EXPECT_EQ(Self(v::do_fire_weapon), Value(4));
    EXPECT_EQ(Self(v::do_fire_temp_id), Value(77));
    EXPECT_EQ(Self(v::do_fire_ammo), Value(3));
    EXPECT_EQ(Self(v::do_fire_facing), Value(-1));
    EXPECT_EQ(Self(v::do_fire_fx), Value(400));
  });
}

TEST_F(CombatGrants, DeadOrBusyPlayersDropTheHandOver) {
  for (v::Instance flag : {v::iamdead, v::fire_handling}) {
    CInstance* p = Player({0}, {1, 0, 0, 0, 0});
    As(p, [&] { Self(flag) = 1; });
    Run(Fired_Set, {p->id, 2, 3, 1, 0, 0, 0, 0, 0, 0, 9});
    // Player never sets do_fire, so finding it still undefined shows that the script returned
    // before writing anything.
    EXPECT_TRUE(Var(p, v::do_fire).IsUndefined());
    EXPECT_EQ(Row(p, v::weapon_last_fired), (std::vector<double>{0, 0, 0, 0, 0}));
  }
  // Nothing is compared here; the call only has to return when no instance has the id.
  Run(Fired_Set, {999999, 2, 3, 1, 0, 0, 0, 0, 0, 0, 9});  // a player that is gone
}

TEST_F(CombatGrants, ElectricHitRaisesTheFlag) {
  CInstance* p = Player({0}, {1, 0, 0, 0, 0});
  Run(Hit_By_Electric, {p->id});
  EXPECT_EQ(Var(p, v::hit_by_electric), Value(1));
  Run(Hit_By_Electric, {999999});
}

}  // namespace
}  // namespace gametest
