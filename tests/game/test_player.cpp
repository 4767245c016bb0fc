// The player object, its control object (movement against the map, firing,
// weapon keys, mines, knock-back, overlay keys) and the camera, driven frame by
// frame with scripted control flags on small maps built from collision tiles.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "map_tiles.h"
#include "platform/gfx/recording.h"
#include "runner/core/graphics_interface.h"
#include "runner/data/buffer.h"
#include "runner/draw/background.h"
#include "runner/core/room_slots.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/draw/text.h"
#include "runner/world/draw_services.h"
#include "runner/world/world_lifetime.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/device.h"
#include "tests/gfx/gfx_fixture.h"

namespace gametest {
namespace {

constexpr double kDepth = -15;
constexpr double kComputer = 7;
constexpr int32_t kControls = 18;
// Control indices of contrl_active.
constexpr int32_t kWalkLeftKey = 0, kWalkRightKey = 1, kJumpKey = 2, kFireKey = 3, kNextWeaponKey = 4,
                  kPreviousWeaponKey = 5, kTauntKey = 6, kScoreBoardKey = 8, kSelectWeapon1Key = 12,
                  kSelectWeapon3Key = 14, kSelectWeapon5Key = 16, kLayMineKey = 17;

class PlayerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    As(self, [&] {
      SetBuiltin(bv::room_width, 2048);
      SetBuiltin(bv::room_height, 1024);
      Global(g::computer_name) = kComputer;
      Global(g::iamserver) = 1;
      Global(g::speed_divider) = 1;
      Global(g::col_light_green) = 65280;
      Global(g::col_red2) = 219;
      Global(g::volume_sfx) = 1;
      Global(g::divider) = 32;
      // The coloured-text piece lists the game makes at start-up.
      for (g::Global list : {g::cl_text_list, g::cl_tcol_list, g::cl_width_list}) Global(list) = ListCreate();
    });
  }

  // The level controller, with no controls active.
  CInstance* MakeLevel() {
    CInstance* level = InstanceOf(BareController());
    As(level, [&] {
      for (int32_t i = 0; i < kControls; ++i) Self(v::contrl_active).Set(i, 0);
      Self(v::host_left) = 0;
      Self(v::server_mine_id) = 1;
    });
    return level;
  }
  CInstance* Create(double x, double y, int32_t object) {
    int32_t id = -1;
    As(self, [&] { id = InstanceCreate(x, y, object); });
    return InstanceOf(id);
  }
  // The local player at (x, y) and its control object.
  void MakeLocalPlayer(double x, double y) {
    player = Create(x, y, obj::obj_player);
    ASSERT_NE(player, nullptr);
    Set(player, v::my_id, kComputer);
    control = Create(0, 0, obj::obj_player_control);
    ASSERT_NE(control, nullptr);
    Set(control, v::player, Value(player->id));
  }

  void Destroy(CInstance* instance) {
    As(self, [&] { With(Value(instance->id), [] { InstanceDestroy(); }); });
  }
  void DropLocalPlayer() {
    Destroy(player);
    Destroy(control);
  }

  // Collision tiles and the grid built from them.
  void AddTile(int32_t background, double x, double y, double width, double height) {
    AddMapTile(background, x, y, width, height, kDepth);
  }
  void Block(double x, double y, double width, double height) { AddTile(bg::tile_ice1, x, y, width, height); }
  void BuildGrid() { BuildCollisionGrid(self, kDepth); }

  static Value Get(CInstance* instance, v::Instance var) { return Of(instance, var).Get(); }
  static void Set(CInstance* instance, v::Instance var, const Value& value) { Of(instance, var) = value; }
  void Press(int32_t control_index, bool on = true) { Of(level, v::contrl_active).Set(control_index, on ? 1 : 0); }
  void Release() {
    for (int32_t i = 0; i < kControls; ++i) Press(i, false);
  }

  // One Step stage: the player's own upkeep, then the control object.
  void Step() {
    ksc_Object_obj_player_Step_0(player, player);
    ksc_Object_obj_player_control_Step_0(control, control);
  }
  double X() const { return player->x; }
  double Y() const { return player->y; }

  CInstance* level = nullptr;
  CInstance* player = nullptr;
  CInstance* control = nullptr;
};

// ---- the player's state and weapon table ----

struct CreateCase {
  const char* name;
  bool host, menu, rockets, crazy;
  double dead;
  double weapon0, rounds0, rounds2, clip2, delay2;
  bool buffer;
};

TEST_F(PlayerTest, CreateSetsRoleStartingWeaponAndAmmunition) {
  const CreateCase cases[] = {
      {"menu preview", true, true, false, false, 0, 0, 0, 0, 8, 1000, true},
      {"host", true, false, false, false, 0, 0, 100, 0, 8, 1000, true},
      {"client", false, false, false, false, 1, 0, 100, 0, 8, 1000, false},
      {"rockets", true, false, true, false, 0, 2, 0, 8, 8, 1000, true},
      {"rockets and crazy", false, false, true, true, 1, 2, 0, 18, 18, 200, false},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    As(self, [&] { Global(g::iamserver) = c.host ? 1 : 0; });
    CInstance* levelHere = nullptr;
    CInstance* menu = nullptr;
    if (c.menu) {
      menu = Create(0, 0, obj::obj_main_menu);
    } else {
      levelHere = InstanceOf(BareController());
      Set(levelHere, v::game_rockets, c.rockets ? 1 : 0);
      Set(levelHere, v::game_crazy, c.crazy ? 1 : 0);
    }
    CInstance* p = Create(300, 400, obj::obj_player);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Get(p, v::test_mode), Value(c.menu ? 1 : 0));
    EXPECT_EQ(Get(p, v::iamdead), Value(c.dead));
    EXPECT_EQ(Get(p, v::display_name).IsUndefined(), c.menu);
    EXPECT_EQ(Get(p, v::position_updated), Value(c.buffer ? 1 : 0));
    EXPECT_EQ(Get(p, v::position_buffer).IsUndefined(), !c.buffer);
    if (c.buffer) {
      EXPECT_NE(Buffer_Lookup(Get(p, v::position_buffer).Int()), nullptr);
    }
    const Value slots = Get(p, v::player_weapon);
    ASSERT_EQ(slots.Length(), 6);
    EXPECT_EQ(slots[0], Value(c.weapon0));
    for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(slots[i], Value(-1)) << i;
    EXPECT_EQ(Get(p, v::pweap_on), Value(c.weapon0));
    EXPECT_EQ(Get(p, v::player_weapons), Value(1));
    EXPECT_EQ(Get(p, v::weapon_available_rounds)[0], Value(c.rounds0));
    EXPECT_EQ(Get(p, v::weapon_available_rounds)[2], Value(c.rounds2));
    EXPECT_EQ(Get(p, v::weapon_clip)[2], Value(c.clip2));
    EXPECT_EQ(Get(p, v::weapon_fire_delay)[2], Value(c.delay2));
    EXPECT_EQ(Get(p, v::weapon_deductor).At(2, 2), Value(c.crazy ? 6 : 10));
    EXPECT_EQ(Get(p, v::weapon_explosion_deductor)[2], Value(c.crazy ? 2 : 4));
    // Row 4 is untouched by the crazy option.
    EXPECT_EQ(Get(p, v::weapon_fire_delay)[4], Value(800));
    As(self, [&] {
      With(Value(p->id), [] { InstanceDestroy(); });
      if (levelHere != nullptr) RemoveBare(levelHere->id);
      if (menu != nullptr) With(Value(menu->id), [] { InstanceDestroy(); });
    });
  }
}

