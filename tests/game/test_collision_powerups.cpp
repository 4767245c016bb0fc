// Supply parachutes claimed by shots, projectiles and explosions on the host,
// and the reliable message that tells the clients.
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/scripts.h"
#include "game_fixture.h"

namespace gametest {
namespace {

// The host has a registry row like the clients, but no message may be queued for it, so every
// claim is expected to leave two pending entries, one for 20 and one for 30.
constexpr double kHost = 1, kClientA = 20, kClientB = 30;
// These lists run in parallel: the same index in each describes one message waiting for one
// client. A list left out here would not exist on the controller when a claim appends to it.
constexpr v::Instance kPendingLists[] = {v::imp_message_id, v::imp_time_last_sent, v::imp_time_wait,
                                         v::imp_time_try,   v::imp_time_max_tries, v::imp_comp_name,
                                         v::imp_values_num, v::imp_values_array,   v::imp_confirmed};

// The test's own instance plays the shot or projectile, so the fixture gives it the firing
// player's fields. Claims look players up in two global registry lists and queue their messages in
// lists on the controller; the tests judge a claim by those lists, the packet counter and whether
// the parachute instance still exists.
class Powerups : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    As(self, [&] {
      // With the counter at 41 the first claim takes packet number 42, and a counter still at 41
      // shows that no number was used.
      Global(g::packet_max_number) = 20000;
      Global(g::last_packet_number) = 41;
      collector = InstanceCreate(500, 500, obj::obj_player);
      Global(g::cl_comp_name) = Call(bi::ds_list_create);
      Global(g::cl_instance) = Call(bi::ds_list_create);
      // Both registry lists get one entry per pass, so a player's number and its instance share an
      // index. Only client A has a living instance; the host and client B hold -1.
      for (double comp : {kHost, kClientA, kClientB}) {
        Call(bi::ds_list_add, Global(g::cl_comp_name), comp);
        Call(bi::ds_list_add, Global(g::cl_instance), comp == kClientA ? collector : -1);
      }
      controller = BareController();
      for (v::Instance list : kPendingLists) Target(controller, list) = Call(bi::ds_list_create);
      // The firing player, as the shot and projectile objects set it.
      Self(v::who_fired) = kClientA;
      // This must be the same instance as in client A's registry row, since the star is later
      // expected to carry it as its player.
      Self(v::inst_fired) = collector;
    });
  }

  // The box reaches 80 to each side, 20 above and 145 below the origin. At (300, 100) that is x
  // 220 to 380 and y 80 to 245, the numbers most tests below rely on. The fields are set after
  // creation so that they replace whatever the Create event wrote.
  int32_t AddParachute(double x, double y, double spawnId = 3, double item = 2) {
    int32_t id = 0;
    As(self, [&] { id = InstanceCreate(x, y, obj::obj_parachute); });
    As(InstanceOf(id), [&] {
      // Its Create event starts every parachute above the room; these sit
      // where the test puts them.
      SetBuiltin(bv::y, y);
      Self(v::claimed) = 0;
      Self(v::x1) = x - 80;
      Self(v::y1) = y - 20;
      Self(v::x2) = x + 80;
      Self(v::y2) = y + 145;
      Self(v::spawn_id) = spawnId;
      Self(v::item) = item;
    });
    return id;
  }

  // Entries come back in list order, which is the order of queueing: for one claim, client A and
  // then client B.
  std::vector<Value> Pending(v::Instance list) {
    Value l;
    As(self, [&] { l = Target(controller, list).Get(); });
    return ListValues(l);
  }
  // A claimed parachute is destroyed, so the lookup by id gives null. A parachute the test
  // destroys itself would look claimed too.
  bool Claimed(int32_t parachute) { return InstanceOf(parachute) == nullptr; }

  int32_t collector = 0;
  int32_t controller = 0;
};

