// The beach ball on a physics room: the hit tests, the host's quantised push,
// the clients' replay and state update, the ball's own step, the sandcastle
// teams, and the goal and save lines.
#include <cmath>
#include <string>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"
#include "hud_fixture.h"
#include "map_tiles.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/core/function_table.h"
#include "runner/physics/physics_rooms.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// A place the physics body holds exactly (whole metres at 0.1 m a pixel).
constexpr double kBallX = 1280, kBallY = 320;

class ModesBeachball : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // Sprite sizes (the ball's radius and frames, the castle's height).
    LoadDrawResources();
    Run(Client_Lists, {});
    // A physics room without gravity, so the ball stays where the test puts it.
    g_WorldGame.room->physics = true;
    g_WorldGame.room->pixelsToMetres = 0.1f;
    Physics_RoomStarted(g_WorldGame.room);
    // The player object's throw table, as the player's Create leaves it.
    CInstance* player = g_WorldGame.room->AddInstance(0, 0, obj::obj_player);
    As(player, [] {
      const double throws[] = {2.5, 2.7, 5, 3, 4, 2.5};
      for (int w = 0; w < 6; ++w) Self(v::weapon_hit_throw).Set(w, throws[w]);
    });
    CollisionGrid();
  }
  // The map's collision grid from its tiles at depth -15 (the ball's step
  // scans it for the ground near the ball); empty until a test adds tiles.
  void CollisionGrid() {
    As(self, [] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 1024);
    });
    BuildCollisionGrid(self);
  }
  void TearDown() override {
    Physics_RoomEnded(g_WorldGame.room);
    FreeDrawResources();
    HudTest::TearDown();
  }
  CInstance* Ball() {
    CInstance* ball = InstanceOf(InstanceCreate(kBallX, kBallY, obj::obj_beachball));
    As(ball, [] { Self(v::roll_angle) = 10; });
    return ball;
  }
  Value Var(CInstance* instance, v::Instance var) {
    Value out;
    As(instance, [&] { out = Self(var); });
    return out;
  }
  Value BuiltinOf(CInstance* instance, bv::BuiltinVar var) {
    Value out;
    As(instance, [&] { out = Builtin(var); });
    return out;
  }
};

TEST_F(ModesBeachball, BallStartsWithItsSpriteSizesAndNoPushers) {
  CInstance* ball = Ball();
  EXPECT_EQ(Var(ball, v::ball_radius), Value(48));
  EXPECT_EQ(Var(ball, v::roll_max), Value(90));
  EXPECT_EQ(Var(ball, v::last_hit_left_by), Value(-1));
  EXPECT_EQ(Var(ball, v::ball_spawn_x), Value(kBallX));
  const double spin = Var(ball, v::roll_speed).Real();
  EXPECT_TRUE(spin != 0 && std::fabs(spin) <= 3);
  EXPECT_NEAR(BuiltinOf(ball, bv::phy_position_x).Real(), kBallX, 1e-3);
}