TEST_F(PlayerTest, WeaponTableRowsAndBodyLayout) {
  level = MakeLevel();
  CInstance* p = Create(100, 200, obj::obj_player);
  struct Row {
    int32_t w;
    const char* name;
    double clip, delay, kickback, fireRad, circ0, circ1, deduct0, deduct3;
  };
  const Row rows[] = {
      {0, "Snowball Gun", 100, 160, 2.5, 85, -172, -8, 5, 2},
      {1, "Submachine Gun", 20, 78, 3.5, 65, -168, -12, 10, 3},
      {2, "Rocket Launcher", 8, 1000, 10, 75, -167, -13, 20, 5},
      {3, "Zirodarerod", 25, 170, 3, 48, -158, -22, 8, 3},
      {4, "Crossbow", 10, 800, 5, 75, -167, -13, 40, 20},
      {5, "Zuvid Irav", 70, 0, 1.5, 72, -165, -15, 4, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Get(p, v::weapon_name)[r.w], Value(r.name));
    EXPECT_EQ(Get(p, v::weapon_clip)[r.w], Value(r.clip));
    EXPECT_EQ(Get(p, v::weapon_fire_delay)[r.w], Value(r.delay));
    EXPECT_EQ(Get(p, v::weapon_kickback)[r.w], Value(r.kickback));
    EXPECT_EQ(Get(p, v::weapon_fire_rad)[r.w], Value(r.fireRad));
    EXPECT_EQ(Get(p, v::weapon_fire_circ).At(r.w, 0), Value(r.circ0));
    EXPECT_EQ(Get(p, v::weapon_fire_circ).At(r.w, 1), Value(r.circ1));
    EXPECT_EQ(Get(p, v::weapon_deductor).At(r.w, 0), Value(r.deduct0));
    EXPECT_EQ(Get(p, v::weapon_deductor).At(r.w, 3), Value(r.deduct3));
    EXPECT_EQ(Get(p, v::weapon_last_fired)[r.w], Value(static_cast<double>(ClockMs())));
  }
  EXPECT_EQ(Get(p, v::weapon_name)[6], Value("Health"));
  EXPECT_EQ(Get(p, v::weapon_clip)[6], Value(30));
  EXPECT_EQ(Get(p, v::weapon_name)[20], Value("Mine"));
  EXPECT_EQ(Get(p, v::weapon_available_rounds)[20], Value(5));
  EXPECT_EQ(Get(p, v::weapon_bullet_text)[69], Value("bauble boomyness"));
  EXPECT_EQ(Get(p, v::weapon_shells_circ).At(1, 0), Value(-135));
  EXPECT_EQ(Get(p, v::weapon_animation)[3], Value(spr::spr_plasma));
  EXPECT_EQ(Get(p, v::weapon_animation)[0], Value(spr::spr_empty));
  EXPECT_EQ(Get(p, v::weapon_angle_plus)[4], Value(1.2));
  EXPECT_EQ(Get(p, v::weapon_high_stance)[4], Value(1));
  const Value col = Get(p, v::col_point);
  EXPECT_EQ(col[0], Value(-110));
  EXPECT_EQ(col[1], Value(0));
  EXPECT_EQ(col[2], Value(88));
  EXPECT_EQ(Get(p, v::arrow_arr).Length(), 28);
  EXPECT_EQ(Get(p, v::arrow_arr)[16], Value(-1));
  EXPECT_EQ(Get(p, v::arrow_arr)[19], Value(0.85));
  EXPECT_EQ(Get(p, v::player_offset).Length(), 15);
  EXPECT_EQ(Get(p, v::orig_y_pos), Value(200));
  EXPECT_EQ(Get(p, v::last_x), Value(100));
  EXPECT_FALSE(Get(p, v::s_emit).IsUndefined());
}

// ---- step and destroy ----

TEST_F(PlayerTest, LocalHitFlashFadesAndStopsAtZero) {
  level = MakeLevel();
  MakeLocalPlayer(500, 300);
  CInstance* remote = Create(900, 300, obj::obj_player);
  Set(remote, v::my_id, 99);
  Set(player, v::life, 40);
  Set(player, v::hit, 1);
  Set(remote, v::hit, 1);
  ksc_Object_obj_player_Step_0(player, player);
  ksc_Object_obj_player_Step_0(remote, remote);
  // 0.6 the moment it starts, already faded once in the same step.
  EXPECT_NEAR(Get(player, v::hit_alpha).Real(), 0.59, 1e-9);
  EXPECT_EQ(Get(player, v::hit), Value(0));
  EXPECT_EQ(Get(remote, v::hit), Value(1));
  EXPECT_EQ(Get(remote, v::hit_alpha), Value(0));
  for (int i = 0; i < 70; ++i) ksc_Object_obj_player_Step_0(player, player);
  EXPECT_NEAR(Get(player, v::hit_alpha).Real(), 0, 1e-10);
  // Life at or below zero gives the full flash.
  Set(player, v::life, 0);
  Set(player, v::hit, 1);
  ksc_Object_obj_player_Step_0(player, player);
  EXPECT_NEAR(Get(player, v::hit_alpha).Real(), 0.99, 1e-9);
}

TEST_F(PlayerTest, DeadPlayerDropsItsPendingShot) {
  level = MakeLevel();
  MakeLocalPlayer(500, 300);
  Set(player, v::iamdead, 1);
  Set(player, v::do_fire, 1);
  Set(player, v::fire_handling, 1);
  Set(player, v::diddeathscene, 1);
  ksc_Object_obj_player_Step_0(player, player);
  EXPECT_EQ(Get(player, v::do_fire), Value(0));
  EXPECT_EQ(Get(player, v::fire_handling), Value(0));
  EXPECT_EQ(Get(player, v::diddeathscene), Value(1));
  EXPECT_EQ(Get(player, v::player_initialized), Value(1));
}

TEST_F(PlayerTest, DestroyFreesListsAndTheHostsBuffer) {
  level = MakeLevel();
  CInstance* p = Create(100, 100, obj::obj_player);
  const int32_t lists[3] = {Get(p, v::display_name_list).Int(), Get(p, v::display_name_col).Int(),
                            Get(p, v::display_name_space).Int()};
  const int32_t buffer = Get(p, v::position_buffer).Int();
  for (int32_t list : lists) EXPECT_TRUE(Ds_Exists(list, DS_KIND_LIST));
  ASSERT_NE(Buffer_Lookup(buffer), nullptr);
  As(self, [&] { With(Value(p->id), [] { InstanceDestroy(); }); });
  for (int32_t list : lists) EXPECT_FALSE(Ds_Exists(list, DS_KIND_LIST));
  EXPECT_EQ(Buffer_Lookup(buffer), nullptr);
}

// ---- movement ----

// A floor whose top is at y 512 across the room; a player standing on it has
// its feet (y + 88) at 511.
class Movement : public PlayerTest {
 protected:
  static constexpr double kStandY = 423;
  void SetUp() override {
    PlayerTest::SetUp();
    level = MakeLevel();
  }
  void Floor() { Block(0, 512, 2048, 64); }
};

TEST_F(Movement, StandingOnTheFloorStaysPut) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(Y(), kStandY);
  EXPECT_EQ(Get(player, v::grav), Value(0));
  EXPECT_EQ(Get(control, v::frame_action), Value(1));
  EXPECT_EQ(Get(control, v::play_sound), Value(0));
}

TEST_F(Movement, JumpRisesEighteenDownToFiveThenFalls) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Press(kJumpKey);
  Step();
  Release();
  std::vector<double> rises{kStandY - Y()};
  for (int i = 0; i < 13; ++i) {
    const double before = Y();
    Step();
    rises.push_back(before - Y());
  }
  std::vector<double> expected;
  for (int r = 18; r >= 5; --r) expected.push_back(r);
  EXPECT_EQ(rises, expected);
  EXPECT_EQ(kStandY - Y(), 161);
  // The 15th step ends the rise; the fall starts at once.
  Step();
  EXPECT_EQ(Get(player, v::player_jumping), Value(0));
  EXPECT_EQ(Get(player, v::player_on_jump), Value(0));
  EXPECT_EQ(Get(player, v::grav), Value(3));
  EXPECT_EQ(kStandY - Y(), 158);
  // It lands back on the floor.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(Y(), kStandY);
}

TEST_F(Movement, SecondJumpOnlyDuringTheRiseAndNoThird) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Press(kJumpKey);
  Step();
  EXPECT_EQ(Get(player, v::player_on_jump), Value(1));
  Release();
  Step();
  Step();
  Press(kJumpKey);
  const double before = Y();
  Step();
  EXPECT_EQ(Get(player, v::player_on_jump), Value(2));
  EXPECT_EQ(before - Y(), 18);
  Step();
  EXPECT_EQ(Get(player, v::player_on_jump), Value(2));
  EXPECT_EQ(Get(player, v::player_jump_speed), Value(16));
}

TEST_F(Movement, CeilingStopsTheRiseAtTheLargestFreeOffset) {
  // A ceiling whose last solid row is y 287, and ground under the feet.
  Block(0, 256, 2048, 32);
  Block(0, 480, 2048, 32);
  BuildGrid();
  const double y = 288 + 10 + 110;  // the head top (y - 110) is 10 pixels below the ceiling
  MakeLocalPlayer(600, y);
  Set(player, v::grav, 0);
  Press(kJumpKey);
  Step();
  EXPECT_EQ(y - Y(), 10);
  EXPECT_EQ(Get(player, v::player_jumping), Value(0));
  EXPECT_EQ(Get(player, v::player_jump_speed), Value(0));
}

struct LandingCase {
  double gravBefore, drop, sound;
};

