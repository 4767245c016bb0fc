// Supply drops on the host: the scheduler's timing, the parachute's swing,
// fall and claim, the dead player's parcel falling onto the map's ground and
// its hand-over, and the pick-up star; with the reliable messages they queue.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/weapons/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Each of these numbers fits in the two bytes that message 101 uses for a player number.
constexpr double kHost = 10001, kClientA = 20002, kClientB = 30003;

// Fixture that plays the host with a bare controller, an empty message queue and one registry row.
// Tests run an object's event by hand through Event and move time by changing ClockMs, so a
// position or a timer moves just when a test says so.
class Supplies : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // The replacements capture nothing, so what they record goes into the function-local statics
    // behind Draws and Logged. Those outlive a test, which is why both are cleared here.
    Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue*) { ++Draws(); });
    Draws() = 0;
    Function_Rebind("show_debug_message", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      Logged().push_back(Value::Of(args[0]).Text());
      *result = MakeUndefined();
    });
    Logged().clear();
    // The drops' ends are logged only when asked for.
    setenv("VELMORANT_LOG_DROPS", "1", 1);
    // The room's size sets the limits used below: drops appear at x 200 to 2199, and a parachute
    // leaves past y 4010.
    g_WorldGame.room->width = 2400;
    g_WorldGame.room->height = 4000;
    As(self, [&] {
      Global(g::iamserver) = 1;
      Global(g::computer_name) = kHost;
      Global(g::speed_divider) = 1;
      Global(g::parcel_spawn) = 0;
      controller = BareController();
      Target(controller, v::iudp) = Global(g::udp_socket);
      for (v::Instance list : kPendingLists) Target(controller, list) = Call(bi::ds_list_create);
    });
    // The registry has to be set up before the first row goes in. The host's row added next counts
    // as a player, so a test that registers one client has two and gets the drop delay for two.
    Run(Client_Lists);
    Register(kHost);  // the host's own row comes first
  }
  static int& Draws() {
    static int n = 0;
    return n;
  }
  // The debug lines written so far.
  static std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
  }

  // A registered player with its own copy's number, at (x, y).
  int32_t AddPlayer(double computer, double x, double y) {
    int32_t id = 0;
    As(self, [&] {
      id = InstanceCreate(x, y, obj::obj_player);
      Target(id, v::my_id) = computer;
      Target(id, v::iamdead) = 0;
      Target(id, v::life) = 50;
    });
    // The host got its row in SetUp, so it is not registered again. A second row would raise the
    // player count that the drop delay depends on.
    if (computer != kHost) Register(computer);
    As(self, [&] {
      // The registry row is made without an instance id, so the row is looked up by computer
      // number once it exists and the id is written into it. Doing this before Register would find
      // no row for a new client.
      const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), computer);
      Call(bi::ds_list_replace, Global(g::cl_instance), row, id);
    });
    return id;
  }
  // A registry row; clients' datagrams go to the sink.
  void Register(double computer) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", sink.port(), "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }

  template <class F>
  void Event(int32_t id, F event) {
    // The instance is passed as both self and other, as the frame loop in the last test also does.
    As(InstanceOf(id), [&] { event(SelfInstance(), SelfInstance()); });
  }
  Value Var(int32_t id, v::Instance var) {
    Value out;
    As(InstanceOf(id), [&] { out = Self(var); });
    return out;
  }
  std::vector<int32_t> All(int object) {
    std::vector<int32_t> ids;
    // The ids are copied out before the caller acts on them, so a loop over the result may destroy
    // or create instances. They come in the order With visits them, which need not be the order of
    // creation.
    As(self, [&] { With(object, [&] { ids.push_back(SelfInstance()->id); }); });
    return ids;
  }

  // The star of drop `spawnId`, shot down at (x, y) by client A, on its way
  // to A's `player`.
  int32_t ShotStar(double x, double y, int32_t player, double item, double spawnId) {
    // Type 1 marks a star that flies to its player before paying out; a star left by a touch claim
    // has type 0. The spawn_id and drop_x set here turn up in the line logged when the drop ends.
    int32_t star = 0;
    As(self, [&] { star = InstanceCreate(x, y, obj::obj_star); });
    As(InstanceOf(star), [&] {
      Self(v::type) = 1;
      Self(v::item) = item;
      Self(v::who_fired) = kClientA;
      Self(v::player) = player;
      Self(v::spawn_id) = spawnId;
      Self(v::drop_x) = x;
    });
    return star;
  }

  // The queued reliable messages: recipient and the pair list of each.
  struct Queued {
    Value to;
    // A flat list in which each value is followed by a code that goes with it. The message type is
    // thus at index 0 and the first value after it at index 2: {46, 1, 6, 1, ...} is message 46
    // carrying item 6.
    std::vector<double> pairs;
  };
  // Reads the controller's two parallel lists, where the same index means the same message, and
  // removes nothing. Messages therefore pile up over a test; one that counts them per case must
  // clear the lists or look at the last entry.
  std::vector<Queued> Pending() {
    std::vector<Queued> out;
    As(self, [&] {
      const std::vector<Value> to = ListValues(Target(controller, v::imp_comp_name).Get());
      const std::vector<Value> arrays = ListValues(Target(controller, v::imp_values_array).Get());
      for (size_t i = 0; i < to.size(); ++i) {
        Queued q{to[i], {}};
        for (int32_t k = 0; k < arrays[i].Length(); ++k) q.pairs.push_back(arrays[i][k].Real());
        out.push_back(q);
      }
    });
    return out;
  }
  std::vector<Queued> PendingOfType(double type) {
    std::vector<Queued> out;
    for (const Queued& q : Pending()) {
      if (!q.pairs.empty() && q.pairs[0] == type) out.push_back(q);
    }
    return out;
  }

  static constexpr v::Instance kPendingLists[] = {v::imp_message_id, v::imp_time_last_sent, v::imp_time_wait,
                                                  v::imp_time_try,   v::imp_time_max_tries, v::imp_comp_name,
                                                  v::imp_values_num, v::imp_values_array,   v::imp_confirmed};
  int32_t controller = 0;
  UdpSink sink;
};

