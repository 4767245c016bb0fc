// The map controller's Draw: where the backdrop lands for view positions
// across the room, and where the radar's arrow points (or whether it shows)
// for each game type, target and distance.
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/world/object.h"
#include "runner/world/world_lifetime.h"
#include "tests/game/ui_fixture.h"

namespace {

using namespace gametest;

// The same number goes into the client list and into computer_name, which ties the listed client
// to the local player.
constexpr double kMe = 4242;
// The view can therefore scroll 4000 - 1024 = 2976 pixels across and 2242 - 650 = 1592 down.
constexpr double kRoomW = 4000, kRoomH = 2242, kViewW = 1024, kViewH = 650;

// The room is filled with instances whose variables the tests set by hand, so each test states
// what the controller's Draw works from. Draw puts its results in three places: the recorded
// calls, the radar's arrow variables and the follower's target. The tests read all three.
class MapBackdrop : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (const char* name : {"draw_background_stretched", "draw_enable_alphablend"}) Function_Rebind(name, RecordCall);
    Run(Client_Lists);
    Run(Add_Client_To_List, {kMe, "127.0.0.1", 6510, "me", 40, 0, 0, 0, 0, 0, 0, 3, 1});
    controller = InstanceOf(BareController());
    radar = g_WorldGame.room->AddInstance(0, 0, obj::obj_radar);
    follower = g_WorldGame.room->AddInstance(100, 10, obj::obj_view_follower);
    me = Bare(obj::obj_player, 1000, 1000);
    As(self, [] {
      Global(g::computer_name) = kMe;
      SetBuiltin(bv::room_width, kRoomW);
      SetBuiltin(bv::room_height, kRoomH);
      SetBuiltinAt(bv::view_wview, 0, kViewW);
      SetBuiltinAt(bv::view_hview, 0, kViewH);
    });
    As(controller, [&] {
      Game_Arrays({});
      Self(v::game_maps) = 0;
      Self(v::game_type) = 1;
      // This asks the next Draw to work the backdrop out for the current map.
      Self(v::calc_backdrop) = 1;
      Self(v::local_player) = me->id;
    });
    // The arrow starts switched on, so a test that expects it off needs the Draw to have turned it
    // off.
    As(radar, [] { Self(v::arrows_on) = 1; });
  }

  CInstance* Bare(int32_t object, double x, double y) {
    CInstance* instance = g_WorldGame.room->AddInstance(x, y, object);
    // The controller's Draw looks at this flag, so an instance added by hand needs it set before
    // it can count as alive.
    As(instance, [] { Self(v::iamdead) = 0; });
    return instance;
  }
  void View(double x, double y) {
    As(self, [&] {
      SetBuiltinAt(bv::view_xview, 0, x);
      SetBuiltinAt(bv::view_yview, 0, y);
    });
  }
  // The controller's Draw as the room's drawing runs it: through the event
  // table the package gives the object.
  void Draw() {
    Recorded().clear();
    // The check comes first, so an object without this event fails the test here instead of
    // drawing nothing.
    ASSERT_TRUE(controller->object && controller->object->HasEvent(kEventDraw, kDrawNormal));
    PerformEventOnInstance(controller, controller, kEventDraw, kDrawNormal);
  }
  Value Radar(v::Instance var) {
    Value out;
    As(radar, [&] { out = Self(var); });
    return out;
  }
  void Set(CInstance* instance, v::Instance var, const Value& value) {
    As(instance, [&] { Self(var) = value; });
  }

  CInstance* controller = nullptr;
  CInstance* radar = nullptr;
  CInstance* follower = nullptr;
  CInstance* me = nullptr;
};