TEST_F(Movement, LandingDropsTheLargestFreeOffsetAndChoosesTheSound) {
  Floor();
  BuildGrid();
  // Ground 12 pixels below the feet: 11 pixels are free.
  const LandingCase cases[] = {{27, 11, 3}, {12, 11, 0}, {17, 11, 1}, {37, 11, 4}, {57, 11, 4}};
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(c.gravBefore);
    MakeLocalPlayer(600, 512 - 12 - 88);
    Set(player, v::grav, c.gravBefore);
    Step();
    EXPECT_EQ(Y() - (512 - 12 - 88), c.drop);
    EXPECT_EQ(Get(player, v::grav), Value(0));
    EXPECT_EQ(Get(control, v::play_sound), Value(c.sound));
    DropLocalPlayer();
  }
}

TEST_F(Movement, WalkingClosesInOnAWallThenStands) {
  Floor();
  Block(0, 0, 32, 512);  // a wall whose last solid column is x 31
  BuildGrid();
  MakeLocalPlayer(67, kStandY);  // left side at 37: five free pixels to the wall
  Press(kWalkLeftKey);
  Step();
  EXPECT_EQ(X(), 62);
  // Walking away from the facing side plays the run backwards, from the loop's end.
  EXPECT_EQ(Get(player, v::player_sprite_on), Value(14));
  Step();
  EXPECT_EQ(X(), 62);
  EXPECT_EQ(Get(player, v::player_sprite_on), Value(0));
}

TEST_F(Movement, LeftWinsWhenBothDirectionsAreHeld) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Press(kWalkLeftKey);
  Press(kWalkRightKey);
  Step();
  EXPECT_EQ(X(), 584);
  EXPECT_EQ(Y(), kStandY);
}

TEST_F(Movement, ARampIsClimbedByHalfTheWalkedDistance) {
  Floor();
  // A ramp 128 x 64 rising to the right from the floor at x 640.
  AddTile(bg::tile_angle1, 640, 448, 128, 64);
  BuildGrid();
  MakeLocalPlayer(610, kStandY);  // right side exactly at the ramp's foot
  Press(kWalkRightKey);
  Step();
  // The feet touch the slope two pixels on.
  EXPECT_EQ(X(), 612);
  EXPECT_EQ(Y(), kStandY);
  Step();
  EXPECT_EQ(X(), 628);
  EXPECT_EQ(Y(), kStandY - 8);
}

TEST_F(Movement, AnObstacleAtTheMiddlePointCannotBeClimbed) {
  Floor();
  Block(672, 416, 32, 32);  // covers y 423 (the middle) but not the feet or head
  BuildGrid();
  MakeLocalPlayer(630, kStandY);
  Press(kWalkRightKey);
  Step();
  EXPECT_EQ(X(), 641);  // closed in: right side at 671
  Step();
  EXPECT_EQ(X(), 641);
  EXPECT_EQ(Y(), kStandY);
}

TEST_F(Movement, FootstepsOnFramesEightAndThirteen) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(300, kStandY);
  Press(kWalkRightKey);
  std::vector<double> sounds;
  for (int i = 0; i < 14; ++i) {
    Step();
    sounds.push_back(Get(control, v::play_sound).Real());
  }
  // Frames run 1, 2, ... 14, then 5: footsteps on 8 and 13.
  std::vector<double> expected(14, 0);
  expected[7] = 1;
  expected[12] = 2;
  EXPECT_EQ(sounds, expected);
  Step();
  EXPECT_EQ(Get(player, v::player_sprite_on), Value(5));
  EXPECT_EQ(Get(level, v::play_sound), Value(0));
}

TEST_F(Movement, RampGraceAllowsAJumpWhileFalling) {
  BuildGrid();
  for (double waited : {200.0, 400.0}) {
    SCOPED_TRACE(waited);
    MakeLocalPlayer(600, 200);
    Set(player, v::grav, 9);
    Set(control, v::last_on_angled_tile, static_cast<double>(ClockMs()) + 320);
    ClockMs() += static_cast<int64_t>(waited);
    Press(kJumpKey);
    Step();
    Release();
    EXPECT_EQ(Get(player, v::player_jumping), Value(waited < 320 ? 1 : 0));
    DropLocalPlayer();
  }
}

TEST_F(Movement, TypingInTheChatBlocksKeysButNotTheRise) {
  Floor();
  BuildGrid();
  CInstance* chat = Create(0, 0, obj::obj_screen_text);
  MakeLocalPlayer(600, kStandY);
  Press(kJumpKey);
  Step();
  Set(chat, v::tttiAmSelected, 1);
  Press(kWalkLeftKey);
  const double before = Y();
  Step();
  EXPECT_EQ(Get(control, v::menu_on), Value(1));
  EXPECT_EQ(X(), 600);
  EXPECT_EQ(before - Y(), 17);
  EXPECT_EQ(Get(player, v::player_on_jump), Value(1));
}

// ---- firing, weapon keys and mines ----

class Firing : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    level = MakeLevel();
  }
  // A host or client player that holds the given weapon with ammunition.
  void Armed(bool host, int32_t weapon, double rounds) {
    As(self, [&] { Global(g::iamserver) = host ? 1 : 0; });
    BuildGrid();
    MakeLocalPlayer(600, 300);
    Set(player, v::iamdead, 0);
    As(self, [&] { Add_Weapon_Or_Ammo({Value(player->id), weapon}); });
    Of(player, v::weapon_available_rounds).Set(weapon, rounds);
    Set(player, v::pweap_on, weapon);
    Set(player, v::angle_of_line, 12.25);
    Set(player, v::fire_pos_x, 640);
    Set(player, v::fire_pos_y, 250);
    Set(player, v::player_sprite_facing, -1);
    Press(kFireKey);
  }
  void Handled() { Set(player, v::do_fire, 0); }
};

TEST_F(Firing, FireDelayHoldsTheNextShot) {
  Armed(true, 0, 100);
  const double created = static_cast<double>(ClockMs());
  ClockMs() += 160;
  Step();
  EXPECT_EQ(Get(player, v::do_fire), Value(1));
  const double fired = created + 160;
  EXPECT_EQ(Get(player, v::weapon_last_fired)[0], Value(fired));
  Handled();
  ClockMs() += 159;
  Step();
  EXPECT_EQ(Get(player, v::do_fire), Value(0));
  ClockMs() += 1;
  Step();
  EXPECT_EQ(Get(player, v::do_fire), Value(1));
}

TEST_F(Firing, HostProjectileShotCarriesTheAimButMakesNoProjectile) {
  Armed(true, 2, 8);
  ClockMs() += 1000;
  Step();
  EXPECT_EQ(Get(player, v::do_fire), Value(1));
  EXPECT_EQ(Get(player, v::do_fire_ammo_type), Value(0));
  EXPECT_EQ(Get(player, v::do_fire_weapon), Value(2));
  EXPECT_EQ(Get(player, v::do_fire_ammo), Value(5));  // at most five travel with the shot
  EXPECT_EQ(Get(player, v::do_fire_facing), Value(-1));
  EXPECT_EQ(Get(player, v::do_fire_angle), Value(12.25));
  EXPECT_EQ(Get(player, v::do_fire_pang_orig1), Value(12));
  EXPECT_EQ(Get(player, v::do_fire_pang_orig2), Value(0.25));
  EXPECT_EQ(Get(player, v::do_fire_fx), Value(640));
  EXPECT_EQ(Get(player, v::do_fire_fy), Value(250));
  EXPECT_EQ(Get(player, v::do_fire_temp_id), Value(0));
  EXPECT_EQ(Get(control, v::fire_temp_id), Value(0));
}

TEST_F(Firing, HitScanShotsPassNoAim) {
  for (int32_t weapon : {1, 5}) {
    SCOPED_TRACE(weapon);
    Armed(false, weapon, 10);
    ClockMs() += 100;
    Step();
    EXPECT_EQ(Get(player, v::do_fire), Value(1));
    EXPECT_EQ(Get(player, v::do_fire_ammo_type), Value(1));
    EXPECT_EQ(Get(player, v::do_fire_weapon), Value(weapon));
    EXPECT_TRUE(Get(player, v::do_fire_fx).IsUndefined());
    EXPECT_TRUE(Get(control, v::cnum1).IsUndefined());
    EXPECT_EQ(Get(control, v::fire_temp_id), Value(0));
    DropLocalPlayer();
  }
}