// ---- scheduler ----

TEST_F(Supplies, DropDelayFollowsTheNumberOfRegisteredPlayers) {
  // The delay is 3400 ms less 400 for each registered player, but never under 1000. Six players
  // reach that floor exactly (3400 - 2400), and nine, which would give -200, stay on it.
  const struct {
    int players;
    double delay;
  } cases[] = {{0, 3400}, {1, 3000}, {2, 2600}, {6, 1000}, {9, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    // The cases share one world, so the last case's parachute and scheduler have to go: a leftover
    // parachute would fail the empty checks below.
    for (int32_t p : All(obj::obj_parachute)) As(InstanceOf(p), [] { InstanceDestroy(); });
    for (int32_t s : All(obj::obj_parachute_spawn)) As(InstanceOf(s), [] { InstanceDestroy(); });
    // This also drops the host's row from SetUp, so the first case really runs with nobody
    // registered.
    Run(Client_Lists);
    // The weapon count comes from a player instance, registered or not.
    if (All(obj::obj_player).empty()) As(self, [] { InstanceCreate(0, 0, obj::obj_player); });
    for (int i = 0; i < c.players; ++i) Register(40000 + i);

    int32_t scheduler = 0;
    As(self, [&] { scheduler = InstanceCreate(0, 0, obj::obj_parachute_spawn); });
    // The first event starts the wait and the limit is inclusive. With two players that means no
    // drop at 102599 and one at 102600.
    ClockMs() = 100000;
    Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
    EXPECT_TRUE(All(obj::obj_parachute).empty()) << "never in the first frame";
    ClockMs() += static_cast<int64_t>(c.delay) - 1;
    Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
    EXPECT_TRUE(All(obj::obj_parachute).empty());
    ClockMs() += 1;
    Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
    EXPECT_EQ(All(obj::obj_parachute).size(), 1u);
  }
}

TEST_F(Supplies, EachDropIsAnnouncedAndCarriesAValidItemSpeedAndPlace) {
  AddPlayer(kHost, 0, 0);
  Register(kClientA);
  As(self, [] { Call(bi::random_set_seed, 7); });
  int32_t scheduler = 0;
  As(self, [&] { scheduler = InstanceCreate(0, 0, obj::obj_parachute_spawn); });
  const double width = g_WorldGame.room->width;
  ClockMs() = 100000;
  Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
  Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
  // The number is set after two passes at the same clock time, during which no drop falls due. The
  // next three drops then take 248, 249 and 0.
  As(InstanceOf(scheduler), [] { Self(v::spawn_on) = 248; });
  for (int i = 0; i < 40; ++i) {
    // A long frame still makes one drop, and the next waits a full delay.
    ClockMs() += 9000;
    // With the host and one client registered the delay is 2600 ms, so 9000 ms would hold three of
    // them. Forty passes must still give 40 drops, not 120.
    Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
  }
  std::vector<int32_t> drops = All(obj::obj_parachute);
  std::sort(drops.begin(), drops.end());  // in the order they were made
  ASSERT_EQ(drops.size(), 40u);
  std::vector<double> numbers;
  for (int32_t d : drops) {
    const double item = Var(d, v::item).Real(), speed = Var(d, v::drop_speed).Real();
    EXPECT_TRUE(item >= 1 && item <= 6) << item;
    EXPECT_TRUE(speed >= 8 && speed <= 17 && speed == std::floor(speed)) << speed;
    const double x = InstanceOf(d)->x;
    // For the 2400 wide room this is a whole number from 200 to 2199, which keeps a drop 200 px
    // away from either side.
    EXPECT_TRUE(x >= 200 && x <= width - 201 && x == std::floor(x)) << x;
    EXPECT_EQ(InstanceOf(d)->y, -100);
    numbers.push_back(Var(d, v::spawn_id).Real());
  }
  EXPECT_EQ(numbers[0], 248);
  EXPECT_EQ(numbers[1], 249);
  EXPECT_EQ(numbers[2], 0) << "drop numbers wrap at 250";
  // Message 44 for the client: number, item, speed, x.
  const std::vector<Queued> spawns = PendingOfType(44);
  // Two players are registered but there is one message for each drop, because the host does not
  // send to its own row.
  ASSERT_EQ(spawns.size(), 40u);
  EXPECT_EQ(spawns[0].to, Value(kClientA));
  EXPECT_EQ(spawns[0].pairs, (std::vector<double>{44, 1, 248, 1, Var(drops[0], v::item).Real(), 1,
                                                  Var(drops[0], v::drop_speed).Real(), 1, InstanceOf(drops[0])->x, 3}));
}

TEST_F(Supplies, RocketsOnlyGamesDropRocketLaunchersAndHealth) {
  AddPlayer(kHost, 0, 0);
  As(self, [] { Call(bi::random_set_seed, 3); });
  Target(controller, v::game_rockets) = 1;
  int32_t scheduler = 0;
  As(self, [&] { scheduler = InstanceCreate(0, 0, obj::obj_parachute_spawn); });
  ClockMs() = 100000;
  Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
  int rockets = 0, health = 0;
  for (int i = 0; i < 200; ++i) {
    // Only the host is registered, so the delay is 3000 ms and each pass of 3400 ms makes a new
    // drop.
    ClockMs() += 3400;
    Event(scheduler, ksc_Object_obj_parachute_spawn_Step_0);
    // The scheduler keeps the item of its latest drop, so the choice can be read here without
    // finding the parachute.
    const double item = Var(scheduler, v::item).Real();
    ASSERT_TRUE(item == 2 || item == weapon::kHealth) << item;
    (item == 2 ? rockets : health)++;
  }
  // Together the two limits allow 21 to 66 health drops out of 200: with 67 there would be 133
  // launchers, which is not more than 134. The fixed seed makes the result repeatable.
  EXPECT_GT(rockets, 2 * health);
  EXPECT_GT(health, 20);
}

// ---- parachute ----

TEST_F(Supplies, ParachuteStartsAboveTheRoomAndSwingsAndSlowsAsItFalls) {
  // The player stands far outside the claim box, so nothing can end the fall early.
  AddPlayer(kHost, 5000, 5000);
  int32_t p = 0;
  As(self, [&] { p = InstanceCreate(400, 300, obj::obj_parachute); });
  As(InstanceOf(p), [] {
    Self(v::item) = 2;
    Self(v::drop_speed) = 17;
  });
  // The creation event overrides the height of 300 passed in; a start elsewhere needs force_y.
  EXPECT_EQ(InstanceOf(p)->y, -100);
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_EQ(InstanceOf(p)->y, -100) << "the first pass only sets up";
  EXPECT_EQ(Draws(), 0);
  Event(p, ksc_Object_obj_parachute_Draw_0);
  // The second pass moves by the full starting speed: -100 + 17 = -83.
  EXPECT_EQ(InstanceOf(p)->y, -83);
  EXPECT_NEAR(Var(p, v::rotate_on).Real(), 2.4, 1e-9);
  EXPECT_EQ(Draws(), 4);
  double lowest = 0, highest = 0;
  // With the pass above this makes 150 moves, enough for the swing to reach both of its ends and
  // for the speed to come down from 17 to its lower limit of 8.
  for (int i = 1; i < 150; ++i) {
    Event(p, ksc_Object_obj_parachute_Draw_0);
    lowest = std::min(lowest, Var(p, v::rotate_on).Real());
    highest = std::max(highest, Var(p, v::rotate_on).Real());
  }
  EXPECT_NEAR(Var(p, v::drop_speed).Real(), 8, 0.06);
  EXPECT_NEAR(highest, 30, 1e-6);
  EXPECT_NEAR(lowest, -30, 1e-6);
  const double speed = Var(p, v::drop_speed).Real();
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_EQ(Var(p, v::drop_speed).Real(), speed) << "no slower than 8";
  EXPECT_TRUE(PendingOfType(45).empty());
}

TEST_F(Supplies, ParachuteGivenAHeightStartsThereAndLeavesTheRoomSilently) {
  AddPlayer(kHost, 5000, 5000);
  int32_t p = 0;
  As(self, [&] { p = InstanceCreate(400, 0, obj::obj_parachute); });
  As(InstanceOf(p), [] {
    Self(v::item) = 2;
    Self(v::drop_speed) = 8;
    // The height is taken over in the first pass, which does not move the parachute yet. It is at
    // 350 after that pass and at 358 after the next.
    Self(v::force_y) = 350;
  });
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_EQ(InstanceOf(p)->y, 350);
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_EQ(InstanceOf(p)->y, 358);
  // In this room max_y is 4010, so the parachute is put at 4002. One pass brings it to 4010, where
  // it stays, and the next to 4018, where it is removed.
  As(InstanceOf(p), [] { SetBuiltin(bv::y, Self(v::max_y).Real() - 8); });
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_NE(InstanceOf(p), nullptr) << "exactly at room height + 10 it stays";
  Event(p, ksc_Object_obj_parachute_Draw_0);
  EXPECT_EQ(InstanceOf(p), nullptr);
  EXPECT_TRUE(Pending().empty());
}

// Claims of a parachute at (1000, 1000), once the 40 ms test gate opens.
TEST_F(Supplies, ParachuteClaimBoxEdgesAndDeadPlayers) {
  // Offsets are the player's position minus the parachute's. The box reaches 120 px to either
  // side, 80 up and 205 down, edges included; the cases lie on an edge or one pixel beyond it. The
  // last puts a dead player right on the parachute, which must not count.
  const struct {
    double dx, dy;
    bool dead, claims;
  } cases[] = {{-120, 205, false, true}, {120, -80, false, true}, {-121, 0, false, false},
               {0, 206, false, false},   {0, -81, false, false},  {0, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.dead ? " dead" : ""));
    const int32_t player = AddPlayer(kClientA, 1000 + c.dx, 1000 + c.dy);
    Target(player, v::iamdead) = c.dead ? 1 : 0;
    int32_t p = 0;
    As(self, [&] { p = InstanceCreate(1000, 0, obj::obj_parachute); });
    As(InstanceOf(p), [] {
      Self(v::item) = 3;
      // A speed of 0 holds the parachute at y 1000 over the three passes, so the offsets in the
      // table are exactly the distances tested.
      Self(v::drop_speed) = 0;
      Self(v::force_y) = 1000;
    });
    Event(p, ksc_Object_obj_parachute_Draw_0);
    Event(p, ksc_Object_obj_parachute_Draw_0);
    EXPECT_NE(InstanceOf(p), nullptr) << "no test before 40 ms";
    ClockMs() += 41;
    Event(p, ksc_Object_obj_parachute_Draw_0);
    EXPECT_EQ(InstanceOf(p) == nullptr, c.claims);
    // An unclaimed parachute and the player are removed, so that neither can take part in the next
    // case.
    if (InstanceOf(p)) As(InstanceOf(p), [] { InstanceDestroy(); });
    As(InstanceOf(player), [] { InstanceDestroy(); });
  }
}