TEST_F(Powerups, NothingHappensWithoutParachutes) {
  As(self, [&] {
    Check_Player_Collision_Bullet_With_Powerup({0, 0, 1000, 1000});
    Check_Player_Collision_Ammo_With_Powerup({100, 100});
    Check_Explosion_Collision_Ammo_With_Powerup({100, 100, 500, kClientA});
    EXPECT_EQ(Global(g::last_packet_number), Value(41));
  });
  EXPECT_TRUE(Pending(v::imp_message_id).empty());
  EXPECT_FALSE(InstanceExists(obj::obj_star));
}

TEST_F(Powerups, ClaimTurnsTheParachuteIntoAStarAndTellsEveryClient) {
  // The fractions show that the position is rounded down, not to the nearest: 300.7 becomes 300.
  // The star then stands 30 below the floored y, at 200 + 30 = 230.
  const int32_t parachute = AddParachute(300.7, 200.2, 9, 4);
  ClockMs() = 50000;
  As(self, [&] { Check_Player_Collision_Ammo_With_Powerup({300, 250}); });
  ASSERT_TRUE(Claimed(parachute));

  int32_t star = -1;
  As(self, [&] {
    With(obj::obj_star, [&] { star = SelfInstance()->id; });
    EXPECT_EQ(Global(g::last_packet_number), Value(42));
  });
  CInstance* s = InstanceOf(star);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, 300);
  EXPECT_EQ(s->y, 230);
  As(s, [&] {
    EXPECT_EQ(Self(v::type), Value(1));
    EXPECT_EQ(Self(v::who_fired), Value(kClientA));
    EXPECT_EQ(Self(v::player), Value(collector));
    EXPECT_EQ(Self(v::item), Value(4));
    // What the drop's line gives when the star arrives.
    EXPECT_EQ(Self(v::spawn_id), Value(9));
    EXPECT_EQ(Self(v::drop_x), Value(300));
  });

  // One entry per client (not the host's own row), one packet number.
  EXPECT_EQ(Pending(v::imp_comp_name), (std::vector<Value>{kClientA, kClientB}));
  EXPECT_EQ(Pending(v::imp_message_id), (std::vector<Value>{42, 42}));
  // The send time is backdated to 48999, which is 1001 ms ago against a wait of 1000, so a new
  // entry already counts as overdue.
  EXPECT_EQ(Pending(v::imp_time_last_sent), (std::vector<Value>{50000 - 1001, 50000 - 1001}));
  EXPECT_EQ(Pending(v::imp_time_wait), (std::vector<Value>{1000, 1000}));
  EXPECT_EQ(Pending(v::imp_time_try), (std::vector<Value>{0, 0}));
  EXPECT_EQ(Pending(v::imp_time_max_tries), (std::vector<Value>{5, 5}));
  EXPECT_EQ(Pending(v::imp_confirmed), (std::vector<Value>{0, 0}));
  EXPECT_EQ(Pending(v::imp_values_num), (std::vector<Value>{14, 14}));
  const Value pairs = Pending(v::imp_values_array)[0];
  // Values sit at even indexes, each followed by its buffer type. In order they include the spawn
  // id 9, the claiming player 20, the position 300 and 200, and the item 4. The y is the
  // parachute's floored one, not the star's 230.
  const std::vector<double> expected = {45, 1, 9, 1, 1, 10, kClientA, 3, 300, 3, 200, 3, 4, 1};
  ASSERT_EQ(pairs.Length(), 14);
  for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(pairs[i], Value(expected[i])) << "element " << i;
}

TEST_F(Powerups, ShotClaimsTheFirstVisitedParachuteItCrosses) {
  const int32_t near = AddParachute(300, 100);
  const int32_t far = AddParachute(800, 100);
  // The visiting order is asked for, not assumed, because the first parachute visited wins even if
  // the other is closer to the start of the shot.
  int32_t first = -1;
  As(self, [&] {
    With(obj::obj_parachute, [&] {
      if (first < 0) first = SelfInstance()->id;
    });
  });
  // Along y = 150 from x = 0: the shot crosses both boxes.
  As(self, [&] { Check_Player_Collision_Bullet_With_Powerup({0, 150, 1000, 150}); });
  EXPECT_TRUE(Claimed(first));
  EXPECT_FALSE(Claimed(first == near ? far : near));
  // Two entries mean one claim told to two clients; had both parachutes been claimed there would
  // be four.
  EXPECT_EQ(Pending(v::imp_message_id).size(), 2u);
  As(self, [&] { EXPECT_EQ(Self(v::cx2), Value(1000)); });
}