TEST_F(Firing, ClientProjectilesTakeTemporaryIdsThatWrapAfter255) {
  // The projectile table: one list per field, four per hit-box corner array.
  CInstance* ammo = Create(0, 0, obj::obj_global_ammo);
  As(ammo, [&] {
    for (v::Instance list : {
#define PROJECTILE_COLUMN(list) list,
#include "game/weapons/projectile_columns.def"
#undef PROJECTILE_COLUMN
         }) {
      Self(list) = Call(bi::ds_list_create);
    }
    for (int32_t k = 0; k < 4; ++k) {
      Self(v::am_point_x).Set(k, Call(bi::ds_list_create));
      Self(v::am_point_y).Set(k, Call(bi::ds_list_create));
    }
  });
  Armed(false, 2, 8);
  Set(control, v::fire_temp_id, 255);
  ClockMs() += 1000;
  Step();
  EXPECT_EQ(Get(player, v::do_fire_temp_id), Value(255));
  EXPECT_EQ(Get(control, v::fire_temp_id), Value(0));
  EXPECT_EQ(ListValues(Get(ammo, v::am_temp_id)), std::vector<Value>{Value(255)});
  EXPECT_EQ(ListValues(Get(ammo, v::am_id)), std::vector<Value>{Value(-1)});
  EXPECT_EQ(ListValues(Get(ammo, v::am_pla_inst)), std::vector<Value>{Value(player->id)});
  EXPECT_EQ(ListValues(Get(ammo, v::am_who_fired)), std::vector<Value>{Value(kComputer)});
  EXPECT_EQ(ListValues(Get(ammo, v::am_x)), std::vector<Value>{Value(640)});
  // Values from the weapon table: the rocket flies at facing x speed.
  EXPECT_EQ(ListValues(Get(ammo, v::am_speed)), std::vector<Value>{Value(-32)});
  EXPECT_EQ(ListValues(Get(ammo, v::am_angle2)), std::vector<Value>{Value(-12.25)});
  EXPECT_EQ(ListSize(Get(ammo, v::am_point_x)[3]), 1);
  EXPECT_EQ(Get(ammo, v::point_x), Value(0));
}

TEST_F(Firing, ClientCrossbowShotStartsTheReload) {
  for (double arrows : {3.0, 1.0}) {
    SCOPED_TRACE(arrows);
    Armed(false, 4, arrows);
    ClockMs() += 1000;
    Step();
    EXPECT_EQ(Get(player, v::weapon_image_on)[4], Value(1));
    EXPECT_EQ(Get(player, v::weapon_reload)[4], Value(arrows > 1 ? 1 : 0));
    DropLocalPlayer();
  }
}

TEST_F(Firing, NoShotWithoutAmmunitionAndANegativeCountIsRaised) {
  Armed(true, 2, -3);
  ClockMs() += 1000;
  Step();
  EXPECT_EQ(Get(player, v::do_fire), Value(0));
  EXPECT_EQ(Get(player, v::weapon_available_rounds)[2], Value(0));
}

TEST_F(Firing, WeaponKeysPickTheLowestHeldWeapon) {
  Armed(true, 3, 5);
  As(self, [&] { Add_Weapon_Or_Ammo({Value(player->id), 1}); });
  // Slots: 0, 3, 1.
  Release();
  Press(kSelectWeapon3Key);
  Press(kSelectWeapon1Key);
  Step();
  EXPECT_EQ(Get(player, v::player_weapon_on), Value(2));
  Release();
  Press(kSelectWeapon3Key);
  Press(kSelectWeapon5Key);  // not held
  Step();
  EXPECT_EQ(Get(player, v::player_weapon_on), Value(1));
  Release();
  Press(kSelectWeapon5Key);
  Step();
  EXPECT_EQ(Get(player, v::player_weapon_on), Value(1));
}

TEST_F(Firing, NextAndPreviousWeaponWrap) {
  Armed(true, 3, 5);
  Release();
  Set(player, v::player_weapon_on, 1);
  Press(kNextWeaponKey);
  Step();
  EXPECT_EQ(Get(player, v::player_weapon_on), Value(0));
  Release();
  Press(kPreviousWeaponKey);
  Step();
  EXPECT_EQ(Get(player, v::player_weapon_on), Value(1));
}

TEST_F(Firing, MinesOnTheHostAreLimitedToTwoAndClientsOnlyAsk) {
  CInstance* mines = Create(0, 0, obj::obj_mines);
  const v::Instance lists[] = {v::mine_comp_name, v::mine_x,          v::mine_y,      v::mine_speed,
                               v::mine_color,     v::mine_color_time, v::mine_static, v::mine_created,
                               v::mine_unique_id, v::mine_audio,      v::mine_ring};
  As(mines, [&] {
    for (v::Instance list : lists) Self(list) = Call(bi::ds_list_create);
  });
  CInstance* radar = Create(0, 0, obj::obj_radar);
  // The registry holds only the host's own row; every mine is numbered for the clients.
  As(self, [&] {
    Global(g::cl_comp_name) = Call(bi::ds_list_create);
    Call(bi::ds_list_add, Global(g::cl_comp_name), kComputer);
    Global(g::last_packet_number) = 0;
    Global(g::packet_max_number) = 65000;
  });
  Armed(true, 0, 100);
  Release();
  for (int i = 0; i < 3; ++i) {
    Press(kLayMineKey);
    Step();
  }
  EXPECT_EQ(ListValues(Get(mines, v::mine_comp_name)), (std::vector<Value>{Value(kComputer), Value(kComputer)}));
  EXPECT_EQ(ListValues(Get(mines, v::mine_unique_id)), (std::vector<Value>{Value(1), Value(2)}));
  EXPECT_EQ(ListValues(Get(mines, v::mine_x)), (std::vector<Value>{Value(600), Value(600)}));
  EXPECT_EQ(Get(radar, v::mine_display), Value(0));
  As(self, [&] { EXPECT_EQ(Global(g::last_packet_number).Get(), Value(2)); });

  // A client's key only asks the host: no row here.
  As(self, [&] { Global(g::iamserver) = 0; });
  Set(control, v::iserver, 0);
  Press(kLayMineKey);
  Step();
  EXPECT_EQ(ListSize(Get(mines, v::mine_comp_name)), 2);
}

// ---- knock-back ----

class KnockBack : public Movement {};

TEST_F(KnockBack, APushIsShortenedAtAWallAndThenSpent) {
  Floor();
  Block(0, 0, 32, 512);
  BuildGrid();
  MakeLocalPlayer(67, kStandY);
  Set(player, v::h_speed, -12);
  Step();
  EXPECT_EQ(X(), 62);
  EXPECT_EQ(Get(player, v::h_speed), Value(-5));
  Step();
  EXPECT_EQ(X(), 62);
  EXPECT_EQ(Get(player, v::h_speed), Value(0));
}

TEST_F(KnockBack, APushOfTenCarriesFortyFourPixels) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Set(player, v::h_speed, 10);
  for (int i = 0; i < 12; ++i) Step();
  EXPECT_EQ(X(), 644);
  EXPECT_EQ(Get(player, v::h_speed), Value(0));
}

TEST_F(KnockBack, PushesStopAtTheRoomEdges) {
  Floor();
  BuildGrid();
  // The room is narrower than the grid, so only the edge holds the push.
  As(self, [&] { SetBuiltin(bv::room_width, 1000); });
  MakeLocalPlayer(990, kStandY);
  Set(player, v::h_speed, 20);
  Step();
  EXPECT_EQ(X(), 1000);
  EXPECT_EQ(Get(player, v::h_speed), Value(10));
}

TEST_F(KnockBack, AnUpwardPushStopsUnderACeilingAndClearsTheFall) {
  Block(0, 0, 2048, 32);  // ceiling: last solid row is y 31
  BuildGrid();
  MakeLocalPlayer(600, 150);  // head top at 40
  Set(player, v::v_speed, -20);
  Set(player, v::player_jumping, 1);  // keep gravity out of the way
  Set(player, v::player_jump_time, -100);
  Set(player, v::player_jump_speed, 0);
  Step();
  EXPECT_EQ(Y(), 142);  // head top at 32
  EXPECT_EQ(Get(player, v::v_speed), Value(0));
  EXPECT_EQ(Get(player, v::grav), Value(0));
}

TEST_F(KnockBack, ACorpseIsPushedToo) {
  Floor();
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Set(player, v::iamdead, 1);
  Set(player, v::h_speed, 5);
  Step();
  EXPECT_EQ(X(), 604);
}

// ---- overlay keys ----

TEST_F(Movement, ScoreBoardLivesWhileItsKeyIsHeld) {
  Run(Client_Lists);  // the board lists the registry's players
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  Press(kScoreBoardKey);
  Step();
  Step();
  ASSERT_TRUE(InstanceExists(obj::obj_score_board));
  EXPECT_EQ(Target(obj::obj_score_board, v::user_created).Get(), Value(1));
  Release();
  Step();
  EXPECT_FALSE(InstanceExists(obj::obj_score_board));
  // A board the match opened stays.
  CInstance* board = Create(0, 0, obj::obj_score_board);
  Set(board, v::user_created, 0);
  Step();
  EXPECT_TRUE(InstanceExists(obj::obj_score_board));
}