TEST_F(Supplies, ClientTakesHealthAndCrossbowParachutes) {
  // The first client stands about 99 px below the parachute, inside its box, and the second 1500
  // px to the side. Both must hear that the drop is gone (45), but just the first gets the grant
  // (46).
  const int32_t first = AddPlayer(kClientA, 500, 600);
  AddPlayer(kClientB, 2000, 600);
  const struct {
    // Health adds 30 and stops at 100, so 80 becomes 100 and not 110. A crossbow leaves life
    // alone.
    double item, lifeBefore, lifeAfter;
  } cases[] = {
      {weapon::kHealth, 50, 80}, {weapon::kHealth, 80, 100}, {weapon::kHealth, 100, 100}, {weapon::kCrossbow, 50, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    As(InstanceOf(first), [&] {
      Self(v::life) = c.lifeBefore;
      // A part-used clip and a cleared reload value make the refill visible: taking the crossbow
      // must fill the clip and set the reload value to 1.
      Self(v::weapon_available_rounds).Set(weapon::kCrossbow, 3);
      Self(v::weapon_reload).Set(weapon::kCrossbow, 0);
    });
    As(self, [] {
      // Empties the two lists that Pending reads, so the counts below cover this case alone.
      Call(bi::ds_list_clear, Target(velmorant::res::object::obj_init_level, v::imp_comp_name).Get());
      Call(bi::ds_list_clear, Target(velmorant::res::object::obj_init_level, v::imp_values_array).Get());
    });
    int32_t p = 0;
    // The fractions in x and y check that positions are cut to whole numbers, not rounded: 500.6
    // and 500.7 are both sent as 500.
    As(self, [&] { p = InstanceCreate(500.6, 0, obj::obj_parachute); });
    As(InstanceOf(p), [&] {
      Self(v::item) = c.item;
      Self(v::spawn_id) = 77;
      Self(v::drop_speed) = 0;
      Self(v::force_y) = 500.7;
    });
    Event(p, ksc_Object_obj_parachute_Draw_0);
    ClockMs() += 41;
    Event(p, ksc_Object_obj_parachute_Draw_0);
    ASSERT_EQ(InstanceOf(p), nullptr);
    EXPECT_EQ(Var(first, v::life).Real(), c.lifeAfter);
    // Only the claimer's copy is told what it got, with its new life.
    const std::vector<Queued> grant = PendingOfType(46);
    ASSERT_EQ(grant.size(), 1u);
    EXPECT_EQ(grant[0].to, Value(kClientA));
    EXPECT_EQ(grant[0].pairs, (std::vector<double>{46, 1, c.item, 1, 500, 3, 500, 3, c.lifeAfter, 1}));
    const std::vector<Queued> gone = PendingOfType(45);
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0].pairs, (std::vector<double>{45, 1, 77, 1, 0, 10, kClientA, 3, 500, 3, 500, 3, c.item, 1}));
    const std::vector<int32_t> stars = All(obj::obj_star);
    ASSERT_FALSE(stars.empty());
    CInstance* star = InstanceOf(stars.back());
    EXPECT_EQ(star->x, 500);
    // The star appears 30 px below the point of the claim, 500 + 30. A claimed parcel does the
    // same: 608 + 30 = 638.
    EXPECT_EQ(star->y, 530);
    EXPECT_EQ(Var(stars.back(), v::who_claimed), Value(kClientA));
    EXPECT_EQ(Var(stars.back(), v::type), Value(0));
    if (c.item == weapon::kCrossbow) {
      As(InstanceOf(first), [&] {
        EXPECT_EQ(Self(v::weapon_available_rounds)[weapon::kCrossbow], Self(v::weapon_clip)[weapon::kCrossbow]);
        EXPECT_EQ(Self(v::weapon_reload)[weapon::kCrossbow], Value(1));
      });
    }
  }
}

