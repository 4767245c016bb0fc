// Explosion rows of the one manager, each with its own emitter.
#include <cmath>
#include <vector>

#include "combat_fixture.h"
#include "game/common/resources.h"
#include "game/explosions/scripts.h"

namespace gametest {
namespace {

// Checks that explosions are kept as rows across parallel lists on a single manager instance,
// where one index in every list describes one explosion. The order here fixes the column numbers
// the tests use: 4 is the shooter, 10 the angle, 11 the emitter and 12 ex_virgin. SetUp makes the
// manager and its lists, the scripts add or delete rows, and Rows reads the lists back for
// comparison.
constexpr v::Instance kExplosionLists[] = {
    v::ex_x,      v::ex_y,       v::ex_ammo_id, v::ex_weapon,    v::ex_who_fired,    v::ex_own_explosion,
    v::ex_img_on, v::ex_on_step, v::ex_on_rad,  v::ex_first_run, v::ex_choose_angle, v::ex_emitter,
    v::ex_virgin};

class Explosions : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    TrackEmitters();
    As(self, [&] { manager = InstanceOf(InstanceCreate(0, 0, obj::obj_explosion)); });
    As(manager, [] {
      for (v::Instance list : kExplosionLists) Self(list) = Call(bi::ds_list_create);
    });
  }
  // Turns the lists into one vector per explosion. The length of ex_x sets the row count, and any
  // list of another length fails the expectation, since its entries would no longer line up.
  std::vector<std::vector<Value>> Rows() {
    std::vector<std::vector<Value>> rows;
    As(manager, [&] {
      const int32_t n = ListSize(Self(v::ex_x));
      rows.resize(n);
      for (v::Instance list : kExplosionLists) {
        EXPECT_EQ(ListSize(Self(list)), n);
        for (int32_t r = 0; r < n; ++r) rows[r].push_back(Call(bi::ds_list_find_value, Self(list), r));
      }
    });
    return rows;
  }
  int Managers() {
    int n = 0;
    As(self, [&] { With(obj::obj_explosion, [&] { ++n; }); });
    return n;
  }
  CInstance* manager = nullptr;
};

TEST_F(Explosions, RowsKeepTheirArgumentsInTableOrder) {
  // The arguments put the shooter, 300, before the weapon, 2, while the columns hold the weapon
  // first.
  Run(Explosion_Create, {10, 20, 5, 300, 2, -1});
  Run(Explosion_Create, {30, 40, 6, 400, 6, 400});
  // Both calls used the manager from SetUp instead of making their own.
  EXPECT_EQ(Managers(), 1);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  // x, y, projectile, weapon, shooter, own, frame, step, radius, first run.
  EXPECT_EQ(std::vector<Value>(rows[0].begin(), rows[0].begin() + 10),
            (std::vector<Value>{10, 20, 5, 2, 300, -1, 0, 0, 0, 1}));
  EXPECT_EQ(rows[1][4], Value(400));
  for (const auto& row : rows) {
    const double angle = row[10].Real();
    EXPECT_EQ(angle, std::floor(angle));
    EXPECT_TRUE(angle >= 0 && angle < 360);
    EXPECT_EQ(row[12], Value(1));
  }
  EXPECT_NE(rows[0][11], rows[1][11]);  // one emitter each
}

TEST_F(Explosions, DeletingARowShiftsTheOthersAndFreesOneEmitter) {
  // x and the projectile differ per row, so the rows can be told apart after a shift.
  for (double x : {1, 2, 3}) Run(Explosion_Create, {x, 0, x, 0, 2, -1});
  // Taken before the deletion, as the emitter of row 0 can't be read from the lists once its row
  // is gone.
  const auto before = Rows();
  As(manager, [] { Explosion_Delete(Args({3})); });  // one past the end
  As(manager, [] { Explosion_Delete(Args({-1})); });
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_TRUE(FreedEmitters().empty());
  As(manager, [] { Explosion_Delete(Args({0})); });
  // Whole rows are compared, so a list that was left out of the deletion would show up here.
  EXPECT_EQ(Rows(), (std::vector<std::vector<Value>>{before[1], before[2]}));
  EXPECT_EQ(FreedEmitters(), std::vector<double>{before[0][11].Real()});
}

}  // namespace
}  // namespace gametest