TEST_F(Movement, TauntMenuOpensAtTheCrosshairUnlessTyping) {
  BuildGrid();
  MakeLocalPlayer(600, kStandY);
  CInstance* cross = Create(0, 0, obj::obj_crosshair);
  cross->SetPosition(321, 123);
  Press(kTauntKey);
  Step();
  CInstance* taunt = nullptr;
  As(self, [&] { With(obj::obj_taunt, [&] { taunt = SelfInstance(); }); });
  ASSERT_NE(taunt, nullptr);
  EXPECT_EQ(taunt->x, 321);
  EXPECT_EQ(taunt->y, 123);
  Set(taunt, v::stay_alive, 1);
  Step();
  EXPECT_EQ(Get(taunt, v::stay_alive), Value(0));
  CInstance* chat = Create(0, 0, obj::obj_screen_text);
  Set(chat, v::tttiAmSelected, 1);
  Set(taunt, v::stay_alive, 1);
  Step();
  EXPECT_EQ(Get(taunt, v::stay_alive), Value(1));
}

// ---- camera ----

TEST_F(PlayerTest, FollowerSitsHalfwayBetweenPlayerAndCrosshair) {
  level = MakeLevel();
  MakeLocalPlayer(1000, 800);
  CInstance* cross = Create(0, 0, obj::obj_crosshair);
  CInstance* follower = Create(100, 10, obj::obj_view_follower);
  EXPECT_EQ(Get(follower, v::obj), Value(player->id));
  As(follower, [&] {
    EXPECT_EQ(BuiltinAt(bv::view_hborder, 0), Value(512));
    EXPECT_EQ(BuiltinAt(bv::view_vborder, 0), Value(325));
    EXPECT_EQ(BuiltinAt(bv::view_object, 0), Value(follower->id));
  });
  cross->SetPosition(1200, 700);
  ksc_Object_obj_view_follower_Step_0(follower, follower);
  EXPECT_EQ(follower->x, 1100);
  EXPECT_EQ(follower->y, 750);
  // Without the player it keeps the last position seen.
  As(self, [&] { With(Value(player->id), [] { InstanceDestroy(); }); });
  cross->SetPosition(1300, 800);
  ksc_Object_obj_view_follower_Step_0(follower, follower);
  EXPECT_EQ(follower->x, 1150);
  EXPECT_EQ(follower->y, 800);
}

// View 0 as the map rooms have it, in a room of the given size.
void MapView(double width, double height) {
  g_WorldGame.room->width = static_cast<int32_t>(width);
  g_WorldGame.room->height = static_cast<int32_t>(height);
  g_WorldGame.room->viewsEnabled = true;
  RoomView& view = *g_WorldGame.room->views[0];
  view.visible = true;
  view.xview = view.yview = 0;
  view.wview = 1024;
  view.hview = 650;
}

TEST_F(PlayerTest, ViewCentresOnTheFollowerInsideTheRoom) {
  struct Case {
    double roomWidth, roomHeight, px, py, cx, cy, left, top;
  };
  for (const Case& c : {Case{4000, 2242, 1000, 800, 1200, 700, 588, 425}, Case{4000, 2242, 100, 100, 300, 100, 0, 0},
                        Case{2048, 1024, 2000, 1000, 2040, 1010, 1024, 374}}) {
    SCOPED_TRACE(c.px);
    MapView(c.roomWidth, c.roomHeight);
    level = MakeLevel();
    MakeLocalPlayer(c.px, c.py);
    CInstance* cross = Create(0, 0, obj::obj_crosshair);
    CInstance* follower = Create(100, 10, obj::obj_view_follower);
    cross->SetPosition(static_cast<float>(c.cx), static_cast<float>(c.cy));
    ksc_Object_obj_view_follower_Step_0(follower, follower);
    Room_UpdateViews();
    EXPECT_EQ(g_WorldGame.room->views[0]->xview, c.left);
    EXPECT_EQ(g_WorldGame.room->views[0]->yview, c.top);
    RemoveBare(level->id);
    for (CInstance* instance : {cross, follower}) Destroy(instance);
    DropLocalPlayer();
  }
}

TEST_F(PlayerTest, CrosshairStyleIsTheFrameOrTheDefault) {
  struct Case {
    Value style, frame;
  };
  for (const Case& c : {Case{"3", "3"}, Case{2, 2}, Case{"cross", 0}, Case{Value(), 0}}) {
    SCOPED_TRACE(c.frame.Text());
    As(self, [&] { Global(g::crosshair) = c.style; });
    CInstance* cross = Create(0, 0, obj::obj_crosshair);
    EXPECT_EQ(Get(cross, v::cross_h), c.frame);
    EXPECT_EQ(Get(cross, v::virgin), Value(1));
    Destroy(cross);
  }
}

// The crosshair keeps off what the player reads: no crosshair while a score
// board is open, none while it would reach up under the open console; drawn
// below the console.
TEST_F(PlayerTest, CrosshairKeepsOffTheBoardAndTheOpenConsole) {
  static int drawn = 0;
  Function_Rebind("draw_sprite", [](RValue*, CInstance*, CInstance*, int, RValue*) { ++drawn; });
  // Every sprite's origin 16 pixels below its top.
  Function_Rebind("sprite_get_yoffset",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(16); });
  CInstance* cross = Create(0, 0, obj::obj_crosshair);
  CInstance* console = g_WorldGame.room->AddInstance(0, 0, obj::obj_console);
  Set(console, v::console_active, 0);
  Set(console, v::height_max, 150);
  double top = 0;
  As(self, [&] { top = Builtin(bv::view_yview).Real(); });
  const auto draws = [&](double y) {
    cross->SetPosition(100, static_cast<float>(y));
    drawn = 0;
    ksc_Object_obj_crosshair_Draw_0(cross, cross);
    return drawn;
  };
  EXPECT_EQ(draws(top + 100), 1);
  Set(console, v::console_active, 1);
  EXPECT_EQ(draws(top + 100), 0);
  EXPECT_EQ(draws(top + 166), 0) << "its top on the console's last row";
  EXPECT_EQ(draws(top + 167), 1);
  Set(console, v::console_active, 0);
  g_WorldGame.room->AddInstance(0, 0, obj::obj_score_board);
  EXPECT_EQ(draws(top + 300), 0);
}

TEST_F(PlayerTest, CrosshairTurnsThePlayerTowardsItself) {
  level = MakeLevel();
  MakeLocalPlayer(500, 400);
  Set(player, v::body_x, 500);
  Set(player, v::overall_offset_x, -8);
  Set(player, v::weapon_offset_x, 480);
  Set(player, v::weapon_offset_y, 380);
  CInstance* cross = Create(0, 0, obj::obj_crosshair);
  CInstance* menu = Create(0, 0, obj::obj_main_menu);  // keeps the crosshair off the mouse
  struct Case {
    double x, y, facing;
  };
  for (const Case& c : {Case{492, 380, -1}, Case{493, 380, 1}, Case{300, 380, -1}}) {
    SCOPED_TRACE(c.x);
    cross->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
    ksc_Object_obj_crosshair_Step_0(cross, cross);
    EXPECT_EQ(Get(player, v::player_sprite_facing), Value(c.facing));
    Value expected;
    As(self, [&] {
      expected = c.facing > 0 ? Angle_Of_Line({480, 380, c.x, c.y}) : Angle_Of_Line({c.x, c.y, 480, 380});
    });
    EXPECT_EQ(Get(player, v::angle_of_line), expected);
  }
  EXPECT_EQ(Get(cross, v::pl), Value(player->id));
  (void)menu;
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The player's Draw on the recording device: the rig it leaves for other code
// and the sprites it draws.
class PlayerDraw : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    g_GfxGame.createTexturesOnDemand = false;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    // The package's sprites, backgrounds and fonts on the device.
    GraphicsInterface graphics = savedGraphics;
    graphics.world = Draw_WorldGraphics();
    graphics.device = Draw_DeviceGraphics();
    Graphics_Install(graphics);
    Draw_PrepareGame(*s_package, &pageIds);
    ASSERT_TRUE(Start_Frame());
    GraphicsFlush();
    device->ClearDraws();
    level = MakeLevel();
    // The drawing routines some tests replace, put back for the tests after
    // them.
    for (Bound& b : bound) {
      int32_t entry = -1;
      if (Function_Find(b.name, &entry)) Function_GetInfo(entry, nullptr, &b.routine, nullptr, nullptr);
    }
    As(self, [&] {
      Client_Lists({});
      Add_Client_To_List({kComputer, "127.0.0.1", 6510, "Rudolph", 0, 0, 0, 0, 0, 0, 0, 255, 1});
    });
  }
  void TearDown() override {
    for (const Bound& b : bound) {
      if (b.routine) Function_Rebind(b.name, b.routine);
    }
    End_Frame(false);
    Graphics_Install(savedGraphics);
    Sprite_FreeAll();
    Background_FreeAll();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    PlayerTest::TearDown();
  }
  // Sprite quads drawn by one Draw of the player.
  size_t DrawnQuads() {
    GraphicsFlush();
    device->ClearDraws();
    ksc_Object_obj_player_Draw_0(player, player);
    GraphicsFlush();
    size_t vertices = 0;
    for (const platform::gfx::DrawRecord& r : device->Draws()) {
      if (r.type == platform::gfx::PT_TRIANGLELIST) vertices += r.primitiveCount * 3;
    }
    return vertices / 6;
  }
  // The colour of each sprite quad of one Draw of the player (or of another
  // instance's Draw event).
  std::vector<uint32_t> QuadColours() { return QuadColours(player, ksc_Object_obj_player_Draw_0); }
  std::vector<uint32_t> QuadColours(CInstance* instance, void (*draw)(CInstance*, CInstance*)) {
    GraphicsFlush();
    device->ClearDraws();
    draw(instance, instance);
    GraphicsFlush();
    std::vector<uint32_t> colours;
    for (const platform::gfx::DrawRecord& r : device->Draws()) {
      if (r.type != platform::gfx::PT_TRIANGLELIST || r.stride != sizeof(VertexColourTex)) continue;
      const std::vector<uint8_t> drawn = platform::gfx::DrawnVertices(r);
      const auto* v = reinterpret_cast<const VertexColourTex*>(drawn.data());
      for (size_t q = 0; (q + 6) * sizeof(VertexColourTex) <= drawn.size(); q += 6) colours.push_back(v[q].colour);
    }
    return colours;
  }
  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
  std::vector<int32_t> pageIds;
  const GraphicsInterface savedGraphics = Graphics();
  struct Bound {
    const char* name;
    BuiltinRoutine routine;
  };
  Bound bound[5] = {{"draw_sprite", nullptr},
                    {"draw_sprite_ext", nullptr},
                    {"draw_sprite_part", nullptr},
                    {"draw_text", nullptr},
                    {"draw_rectangle", nullptr}};
};