TEST_F(Powerups, ShotInsideTheBoxOrPastItClaimsNothing) {
  const int32_t parachute = AddParachute(300, 100);  // box 220 ... 380 x 80 ... 245
  As(self, [&] {
    // A shot counts only if it meets an edge of the box. This one starts and ends inside, so it
    // meets none; the next passes at y 300, below the bottom edge at 245.
    Check_Player_Collision_Bullet_With_Powerup({250, 100, 350, 200});
    Check_Player_Collision_Bullet_With_Powerup({0, 300, 1000, 300});
  });
  EXPECT_FALSE(Claimed(parachute));
  As(self, [&] { Check_Player_Collision_Bullet_With_Powerup({300, 0, 300, 80}); });  // touches the top
  EXPECT_TRUE(Claimed(parachute));
}

TEST_F(Powerups, ProjectileClaimsInsideTheBoxEdgesIncluded) {
  struct Case {
    double px, py;
    bool claims;
  } cases[] = {
      {220, 100, true}, {219, 100, false}, {300, 245, true}, {300, 246, false}, {380, 80, true}, {381, 80, false},
  };
  for (const Case& c : cases) {
    const int32_t parachute = AddParachute(300, 100);
    As(self, [&] { Check_Player_Collision_Ammo_With_Powerup({c.px, c.py}); });
    EXPECT_EQ(Claimed(parachute), c.claims) << c.px << "," << c.py;
    // An unclaimed parachute must go before the next row, or the next point could claim this one
    // and leave the new one standing.
    if (!c.claims) As(InstanceOf(parachute), [] { InstanceDestroy(); });
  }
}

// Each of the three calls would claim this parachute if the flag were 0: the line at y 150 crosses
// the box, the point (300, 150) lies in it, and the explosion is centred 62 below the origin, at
// distance 0.
TEST_F(Powerups, ClaimedParachutesArePassedOver) {
  const int32_t parachute = AddParachute(300, 100);
  As(InstanceOf(parachute), [] { Self(v::claimed) = 1; });
  As(self, [&] {
    Check_Player_Collision_Bullet_With_Powerup({0, 150, 1000, 150});
    Check_Player_Collision_Ammo_With_Powerup({300, 150});
    Check_Explosion_Collision_Ammo_With_Powerup({300, 162, 50, kClientA});
  });
  EXPECT_FALSE(Claimed(parachute));
  EXPECT_TRUE(Pending(v::imp_message_id).empty());
}

// Distance is measured from a point 62 below the origin. With r = 40 the reach is 70, so an
// explosion at y 232 still claims and one at 232.5 does not. The miss comes first because a hit
// would remove the parachute.
TEST_F(Powerups, ExplosionReachesRadiusPlusThirtyBelowTheOrigin) {
  const double r = 40;
  const int32_t outside = AddParachute(300, 100);
  As(self, [&] { Check_Explosion_Collision_Ammo_With_Powerup({300, 100 + 62 + r + 30 + 0.5, r, kClientA}); });
  EXPECT_FALSE(Claimed(outside));
  As(self, [&] { Check_Explosion_Collision_Ammo_With_Powerup({300, 100 + 62 + r + 30, r, kClientA}); });
  EXPECT_TRUE(Claimed(outside));
  const Value star = Pending(v::imp_values_array)[0];
  EXPECT_EQ(star[6], Value(kClientA));
}