// ---- parcel ----

class Parcels : public Supplies {
 protected:
  void SetUp() override {
    Supplies::SetUp();
    // A 32-px grid 40 cells each way, free but for a floor in row 20
    // (y 640 to 671).
    As(self, [] {
      for (int r = 39; r >= 0; --r) {
        // The first index is the row, and a cell holds 1 for ground and -1 for free space.
        for (int c = 39; c >= 0; --c) Global(g::collision_array).Set(r, c, r == 20 ? 1 : -1);
      }
    });
  }
  int32_t DropParcel(double x, double y, double item) {
    int32_t p = 0;
    As(self, [&] { p = InstanceCreate(x, y, obj::obj_parcel); });
    As(InstanceOf(p), [&] {
      Self(v::item) = item;
      // The -1 stands until the parcel's first step on the host, which gives it a number and
      // announces it.
      Self(v::spawn_id) = -1;
    });
    return p;
  }
};

TEST_F(Parcels, FallsFasterEachStepAndLandsOnTheGround) {
  AddPlayer(kHost, 5000, 5000);
  const int32_t p = DropParcel(300.7, 500.2, 2);
  EXPECT_EQ(InstanceOf(p)->x, 300);
  EXPECT_EQ(InstanceOf(p)->y, 500);
  Event(p, ksc_Object_obj_parcel_Draw_0);
  EXPECT_EQ(Draws(), 0) << "nothing drawn before the first step";
  std::vector<double> heights;
  for (int i = 0; i < 40 && !IsSet(Var(p, v::stopped)); ++i) {
    Event(p, ksc_Object_obj_parcel_Step_0);
    heights.push_back(InstanceOf(p)->y);
  }
  ASSERT_GE(heights.size(), 3u);
  // The first step falls 1 px and each later one 0.4 more: 1, 1.4 and 1.8 give 501, 502.4 and
  // 504.2.
  EXPECT_NEAR(heights[0], 501, 1e-4);  // positions are single precision
  EXPECT_NEAR(heights[1], 502.4, 1e-4);
  EXPECT_NEAR(heights[2], 504.2, 1e-4);
  // The bottom (y + 32) stops above the floor's top at 640.
  const double bottom = InstanceOf(p)->y + 32;
  // Carrying on at 0.4 more a step, 21 steps fall 105 px and bring the bottom to 637, and a full
  // 22nd step of 9.4 px would go through the floor. The parcel has to cover the rest in part,
  // ending at most 1 px above the ground.
  EXPECT_LT(bottom, 640);
  EXPECT_GE(bottom, 639);
  Event(p, ksc_Object_obj_parcel_Step_0);
  EXPECT_EQ(InstanceOf(p)->y + 32, bottom) << "a landed parcel never falls again";
  Event(p, ksc_Object_obj_parcel_Draw_0);
  EXPECT_EQ(Draws(), 2);
}