// The quads of the body on the device, in drawing order, as the colours they
// were drawn with: plain layers white, colourable layers in the player's colour.
TEST_F(PlayerDraw, LayersAreDrawnInPairsInTheirOrder) {
  CInstance* menu = Create(0, 0, obj::obj_main_menu);
  RemoveBare(level->id);
  MakeLocalPlayer(500, 400);
  ASSERT_EQ(Get(player, v::test_mode), Value(1));
  Set(player, v::display_colour, 255);
  const std::vector<uint32_t> normal = QuadColours();
  ASSERT_EQ(normal.size(), 13u);
  const uint32_t w = normal[0], c = normal[1];
  EXPECT_NE(w, c);
  // Legs, body, head, weapon (plain), upper arm, forearm, hat.
  EXPECT_EQ(normal, (std::vector<uint32_t>{w, c, w, c, w, c, w, w, c, w, c, w, c}));
  // The bones look: hat first, the flicker sprite last, the colourable layers empty.
  Set(player, v::bones_decide, 1);
  As(self, [&] { Call(bi::random_set_seed, 3); });
  std::vector<uint32_t> bones;
  for (int i = 0; i < 16 && bones.size() != 14; ++i) bones = QuadColours();
  ASSERT_EQ(bones.size(), 14u);
  EXPECT_EQ(Get(player, v::draw_body), Value(spr::spr_bones_body_R));
  (void)menu;
}

TEST_F(PlayerDraw, RigPlacesTheMuzzleAndBoxesForOtherCode) {
  MakeLocalPlayer(500, 400);
  Set(player, v::player_sprite_on, 4);
  Set(player, v::angle_of_line, 30);
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::body_x), Value(500));
  EXPECT_EQ(Get(player, v::body_y), Value(402));  // bobbed by frame 4's offset
  EXPECT_EQ(Get(player, v::borderx1), Value(420));
  EXPECT_EQ(Get(player, v::bordery1), Value(402 - 147));
  EXPECT_EQ(Get(player, v::deathbordery2), Value(412));
  EXPECT_EQ(Get(player, v::last_y), Value(400));
  // The muzzle lies the weapon's fire distance from the hand, turned by its angle.
  const double hx = Get(player, v::hand_near_x).Real(), hy = Get(player, v::hand_near_y).Real();
  const double fx = Get(player, v::fire_pos_x).Real(), fy = Get(player, v::fire_pos_y).Real();
  EXPECT_NEAR(std::hypot(fx - hx, fy - hy), 85, 1e-4);
  EXPECT_NEAR(std::atan2(fy - hy, fx - hx) * 180 / M_PI, 30 - 8, 1e-4);
  // The head sits 60 pixels from the anchor (body_x - 8 facing right).
  EXPECT_NEAR(std::hypot(Get(player, v::head_x).Real() - 492, Get(player, v::head_y).Real() - 402), 60, 1e-4);
  // All four hit-box rows, the legs' corners as given.
  const Value px = Get(player, v::point_x), py = Get(player, v::point_y);
  EXPECT_EQ(Call(bi::array_height_2d, px), Value(4));
  EXPECT_EQ(px.At(3, 0), Value(480));
  EXPECT_EQ(py.At(3, 2), Value(402 + 87));
  EXPECT_EQ(px.At(0, 4).IsUndefined(), false);  // the forehead has five corners
}

TEST_F(PlayerDraw, ADeadPlayerOnlyFollowsItsPosition) {
  MakeLocalPlayer(500, 400);
  ksc_Object_obj_player_Draw_0(player, player);
  const Value border = Get(player, v::borderx1);
  Set(player, v::iamdead, 1);
  player->SetPosition(700, 300);
  EXPECT_EQ(DrawnQuads(), 0u);
  EXPECT_EQ(Get(player, v::body_x), Value(700));
  EXPECT_EQ(Get(player, v::last_x), Value(700));
  EXPECT_EQ(Get(player, v::borderx1), border);
  // Its hit flash still shows; another player's never does.
  Set(player, v::hit_alpha, 0.5);
  EXPECT_EQ(DrawnQuads(), 1u);
  Set(player, v::my_id, 99);
  EXPECT_EQ(DrawnQuads(), 0u);
}

TEST_F(PlayerDraw, RecoilKicksBackAndReturns) {
  MakeLocalPlayer(500, 400);
  Set(player, v::player_sprite_facing, -1);
  Set(player, v::backfire, 1);
  Set(player, v::backfire_back, 1);
  std::vector<double> on, adjust;
  for (int i = 0; i < 4; ++i) {
    ksc_Object_obj_player_Draw_0(player, player);
    on.push_back(Get(player, v::backfire_on).Real());
    adjust.push_back(Get(player, v::backfire_adjust).Real());
  }
  EXPECT_EQ(on, (std::vector<double>{3, 3, 0, 0}));
  EXPECT_EQ(adjust, (std::vector<double>{3, 3, 0, 0}));
  EXPECT_EQ(Get(player, v::backfire), Value(0));
}

TEST_F(PlayerDraw, ElectricFlickerLastsSixteenFrames) {
  MakeLocalPlayer(500, 400);
  Set(player, v::hit_by_electric, 1);
  int frames = 0;
  for (int i = 0; i < 30; ++i) {
    ksc_Object_obj_player_Draw_0(player, player);
    if (IsSet(Get(player, v::bones_decide)) || Get(player, v::bones_count) == 16) ++frames;
    if (Get(player, v::bones_count) == 16) break;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(Get(player, v::bones_decide), Value(0));
  EXPECT_LT(Get(player, v::electric_on).Real(), Get(player, v::electric_max).Real());
  // A second hit during the flicker starts the count again.
  Set(player, v::hit_by_electric, 1);
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::bones_count), Value(1));
}

TEST_F(PlayerDraw, CrossbowReloadWaitsAtFrameEighteen) {
  MakeLocalPlayer(500, 400);
  Set(player, v::pweap_on, 4);
  Of(player, v::player_weapon).Set(0, 4);
  Of(player, v::weapon_available_rounds).Set(4, 3);
  Of(player, v::weapon_reload).Set(4, 0);
  Of(player, v::weapon_image_on).Set(4, 17);
  for (int i = 0; i < 4; ++i) {
    ksc_Object_obj_player_Draw_0(player, player);
    EXPECT_EQ(Get(player, v::weapon_image_on)[4], Value(18)) << i;
  }
  Of(player, v::weapon_reload).Set(4, 1);
  const double frames = Call(bi::sprite_get_number, spr::spr_crossbow).Real();
  for (int f = 19; f <= frames; ++f) ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::weapon_image_on)[4], Value(frames));
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::weapon_image_on)[4], Value(0));
  // Three arrows left once the reload passed frame 15: the bag shows frame 2.
  EXPECT_EQ(Get(player, v::bag_img), Value(2));
}

