// Projectile and hit-scan shot checks against the players' hit boxes.
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game_fixture.h"

namespace gametest {
namespace {

struct Point {
  double x, y;
};

class PlayerHits : public GameTest {
 protected:
  // A standing player whose boxes are stacked about (x, y): forehead (flat
  // top at y - 45), lower head, body, legs; bounding rectangle 40 px around.
  CInstance* AddPlayer(double x, double y, double myId) {
    int32_t id = 0;
    As(self, [&] { id = InstanceCreate(x, y, obj::obj_player); });
    CInstance* p = InstanceOf(id);
    const std::vector<std::vector<Point>> rows = {
        {{x - 10, y - 45}, {x + 10, y - 45}, {x + 10, y - 35}, {x, y - 30}, {x - 10, y - 35}},
        {{x - 10, y - 35}, {x + 10, y - 35}, {x + 10, y - 15}, {x - 10, y - 15}},
        {{x - 15, y - 15}, {x + 15, y - 15}, {x + 15, y + 40}, {x - 15, y + 40}},
        {{x - 15, y + 40}, {x + 15, y + 40}, {x + 20, y + 90}, {x - 20, y + 90}},
    };
    As(p, [&] {
      for (int32_t r = 0; r < 4; ++r) {
        for (int32_t k = 0; k < static_cast<int32_t>(rows[r].size()); ++k) {
          Self(v::point_x).Set(r, k, rows[r][k].x);
          Self(v::point_y).Set(r, k, rows[r][k].y);
        }
      }
      Self(v::my_id) = myId;
      Self(v::iamdead) = 0;
      Self(v::borderx1) = x - 40;
      Self(v::borderx2) = x + 40;
      Self(v::bordery1) = y - 60;
      Self(v::bordery2) = y + 100;
      Self(v::fore_center_x) = x + 0.5;
      Self(v::fore_center_y) = y - 39.5;
      Self(v::lower_center_x) = x;
      Self(v::lower_center_y) = y - 25;
      Self(v::body_setup_center_x) = x + 1.5;
      Self(v::body_setup_center_y) = y;
      Self(v::body_x) = x;
      Self(v::body_y) = y + 12.5;
      Self(v::head_angle) = -10.5;
      Self(v::body_angle) = 4.4;
      Self(v::player_sprite_facing) = -1;
    });
    return p;
  }

  // A projectile box 4 px wide flying straight down, 80 px long; its long
  // sides (corners 0-1 and 2-3) are vertical.
  static std::vector<Value> FallingProjectile(double x, double y, double born = 0) {
    return {x - 2, y - 40, x - 2, y + 40, x + 2, y + 40, x + 2, y - 40, x, y, born};
  }
  // A projectile box 120 px long flying right; its long sides are horizontal.
  static std::vector<Value> FlyingProjectile(double x, double y, double born = 0) {
    return {x - 60, y - 2, x + 60, y - 2, x + 60, y + 2, x - 60, y + 2, x, y, born};
  }

  Value Ammo(const std::vector<Value>& a, double whoFired = 99, double timeAllowed = 500) {
    Value r;
    As(self, [&] {
      Self(v::who_fired) = whoFired;
      Self(v::time_allowed) = timeAllowed;
      r = Check_Player_Collision_With_Ammo({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]});
    });
    return r;
  }
  Value Shot(double x1, double y1, double x2, double y2, double whoFired = 99) {
    Value r;
    As(self, [&] {
      Self(v::who_fired) = whoFired;
      r = Check_Player_Collision_With_Bullet({x1, y1, x2, y2});
    });
    return r;
  }
  Value Mine(v::Instance var) {
    Value r;
    As(self, [&] { r = Self(var); });
    return r;
  }
  static Value Of(CInstance* p, v::Instance var) {
    Value r;
    detail::Scope scope(p, p);
    r = Self(var);
    return r;
  }
};

TEST_F(PlayerHits, ProjectileHitsTheFirstZoneInRowOrderAndRecordsThePlayer) {
  CInstance* p = AddPlayer(300, 100, 7);
  // Through the forehead and on into the body: the forehead counts.
  EXPECT_EQ(Ammo(FallingProjectile(298, 60)), Value(1));
  EXPECT_EQ(Mine(v::collision_found), Value(1));
  EXPECT_EQ(Mine(v::_hit_type), Value(0));
  EXPECT_EQ(Mine(v::_player_id), Value(7));
  EXPECT_EQ(Mine(v::_inst_id), Value(p->id));
  EXPECT_EQ(Mine(v::_cpoint_x), Value(296));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(55));
  // The snapshot, rounded halves to even.
  EXPECT_EQ(Mine(v::_fore_center_x), Value(300));
  EXPECT_EQ(Mine(v::_fore_center_y), Value(60));
  EXPECT_EQ(Mine(v::_lower_center_y), Value(75));
  EXPECT_EQ(Mine(v::_body_setup_center_x), Value(302));
  EXPECT_EQ(Mine(v::_body_x), Value(300));
  EXPECT_EQ(Mine(v::_body_y), Value(112));
  EXPECT_EQ(Mine(v::_head_angle), Value(-10));
  EXPECT_EQ(Mine(v::_body_angle), Value(4));
  EXPECT_EQ(Mine(v::_facing), Value(-1));
  EXPECT_EQ(Mine(v::_plx), Value(300));
  EXPECT_EQ(Mine(v::_ply), Value(100));
  // The arguments stay in the caller's cx1 ... ccy.
  EXPECT_EQ(Mine(v::cx1), Value(296));
  EXPECT_EQ(Mine(v::cy4), Value(20));
  EXPECT_EQ(Mine(v::ccy), Value(60));