TEST_F(Parcels, HostNumbersAndAnnouncesEachParcelWrappingAfter255) {
  AddPlayer(kHost, 5000, 5000);
  Register(kClientA);
  As(self, [] { Global(g::parcel_spawn) = 255; });
  const int32_t a = DropParcel(100, 100, 3);
  const int32_t b = DropParcel(200, 100, 5);
  // Numbers are given in the step event, not at creation, so the order of these two calls decides
  // which parcel gets 255 and which gets 0.
  Event(a, ksc_Object_obj_parcel_Step_0);
  Event(b, ksc_Object_obj_parcel_Step_0);
  EXPECT_EQ(Var(a, v::spawn_id), Value(255));
  EXPECT_EQ(Var(b, v::spawn_id), Value(0));
  const std::vector<Queued> created = PendingOfType(104);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].pairs, (std::vector<double>{104, 1, 255, 1, 3, 1, 100, 3, 100, 3}));
}

TEST_F(Parcels, ClaimBoxEdgesAndTheFirstPlayerInOrderTakesIt) {
  // The parcel's box is 60 px to either side, 80 up and 112 down, edges included. At y 608 its
  // bottom is at 640, right on the floor, so it does not fall before the test and the offsets are
  // exact.
  const struct {
    double dx, dy;
    bool dead, claims;
  } cases[] = {{-60, 112, false, true}, {60, -80, false, true}, {-61, 0, false, false},
               {0, 113, false, false},  {0, -81, false, false}, {0, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.dead ? " dead" : ""));
    const int32_t player = AddPlayer(kClientA, 300 + c.dx, 608 + c.dy);
    Target(player, v::iamdead) = c.dead ? 1 : 0;
    const int32_t p = DropParcel(300, 608, 2);  // already resting on the floor
    // Unlike a parachute, a parcel needs no set-up pass or waiting time: its first step can
    // already hand it over.
    Event(p, ksc_Object_obj_parcel_Step_0);
    EXPECT_EQ(InstanceOf(p) == nullptr, c.claims);
    if (InstanceOf(p)) As(InstanceOf(p), [] { InstanceDestroy(); });
    As(InstanceOf(player), [] { InstanceDestroy(); });
  }
  // Two players in the box: the first in instance order takes it.
  const int32_t a = AddPlayer(kClientA, 300, 600);
  const int32_t b = AddPlayer(kClientB, 300, 600);
  int32_t first = 0;
  // The expected winner is read from the instance order itself, as neither the first nor the last
  // player created is assumed to come first.
  for (int32_t id : All(obj::obj_player)) {
    if (first == 0 && (id == a || id == b)) first = id;
  }
  const double firstNumber = Var(first, v::my_id).Real();
  const int32_t p = DropParcel(300, 608, weapon::kCrossbow);
  Event(p, ksc_Object_obj_parcel_Step_0);
  ASSERT_EQ(InstanceOf(p), nullptr);
  const std::vector<Queued> grant = PendingOfType(46);
  ASSERT_FALSE(grant.empty());
  // The cases above queued grants of their own, so the newest entry is the one to check.
  EXPECT_EQ(grant.back().to, Value(firstNumber));
  const std::vector<Queued> gone = PendingOfType(103);
  ASSERT_FALSE(gone.empty());
  // The first four entries are skipped: they hold the type and the parcel's number, and that
  // number depends on how many parcels the cases above made.
  EXPECT_EQ(std::vector<double>(gone.back().pairs.begin() + 4, gone.back().pairs.end()),
            (std::vector<double>{firstNumber, 3, 300, 3, 608, 3, weapon::kCrossbow, 1}));
  As(InstanceOf(first), [&] {
    EXPECT_EQ(Self(v::weapon_available_rounds)[weapon::kCrossbow], Self(v::weapon_clip)[weapon::kCrossbow]);
    EXPECT_EQ(Self(v::weapon_reload)[weapon::kCrossbow], Value(1));
  });
  const std::vector<int32_t> stars = All(obj::obj_star);
  ASSERT_FALSE(stars.empty());
  EXPECT_EQ(InstanceOf(stars.back())->y, 638);
}