// The menu's preview: the same layers in the same order as a player's normal
// look, recoloured in the frame the colour changes, the font set once.
TEST_F(PlayerDraw, MenuPreviewDrawsTheStandingCharacterInThePickedColour) {
  CInstance* fake = Create(400, 300, obj::obj_player_fake);
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(Get(fake, v::virgin), Value(1));
  As(self, [&] { Call(bi::draw_set_font, velmorant::res::font::fnt_console); });
  const auto colours = [&] { return QuadColours(fake, ksc_Object_obj_player_fake_Draw_0); };
  Set(fake, v::display_colour, 255);
  const std::vector<uint32_t> red = colours();
  ASSERT_EQ(red.size(), 13u);
  const uint32_t w = red[0], c = red[1];
  EXPECT_EQ(red, (std::vector<uint32_t>{w, c, w, c, w, c, w, w, c, w, c, w, c}));
  EXPECT_EQ(Get(fake, v::virgin), Value(0));
  EXPECT_EQ(Draw_GetFont(), velmorant::res::font::fnt_name_tag);
  // Later draws leave the font alone.
  As(self, [&] { Call(bi::draw_set_font, velmorant::res::font::fnt_console); });
  colours();
  EXPECT_EQ(Draw_GetFont(), velmorant::res::font::fnt_console);
  // A new colour shows in the next draw; the white layers stay white.
  Set(fake, v::display_colour, 65280);
  const std::vector<uint32_t> green = colours();
  ASSERT_EQ(green.size(), 13u);
  EXPECT_EQ(green[0], w);
  EXPECT_NE(green[1], c);
  // Level aim, facing right: the body's anchor is 8 pixels left of x.
  EXPECT_NEAR(std::hypot(Get(fake, v::head_x).Real() - 392, Get(fake, v::head_y).Real() - 300), 60, 1e-4);
}

TEST_F(PlayerDraw, AvatarIsLookedForEveryTenSecondsAndGivenUpAfterSixTries) {
  MakeLocalPlayer(500, 400);
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::local_image_tries), Value(0));
  for (int i = 1; i <= 6; ++i) {
    ClockMs() += 10001;
    ksc_Object_obj_player_Draw_0(player, player);
    EXPECT_EQ(Get(player, v::local_image_tries), Value(i));
  }
  EXPECT_EQ(Get(player, v::local_image_find), Value(1));
  ClockMs() += 10001;
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::local_image_find), Value(0));
  EXPECT_EQ(Get(player, v::local_image), Value(-1));
}

// The loading indicator turns only while the avatar may still come: until
// the download pump has looked for it and, for another player, until the
// site's first answer, or while a confirmed file downloads. A player whose
// avatar the site does not have (or the own player without a file) is drawn
// without a frame, as once the look-up gives up; a pump that is done with
// the player ends the look-up, and a picture it loads is taken in the next
// frame, not at the next ten-second try.
TEST_F(PlayerDraw, TheLoadingIndicatorTurnsOnlyWhileTheAvatarMayStillCome) {
  static int indicators = 0;
  // draw_sprite still draws, counting the indicator's backing.
  static BuiltinRoutine drawSprite = nullptr;
  int32_t entry = -1;
  ASSERT_TRUE(Function_Find("draw_sprite", &entry));
  Function_GetInfo(entry, nullptr, &drawSprite, nullptr, nullptr);
  ASSERT_NE(drawSprite, nullptr);
  Function_Rebind("draw_sprite", [](RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc >= 1 && static_cast<int32_t>(RValue_ToReal(&args[0])) == spr::spr_img_loading) ++indicators;
    drawSprite(result, self, other, argc, args);
  });
  constexpr double kOther = 22222;
  MakeLocalPlayer(500, 400);
  As(self, [] { Add_Client_To_List({kOther, "127.0.0.1", 6511, "Blitzen", 0, 0, 0, 0, 0, 0, 0, 255, 0}); });
  CInstance* other = Create(900, 400, obj::obj_player);
  Set(other, v::my_id, kOther);
  Set(other, v::iamdead, 0);
  const auto row = [&](g::Global list, int r, const Value& value) {
    As(self, [&] { ListSet(Global(list), r, value); });
  };
  const auto shown = [&](CInstance* who) {
    indicators = 0;
    ksc_Object_obj_player_Draw_0(who, who);
    return indicators > 0;
  };
  struct Case {
    const char* state;
    double tries, exists, downloaded;
    bool own, other;
  } cases[] = {
      {"not looked for yet", 0, -1, 0, true, true},
      {"first query open", 1, 70, 0, false, true},
      {"the site answered without it", 1, -1, 0, false, false},
      {"asked again", 2, 71, 0, false, false},
      {"confirmed, downloading", 2, -2, 0, false, true},
      {"downloaded, not loaded yet", 3, -2, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    for (int r : {0, 1}) {
      row(g::cl_avatar_tries, r, c.tries);
      row(g::cl_avatar_exists, r, c.exists);
      row(g::cl_avatar_downloaded, r, c.downloaded);
    }
    EXPECT_EQ(shown(player), c.own);
    EXPECT_EQ(shown(other), c.other);
    EXPECT_EQ(Get(other, v::local_image_find), Value(1));  // still looking all the same
  }
  // The pump drops the other player without an avatar: the look-up ends.
  As(self, [] { Call(bi::ds_list_delete, Global(g::cl_avatars_discover), 1); });
  EXPECT_FALSE(shown(other));
  EXPECT_EQ(Get(other, v::local_image_find), Value(0));
  EXPECT_EQ(Get(other, v::local_image), Value(-1));
  // The own avatar, loaded: taken in the next frame, well before ten seconds.
  const int32_t picture = velmorant::res::background::bg_image_shadow;
  row(g::cl_avatar_loaded, 0, 1);
  row(g::cl_avatar_img, 0, picture);
  EXPECT_FALSE(shown(player));
  EXPECT_EQ(Get(player, v::local_image), Value(picture));
  EXPECT_EQ(Get(player, v::local_image_find), Value(0));
}

TEST_F(PlayerDraw, AReadyAvatarIsTakenAndALifeBelowZeroDrawsAsZero) {
  MakeLocalPlayer(500, 400);
  const int32_t picture = velmorant::res::background::bg_image_shadow;
  As(self, [&] {
    Call(bi::ds_list_replace, Global(g::cl_avatar_loaded), 0, 1);
    Call(bi::ds_list_replace, Global(g::cl_avatar_img), 0, picture);
  });
  Set(player, v::life, -5);
  ClockMs() += 10001;
  ksc_Object_obj_player_Draw_0(player, player);
  EXPECT_EQ(Get(player, v::local_image), Value(picture));
  EXPECT_EQ(Get(player, v::local_image_find), Value(0));
  EXPECT_EQ(Get(player, v::life), Value(0));
  EXPECT_EQ(Get(player, v::local_image_alpha), Value(0.02));
  // The name tag came from the registry row.
  EXPECT_EQ(Get(player, v::display_name), Value("Rudolph"));
  EXPECT_EQ(Get(player, v::display_colour), Value(255));
  EXPECT_EQ(Get(player, v::team), Value(1));
  EXPECT_EQ(ListValues(Get(player, v::display_name_list)), std::vector<Value>{Value("Rudolph")});
}

// The name labels drawn (their text and top), kept by a stand-in draw_text.
std::vector<std::pair<std::string, double>>& Labels() {
  static std::vector<std::pair<std::string, double>> labels;
  return labels;
}

// Two players standing together: the label of the one created later stands
// a label's height above the other's, so both read; apart, each stands at
// its player's height.
TEST_F(PlayerDraw, NameLabelsOfPlayersStandingTogetherStayApart) {
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 3) Labels().emplace_back(Value::Of(args[2]).Text(), RValue_ToReal(&args[1]));
  });
  MakeLocalPlayer(500, 400);
  As(self, [] { Add_Client_To_List({22222, "127.0.0.1", 6511, "Blitzen", 0, 0, 0, 0, 0, 0, 0, 255, 0}); });
  CInstance* other = Create(520, 400, obj::obj_player);
  Set(other, v::my_id, 22222);
  Set(other, v::iamdead, 0);
  struct Case {
    const char* where;
    double otherX, lift;
  } cases[] = {{"together", 520, 16}, {"apart", 900, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    other->x = c.otherX;
    for (int frame = 0; frame < 2; ++frame) {  // the first draw of each measures its name
      Labels().clear();
      ksc_Object_obj_player_Draw_0(player, player);
      ksc_Object_obj_player_Draw_0(other, other);
    }
    const std::vector<std::pair<std::string, double>> expected = {{"Rudolph", 400 - 150},
                                                                  {"Blitzen", 400 - 150 - c.lift}};
    EXPECT_EQ(Labels(), expected);
  }
}

