// The projectile table's rows, and a shot's flight and angle folding.
#include <cmath>
#include <limits>
#include <vector>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/weapons/scripts.h"
#include "combat_fixture.h"

namespace gametest {
namespace {

// Checks the projectile table as a set of parallel lists on one ammunition instance, where the
// same position in every list makes up one row. Fire adds rows through Ammo_Create, the kill
// scripts remove or flag them, and Lengths measures all the lists at once, so a script that misses
// one shows up as an uneven length. The Flight tests leave the table alone: they set up a bare
// instance, move it step by step and compare the distances. The array below is built from the
// column definitions, so the tests go through the same columns as that list.
constexpr v::Instance kRowLists[] = {
#define PROJECTILE_COLUMN(list) list,
#include "game/weapons/projectile_columns.def"
#include "runner/world/world_lifetime.h"
#undef PROJECTILE_COLUMN
};
// The expected lengths of 52 further down are these 44 lists plus 8 corner lists. A new column
// stops the build here, and then 52 has to change as well.
static_assert(std::size(kRowLists) == 44);

class Projectiles : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    TrackEmitters();
    As(self, [&] {
      player = InstanceCreate(100, 100, obj::obj_player);
      ammo = InstanceOf(InstanceCreate(0, 0, obj::obj_global_ammo));
    });
    As(ammo, [] {
      // Every list must exist and be empty before a test starts, because Lengths asks all of them
      // for their size.
      for (v::Instance list : kRowLists) Self(list) = Call(bi::ds_list_create);
      for (int32_t k = 0; k < 4; ++k) {
        Self(v::am_point_x).Set(k, Call(bi::ds_list_create));
        Self(v::am_point_y).Set(k, Call(bi::ds_list_create));
      }
    });
  }
  // Only the values the tests vary are parameters. 12345 is the shooter, which comes back in
  // am_who_fired, and `player` is the instance whose weapon table supplies the speed.
  void Fire(double x, double weapon, double id, double facing = 1, double angle = 10) {
    Run(Ammo_Create, {x, 200, angle, facing, weapon, id, player, 12345, -1});
  }
  std::vector<Value> Column(v::Instance list) {
    std::vector<Value> out;
    As(ammo, [&] { out = ListValues(Self(list)); });
    return out;
  }
  // Every list's length: the 44 row lists, then the 8 corner lists.
  std::vector<int32_t> Lengths() {
    std::vector<int32_t> out;
    As(ammo, [&] {
      for (v::Instance list : kRowLists) out.push_back(ListSize(Self(list)));
      for (int32_t k = 0; k < 4; ++k) {
        out.push_back(ListSize(Self(v::am_point_x)[k]));
        out.push_back(ListSize(Self(v::am_point_y)[k]));
      }
    });
    return out;
  }
  int32_t player = -1;
  CInstance* ammo = nullptr;
};

TEST_F(Projectiles, OnlyFlyingWeaponsMakeRows) {
  // Weapons 1, 5 and 6 must leave all 52 lists empty, not just the ones a row is usually read
  // from.
  for (double weapon : {1, 5, 6}) Fire(0, weapon, 1);
  EXPECT_EQ(Lengths(), std::vector<int32_t>(52, 0));
  Fire(300, 2, 7, -1, 12.5);
  EXPECT_EQ(Lengths(), std::vector<int32_t>(52, 1));
  double speed = 0;
  // The expected speed is read from the player's own table, so retuning the weapon does not break
  // the test. Facing -1 then negates both that speed and the second angle, 12.5 to -12.5.
  As(InstanceOf(player), [&] { speed = Self(v::weapon_bullet_speed)[2].Real(); });
  EXPECT_EQ(Column(v::am_speed), std::vector<Value>{Value(-speed)});
  EXPECT_EQ(Column(v::am_angle2), std::vector<Value>{Value(-12.5)});
  EXPECT_EQ(Column(v::am_who_fired), std::vector<Value>{Value(12345)});
  As(ammo, [] {
    EXPECT_EQ(Self(v::point_x), Value(0));
    EXPECT_EQ(Self(v::point_y), Value(0));
  });
}