  // Through the body and the legs: the body counts.
  EXPECT_EQ(Ammo(FallingProjectile(298, 150)), Value(1));
  EXPECT_EQ(Mine(v::_hit_type), Value(2));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(140));
}

TEST_F(PlayerHits, ProjectileMissesCarryNoHitButKeepTheLastSnapshot) {
  AddPlayer(300, 100, 7);
  ASSERT_EQ(Ammo(FallingProjectile(298, 60)), Value(1));
  struct Case {
    const char* what;
    std::vector<Value> projectile;
  } cases[] = {
      {"wholly inside the body", {295, 110, 305, 110, 305, 115, 295, 115, 300, 112, 0}},
      {"the player's box inside the projectile", {200, 0, 400, 0, 400, 300, 200, 300, 300, 100, 0}},
      // Only the short sides (corners 1-2 and 3-0) cross the body's bottom.
      {"crossing by a short side", {290, 100, 310, 100, 310, 150, 290, 150, 300, 120, 0}},
      {"far away", FallingProjectile(900, 100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ammo(c.projectile), Value(0)) << c.what;
    EXPECT_EQ(Mine(v::collision_found), Value(0)) << c.what;
    for (v::Instance var : {v::_player_id, v::_inst_id, v::_cpoint_x, v::_cpoint_y, v::_hit_type})
      EXPECT_EQ(Mine(var), Value(-1)) << c.what;
    EXPECT_EQ(Mine(v::_fore_center_y), Value(60)) << c.what;
    EXPECT_EQ(Mine(v::_facing), Value(-1)) << c.what;
  }
}

TEST_F(PlayerHits, ProjectilePositionMustLieInTheBoundingRectangle) {
  AddPlayer(300, 100, 7);  // border x 260 ... 340, y 40 ... 200
  struct Case {
    double x, y, hit;
  } cases[] = {
      {340, 120, 1},
      {340.5, 120, 0},
      {260, 120, 1},
      {259.5, 120, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Ammo(FlyingProjectile(c.x, c.y)), Value(c.hit)) << c.x << "," << c.y;
  // A border from y 120: the position on it is tested, just above it is not.
  As(self, [] { With(obj::obj_player, [] { Self(v::bordery1) = 120; }); });
  EXPECT_EQ(Ammo(FlyingProjectile(300, 120)), Value(1));
  EXPECT_EQ(Ammo(FlyingProjectile(300, 119.5)), Value(0));
}

TEST_F(PlayerHits, OwnProjectileIsHarmlessForItsSafeTime) {
  AddPlayer(300, 100, 7);
  ClockMs() = 1500;
  EXPECT_EQ(Ammo(FallingProjectile(298, 60, 1000), 7, 500), Value(0));
  ClockMs() = 1501;
  EXPECT_EQ(Ammo(FallingProjectile(298, 60, 1000), 7, 500), Value(1));
  // Anyone else's projectile hits at once.
  ClockMs() = 1000;
  EXPECT_EQ(Ammo(FallingProjectile(298, 60, 1000), 8, 500), Value(1));
}

TEST_F(PlayerHits, DeadAndUndrawnPlayersAreNeverHit) {
  CInstance* p = AddPlayer(300, 100, 7);
  As(p, [] { Self(v::iamdead) = 1; });
  EXPECT_EQ(Ammo(FallingProjectile(298, 60)), Value(0));
  EXPECT_EQ(Shot(298, 0, 298, 400), Value(0));

  // A player that has not been drawn has no boxes yet.
  int32_t fresh = 0;
  As(self, [&] { fresh = InstanceCreate(300, 100, obj::obj_player); });
  As(InstanceOf(fresh), [] {
    Self(v::my_id) = 8;
    Self(v::iamdead) = 0;
    Self(v::borderx1) = 0;
    Self(v::borderx2) = 1000;
    Self(v::bordery1) = 0;
    Self(v::bordery2) = 1000;
  });
  EXPECT_EQ(Ammo(FallingProjectile(298, 60)), Value(0));
  EXPECT_EQ(Shot(298, 0, 298, 400), Value(0));
  EXPECT_FALSE(Error_Aborting());
}

TEST_F(PlayerHits, StruckPlayerSnapsToWholePixels) {
  CInstance* p = AddPlayer(310.5, 95.25, 7);
  ASSERT_EQ(Ammo(FallingProjectile(308.5, 55.25)), Value(1));
  EXPECT_EQ(p->x, 310);
  EXPECT_EQ(p->y, 95);
  EXPECT_EQ(Mine(v::_plx), Value(310));
  EXPECT_EQ(Mine(v::_ply), Value(95));

  // A shot leaves the player where it stands.
  CInstance* q = AddPlayer(610.5, 95.25, 8);
  ASSERT_EQ(Shot(608.5, 0, 608.5, 300), Value(1));
  EXPECT_EQ(q->x, 610.5);
  EXPECT_EQ(Mine(v::_plx), Value(610));
}

TEST_F(PlayerHits, OverlappingPlayersFirstVisitedForProjectilesNearestForShots) {
  CInstance* first = AddPlayer(300, 100, 7);
  CInstance* second = AddPlayer(300, 80, 8);  // 20 px higher
  // The projectile crosses both; the one the with-statement visits first counts.
  int32_t visitedFirst = -1;
  As(self, [&] {
    With(obj::obj_player, [&] {
      if (visitedFirst < 0) visitedFirst = SelfInstance()->id;
    });
  });
  EXPECT_EQ(Ammo(FallingProjectile(298, 60)), Value(1));
  EXPECT_EQ(Mine(v::_inst_id), Value(visitedFirst));

  EXPECT_EQ(Shot(298, 0, 298, 400), Value(1));
  EXPECT_EQ(Mine(v::_inst_id), Value(second->id));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(35));
  EXPECT_EQ(Mine(v::closest).Real(), std::sqrt(2.0 * 35));
  // From below the nearest crossing is the first player's feet.
  EXPECT_EQ(Shot(300, 400, 300, 0), Value(1));
  EXPECT_EQ(Mine(v::_inst_id), Value(first->id));
  EXPECT_EQ(Mine(v::_hit_type), Value(3));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(190));
}