// A player standing just right of another puts his avatar frame (here the
// loading indicator, 32 by 32 at x - 87, y - 151) over the other's label and
// draws it later: the covered label rises until its plate ends above the
// frame; once the frame is gone, or the players stand apart, it is back at
// its player's height.
TEST_F(PlayerDraw, ANameLabelRisesClearOfANeighboursAvatarFrame) {
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 3) Labels().emplace_back(Value::Of(args[2]).Text(), RValue_ToReal(&args[1]));
  });
  static double plateBottom = 0;
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 4) plateBottom = RValue_ToReal(&args[3]);
  });
  MakeLocalPlayer(500, 400);
  As(self, [] { Add_Client_To_List({22222, "127.0.0.1", 6511, "Blitzen", 0, 0, 0, 0, 0, 0, 0, 255, 0}); });
  CInstance* other = Create(580, 400, obj::obj_player);
  Set(other, v::my_id, 22222);
  Set(other, v::iamdead, 0);
  struct Case {
    const char* where;
    double otherX;
    bool looking;
    bool risen;
  } cases[] = {
      {"frame over the label", 580, true, true}, {"frame gone", 580, false, false}, {"apart", 900, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    other->x = c.otherX;
    Set(other, v::local_image_find, c.looking ? 1 : 0);
    for (int frame = 0; frame < 2; ++frame) {  // the first draw of each measures its name
      Labels().clear();
      ksc_Object_obj_player_Draw_0(player, player);
    }
    ASSERT_EQ(Labels().size(), 1u);
    EXPECT_EQ(Labels()[0].first, "Rudolph");
    if (c.risen) {
      EXPECT_LT(Labels()[0].second, 400 - 150);
      EXPECT_EQ(plateBottom, 400 - 151 - 2);  // the last row above the frame's top, with a row between
    } else {
      EXPECT_EQ(Labels()[0].second, 400 - 150);
    }
  }
}

// The life bar and the label are drawn after everything else of the living
// player: the raised gun and a carried pie or turkey lie under them, never
// over them.
TEST_F(PlayerDraw, TheNameLabelAndLifeBarAreDrawnOverTheGunAndTheCarriedItems) {
  static std::vector<std::string> drawn;
  const auto sprite = [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) drawn.push_back("sprite " + std::to_string(static_cast<int>(RValue_ToReal(&args[0]))));
  };
  Function_Rebind("draw_sprite_ext", sprite);
  Function_Rebind("draw_sprite_part", sprite);
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 3) drawn.push_back("text " + Value::Of(args[2]).Text());
  });
  MakeLocalPlayer(500, 400);
  Set(player, v::angle_of_line, -80);  // aimed high: the gun points up past the head
  Set(player, v::has_pie, 1);
  Set(player, v::has_turkey, 1);
  ksc_Object_obj_player_Draw_0(player, player);  // the first draw measures the name
  drawn.clear();
  ksc_Object_obj_player_Draw_0(player, player);
  const auto name = [](int32_t sprite) { return "sprite " + std::to_string(sprite); };
  const std::string gun = name(Get(player, v::weapon_sprite)[Get(player, v::pweap_on).Int()].Int());
  const auto at = [&](const std::string& what) { return std::find(drawn.begin(), drawn.end(), what) - drawn.begin(); };
  const long end = static_cast<long>(drawn.size());
  for (const std::string& under : {gun, name(spr::spr_mince_pie), name(spr::spr_turkey)}) {
    ASSERT_LT(at(under), end) << under;
    for (const std::string& over :
         {name(spr::spr_life_bar_shadow), name(spr::spr_life_bar), std::string("text Rudolph")}) {
      ASSERT_LT(at(over), end) << over;
      EXPECT_GT(at(over), at(under)) << over << " over " << under;
    }
  }
}

// Each run of a name stands on a plate of its own, drawn before the runs:
// the cream plate behind a dark run (no colour code: black), the deep one
// behind a light run (yellow); together they span the label, two pixels
// wider at each end. The plates are opaque, so nothing behind the label
// (the turkey its player carries) shows between the letters.
TEST_F(PlayerDraw, EachRunOfANameLabelStandsOnThePlateItsColourReadsOn) {
  struct Drawn {
    std::string what;
    double colour, x1, y1, x2, alpha;
  };
  static std::vector<Drawn> drawn;
  static double colour = 0, alpha = 1;
  Function_Rebind("draw_set_colour",
                  [](RValue*, CInstance*, CInstance*, int, RValue* args) { colour = RValue_ToReal(&args[0]); });
  Function_Rebind("draw_set_alpha",
                  [](RValue*, CInstance*, CInstance*, int, RValue* args) { alpha = RValue_ToReal(&args[0]); });
  static std::vector<double> plateBottoms;
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    drawn.push_back(
        {"plate", colour, RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2]), alpha});
    if (RValue_ToReal(&args[1]) == 400 - 150 - 1) plateBottoms.push_back(RValue_ToReal(&args[3]));
  });
  Function_Rebind("draw_text", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    drawn.push_back({Value::Of(args[2]).Text(), colour, RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), 0, alpha});
  });
  As(self, [] {
    Global(g::col_yellow1) = 0x00FFFF;
    Add_Client_To_List({33333, "127.0.0.1", 6512, "Ru^6dolph", 0, 0, 0, 0, 0, 0, 0, 255, 0});
  });
  CInstance* p = Create(500, 400, obj::obj_player);
  Set(p, v::my_id, 33333);
  Set(p, v::iamdead, 0);
  ksc_Object_obj_player_Draw_0(p, p);  // the first draw measures the name
  drawn.clear();
  plateBottoms.clear();
  ksc_Object_obj_player_Draw_0(p, p);
  std::vector<Drawn> label;
  for (const Drawn& d : drawn) {
    if (d.what == "plate" ? d.y1 == 400 - 150 - 1 : d.y1 == 400 - 150) label.push_back(d);
  }
  ASSERT_EQ(label.size(), 4u);
  // Both plates reach down to the row above the life bar (130 above the
  // origin): no gap between the name and the bar for a raised gun to show in.
  EXPECT_EQ(plateBottoms, (std::vector<double>{400 - 131, 400 - 131}));
  EXPECT_EQ(label[0].what, "plate");
  EXPECT_EQ(label[1].what, "plate");
  EXPECT_EQ(label[0].colour, 0xE1F8FF);  // cream
  EXPECT_EQ(label[1].colour, 0x191006);  // deep
  EXPECT_EQ(label[0].alpha, 1);
  EXPECT_EQ(label[1].alpha, 1);
  EXPECT_EQ(label[2].what, "Ru");
  EXPECT_EQ(label[3].what, "dolph");
  EXPECT_EQ(label[2].colour, 0);
  EXPECT_EQ(label[3].colour, 0x00FFFF);
  EXPECT_EQ(label[0].x1, label[2].x1 - 2);
  EXPECT_EQ(label[0].x2 + 1, label[3].x1);
  EXPECT_EQ(label[1].x1, label[3].x1);
  EXPECT_GT(label[1].x2, label[3].x1);
  const double width = Get(p, v::display_name_width).Real();
  EXPECT_EQ(label[1].x2 + 1, label[2].x1 + width + 2);
}

// A networked player's weapon and frame come from messages: numbers outside
// the tables draw as the first gun and the standing frame.
TEST_F(PlayerDraw, ARemotePlayerWithNumbersOutOfRangeStillDraws) {
  MakeLocalPlayer(500, 400);
  CInstance* remote = Create(800, 400, obj::obj_player);
  Set(remote, v::my_id, 99);
  Set(remote, v::iamdead, 0);
  Set(remote, v::pweap_on, 250);
  Set(remote, v::player_sprite_on, 40);
  EXPECT_EQ(QuadColours(remote, ksc_Object_obj_player_Draw_0).empty(), false);
  EXPECT_EQ(Get(remote, v::body_y), Value(400));
  EXPECT_EQ(Get(remote, v::pweap_on), Value(250));  // left as received
  EXPECT_NEAR(std::hypot(Get(remote, v::fire_pos_x).Real() - Get(remote, v::hand_near_x).Real(),
                         Get(remote, v::fire_pos_y).Real() - Get(remote, v::hand_near_y).Real()),
              85, 1e-4);
}

}  // namespace
}  // namespace gametest