TEST_F(ModesBeachball, PushQuantisesDirectionsAndComputesTheForceFromThem) {
  struct Case {
    const char* what;
    double dx, dy, direction;  // hit point from the ball's centre
    int weapon;
    double angleSend, angle, ammoSend, px, py, fx, fy;
  } cases[] = {
      {"from the left, shot right", -40, 0, 0, 0, 0, 0, 0, -48, 0, 2500, 0},
      {"from the left, shot down", -40, 0, 90, 0, 0, 0, 45, -48, 0, 0, 2500},
      // -45 degrees from hit to centre wraps to 315: byte 157, angle 314.
      {"from below left", -10, 10, 0, 2, 157, 314, 0, -34, 34, 5000, 0},
      // 725 is brought down once, to 365, and not below 360.
      {"shot direction past a turn", -40, 0, 725, 0, 0, 0, 182, -48, 0, 2493, 174},
  };
  CInstance* ball = Ball();
  for (const Case& c : cases) {
    // Each push snaps the body to whole pixels; the hit is placed against
    // where the body is now.
    const double cx = BuiltinOf(ball, bv::phy_position_x).Real(), cy = BuiltinOf(ball, bv::phy_position_y).Real();
    Run(Beachball_Adjust_Force, {cx + c.dx, cy + c.dy, c.direction, c.weapon, 22222});
    EXPECT_EQ(Var(ball, v::get_x), Value(std::floor(cx))) << c.what;
    EXPECT_EQ(Var(ball, v::angle_send), Value(c.angleSend)) << c.what;
    EXPECT_EQ(Var(ball, v::angle), Value(c.angle)) << c.what;
    EXPECT_EQ(Var(ball, v::send_angle_of_ammo), Value(c.ammoSend)) << c.what;
    EXPECT_EQ(Var(ball, v::px), Value(c.px)) << c.what;
    EXPECT_EQ(Var(ball, v::py), Value(c.py)) << c.what;
    EXPECT_EQ(Var(ball, v::fx), Value(c.fx)) << c.what;
    EXPECT_EQ(Var(ball, v::fy), Value(c.fy)) << c.what;
    EXPECT_EQ(Var(ball, v::bf_player), Value(22222)) << c.what;
    // The frame goes out halved (10 -> 5) and the spin is never 0.
    EXPECT_EQ(Var(ball, v::roll_angle_send), Value(5)) << c.what;
    EXPECT_NE(Var(ball, v::get_roll_speed), Value(0)) << c.what;
    As(ball, [] { Self(v::roll_angle) = 10; });
  }
  // Rightward pushes name the right-hand pusher only.
  EXPECT_EQ(Var(ball, v::last_hit_right_by), Value(22222));
  EXPECT_EQ(Var(ball, v::last_hit_left_by), Value(-1));
  EXPECT_EQ(Var(ball, v::send_delay_time), Value(CurrentTime() + 1000));
}

TEST_F(ModesBeachball, HitTestsReachThePointWithinTwoPixelsButTheSegmentOnlyTheRim) {
  CInstance* ball = Ball();
  // 49 pixels from the centre: inside radius + 2 for a projectile.
  EXPECT_EQ(
      Run(Collision_Check_Line_Circle_With_Beachball_No_Adjust, {kBallX - 200, kBallY - 49, kBallX + 200, kBallY - 49}),
      Value(0));
  EXPECT_EQ(Run(Collision_Check_Line_Circle_With_Beachball,
                {kBallX - 200, kBallY - 49, kBallX + 200, kBallY - 49, 0, 0, 33333}),
            Value(0));
  EXPECT_EQ(Var(ball, v::bf_player), Value(0));

  // A projectile of the ammunition manager ends on the ball.
  CInstance* ammo = g_WorldGame.room->AddInstance(0, 0, obj::obj_global_ammo);
  As(ammo, [] {
    Self(v::kill) = 0;
    Collision_Check_With_Beachball({kBallX, kBallY - 49, 270, 0, 33333});
    EXPECT_EQ(Self(v::kill), Value(1));
  });
  EXPECT_EQ(Var(ball, v::bf_player), Value(33333));

  // A blast of radius 0 reaches the ball from within radius + 2.
  const double cx = BuiltinOf(ball, bv::phy_position_x).Real(), cy = BuiltinOf(ball, bv::phy_position_y).Real();
  As(self, [&] {
    Self(v::on_rad) = 0;
    Collision_Check_Explosion_With_Beachball({cx + 50, cy, 180, 2, 44444});
  });
  EXPECT_EQ(Var(ball, v::bf_player), Value(44444));
  EXPECT_EQ(Var(ball, v::last_hit_left_by), Value(44444));
}

TEST_F(ModesBeachball, WithoutABallNothingIsHitAndTheProjectileFlies) {
  CInstance* ammo = g_WorldGame.room->AddInstance(0, 0, obj::obj_global_ammo);
  As(ammo, [] {
    Self(v::kill) = 0;
    Collision_Check_With_Beachball({kBallX, kBallY, 0, 0, 33333});
    EXPECT_EQ(Self(v::kill), Value(0));
    EXPECT_EQ(Collision_Check_Line_Circle_With_Beachball_No_Adjust({0, 0, 4000, 4000}), Value(0));
  });
}