TEST_F(Projectiles, KillingARowShiftsEveryListAndFreesItsEmitters) {
  Fire(10, 0, 1);
  Fire(20, 3, 2);
  Fire(30, 4, 3);
  // Copied before the kill, since the removed row's emitter handles can't be read from the table
  // afterwards.
  const std::vector<Value> emitters = Column(v::am_emitter1), emitters2 = Column(v::am_emitter2);
  const std::vector<Value> corners = [&] {
    std::vector<Value> out;
    As(ammo, [&] { out = ListValues(Self(v::am_point_x)[0]); });
    return out;
  }();
  // The argument is a position, not an id: removing position 0 moves the rows with ids 2 and 3
  // down to 0 and 1. Positions held from before a kill are therefore stale after it.
  Run(Ammo_Kill, {0});
  EXPECT_EQ(Lengths(), std::vector<int32_t>(52, 2));
  EXPECT_EQ(Column(v::am_id), (std::vector<Value>{2, 3}));
  EXPECT_EQ(Column(v::am_x), (std::vector<Value>{20, 30}));
  EXPECT_EQ(Column(v::am_weapon), (std::vector<Value>{3, 4}));
  EXPECT_EQ(Column(v::am_emitter1), (std::vector<Value>{emitters[1], emitters[2]}));
  EXPECT_EQ(Column(v::am_emitter2), (std::vector<Value>{emitters2[1], emitters2[2]}));
  As(ammo, [&] { EXPECT_EQ(ListValues(Self(v::am_point_x)[0]), (std::vector<Value>{corners[1], corners[2]})); });
  // Both emitters of the removed row are freed, the first one before the second, and those of the
  // surviving rows are left alone.
  EXPECT_EQ(FreedEmitters(), (std::vector<double>{emitters[0].Real(), emitters2[0].Real()}));
  // A position outside the table changes nothing and frees nothing.
  Run(Ammo_Kill, {5});
  EXPECT_EQ(Lengths(), std::vector<int32_t>(52, 2));
  EXPECT_EQ(FreedEmitters().size(), 2u);
}

TEST_F(Projectiles, KillByIdFlagsTheFirstMatchingRow) {
  EXPECT_EQ(Run(Ammo_Kill_By_ID, {4}), Value(0));  // empty table
  Fire(10, 0, 4);
  Fire(20, 0, 9);
  Fire(30, 0, 9);
  // Two rows carry id 9 and only the first is flagged, giving 0, 1, 0. The row itself stays, so
  // all lists still have three entries; taking it out is the work of Ammo_Kill.
  EXPECT_EQ(Run(Ammo_Kill_By_ID, {9}), Value(1));
  As(self, [] { EXPECT_EQ(Self(v::ds_found_ammo), Value(1)); });
  EXPECT_EQ(Run(Ammo_Kill_By_ID, {8}), Value(0));
  // ds_found_ammo on the caller must fall back to 0 on a miss, or the earlier hit would still be
  // read as a match.
  As(self, [] { EXPECT_EQ(Self(v::ds_found_ammo), Value(0)); });
  EXPECT_EQ(Column(v::am_kill), (std::vector<Value>{0, 1, 0}));
  EXPECT_EQ(Lengths(), std::vector<int32_t>(52, 3));
}