TEST_F(Parcels, OnAClientAParcelNeverTestsOrSends) {
  As(self, [] { Global(g::iamserver) = 0; });
  // This player is 8 px above the parcel's position, well inside the box; on the host the same
  // step would hand the parcel over.
  AddPlayer(kClientA, 300, 600);
  const int32_t p = DropParcel(300, 608, 2);
  Event(p, ksc_Object_obj_parcel_Step_0);
  EXPECT_NE(InstanceOf(p), nullptr);
  EXPECT_TRUE(Pending().empty());
}

// ---- star ----

TEST_F(Supplies, TouchStarSpinsShrinksAndFadesForTenSteps) {
  AddPlayer(kHost, 5000, 5000);
  int32_t star = 0;
  As(self, [&] { star = InstanceCreate(100, 100, obj::obj_star); });
  As(InstanceOf(star), [] {
    Self(v::item) = 2;
    Self(v::who_claimed) = kClientA;
  });
  for (int step = 1; step <= 10; ++step) {
    SCOPED_TRACE(step);
    ASSERT_NE(InstanceOf(star), nullptr);
    Event(star, ksc_Object_obj_star_Step_0);
    if (step == 1) {
      // The star turns 20 degrees back each step, and -20 reads as 340.
      EXPECT_NEAR(InstanceOf(star)->image_angle, 340, 1e-4);
    }
    if (step == 7) {
      EXPECT_NEAR(Var(star, v::size).Real(), 1.8, 1e-9);
    }
    // In the tenth step alpha would reach 0 and the star is destroyed, so there is nothing left to
    // read then.
    if (step < 10) {
      EXPECT_NEAR(Var(star, v::alpha).Real(), 1 - step * 0.1, 1e-9);
    }
  }
  EXPECT_EQ(InstanceOf(star), nullptr);
  EXPECT_TRUE(All(obj::obj_powerup_text).empty()) << "the text is only for the host's own player";
}