TEST_F(Powerups, ExplosionOfAnUnknownOrVanishedPlayerClaimsNothing) {
  const int32_t parachute = AddParachute(300, 100);
  // The explosion sits exactly on the measuring point, so distance can't be why nothing is
  // claimed; only the player number decides.
  const auto explode = [&](double comp) {
    As(self, [&] { Check_Explosion_Collision_Ammo_With_Powerup({300, 162, 50, comp}); });
  };
  explode(77);  // not in the registry
  EXPECT_FALSE(Claimed(parachute));
  As(InstanceOf(parachute), [] { EXPECT_LE(Self(v::clby).Real(), 0); });
  // The registry row for client A stays and now names an instance that no longer exists, a
  // different case from a number with no row.
  As(InstanceOf(collector), [] { InstanceDestroy(); });
  explode(kClientA);  // its player instance is gone
  EXPECT_FALSE(Claimed(parachute));
  As(InstanceOf(parachute), [] {
    EXPECT_LE(Self(v::clby).Real(), 0);
    // A refused claim must leave the flag at 0, otherwise the parachute would be passed over by
    // every later claim.
    EXPECT_EQ(Self(v::claimed), Value(0));
  });
  EXPECT_TRUE(Pending(v::imp_message_id).empty());
}

TEST_F(Powerups, ParachuteAboveTheRoomSendsNoWrappedCoordinate) {
  AddParachute(300, -50.5);
  As(self, [&] { Check_Player_Collision_Ammo_With_Powerup({300, 0}); });
  const Value pairs = Pending(v::imp_values_array)[0];
  // Index 10 is the y value. The floored y is -51, and a negative coordinate goes out as 0. The
  // box spans -70.5 to 94.5, so the projectile at y 0 does hit.
  EXPECT_EQ(pairs[10], Value(0));
  // The star itself still appears where the parachute was.
  As(self, [&] { With(obj::obj_star, [] { EXPECT_EQ(Builtin(bv::y), Value(-51 + 30)); }); });
}

// ---- the network helpers the claims use ----

TEST_F(Powerups, PairListsEndAtTheFirstZeroBufferType) {
  // Arguments are pairs of value and buffer type, and a type of 0 ends the list. A value of 0 with
  // a real type is kept, as in 113, 1, 0, 1, while the pair 7, 1 after a zero type is dropped.
  struct Case {
    std::vector<Value> args;
    std::vector<double> expected;
  } cases[] = {
      {{60, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {60, 1, 3, 1}},
      {{113, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {113, 1, 0, 1}},
      {{125, 1, 0, 0, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {125, 1}},
      {{5, 0, 7, 1}, {}},
  };
  for (const Case& c : cases) {
    Value list;
    std::vector<Value> a = c.args;
    // The call below reads sixteen elements and the last case supplies four. Padding with zeros
    // adds only pairs of type 0, which end the list anyway.
    a.resize(16, Value(0));
    As(self, [&] {
      list = To_Array(
          {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]});
    });
    // An empty pair list carries no array.
    EXPECT_EQ(list.IsArray(), !c.expected.empty());
    // The length must match before the loop indexes the list.
    ASSERT_EQ(list.Length(), static_cast<int32_t>(c.expected.size())) << c.args[0].Text();
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(list[static_cast<int32_t>(i)], Value(c.expected[i]));
  }
}

// The maximum itself is still handed out: 19999 is followed by 20000 and then 0.
TEST_F(Powerups, PacketNumbersWrapAfterTheMaximumAndNewerStatesSupersede) {
  As(self, [&] {
    Global(g::last_packet_number) = 19999;
    EXPECT_EQ(Packet_Number_Create({}), Value(20000));
    EXPECT_EQ(Packet_Number_Create({}), Value(0));
    // A pending 62 to every client, then a 60: the 62s become obsolete.
    Important_Message_Create_To_All({7, 1000, 5, To_Array({62, 1, 0, 0})});
    Important_Message_Create_To_All({8, 1000, 5, To_Array({60, 1, 0, 0})});
    Important_Message_Create_To_All({9, 1000, 5, To_Array({45, 1, 0, 0})});
  });
  EXPECT_EQ(Pending(v::imp_message_id), (std::vector<Value>{7, 7, 8, 8, 9, 9}));
  // Superseded entries are marked confirmed and stay in the lists, so all six remain. The later 45
  // leaves the pending 60s unconfirmed.
  EXPECT_EQ(Pending(v::imp_confirmed), (std::vector<Value>{1, 1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace gametest