TEST_F(ModesBeachball, ClientReplaysThePushAndTakesTheHostState) {
  CInstance* ball = Ball();
  Run(Beachball_Adjust_Force_Clientside, {1000, 500, 0, 3, 10, 45, 2});
  EXPECT_EQ(Var(ball, v::angle), Value(0));
  EXPECT_EQ(Var(ball, v::angle_of_ammo), Value(90));
  EXPECT_EQ(Var(ball, v::roll_angle), Value(20));
  EXPECT_EQ(Var(ball, v::px), Value(-48));
  EXPECT_EQ(Var(ball, v::fx), Value(0));
  EXPECT_EQ(Var(ball, v::fy), Value(5000));
  EXPECT_NEAR(BuiltinOf(ball, bv::phy_position_x).Real(), 1000, 1e-3);
  // The host's bookkeeping stays as it was on a client.
  EXPECT_EQ(Var(ball, v::bf_player), Value(0));

  Run(Beachball_Update, {1500, 600, 12, -7, 179, 40});
  EXPECT_NEAR(BuiltinOf(ball, bv::phy_position_x).Real(), 1500, 1e-3);
  EXPECT_NEAR(BuiltinOf(ball, bv::phy_position_y).Real(), 600, 1e-3);
  EXPECT_NEAR(BuiltinOf(ball, bv::phy_rotation).Real(), 358, 1e-3);
}

// A state that finds the ball still (a pixel a step at most) after it moved,
// since the last state or push, says where it came to rest, once.
TEST_F(ModesBeachball, TheFirstStillStateAfterAMoveSaysWhereTheBallCameToRest) {
  static std::vector<std::string> logged;
  logged.clear();
  Function_Rebind("show_debug_message", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    logged.push_back(Value::Of(args[0]).Text());
    *result = MakeUndefined();
  });
  Ball();
  const std::vector<std::vector<Value>> states = {
      {kBallX, kBallY, 0, -1},  // lying where it was made: nothing new
      {1400, 330, 20, 5},       // rolling
      {1500, 340, 1, -1},       // still
      {1500, 340, 0, 0},        // still, not moved
      {1501, 340, 0, 0},        // a pixel is not a move
  };
  for (const auto& state : states) Run(Beachball_Update, {state[0], state[1], state[2], state[3], 0, 0});
  EXPECT_EQ(logged, (std::vector<std::string>{"ball at rest at 1500 340"}));

  // A push moves the ball from where it lay, even if no state finds it moving.
  logged.clear();
  Run(Beachball_Adjust_Force_Clientside, {1501, 340, 0, 3, 10, 45, 1});
  Run(Beachball_Update, {1501, 340, 0, 0, 0, 0});
  Run(Beachball_Update, {1620, 341, 0, 1, 0, 0});
  Run(Beachball_Update, {1620, 341, 0, 1, 0, 0});
  EXPECT_EQ(logged, (std::vector<std::string>{"ball pushed with weapon 1 at 1501 340", "ball at rest at 1620 341"}));
}

TEST_F(ModesBeachball, StepQuantisesRotationAndHalvesTheRollOnFlatGround) {
  CInstance* ball = Ball();
  struct Case {
    double rotation, sent;
  } rotations[] = {{359.6, 180}, {-0.4, 180}, {91, 46}, {93, 46}};
  for (const Case& c : rotations) {
    As(ball, [&] {
      SetBuiltin(bv::phy_rotation, c.rotation);
      ksc_Object_obj_beachball_Step_0(SelfInstance(), SelfInstance());
      EXPECT_EQ(Self(v::send_rotation), Value(c.sent)) << c.rotation;
    });
  }
  As(ball, [] {
    // roll_speed -3 halves to round(-1.5) = -2 on a flat bounce; from frame 1
    // that wraps to 90 - 1 + (-1) = 88.
    Self(v::roll_speed) = -3;
    Self(v::roll_angle) = 1;
    Self(v::col2) = 1;
    ksc_Object_obj_beachball_Step_0(SelfInstance(), SelfInstance());
    EXPECT_EQ(Self(v::roll_speed), Value(-2));
    EXPECT_EQ(Self(v::roll_angle), Value(88));
    EXPECT_EQ(Self(v::col2), Value(0));
  });
}