TEST_F(Supplies, ShotStarFliesToItsPlayerAndHandsOverHealth) {
  const int32_t player = AddPlayer(kClientA, 500, 500);
  Register(kClientB);
  // Starting at 90 shows the limit again: the 30 from the star brings life to 100, not 120.
  Target(player, v::life) = 90;
  const int32_t star = ShotStar(600, 490, player, weapon::kHealth, 7);
  // The star moves 8 px a step on each axis on its own. It is level with the player after two
  // steps and then flies straight to the side.
  const std::vector<std::pair<double, double>> path = {{592, 498}, {584, 506}, {576, 506}};
  for (size_t i = 0; i < path.size(); ++i) {
    Event(star, ksc_Object_obj_star_Step_0);
    EXPECT_EQ(InstanceOf(star)->x, path[i].first) << "step " << i + 1;
    EXPECT_EQ(InstanceOf(star)->y, path[i].second) << "step " << i + 1;
  }
  // After the eighth step the star is at x 536 and nothing has been paid out. The ninth brings it
  // to 600 - 72 = 528, which counts as arrived.
  for (int step = 4; step <= 8; ++step) Event(star, ksc_Object_obj_star_Step_0);
  EXPECT_EQ(Var(star, v::kill), Value(0));
  EXPECT_EQ(Var(player, v::life).Real(), 90);
  EXPECT_TRUE(Logged().empty()) << "the drop ends when its star arrives";
  Event(star, ksc_Object_obj_star_Step_0);
  EXPECT_EQ(Var(star, v::kill), Value(1)) << "arrives in the ninth step";
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Supply drop 7 released at x 600 carrying item 6 shot down by 20002"}));
  EXPECT_EQ(InstanceOf(star)->x, 500) << "then sticks to its player";
  EXPECT_EQ(Var(player, v::life).Real(), 100);
  const std::vector<Queued> grant = PendingOfType(46);
  ASSERT_EQ(grant.size(), 1u);
  EXPECT_EQ(grant[0].to, Value(kClientA));
  // Where the star arrived, with the new life.
  EXPECT_EQ(grant[0].pairs, (std::vector<double>{46, 1, weapon::kHealth, 1, 528, 3, 506, 3, 100, 1}));
  // Client B hears the new life at once (101: u16 player, u8 life).
  bool heard = false;
  for (const Bytes& d : sink.Drain(200)) {
    // Other datagrams may reach the sink too, so length and type are checked first. The player
    // number comes low byte first: 34 + 78 * 256 = 20002.
    if (d.size() == 10 && d[6] == 101) {
      heard = true;
      EXPECT_EQ(d[7] | (d[8] << 8), static_cast<int>(kClientA));
      EXPECT_EQ(d[9], 100);
    }
  }
  EXPECT_TRUE(heard);
}