class Flight : public CombatTest {
 protected:
  // Sets up a flight from (100, 50) and returns each step's (dx, dy).
  std::vector<std::pair<double, double>> Fly(double speed, double angle, int steps) {
    CInstance* shot = g_WorldGame.room->AddInstance(100, 50, -1);
    std::vector<std::pair<double, double>> moves;
    As(shot, [&] {
      // With a divider of 1 a step covers the full speed, so the expected distances are the plain
      // arguments.
      Global(g::speed_divider) = 1;
      // The last two arguments are the gravity gained per step and its limit.
      Object_Setup(Args({speed, angle, 1, 10}));
      for (int i = 0; i < steps; ++i) {
        const double x = Self(v::_x).Real(), y = Self(v::_y).Real();
        Object_Move(Args({}));
        moves.emplace_back(Self(v::_x).Real() - x, Self(v::_y).Real() - y);
      }
    });
    return moves;
  }
};

TEST_F(Flight, GravityGrowsUntilTheVerticalStepReachesItsLimit) {
  const auto moves = Fly(40, 0, 13);
  // Gravity is added after a step is taken: the first step falls 0, the second 1, and from the
  // eleventh on it stays at the limit of 10. Horizontal speed is unaffected.
  const double expectedY[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10};
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_DOUBLE_EQ(moves[i].first, 40) << i;
    EXPECT_NEAR(moves[i].second, expectedY[i], 1e-9) << i;
  }
  // A positive angle points down the screen. The first step has gathered no gravity yet, so its
  // length is the speed alone, well above the gravity limit of 10.
  const auto down = Fly(40, 90, 1);
  EXPECT_EQ(down[0].first, 0);  // the cosine of a right angle is taken as 0
  EXPECT_NEAR(down[0].second, 40, 1e-9);
}

TEST_F(Flight, TurningKeepsTheGatheredGravity) {
  CInstance* shot = g_WorldGame.room->AddInstance(0, 0, -1);
  As(shot, [] {
    Global(g::speed_divider) = 1;
    Object_Setup(Args({10, 0, 2, 100}));
    Object_Move(Args({}));
    Object_Move(Args({}));
    Object_Angle_Update(Args({180}));
    // Two moves at 2 per step have gathered 4. Changing the angle must keep that while updating
    // both the degree and the radian copy.
    EXPECT_EQ(Self(v::_grav), Value(4));
    EXPECT_EQ(Self(v::_angle_deg), Value(180));
    EXPECT_DOUBLE_EQ(Self(v::_angle_rad).Real(), M_PI);
  });
}

TEST_F(Flight, AnglesFoldIntoAHalfTurnEitherWay) {
  // The result lies above -180 and up to 180 inclusive: 180 stays, while 180.5 becomes 180.5 - 360
  // = -179.5.
  const std::pair<double, double> sendified[] = {{180, 180}, {180.5, -179.5}, {0, 0}, {190, -170}, {359, -1}};
  for (auto [in, out] : sendified) EXPECT_EQ(Run(Sendify_Angle, {in}), Value(out)) << in;
  // The same range, but for inputs several turns away: -540 needs two turns added to reach 180,
  // and -180 itself moves to 180.
  const std::pair<double, double> normalised[] = {{-180, 180}, {-540, 180}, {720, 0}, {540, 180}, {-190, 170}};
  for (const auto& [in, out] : normalised) {
    EXPECT_EQ(Run(Normalise_Angle, {in}), Value(out)) << in;
    const double expected = out;  // a lambda captures a variable, not a binding
    As(self, [&] { EXPECT_EQ(Self(v::nrmAngle), Value(expected)); });
  }
  // Angles no number of whole turns can bring back still give an answer.
  EXPECT_EQ(Run(Normalise_Angle, {1e20}).Real(), std::fmod(1e20, 360) - 360 * (std::fmod(1e20, 360) > 180));
  // Infinity has no remainder, so the answer is NaN. For 1e20 above, neighbouring doubles lie
  // 16384 apart; taking off 360 leaves the number unchanged, and a loop of subtractions would
  // never end.
  EXPECT_TRUE(std::isnan(Run(Normalise_Angle, {std::numeric_limits<double>::infinity()}).Real()));
}

}  // namespace
}  // namespace gametest