TEST_F(ModesBeachball, StepMakesThePhysicsGroundNearTheBallOnly) {
  // One block under the ball, one far away; the step makes the static tile of
  // the near one only, once however often it runs.
  for (double x : {kBallX - 64, 128.0}) AddMapTile(velmorant::res::background::tile_ice1, x, kBallY + 64, 128, 128);
  CollisionGrid();
  CInstance* ball = Ball();
  for (int step = 0; step < 2; ++step) ksc_Object_obj_beachball_Step_0(ball, ball);
  std::vector<CInstance*> tiles;
  As(self, [&] { With(obj::obj_big_tile, [&] { tiles.push_back(SelfInstance()); }); });
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0]->x, kBallX - 64);
  EXPECT_EQ(tiles[0]->y, kBallY + 64);
  EXPECT_EQ(Var(ball, v::glob_col_arr), Value(0)) << "the scan's list is not kept";
}

// The second ball: the ball's circle and rolling with none of the game
// type; a touch of a test piece halves its roll in the next GUI pass, and
// it draws itself green and half transparent.
TEST_F(ModesBeachball, TheSecondBallRollsSlowsOnTestPiecesAndDrawsGreen) {
  CInstance* ball = InstanceOf(InstanceCreate(kBallX, kBallY, obj::obj_beachball2));
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(Var(ball, v::ball_radius), Value(48));
  EXPECT_EQ(Var(ball, v::roll_max), Value(90));
  EXPECT_EQ(BuiltinOf(ball, bv::phy_bullet), Value(1));
  EXPECT_TRUE(Var(ball, v::bf_player).IsUndefined()) << "no pushers: it takes no part in the game type";
  As(ball, [] {
    Self(v::roll_speed) = 3;
    Self(v::roll_angle) = 0;
  });
  // Three touches in a row: 3 halves to 2, then 1, then round(0.5) = 0.
  const std::vector<void (*)(CInstance*, CInstance*)> touches = {ksc_Object_obj_beachball2_Collision_obj_tmp1,
                                                                 ksc_Object_obj_beachball2_Collision_obj_tmp2,
                                                                 ksc_Object_obj_beachball2_Collision_obj_tmp3};
  const double speeds[] = {2, 1, 0}, angles[] = {2, 3, 3};
  for (size_t i = 0; i < touches.size(); ++i) {
    As(ball, [&] {
      touches[i](SelfInstance(), SelfInstance());
      EXPECT_EQ(Self(v::col), Value(1));
      ksc_Object_obj_beachball2_Draw_64(SelfInstance(), SelfInstance());
      EXPECT_EQ(Self(v::roll_speed), Value(speeds[i])) << i;
      EXPECT_EQ(Self(v::roll_angle), Value(angles[i])) << i;
      EXPECT_EQ(Builtin(bv::image_index), Value(angles[i])) << i;
      EXPECT_EQ(Self(v::col), Value(0));
    });
  }
  // Without a touch the roll goes on and wraps below 0.
  As(ball, [] {
    Self(v::roll_speed) = -5;
    ksc_Object_obj_beachball2_Draw_64(SelfInstance(), SelfInstance());
    EXPECT_EQ(Self(v::roll_angle), Value(90 - 1 - 2));
  });

  static std::vector<std::vector<double>> drawn;
  drawn.clear();
  BuiltinRoutine real = nullptr;
  int32_t index = -1;
  ASSERT_TRUE(Function_Find("draw_sprite_ext", &index));
  Function_GetInfo(index, nullptr, &real, nullptr, nullptr);
  Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<double> a;
    for (int i = 0; i < argc; ++i) a.push_back(RValue_ToReal(&args[i]));
    drawn.push_back(a);
  });
  As(ball, [] { ksc_Object_obj_beachball2_Draw_0(SelfInstance(), SelfInstance()); });
  Function_Rebind("draw_sprite_ext", real);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], (std::vector<double>{static_cast<double>(velmorant::res::sprite::spr_beachball), 87, kBallX,
                                           kBallY, 1, 1, 0, 32768, 0.7}));
}