// A shot drop whose shooter leaves before its star arrives ends there, with
// nothing handed over.
TEST_F(Supplies, ShotStarOfAShooterWhoLeftEndsTheDropWithoutAReward) {
  const int32_t player = AddPlayer(kClientA, 500, 500);
  // The star starts 400 px away, about 50 steps of flight, so it is still under way when the
  // shooter goes.
  const int32_t star = ShotStar(900, 490, player, weapon::kRocketLauncher, 8);
  Event(star, ksc_Object_obj_star_Step_0);
  As(self, [&] { With(player, [] { InstanceDestroy(); }); });
  Event(star, ksc_Object_obj_star_Step_0);
  EXPECT_EQ(Logged(),
            (std::vector<std::string>{"Supply drop 8 released at x 900 carrying item 2 lost with its shooter 20002"}));
  EXPECT_TRUE(PendingOfType(46).empty());
  for (int step = 0; step < 12 && InstanceOf(star); ++step) Event(star, ksc_Object_obj_star_Step_0);
  EXPECT_EQ(InstanceOf(star), nullptr) << "it fades where it was";
  // Fading out must not log the end of the drop a second time.
  EXPECT_EQ(Logged().size(), 1u);
}

// ---- the whole round, through the objects' own events ----

// Frames as the runner runs them, for the pick-up objects: their Step
// events, then their Draw events, each found in the object's event table.
TEST_F(Supplies, FramesDropAParachuteThatAPlayerCatches) {
  As(self, [] { Call(bi::random_set_seed, 11); });
  // A drop's x is at least 200 and its box reaches 120 px sideways, so a player at x 0 cannot
  // catch it before being moved.
  const int32_t catcher = AddPlayer(kClientA, 0, 0);
  As(self, [] { InstanceCreate(0, 0, obj::obj_parachute_spawn); });
  ClockMs() = 200000;
  int frames = 0;
  auto frame = [&] {
    ClockMs() += 25;
    ++frames;
    // Step events of all four objects run before any Draw event. The scheduler works in Step while
    // the parachute falls and tests for claims in Draw.
    for (int type : {kEventStep, kEventDraw}) {
      for (int object : {obj::obj_parachute_spawn, obj::obj_parachute, obj::obj_parcel, obj::obj_star}) {
        for (int32_t id : All(object)) {
          // The id is looked up again because an earlier event in the same pass may have destroyed
          // the instance.
          if (CInstance* i = InstanceOf(id)) PerformEventOnInstance(i, i, type, 0);
        }
      }
    }
  };
  while (All(obj::obj_parachute).empty() && frames < 1000) frame();
  ASSERT_EQ(All(obj::obj_parachute).size(), 1u);
  // The host and one client registered: 2600 ms after the first frame.
  EXPECT_EQ((frames - 1) * 25, 2600);
  // The catcher waits where the parachute comes down.
  const int32_t drop = All(obj::obj_parachute)[0];
  const double item = Var(drop, v::item).Real();
  As(InstanceOf(catcher), [&] {
    SetBuiltin(bv::x, InstanceOf(drop)->x);
    // The box reaches 205 px down, so the player is in range once the parachute has fallen to y
    // 395.
    SetBuiltin(bv::y, 600);
  });
  while (InstanceOf(drop) && frames < 2000) frame();
  EXPECT_EQ(InstanceOf(drop), nullptr);
  const std::vector<Queued> grant = PendingOfType(46);
  ASSERT_EQ(grant.size(), 1u);
  EXPECT_EQ(grant[0].to, Value(kClientA));
  EXPECT_EQ(grant[0].pairs[2], item);
  // Its one line, written when it was caught.
  const std::string line = "Supply drop 0 released at x " + std::to_string(static_cast<int>(InstanceOf(catcher)->x)) +
                           " carrying item " + std::to_string(static_cast<int>(item)) + " picked up by 20002";
  EXPECT_EQ(Logged(), (std::vector<std::string>{line}));
  // The star fades out on its own.
  const std::vector<int32_t> stars = All(obj::obj_star);
  ASSERT_EQ(stars.size(), 1u);
  // The star was made during a Draw pass, so its first step comes in the next frame and ten frames
  // cover its whole fade.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(InstanceOf(stars[0]), nullptr);
}

}  // namespace
}  // namespace gametest