TEST_F(PlayerHits, ShotNeverHitsItsShooterAndRoundsTheCrossing) {
  AddPlayer(100, 245.5, 7);  // forehead top at y 200.5
  AddPlayer(101, 52.5, 8);   // forehead top at y 7.5
  EXPECT_EQ(Shot(100.5, 0, 100.5, 400, 8), Value(1));
  EXPECT_EQ(Mine(v::_player_id), Value(7));
  EXPECT_EQ(Mine(v::_cpoint_x), Value(100));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(200));
  EXPECT_EQ(Shot(101.5, 0, 101.5, 400, 7), Value(1));
  EXPECT_EQ(Mine(v::_player_id), Value(8));
  EXPECT_EQ(Mine(v::_cpoint_x), Value(102));
  EXPECT_EQ(Mine(v::_cpoint_y), Value(8));
  EXPECT_EQ(Mine(v::_hit_type), Value(0));
}

TEST_F(PlayerHits, ShotCrossingsTooFarFromTheMuzzleAreNotRecorded) {
  // |dx| + |dy| of 5.1e7 gives a distance measure above 10000.
  AddPlayer(5.1e7, 100, 7);
  EXPECT_EQ(Shot(0, 80, 6e7, 80), Value(0));
  EXPECT_EQ(Mine(v::closest), Value(10000));
  AddPlayer(4e7, 100, 8);
  EXPECT_EQ(Shot(0, 80, 6e7, 80), Value(1));
  EXPECT_EQ(Mine(v::_player_id), Value(8));
}

}  // namespace
}  // namespace gametest