TEST_F(ModesBeachball, CastlesTakeTheirTeamsFromTheirPlaces) {
  CInstance* right = InstanceOf(InstanceCreate(3648, 1202, obj::obj_sandcastle));
  CInstance* left = InstanceOf(InstanceCreate(224, 1202, obj::obj_sandcastle));
  As(right, [] { ksc_Object_obj_sandcastle_Draw_0(SelfInstance(), SelfInstance()); });
  As(left, [] { ksc_Object_obj_sandcastle_Draw_0(SelfInstance(), SelfInstance()); });
  EXPECT_EQ(Var(left, v::my_id), Value(0));
  EXPECT_EQ(Var(right, v::my_id), Value(1));
  EXPECT_EQ(Var(right, v::flag_sprite), Value(velmorant::res::sprite::spr_flag_small_red));
  EXPECT_EQ(Var(left, v::flag_sprite), Value(velmorant::res::sprite::spr_flag_small_green));
  EXPECT_EQ(Var(left, v::height), Value(138));
}

// The host's rules: a ball whose centre passes a castle's middle line between
// its top and bottom is a goal for the other side, credited to the player who
// last pushed it that way; the kick-off follows the wait; the goal that
// reaches the victory limit ends play.
TEST_F(ModesBeachball, HostRulesScoreGoalsKickOffAndEndPlayAtTheLimit) {
  Register(22222, "Elf", 0);
  Register(33333, "Holly", 1);
  MakeConsole();
  As(self, [] {
    Global(g::iamserver) = 1;
    Global(g::computer_name) = 44444;  // a copy with no player on the map
    Global(g::last_packet_number) = 0;
    Global(g::packet_max_number) = 20000;
    With(obj::obj_player, [] { Self(v::my_id) = 55555; });
  });
  CInstance* level = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  CInstance* state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state);
  As(level, [] {
    Self(v::game_type) = 7;
    Self(v::game_victories_real) = 3;
  });
  As(state, [] {
    Self(v::doing_gameplay) = 1;
    Self(v::init_end_play) = 0;
  });
  CInstance* left = InstanceOf(InstanceCreate(224, 200, obj::obj_sandcastle));
  CInstance* right = InstanceOf(InstanceCreate(1800, 200, obj::obj_sandcastle));
  As(right, [] { Self(v::my_id) = 1; });
  const double height = Var(left, v::height).Real();
  CInstance* ball = Ball();
  CInstance* handler = InstanceOf(InstanceCreate(0, 0, obj::obj_game_type_handler));
  As(handler, [] {
    Self(v::iserver) = 1;
    Self(v::game_type) = 7;
    Self(v::send_client_state) = 0;
    Self(v::game_type_init) = 1;
  });
  const auto step = [&] { ksc_Object_obj_game_type_handler_Step_0(handler, handler); };
  step();
  ASSERT_EQ(Var(handler, v::ball_inplay), Value(1));
  ASSERT_EQ(Var(handler, v::game_type_in_progress), Value(1));

  struct Case {
    const char* what;
    double x, y;
    double leftBy, rightBy, toucher;
    double greenScore, redScore, elfWins;
  } cases[] = {
      {"level with the castle's top: no goal", 1900, 200, -1, 22222, 22222, 0, 0, 0},
      {"into red's castle, pushed there by green", 1900, 200 + height / 2, -1, 22222, 33333, 1, 0, 1},
      {"an own goal into green's castle", 200, 200 + height / 2, 22222, -1, 33333, 1, 1, 1},
      {"nobody pushed it that way: the last toucher", 1900, 200 + height / 2, -1, -1, 22222, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    As(ball, [&] {
      SetBuiltin(bv::phy_position_x, c.x);
      SetBuiltin(bv::phy_position_y, c.y);
      Self(v::last_hit_left_by) = c.leftBy;
      Self(v::last_hit_right_by) = c.rightBy;
      Self(v::bf_player) = c.toucher;
    });
    step();
    EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(c.greenScore));
    EXPECT_EQ(Run(Get_Team_Score_From_Team, {1}), Value(c.redScore));
    EXPECT_EQ(Run(Get_Wins_From_Comp_Name, {22222}), Value(c.elfWins));
    if (Var(handler, v::ball_inplay) == Value(1)) continue;
    // The wait, then the kick-off: the rules start again with the ball home.
    ClockMs() += 5999;
    step();
    EXPECT_EQ(Var(handler, v::ball_inplay), Value(0));
    ClockMs() += 1;
    step();  // kick-off
    step();  // the rules start again
    EXPECT_EQ(Var(handler, v::ball_inplay), Value(1));
    EXPECT_NEAR(BuiltinOf(ball, bv::phy_position_x).Real(), kBallX, 1e-3);
  }
  EXPECT_EQ(Var(state, v::init_end_play), Value(0)) << "two goals, the limit is three";

  // A defender's push sends the ball back out of green's goal mouth: a save,
  // counted once within last_saved_max.
  const auto save = [&] {
    As(handler, [] {
      Self(v::ball_approach_goal1) = 1;
      Self(v::ball_approach_player) = 22222;
      Self(v::ball_approach_team) = 0;
      Self(v::ball_approach_was) = 400;
      Self(v::ball_approach_count) = 0;
    });
    As(ball, [] {
      SetBuiltin(bv::phy_position_x, 403);
      SetBuiltin(bv::phy_position_y, 100);
    });
    step();
  };
  const size_t linesBefore = ConsoleLines().size();
  save();
  EXPECT_EQ(ConsoleLines().size(), linesBefore + 1);
  EXPECT_EQ(ConsoleLines().back(), "Elf saved the ball for the GREEN team");
  EXPECT_EQ(Var(handler, v::ball_approach_goal1), Value(0));
  ClockMs() += 1000;
  save();
  EXPECT_EQ(ConsoleLines().size(), linesBefore + 1) << "a second save within two seconds is not announced";
  As(ball, [&] {
    SetBuiltin(bv::phy_position_x, 1900);
    SetBuiltin(bv::phy_position_y, 200 + height / 2);
    Self(v::last_hit_right_by) = 22222;
  });
  step();
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(3));
  EXPECT_EQ(Var(state, v::init_end_play), Value(1));
  EXPECT_EQ(Var(state, v::end_play_reason), Value(1));
}