TEST_F(MapBackdrop, IsDrawnOpaqueAtTwiceItsSizeAndMeetsTheViewAtTheRoomsCorners) {
  double w = 0, h = 0;
  As(self, [&] {
    w = 2 * Call(bi::background_get_width, bg::backdrop3).Real();
    h = 2 * Call(bi::background_get_height, bg::backdrop3).Real();
  });
  // The backdrop must be at least as large as the view, or no position could cover it and the
  // cases below would make no sense.
  ASSERT_GE(w, kViewW);
  ASSERT_GE(h, kViewH);
  const double maxX = kRoomW - kViewW, maxY = kRoomH - kViewH;
  struct Case {
    double vx, vy;  // view position
    double bx, by;  // backdrop's top-left corner
  } cases[] = {
      {0, 0, 0, 0},
      {maxX, maxY, maxX + kViewW - w, maxY + kViewH - h},  // bottom-right corners meet
      {maxX / 2, maxY / 4, maxX / 2 - (w - kViewW) / 2, maxY / 4 - (h - kViewH) / 4},
  };
  for (const Case& c : cases) {
    View(c.vx, c.vy);
    Draw();
    // Blending is off only round the backdrop; if it were not turned on again, whatever is drawn
    // later in the frame would lose its transparency.
    ASSERT_EQ(Recorded().size(), 3u) << "view " << c.vx << "," << c.vy;
    EXPECT_EQ(Recorded()[0].name, "draw_enable_alphablend");
    EXPECT_EQ(Recorded()[0].Num(0), 0);
    const DrawCall& d = Recorded()[1];
    EXPECT_EQ(d.name, "draw_background_stretched");
    EXPECT_EQ(d.Num(0), bg::backdrop3);
    EXPECT_NEAR(d.Num(1), c.bx, 1e-6) << "view " << c.vx << "," << c.vy;
    EXPECT_NEAR(d.Num(2), c.by, 1e-6) << "view " << c.vx << "," << c.vy;
    EXPECT_EQ(d.Num(3), w);
    EXPECT_EQ(d.Num(4), h);
    EXPECT_EQ(Recorded()[2].Num(0), 1) << "blending back on";
  }
}

TEST_F(MapBackdrop, EachMapDrawsItsOwnBackdrop) {
  for (auto [map, backdrop] : {std::pair{0, bg::backdrop3}, {1, bg::bg_egypt1}, {2, bg::backdrop_beach1}}) {
    Set(controller, v::game_maps, map);
    // Changing game_maps is accompanied by a new request to work out the backdrop, since the
    // controller's earlier draw may already have dealt with the first one.
    Set(controller, v::calc_backdrop, 1);
    View(0, 0);
    Draw();
    ASSERT_EQ(Calls("draw_background_stretched").size(), 1u);
    EXPECT_EQ(Calls("draw_background_stretched")[0].Num(0), backdrop) << "map " << map;
  }
}

// A room no larger than the view cannot scroll; the backdrop stays put
// rather than being drawn at a position that is not a number.
TEST_F(MapBackdrop, ARoomTheSizeOfTheViewKeepsTheBackdropAtTheView) {
  As(self, [] {
    SetBuiltin(bv::room_width, kViewW);
    SetBuiltin(bv::room_height, kViewH);
  });
  View(0, 0);
  Draw();
  const auto drawn = Calls("draw_background_stretched");
  ASSERT_EQ(drawn.size(), 1u);
  // A position that is not a number compares unequal to 0, so these checks would catch it.
  EXPECT_EQ(drawn[0].Num(1), 0);
  EXPECT_EQ(drawn[0].Num(2), 0);
}

TEST_F(MapBackdrop, CameraFollowsTheLocalPlayerOnlyWhileHeLives) {
  // A value that is not the player's id, so that a change made by the Draw shows up.
  Set(follower, v::obj, -4);
  Set(me, v::iamdead, 1);
  Draw();
  // While the local player is dead the follower's target is left as it was and is not cleared.
  As(follower, [] { EXPECT_EQ(Self(v::obj).Get(), -4); });
  Set(me, v::iamdead, 0);
  Draw();
  As(follower, [&] { EXPECT_EQ(Self(v::obj).Get(), me->id); });
}