TEST_F(ModesBeachball, GoalAndSaveLines) {
  Register(22222, "Elf", 0);
  Register(33333, "Holly", 1);
  MakeConsole();
  CInstance* radar = InstanceOf(InstanceCreate(0, 0, obj::obj_radar));
  As(radar, [] { ListClear(Self(v::info_list)); });
  As(self, [] { Global(g::computer_name) = 22222; });
  auto info = [&] { return ListValues(Var(radar, v::info_list)); };

  Run(Ball_Choose_Console_Text, {22222, 1, 0});
  Run(Ball_Choose_Console_Text, {33333, 1, 1});
  Run(Ball_Choose_Console_Text, {44444, 0, 0});  // left the game: no line
  Run(Ball_Choose_Console_Text, {33333, 2, 2});  // no such side: no line
  EXPECT_EQ(info(), (std::vector<Value>{"Elf  scored an own goal!", "Holly  scored for their team (RED)"}));

  // Only the saver's own copy says "You".
  As(radar, [] { ListClear(Self(v::info_list)); });
  Run(Add_Beachball_Saved, {22222, 0});
  Run(Add_Beachball_Saved, {33333, 1});
  Run(Add_Beachball_Saved, {44444, 1});
  EXPECT_EQ(info(), (std::vector<Value>{"You saved the ball for the GREEN team"}));
  const std::vector<std::string> lines = ConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Elf saved the ball for the GREEN team");
  EXPECT_EQ(lines.back(), "Holly saved the ball for the RED team");
}

}  // namespace
}  // namespace gametest