// The arrow from the local player at (1000, 1000) to the target.
TEST_F(MapBackdrop, ArrowPointsAtTheTargetOfEachGameTypeWhenItIsFartherThan600Pixels) {
  CInstance* handler = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_type_handler);
  CInstance* pie = g_WorldGame.room->AddInstance(0, 0, obj::obj_mince_pie);
  CInstance* ownTree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  CInstance* theirTree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  Set(ownTree, v::colour, 1);  // my team
  Set(theirTree, v::colour, 0);
  struct Case {
    int type;
    double tx, ty;
    bool on;
  } cases[] = {
      {4, 1601, 1000, true},                                                  // 601 pixels to the right
      {4, 1600, 1000, false},                                                 // 600: too close
      {5, 1000, 400, false},                                                  // 600 straight up
      {5, 1000, 399, true},   {5, 400, 1600, true},   {3, 1300, 1700, true},  // the thief of my tree
      {6, 2000, 200, true},   {1, 3000, 3000, false},                         // Free For All
      {2, 3000, 3000, false},                                                 // Team Death Match
      {7, 3000, 3000, false},                                                 // beach ball
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " target " << c.tx << "," << c.ty);
    CInstance* target = Bare(obj::obj_player, c.tx, c.ty);
    // The decoy stands 100 pixels from the local player, too near for an arrow. If type 3 followed
    // the other team's tree, the arrow would stay off and the case would fail.
    CInstance* decoy = Bare(obj::obj_player, 1100, 1000);
    // The victim, the pie and the own tree all name the same target, so the game type alone
    // decides whether one of them is followed.
    Set(handler, v::victim, target->id);
    Set(pie, v::claimed, target->id);
    Set(ownTree, v::claimed, target->id);
    Set(theirTree, v::claimed, decoy->id);
    Set(controller, v::game_type, c.type);
    // The arrow starts in the opposite state, so that the Draw has to change it in each case.
    Set(radar, v::arrows_on, c.on ? 0 : 1);
    Draw();
    EXPECT_EQ(Radar(v::arrows_on), c.on ? 1 : 0);
    if (c.on) {
      EXPECT_EQ(Radar(v::arrows_x), 1000);
      EXPECT_EQ(Radar(v::arrows_y), 1000);
      // Screen y grows downwards: the radar's angle is the negated line angle.
      const double expected = -std::atan2(c.ty - 1000, c.tx - 1000) * 180 / M_PI;
      // For the target at 1000, 399 the line angle is -90 and the radar gets 90. For 400, 1600 it
      // is 135 and the radar gets -135, which is not turned into 225.
      EXPECT_NEAR(Radar(v::arrows_angle).Real(), expected, 1e-3);
    }
    // Both players leave the room so that they do not pile up over the cases; the handler, pie and
    // trees are pointed at new ones before the next Draw.
    g_WorldGame.room->DeleteInstance(target);
    g_WorldGame.room->DeleteInstance(decoy);
  }
}

TEST_F(MapBackdrop, ArrowIsOffWithoutALiveTargetOrALiveLocalPlayer) {
  CInstance* handler = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_type_handler);
  CInstance* victim = Bare(obj::obj_player, 3000, 1000);
  Set(controller, v::game_type, 4);
  Set(handler, v::victim, victim->id);
  Draw();
  // This has to hold before the rest means anything: it shows that the set-up does produce an
  // arrow, so each later 0 comes from the one thing changed.
  ASSERT_EQ(Radar(v::arrows_on), 1) << "the live, distant victim shows the arrow";

  Set(victim, v::iamdead, 1);
  Draw();
  EXPECT_EQ(Radar(v::arrows_on), 0) << "dead victim";

  // The victim is brought back to life first, leaving the local player's death as the only reason
  // for the arrow to be off.
  Set(victim, v::iamdead, 0);
  Set(me, v::iamdead, 1);
  Draw();
  EXPECT_EQ(Radar(v::arrows_on), 0) << "dead local player";

  Set(me, v::iamdead, 0);
  // Three ways of having no victim: the number -1, an id that belongs to no instance, and a value
  // that is not a number at all.
  for (const Value& handle : {Value(-1), Value(999999), Value()}) {
    Set(handler, v::victim, handle);
    // The arrow is switched on again by hand, as the previous draw left it off.
    Set(radar, v::arrows_on, 1);
    Draw();
    EXPECT_EQ(Radar(v::arrows_on), 0) << "victim " << handle.Text();
    // A handle that is not a number is stored as -1 by the controller, so later code can compare
    // it like any other handle.
    if (!handle.IsNumber()) As(controller, [] { EXPECT_EQ(Self(v::vict_handle).Get(), -1) << "no victim is -1"; });
  }
}

TEST_F(MapBackdrop, ArrowIsOffWhenNobodyCarriesTheOwnTree) {
  CInstance* ownTree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  CInstance* theirTree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  CInstance* carrier = Bare(obj::obj_player, 3000, 1000);
  Set(ownTree, v::colour, 1);
  Set(ownTree, v::claimed, -1);
  Set(theirTree, v::colour, 0);
  Set(theirTree, v::claimed, carrier->id);  // the enemy tree's carrier is no one to chase
  Set(controller, v::game_type, 3);
  Draw();
  // The carrier is alive and 2000 pixels away, so distance is not what keeps the arrow off; SetUp
  // had left it on.
  EXPECT_EQ(Radar(v::arrows_on), 0);
}

}  // namespace
