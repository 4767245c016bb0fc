// The weapons' effects: the projectile table of obj_global_ammo (its set-up
// and tear-down, row removal, the Draw event's flight, turning, spin, animation, sounds, strikes
// and removal of struck rows) and the spent-case, smoke and flame managers.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/hud/other_scripts.h"
#include "game/impacts/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/projectile_table.h"
#include "game/weapons/scripts.h"
#include "game/combat/scripts.h"
#include "game_fixture.h"
#include "runner/core/function_table.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Fields follow the first seven arguments of draw_sprite_ext in order, so the hook can copy them
// straight across. The trail and flame tests install their own hook and store the alpha in sprite
// instead, which is why they compare sprite with values such as 0.95.
struct Drawn {
  double sprite, frame, x, y, xscale, yscale, rotation;
};
struct Record {
  std::vector<Drawn> drawn;
  std::vector<std::vector<double>> sounds;  // emitter, sound, loop, priority
  double emitters = 0;                      // emitters made so far, numbered from 1
  std::vector<double> freed;                // emitters given to audio_emitter_free
  std::vector<std::vector<double>> gains;   // emitter, gain
  std::vector<std::string> calls;           // other subsystems' scripts, e.g. "Send_Destroy_Ammo(7,2,64,64)"
};
// The rebound built-ins are lambdas without captures, so they can't reach the fixture and write
// here instead. The object outlives each test, so SetUp has to replace it.
Record& Recorded() {
  static Record r;
  return r;
}

// The fields of one row as a test sets them; the lists not named here get 0.
struct Row {
  double id = 1, weapon = 0, facing = 1, born = 1000000;
  double x = 100, y = 100, angle = 0, speed = 0;
  double gravMax = 0, gravPlus = 0;
  double sprite1 = 5, frames1 = 1, cycle1 = 0;
  // -1 means no second sprite, so such a row yields one draw a frame. 0 is a real sprite index and
  // yields a second draw after the body's.
  double sprite2 = -1, frames2 = 1, cycle2 = 0;
  double sound1 = -1, sound2 = -1;
  // A row with virgin at 1 spends its first Draw starting its sounds and being drawn where it
  // stands; tests that count movement from the first Draw pass 0. timeMin is in milliseconds after
  // born and matters once alive is 0.
  double alive = 1, timeMin = 0, virgin = 1;
  // spinPlus changes the drawn rotation alone, while anglePlus bends the angle the row flies
  // along.
  double spinPlus = 0, anglePlus = 0;
};

class WeaponsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Recorded() = Record{};
    Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      // Seven arguments are read below, so a shorter call is dropped and would show up as a
      // missing draw. Colour and alpha come later in the argument list and are not kept.
      if (argc < 7) return;
      double a[7];
      for (int i = 0; i < 7; ++i) a[i] = RValue_ToReal(&args[i]);
      Recorded().drawn.push_back({a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    });
    Function_Rebind("audio_play_sound_on", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      std::vector<double> a;
      for (int i = 0; i < argc; ++i) a.push_back(RValue_ToReal(&args[i]));
      Recorded().sounds.push_back(a);
    });
    // Handing out 1, 2, 3 and so on makes emitters predictable: the first row added after a reset
    // holds 1 and 2, the next row 3 and 4. Tests can then check the exact order in which they are
    // freed.
    Function_Rebind("audio_emitter_create", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      *result = MakeReal(++Recorded().emitters);
    });
    Function_Rebind("audio_emitter_free", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      Recorded().freed.push_back(RValue_ToReal(&args[0]));
    });
    Function_Rebind("audio_emitter_gain", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      Recorded().gains.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
    });
    // Each call is kept as text such as name(1,2), with its arguments in the order given. The hook
    // captures the fixture, so beachBall is read at the moment of the call and a test may set it
    // at any time before its Draw.
    hud::SetOtherScriptHook([this](const std::string& name, const std::vector<Value>& args, Value*) {
      std::string text = name + "(";
      for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i].Text();
      Recorded().calls.push_back(text + ")");
      // The hit is signalled by setting kill on the instance running the script, not through a
      // result, so the hook has to write to Self.
      if (name == "Collision_Check_With_Beachball" && beachBall) Self(v::kill) = 1;
      return true;
    });
    As(self, [] {
      // A free map of 40 by 40 cells of 32 pixels.
      for (int r = 39; r >= 0; --r) {
        // The first index is the row, taken from y, and the second the column, taken from x; Solid
        // uses the same order. -1 marks a free cell, and the map covers 0 to 1279 pixels each way.
        for (int c = 39; c >= 0; --c) Global(g::collision_array).Set(r, c, -1);
      }
      // The projectile table copies this in its Create event, so a test that plays a client has to
      // clear it before calling MakeAmmo.
      Global(g::iamserver) = 1;
      Global(g::speed_divider) = 1;
      Global(g::computer_name) = 4321;
      Global(g::friendly_fire) = 0;
      Global(g::volume_sfx) = 1;
      // The host and one client, so the host reports what ends.
      Client_Lists({});
    });
    // 4321 equals computer_name above and so stands for the host itself; 4444 is the other player.
    for (double computer : {4321, 4444}) {
      Run(Add_Client_To_List, {computer, "127.0.0.1", 6510, "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    }
  }

  // The projectiles the host has queued as ended: "id,weapon,x,y".
  std::vector<std::string> Destroyed() {
    std::vector<std::string> out;
    // Each queued report is an instance of obj_destroy_ammo. With runs the body once per instance
    // with Self and Builtin pointing at it, so the projectile's id and weapon come from its
    // variables and the strike point from its own position.
    As(self, [&] {
      With(obj::obj_destroy_ammo, [&] {
        out.push_back(Value(Self(v::ammo_id)).Text() + "," + Value(Self(v::weapon)).Text() + "," +
                      Value(Builtin(bv::x)).Text() + "," + Value(Builtin(bv::y)).Text());
      });
    });
    return out;
  }
  // A mine manager without its Create event, holding only the trigger queue.
  CInstance* MineQueue() {
    CInstance* mines = g_WorldGame.room->AddInstance(0, 0, obj::obj_mines);
    As(mines, [] {
      // A map strike appends to these lists, so they must exist before a row hits a wall while
      // this instance is in the room.
      for (v::Instance list : {v::queue_x, v::queue_y, v::queue_tested, v::queue_own_explosion}) {
        Self(list) = ListCreate();
      }
    });
    return mines;
  }
  std::vector<double> Queued(CInstance* mines, v::Instance list) { return Column(mines, list); }

  // Makes the cell holding (x, y) a solid block.
  void Solid(double x, double y) {
    // The casts cut off the fraction, so (64, 64) fills row 2, column 2, which spans 64 to 95 both
    // ways, and (100, 100) fills the cell from 96 to 127. Pass coordinates inside the map, from 0
    // to 1279.
    As(self, [&] { Global(g::collision_array).Set(static_cast<int>(y / 32), static_cast<int>(x / 32), 7); });
  }
  std::vector<std::string> CallsOf(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& call : Recorded().calls) {
      // rfind with position 0 can match at the start only, which makes it a prefix test. The added
      // bracket keeps a script whose name merely begins with the wanted one from being counted.
      if (call.rfind(name + "(", 0) == 0) out.push_back(call);
    }
    return out;
  }
  bool beachBall = false;  // a beach ball takes every hit

  CInstance* MakeAmmo() { return InstanceOf(InstanceCreate(0, 0, obj::obj_global_ammo)); }

  // Appends a row to the table as the ammunition scripts do, with fresh
  // emitters.
  void AddRow(CInstance* ammo, const Row& r) {
    As(ammo, [&] {
      // The angle is stored twice, in degrees and in radians, and both must agree because the
      // flight and the drawing are checked against the same angle. A braced list is evaluated from
      // left to right, so emitter 1 is made before emitter 2.
      const std::map<v::Instance, Value> fields = {
          {v::am_id, r.id},
          {v::am_weapon, r.weapon},
          {v::am_facing, r.facing},
          {v::am_born, r.born},
          {v::am_x, r.x},
          {v::am_y, r.y},
          {v::am_angle1, r.angle},
          {v::am_angle1_rad, r.angle * M_PI / 180},
          {v::am_speed, r.speed},
          {v::am_grav_max, r.gravMax},
          {v::am_grav_plus, r.gravPlus},
          {v::am_sprite1, r.sprite1},
          {v::am_sprite1_frames, r.frames1},
          {v::am_sprite1_cycle_to, r.cycle1},
          {v::am_sprite2, r.sprite2},
          {v::am_sprite2_frames, r.frames2},
          {v::am_sprite2_cycle_to, r.cycle2},
          {v::am_sound1, r.sound1},
          {v::am_sound2, r.sound2},
          {v::am_alive, r.alive},
          {v::am_time_min, r.timeMin},
          {v::am_virgin, r.virgin},
          {v::am_spin_plus, r.spinPlus},
          {v::am_angle_plus, r.anglePlus},
          {v::am_emitter1, Call(bi::audio_emitter_create)},
          {v::am_emitter2, Call(bi::audio_emitter_create)},
      };
      // The table is a set of parallel lists in which one index means one row. Every list must
      // therefore grow by one here, with 0 where the test gave no value; a list left out would
      // shift its later entries against the others.
      for (v::Instance list : AllFields()) {
        auto found = fields.find(list);
        ListAdd(Self(list), found == fields.end() ? Value(0) : found->second);
      }
      // The point lists are arrays of four lists and not part of AllFields, so they need their own
      // step to stay as long as the rest.
      for (int k = 0; k < 4; ++k) {
        ListAdd(Self(v::am_point_x)[k], 0);
        ListAdd(Self(v::am_point_y)[k], 0);
      }
    });
  }

  // The row is a position in the lists, not an am_id, so it names another projectile once an
  // earlier row has been removed.
  Value Field(CInstance* ammo, v::Instance list, int row) {
    Value out;
    As(ammo, [&] { out = ListGet(Self(list), row); });
    return out;
  }
  // Works on any instance that keeps its data in lists, not just the projectile table: the tests
  // also use it for the mine queue, the smoke, the flames and the impact managers.
  std::vector<double> Column(CInstance* ammo, v::Instance list) {
    std::vector<double> out;
    As(ammo, [&] {
      for (const Value& value : ListValues(Self(list))) out.push_back(value.Real());
    });
    return out;
  }
  // One call is one frame. The event does the moving, the strike tests and the removal as well as
  // the drawing, so nothing in a table changes between calls except the clock and what the test
  // sets.
  void Draw(CInstance* ammo) {
    As(ammo, [] { ksc_Object_obj_global_ammo_Draw_0(SelfInstance(), SelfInstance()); });
  }

  // The column names come from RowLists alone, so AddRow and the size checks follow it when a
  // column is added there.
  static std::span<const v::Instance> AllFields() { return RowLists(); }
};

TEST_F(WeaponsTest, CreateMakesEmptyListsAndCopiesTheMatchSettings) {
  As(self, [] { Global(g::iamserver) = 0; });
  CInstance* ammo = MakeAmmo();
  As(ammo, [] {
    for (v::Instance list : AllFields()) EXPECT_EQ(ListSize(Self(list)), 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ListSize(Self(v::am_point_x)[k]), 0);
      EXPECT_EQ(ListSize(Self(v::am_point_y)[k]), 0);
    }
    EXPECT_EQ(Self(v::iserver).Get(), 0);
    EXPECT_EQ(Self(v::time_allowed).Get(), 500);
    EXPECT_EQ(Self(v::mimic_tick_max).Get(), 50);
    EXPECT_EQ(Self(v::computr_name).Get(), 4321);
    // No level controller: gore on, no self-harm.
    EXPECT_EQ(Self(v::game_gore).Get(), 1);
    EXPECT_EQ(Self(v::suicide_allow).Get(), 0);
  });
}

TEST_F(WeaponsTest, CreateTakesGoreAndSelfHarmFromTheLevelController) {
  CInstance* level = InstanceOf(BareController());
  // Both values are the opposite of what a table gets without a controller (gore 1, self-harm 0),
  // so a match shows that they were read from here. They must be set before MakeAmmo, since Create
  // does the reading.
  As(level, [] {
    Self(v::game_gore) = 0;
    Self(v::suicide_allow) = 1;
  });
  CInstance* ammo = MakeAmmo();
  As(ammo, [] {
    EXPECT_EQ(Self(v::game_gore).Get(), 0);
    EXPECT_EQ(Self(v::suicide_allow).Get(), 1);
  });
}

TEST_F(WeaponsTest, AmmoKillShiftsLaterRowsAndFreesTheRowsEmitters) {
  CInstance* ammo = MakeAmmo();
  for (int id = 1; id <= 5; ++id) AddRow(ammo, Row{.id = static_cast<double>(id)});
  // Read before the removal, because afterwards position 2 holds the row with id 4. These are
  // emitters 5 and 6, the third pair made.
  const Value emitter1 = Field(ammo, v::am_emitter1, 2), emitter2 = Field(ammo, v::am_emitter2, 2);
  // The argument is a position, not an id: position 2 is the row with id 3, and the rows with ids
  // 4 and 5 each move down by one.
  Run(Ammo_Kill, {2});
  EXPECT_EQ(Column(ammo, v::am_id), (std::vector<double>{1, 2, 4, 5}));
  As(ammo, [] {
    for (v::Instance list : AllFields()) EXPECT_EQ(ListSize(Self(list)), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ListSize(Self(v::am_point_y)[k]), 4);
  });
  EXPECT_EQ(Recorded().freed, (std::vector<double>{emitter1.Real(), emitter2.Real()}));
  // A position outside the table removes nothing.
  Run(Ammo_Kill, {4});
  // Four rows are left at positions 0 to 3, so 4 is the first position past the end and -1 lies
  // just before the start. Neither may touch a row or free an emitter.
  Run(Ammo_Kill, {-1});
  EXPECT_EQ(Column(ammo, v::am_id).size(), 4u);
  EXPECT_EQ(Recorded().freed.size(), 2u);
}

TEST_F(WeaponsTest, DestroyFreesEveryRowAndItsLists) {
  CInstance* ammo = MakeAmmo();
  AddRow(ammo, Row{.id = 1});
  AddRow(ammo, Row{.id = 2});
  Value idList;
  As(ammo, [&] {
    // The list's id is kept outside the instance, because Self(v::am_id) can't be read once the
    // instance is gone. The 2 passed to ds_exists below asks about a list.
    idList = Self(v::am_id).Get();
    InstanceDestroy();
  });
  // Rows go from the front, emitter 1 then emitter 2 of each.
  EXPECT_EQ(Recorded().freed, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Call(bi::ds_exists, idList, 2), 0);
}

TEST_F(WeaponsTest, FirstPassStartsSoundsAndDrawsWithoutMoving) {
  CInstance* ammo = MakeAmmo();
  // Sound index 0 is a sound; -1 is none.
  AddRow(ammo,
         Row{.x = 50, .y = 60, .angle = 30, .speed = 20, .gravMax = 30, .gravPlus = 2, .sound1 = 0, .sound2 = -1});
  Draw(ammo);
  ASSERT_EQ(Recorded().sounds.size(), 1u);
  EXPECT_EQ(Recorded().sounds[0][0], Field(ammo, v::am_emitter1, 0).Real());
  EXPECT_EQ(Recorded().sounds[0][1], 0);
  ASSERT_EQ(Recorded().drawn.size(), 1u);
  EXPECT_EQ(Recorded().drawn[0].x, 50);
  EXPECT_EQ(Recorded().drawn[0].y, 60);
  // Table angles grow clockwise because y grows downwards on screen, while draw_sprite_ext turns
  // counter-clockwise, so the angle is negated for drawing.
  EXPECT_EQ(Recorded().drawn[0].rotation, -30);
  EXPECT_EQ(Field(ammo, v::am_virgin, 0), 0);
  // The second pass moves it and starts nothing again.
  Draw(ammo);
  EXPECT_EQ(Recorded().sounds.size(), 1u);
  // One frame at speed 20 and 30 degrees adds about 17.32 to x and 10 to y. Gravity adds nothing
  // yet, since the fall speed starts at 0 and grows after it has been used.
  EXPECT_NEAR(Field(ammo, v::am_x, 0).Real(), 50 + 20 * std::cos(M_PI / 6), 1e-4);
  EXPECT_NEAR(Field(ammo, v::am_y, 0).Real(), 60 + 20 * std::sin(M_PI / 6), 1e-4);
}

TEST_F(WeaponsTest, GravityGrowsUntilAFramesDropReachesItsMaximum) {
  CInstance* ammo = MakeAmmo();
  // The flight is level, so the sine of the angle is 0 and the whole change in y is the fall.
  // Starting with virgin at 0 makes the first Draw a moving one.
  AddRow(ammo, Row{.x = 0, .y = 0, .speed = 10, .gravMax = 30, .gravPlus = 2, .virgin = 0});
  std::vector<double> drops;
  double y = 0;
  for (int frame = 0; frame < 18; ++frame) {
    Draw(ammo);
    const double now = Field(ammo, v::am_y, 0).Real();
    drops.push_back(now - y);
    y = now;
  }
  // 0, 2, 4 ... 30, then steady at 30.
  for (int frame = 0; frame < 18; ++frame) EXPECT_NEAR(drops[frame], std::min(2.0 * frame, 30.0), 1e-9) << frame;
  // 18 frames at speed 10: gravity works on y alone and leaves the horizontal speed as it was.
  EXPECT_NEAR(Field(ammo, v::am_x, 0).Real(), 180, 1e-9);
}

TEST_F(WeaponsTest, SpeedAndGravityAreDividedBySpeedDivider) {
  As(self, [] { Global(g::speed_divider) = 2; });
  CInstance* ammo = MakeAmmo();
  AddRow(ammo, Row{.x = 0, .y = 0, .speed = 10, .gravMax = 30, .gravPlus = 2, .virgin = 0});
  Draw(ammo);
  Draw(ammo);
  // The speed of 10 becomes 5 a frame, so two frames cover 10. For the fall the divider counts
  // twice: gravPlus 2 grows the fall speed by 1 in the first frame, and the second frame moves the
  // row by half of that.
  EXPECT_NEAR(Field(ammo, v::am_x, 0).Real(), 10, 1e-9);
  EXPECT_NEAR(Field(ammo, v::am_y, 0).Real(), 0.5, 1e-9);  // the fall speed 1 halved in the second frame
}

TEST_F(WeaponsTest, SpinWrapsAroundTheCircle) {
  struct Case {
    double on, plus, expected;
  } cases[] = {{350, 20, 10}, {5, -10, 355}, {100, 10, 110}, {0, 0, 0}};
  // 350 + 20 gives 370 and wraps to 10, and 5 - 10 gives -5 and wraps to 355. The drawn rotation
  // already includes the new spin, so the first case is drawn at -40 - 10 = -50.
  for (const Case& c : cases) {
    CInstance* ammo = MakeAmmo();
    AddRow(ammo, Row{.angle = 40, .virgin = 0, .spinPlus = c.plus});
    // AddRow puts 0 in am_spin_on, as Row has no field for it, so the starting spin is set
    // afterwards.
    As(ammo, [&] { ListSet(Self(v::am_spin_on), 0, c.on); });
    Recorded().drawn.clear();
    Draw(ammo);
    ASSERT_EQ(Recorded().drawn.size(), 1u);
    EXPECT_NEAR(Recorded().drawn[0].rotation, -40 - c.expected, 1e-4) << c.on << "+" << c.plus;
    if (c.plus != 0) {
      EXPECT_NEAR(Field(ammo, v::am_spin_on, 0).Real(), c.expected, 1e-9);
    }
    As(ammo, [] { InstanceDestroy(); });
  }
}

TEST_F(WeaponsTest, TurningBendsDownwardsEitherWayAndHoldsWhenXStands) {
  struct Case {
    double facing, angle, speed, expected;
  } cases[] = {
      {1, 0, 10, 1.2},     // rightwards: angle grows towards 90
      {-1, 0, -10, -1.2},  // leftwards (speed negative): angle shrinks, towards -90
      {1, 90, 10, 90},     // straight down: x unchanged, no turn
  };
  // A shot to the left has a negative speed, so x falls although the cosine of its angle is
  // positive. At 90 degrees the cosine is so close to 0 that adding the step to 100 leaves x
  // unchanged, and this is what holds the turn.
  for (const Case& c : cases) {
    CInstance* ammo = MakeAmmo();
    AddRow(ammo,
           Row{.weapon = 4, .facing = c.facing, .angle = c.angle, .speed = c.speed, .virgin = 0, .anglePlus = 1.2});
    Draw(ammo);
    EXPECT_NEAR(Field(ammo, v::am_angle1, 0).Real(), c.expected, 1e-9) << c.facing << " " << c.angle;
    // The radian copy must be renewed with every turn, or the row would go on flying along its old
    // angle while being drawn at the new one.
    EXPECT_NEAR(Field(ammo, v::am_angle1_rad, 0).Real(), c.expected * M_PI / 180, 1e-6);
    As(ammo, [] {
      EXPECT_EQ(Self(v::point_x).Get(), 0);
      EXPECT_EQ(Self(v::point_y).Get(), 0);
    });
    As(ammo, [] { InstanceDestroy(); });
  }
}

TEST_F(WeaponsTest, AnimationsCycleBackToTheirReturnFrame) {
  CInstance* ammo = MakeAmmo();
  // After its last frame each animation jumps to its return frame, not to 0: the body has frames 0
  // to 3 and returns to 2, the second sprite has 0 to 2 and returns to 1. The two are counted
  // separately, so neither length affects the other.
  AddRow(ammo, Row{.facing = -1, .angle = 10, .frames1 = 4, .cycle1 = 2, .sprite2 = 0, .frames2 = 3, .cycle2 = 1});
  std::vector<double> body, second;
  for (int frame = 0; frame < 7; ++frame) {
    Recorded().drawn.clear();
    Draw(ammo);
    ASSERT_EQ(Recorded().drawn.size(), 2u);
    body.push_back(Recorded().drawn[0].frame);
    second.push_back(Recorded().drawn[1].frame);
    // Facing left mirrors the body through its xscale. The second sprite is never mirrored and
    // shows its direction through its rotation instead.
    EXPECT_EQ(Recorded().drawn[0].xscale, -1);
    EXPECT_EQ(Recorded().drawn[1].xscale, 1);
    EXPECT_EQ(Recorded().drawn[1].rotation, -100);  // -90 - angle when facing left
  }
  EXPECT_EQ(body, (std::vector<double>{0, 1, 2, 3, 2, 3, 2}));
  EXPECT_EQ(second, (std::vector<double>{0, 1, 2, 1, 2, 1, 2}));
}

TEST_F(WeaponsTest, StruckRowsWaitTheirMinimumLifeThenGoWithoutSkippingTheNext) {
  CInstance* ammo = MakeAmmo();
  const double now = static_cast<double>(ClockMs());
  // Rows 1 and 2 are neighbours and both overdue, as born + 50 lies 50 ms in the past. When row 1
  // goes, row 2 slides into its position, so the loop has to look at that position again or row 2
  // would last a frame longer.
  AddRow(ammo, Row{.id = 1, .born = now - 100, .alive = 0, .timeMin = 50});
  AddRow(ammo, Row{.id = 2, .born = now - 100, .alive = 0, .timeMin = 50});
  AddRow(ammo, Row{.id = 3, .born = now, .alive = 0, .timeMin = 50});
  AddRow(ammo, Row{.id = 4});
  Draw(ammo);
  EXPECT_EQ(Column(ammo, v::am_id), (std::vector<double>{3, 4}));
  // Only the live row is drawn; the waiting one is neither moved nor drawn.
  EXPECT_EQ(Recorded().drawn.size(), 1u);
  ClockMs() += 50;
  Draw(ammo);
  EXPECT_EQ(Column(ammo, v::am_id), (std::vector<double>{3, 4}));  // not yet past born + 50
  ClockMs() += 1;
  Draw(ammo);
  EXPECT_EQ(Column(ammo, v::am_id), (std::vector<double>{4}));
}

TEST_F(WeaponsTest, MapStrikeOnEveryCopyEndsTheFlightWithTheWeaponsImpact) {
  struct Case {
    double server, weapon;
    int32_t manager;  // the impact's particle or explosion manager
    v::Instance xList;
  } cases[] = {
      {1, 0, obj::obj_snowball_collision, v::part_x},
      {0, 4, obj::obj_snowball_collision, v::part_x},
      {1, 3, obj::obj_nebula_collision, v::nebula_x},
      {0, 2, obj::obj_explosion, v::ex_x},
  };
  Solid(64, 64);
  CInstance* mines = MineQueue();
  for (const Case& c : cases) {
    As(self, [&] { Global(g::iamserver) = c.server; });
    // A fresh record restarts the emitter numbers and empties gains, so gains[0] and the draw
    // count below belong to this case alone.
    Recorded() = Record{};
    // The mine manager is shared by all cases, so its queue is emptied to let the checks see a
    // single strike.
    As(mines, [] {
      for (v::Instance list : {v::queue_x, v::queue_y, v::queue_tested, v::queue_own_explosion}) {
        ListClear(Self(list));
      }
    });
    CInstance* ammo = MakeAmmo();
    // Fired into the wall at (64, 64): the first pass draws it at 40, the second strikes.
    AddRow(ammo, Row{.id = 9, .weapon = c.weapon, .x = 40, .y = 64, .speed = 24});
    As(ammo, [] { ListSet(Self(v::am_who_fired), 0, 77); });
    Draw(ammo);
    EXPECT_EQ(Field(ammo, v::am_alive, 0), 1);
    Draw(ammo);
    EXPECT_EQ(Field(ammo, v::am_alive, 0), 0) << c.weapon;
    EXPECT_EQ(Recorded().drawn.size(), 2u);  // drawn where it struck
    // Its flight sound is silenced (an explosion then sets its own emitter).
    ASSERT_FALSE(Recorded().gains.empty());
    EXPECT_EQ(Recorded().gains[0], (std::vector<double>{Field(ammo, v::am_emitter2, 0).Real(), 0}));
    // The strike point goes to the mines' trigger test.
    EXPECT_EQ(Queued(mines, v::queue_x), (std::vector<double>{64}));
    EXPECT_EQ(Queued(mines, v::queue_own_explosion), (std::vector<double>{77}));
    // The weapon's impact at the strike point: three crumbs or sparks, or one explosion.
    CInstance* impact = nullptr;
    As(self, [&] { With(c.manager, [&] { impact = SelfInstance(); }); });
    ASSERT_NE(impact, nullptr) << c.weapon;
    const std::vector<double> xs = Column(impact, c.xList);
    EXPECT_EQ(xs.size(), c.manager == obj::obj_explosion ? 1u : 3u) << c.weapon;
    // Crumbs and sparks are scattered a little around the strike point, so x is compared with a
    // margin of 6.
    for (double x : xs) EXPECT_NEAR(x, 64, 6) << c.weapon;
    if (c.manager == obj::obj_explosion) {
      EXPECT_EQ(Column(impact, v::ex_ammo_id), (std::vector<double>{9}));
      EXPECT_EQ(Column(impact, v::ex_who_fired), (std::vector<double>{77}));
    }
    // Impacts of one kind share a manager, and the first two cases both use the crumbs. Without
    // this the second case would count six particles instead of three.
    As(impact, [] { InstanceDestroy(); });
    EXPECT_TRUE(Destroyed().empty()) << "map strikes are not reported";
    // Struck: no longer moved, drawn or struck again.
    Draw(ammo);
    EXPECT_EQ(Recorded().drawn.size(), 2u);
    EXPECT_EQ(Queued(mines, v::queue_x).size(), 1u);
    As(ammo, [] { InstanceDestroy(); });
  }
}

TEST_F(WeaponsTest, AShotStartingInAWallStrikesOnItsFirstPassWithoutMoving) {
  Solid(100, 100);
  CInstance* ammo = MakeAmmo();
  // The default position (100, 100) lies inside the solid cell. The first pass skips the move but
  // not the strike test, so the row ends at 100 and not at 120.
  AddRow(ammo, Row{.speed = 20});
  Draw(ammo);
  EXPECT_EQ(Field(ammo, v::am_alive, 0), 0);
  ASSERT_EQ(Recorded().drawn.size(), 1u);
  EXPECT_EQ(Recorded().drawn[0].x, 100);
}

TEST_F(WeaponsTest, AClientStrikesOtherwiseOnlyWhenTheHostFlaggedTheRow) {
  As(self, [] { Global(g::iamserver) = 0; });
  // With this set, a beach ball test would end any row, so a row that stays alive and an empty
  // call list show that a client doesn't run the test.
  beachBall = true;
  CInstance* ammo = MakeAmmo();
  AddRow(ammo, Row{.id = 1, .speed = 5});
  AddRow(ammo, Row{.id = 2, .speed = 5});
  Draw(ammo);
  // Plays the host's message by flagging the second row. That row still makes its move of 5 in the
  // next Draw before it ends, hence x 105.
  As(ammo, [] { ListSet(Self(v::am_kill), 1, 1); });
  Draw(ammo);
  EXPECT_EQ(Column(ammo, v::am_alive), (std::vector<double>{1, 0}));
  EXPECT_EQ(Field(ammo, v::am_x, 1), 105);  // struck where it had got to
  EXPECT_TRUE(CallsOf("Collision_Check_With_Beachball").empty());
  EXPECT_TRUE(Destroyed().empty());
}

TEST_F(WeaponsTest, HostReportsABeachBallStrikeAndPushesByFacing) {
  beachBall = true;
  CInstance* ammo = MakeAmmo();
  // The fractions show two treatments of one position: the beach ball test gets 100.40 and 200.60
  // unrounded, while the report has 100 and 201. Facing left turns the push around, so 30 degrees
  // becomes 210.
  AddRow(ammo, Row{.id = 12, .weapon = 4, .facing = -1, .x = 100.4, .y = 200.6, .angle = 30});
  As(ammo, [] { ListSet(Self(v::am_who_fired), 0, 55); });
  Draw(ammo);
  EXPECT_EQ(CallsOf("Collision_Check_With_Beachball"),
            (std::vector<std::string>{"Collision_Check_With_Beachball(100.40,200.60,210,4,55)"}));
  // Reported ended where it struck, in whole pixels.
  EXPECT_EQ(Destroyed(), (std::vector<std::string>{"12,4,100,201"}));
  EXPECT_EQ(Field(ammo, v::am_alive, 0), 0);
}

TEST_F(WeaponsTest, OnlyRocketsStrikeRagdollDoublesAndOneTestPer50Ms) {
  CInstance* mimic = InstanceOf(InstanceCreate(0, 0, obj::obj_physics_mimic));
  As(mimic, [] {
    // A head box from (90, 90) to (110, 110) and a body box far away.
    const double head[8] = {90, 90, 110, 90, 110, 110, 90, 110};
    const v::Instance corners[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
    const v::Instance body[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
    for (int k = 0; k < 8; ++k) Self(corners[k]) = head[k];
    // All eight body values are 1000, which shrinks the box to a single point far from the rows at
    // (100, 100). A hit can therefore come from the head alone.
    for (int k = 0; k < 8; ++k) Self(body[k]) = 1000;
    Self(v::head_center_x) = 100;
    Self(v::head_center_y) = 100;
    Self(v::head_rad) = 10;
    Self(v::body_center_x) = 1000;
    Self(v::body_center_y) = 1000;
    Self(v::body_rad) = 10;
  });
  CInstance* ammo = MakeAmmo();
  // Struck rows wait long enough to stay in place.
  AddRow(ammo, Row{.id = 1, .weapon = 0, .timeMin = 1e6});  // a snowball passes through
  // Row 2 takes the one test allowed in this 50 ms, so row 3 at the same spot survives the frame.
  // The snowball before them doesn't use up the test, or row 2 would have survived as well.
  AddRow(ammo, Row{.id = 2, .weapon = 2, .timeMin = 1e6});
  AddRow(ammo, Row{.id = 3, .weapon = 2, .timeMin = 1e6});  // within the same 50 ms: not tested
  Draw(ammo);
  EXPECT_EQ(Column(ammo, v::am_alive), (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(Destroyed(), (std::vector<std::string>{"2,2,100,100"}));
  ClockMs() += 49;
  Draw(ammo);
  EXPECT_EQ(Field(ammo, v::am_alive, 2), 1);
  // The next test is due once a full 50 ms have passed: at 49 row 3 still lives, at 50 it is
  // struck. The minimum life of a struck row differs, as it must be exceeded.
  ClockMs() += 1;
  Draw(ammo);
  EXPECT_EQ(Field(ammo, v::am_alive, 2), 0);
}

// ---- spent cases ----

class WeaponsShellTest : public WeaponsTest {
 protected:
  // Gives null when no case is in the air, because the manager exists only while it has cases.
  // Fetch it again after a Draw that may have removed the last one.
  CInstance* Manager() {
    CInstance* found = nullptr;
    With(obj::obj_mp5_shell, [&] { found = SelfInstance(); });
    return found;
  }
  // Throws a case with a fixed spin and speed.
  void Throw(double x, double y, double face, double angle, double spinSpeed = 10, double speed = 12) {
    Run(Shell_Create, {x, y, obj::obj_mp5_shell, face, angle});
    As(Manager(), [&] {
      // New cases are appended, so the last entry is the one just thrown. Its random spin and
      // speed are overwritten to make its path exact.
      const int last = ListSize(Self(v::shell_x)) - 1;
      ListSet(Self(v::shell_spin_speed), last, spinSpeed);
      ListSet(Self(v::shell_direction_speed), last, speed);
    });
  }
  void DrawShells() {
    As(Manager(), [] { ksc_Object_obj_mp5_shell_Draw_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsShellTest, CreateMakesOneManagerWithRandomSpinAndSpeed) {
  EXPECT_FALSE(InstanceExists(obj::obj_mp5_shell));
  for (int i = 0; i < 20; ++i) Run(Shell_Create, {10, 20, obj::obj_mp5_shell, 1, 0});
  EXPECT_EQ(Call(bi::instance_number, obj::obj_mp5_shell), 1);
  // The values are random, so each is checked for being one of the allowed choices. 0 is not among
  // the spins, so every case turns.
  const std::set<double> spins = {-2, -5, -10, -20, -30, -50, 2, 5, 10, 20, 30, 50}, speeds = {12, 13, 14};
  As(Manager(), [&] {
    EXPECT_EQ(Self(v::grav_max).Get(), 35);
    for (const Value& spin : ListValues(Self(v::shell_spin_speed))) EXPECT_TRUE(spins.count(spin.Real()));
    for (const Value& speed : ListValues(Self(v::shell_direction_speed))) EXPECT_TRUE(speeds.count(speed.Real()));
    EXPECT_EQ(ListSize(Self(v::shell_grav)), 20);
  });
}

TEST_F(WeaponsShellTest, ACaseFliesOutAtRightAnglesThenFallsWithCappedGravity) {
  // In the throws used here a case leaves at the given angle minus 90: 0 gives -90, which is up,
  // and 90 gives 0, which is to the right.
  Throw(300, 0, -1, 0);  // a shot to the right throws its case straight up
  std::vector<double> drops;
  double y = 0;
  for (int frame = 0; frame < 24; ++frame) {
    DrawShells();
    double now = 0;
    As(Manager(), [&] { now = ListGet(Self(v::shell_y), 0).Real(); });
    drops.push_back(now - y);
    y = now;
  }
  // -12 up, gravity +2 a frame until a frame's drop reaches 35 (at 36).
  for (int frame = 0; frame < 24; ++frame) EXPECT_NEAR(drops[frame], std::min(-12.0 + 2 * frame, 36.0), 1e-4) << frame;
  EXPECT_NEAR(Recorded().drawn.back().x, 300, 1e-9);
  EXPECT_EQ(Recorded().drawn[0].xscale, -1);
  EXPECT_EQ(Recorded().drawn[0].sprite, velmorant::res::sprite::spr_mp5_shell);
  EXPECT_NEAR(Recorded().drawn[0].rotation, 10 - -90, 1e-9);  // spin minus the turned angle
}

TEST_F(WeaponsShellTest, SpinWrapsIntoTheCircle) {
  // Both directions of the wrap are covered: 355 + 10 gives 365 and becomes 5, and 5 - 10 gives -5
  // and becomes 355.
  Throw(300, 0, 1, 90, 10);
  Throw(300, 0, 1, 90, -10);
  As(Manager(), [] {
    ListSet(Self(v::shell_spin), 0, 355);
    ListSet(Self(v::shell_spin), 1, 5);
  });
  DrawShells();
  EXPECT_EQ(Column(Manager(), v::shell_spin), (std::vector<double>{5, 355}));
}

TEST_F(WeaponsShellTest, CasesBelowTheRoomGoAndAnEmptyManagerDestroysItself) {
  const double bottom = Builtin(bv::room_height).Real();
  Throw(10, bottom + 50, 1, 90);
  Throw(20, 10, 1, 90);
  DrawShells();
  // The first case is drawn once and removed; the one moving into its place waits.
  ASSERT_EQ(Recorded().drawn.size(), 1u);
  EXPECT_EQ(Recorded().drawn[0].x, 22);  // thrown rightwards at 12 a frame
  As(Manager(), [] { EXPECT_EQ(ListSize(Self(v::shell_x)), 1); });
  // A case at exactly the room's height is already low enough to go. It was the last one, so the
  // manager ends with it.
  As(Manager(), [&] { ListSet(Self(v::shell_y), 0, bottom); });
  DrawShells();
  EXPECT_FALSE(InstanceExists(obj::obj_mp5_shell));
}

// ---- smoke ----

class WeaponsSmokeTest : public WeaponsTest {
 protected:
  CInstance* Manager(int32_t object) {
    CInstance* found = nullptr;
    With(object, [&] { found = SelfInstance(); });
    return found;
  }
  void SetUp() override {
    WeaponsTest::SetUp();
    // The three smoke sprites have 28 frames; no textures are loaded here.
    Function_Rebind("sprite_get_number",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(28); });
  }
  void DrawSmoke(int32_t object) {
    As(Manager(object), [object] {
      if (object == obj::obj_smoke) {
        ksc_Object_obj_smoke_Draw_0(SelfInstance(), SelfInstance());
      } else {
        ksc_Object_obj_smoke_trail_Draw_0(SelfInstance(), SelfInstance());
      }
    });
  }
};

TEST_F(WeaponsSmokeTest, APuffRisesForItsSpritesFramesAndTheManagerThenGoes) {
  // Fixes the random numbers, so the puff's drift, rise and sprite are the same on each run.
  Call(bi::random_set_seed, 7);
  Run(Smoke_Add, {200, 300});
  CInstance* smoke = Manager(obj::obj_smoke);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(Column(smoke, v::smoke_x), (std::vector<double>{200}));  // its Create laid the first puff
  const double h = Field(smoke, v::smoke_h, 0).Real(), rise = Field(smoke, v::smoke_v, 0).Real();
  EXPECT_LE(std::abs(h), 0.2);
  EXPECT_TRUE(rise <= 0 && rise >= -2) << rise;
  const double frames = Field(smoke, v::smoke_num, 0).Real();
  EXPECT_EQ(frames, 28);
  const double sprite = Field(smoke, v::smoke_spr, 0).Real();
  EXPECT_TRUE(sprite == spr::spr_smoke1 || sprite == spr::spr_smoke2 || sprite == spr::spr_smoke3);
  // The manager ends itself with its last puff, so the loop runs for exactly the puff's 28 frames;
  // one more call would find no manager to draw.
  for (int frame = 0; frame < frames; ++frame) DrawSmoke(obj::obj_smoke);
  ASSERT_EQ(Recorded().drawn.size(), static_cast<size_t>(frames));
  EXPECT_EQ(Recorded().drawn[1].frame, 1);
  // A puff is drawn before it moves, so the 28th draw shows 27 steps of rise.
  EXPECT_NEAR(Recorded().drawn.back().y, 300 + rise * (frames - 1), 1e-4);
  EXPECT_FALSE(InstanceExists(obj::obj_smoke));
}

TEST_F(WeaponsSmokeTest, TrailPuffsStayFadeAndTheNextWaitsAfterADeletion) {
  Run(Smoke_Trail_Create, {50, 60});
  Run(Smoke_Trail_Create, {70, 80});
  // The script also leaves the latest position on the instance that called it, while the manager
  // itself stays at 0.
  As(self, [] { EXPECT_EQ(Self(v::smk_x).Get(), 70); });
  CInstance* trail = Manager(obj::obj_smoke_trail);
  EXPECT_EQ(Call(bi::instance_number, obj::obj_smoke_trail), 1);
  As(trail, [] {
    EXPECT_EQ(Builtin(bv::x), 0);
    // The first puff on its last frame; the second a fresh 28-frame puff.
    ListSet(Self(v::smoke_num), 0, 1);
    ListSet(Self(v::smoke_num), 1, 28);
  });
  DrawSmoke(obj::obj_smoke_trail);
  ASSERT_EQ(Recorded().drawn.size(), 1u);  // the second puff moved up and waited
  EXPECT_EQ(Recorded().drawn[0].xscale, 1.2);
  Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Puts the alpha, argument 8, where the sprite would be. This hook replaces the one from
    // SetUp, so in this test the draws after it carry no frame, scale or rotation.
    Recorded().drawn.push_back({RValue_ToReal(&args[8]), 0, RValue_ToReal(&args[2]), RValue_ToReal(&args[3]), 0, 0, 0});
  });
  Recorded().drawn.clear();
  for (int frame = 0; frame < 30; ++frame) {
    // Leaves the loop as soon as the last puff has taken the manager with it. The two spare frames
    // let a puff that lasts too long show up in the count of 28.
    if (!InstanceExists(obj::obj_smoke_trail)) break;
    DrawSmoke(obj::obj_smoke_trail);
  }
  ASSERT_EQ(Recorded().drawn.size(), 28u);
  EXPECT_EQ(Recorded().drawn[0].x, 70);
  EXPECT_NEAR(Recorded().drawn[0].sprite, 1, 1e-9);  // alpha
  // The alpha drops by 0.03 a draw: 1 - 27 * 0.03 = 0.19 at the 28th. The puff ends because its
  // frames run out, before it has faded completely.
  EXPECT_NEAR(Recorded().drawn[27].sprite, 0.19, 1e-9);
  EXPECT_FALSE(InstanceExists(obj::obj_smoke_trail));
}

// ---- electric flames ----

class WeaponsFlameTest : public WeaponsSmokeTest {
 protected:
  CInstance* Flames() { return Manager(obj::obj_electro_flames); }
  void DrawFlames() {
    As(Flames(), [] { ksc_Object_obj_electro_flames_Draw_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsFlameTest, AFlameFallsCyclesAndFadesOverTwentyOneDraws) {
  Run(Electro_Flames_Add, {100, 50});
  Run(Electro_Flames_Add, {300, 50});
  EXPECT_EQ(Call(bi::instance_number, obj::obj_electro_flames), 1);
  EXPECT_TRUE(InstanceExists(obj::obj_smoke));  // each flame brings a puff
  CInstance* flames = Flames();
  const double g = Field(flames, v::flame_g, 0).Real();
  EXPECT_TRUE(g >= 0.05 && g < 0.1) << g;
  EXPECT_LT(std::abs(Field(flames, v::flame_h, 0).Real()), 0.1);
  As(flames, [] {
    ListSet(Self(v::flame_img), 0, 26);
    // Without sideways drift the first flame stays at x 100, which the hook below relies on to
    // tell it from the second.
    ListSet(Self(v::flame_h), 0, 0);
  });
  Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (RValue_ToReal(&args[2]) != 100) return;  // the first flame only
    Recorded().drawn.push_back(
        {RValue_ToReal(&args[8]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2]), RValue_ToReal(&args[3]), 0, 0, 0});
  });
  // A flame lives for 21 draws, and the second may end later than the first if a removal holds it
  // back for a frame. The limit of 25 leaves room for that and still stops the loop if a flame
  // never goes.
  for (int frame = 0; frame < 25 && InstanceExists(obj::obj_electro_flames); ++frame) DrawFlames();
  ASSERT_EQ(Recorded().drawn.size(), 21u);
  EXPECT_NEAR(Recorded().drawn[1].sprite, 0.95, 1e-9);  // alpha
  EXPECT_NEAR(Recorded().drawn[20].sprite, 0, 1e-9);    // the last draw is at about 0
  // Frames from 26 wrap after 27 (28 frames here) back to 0.
  EXPECT_EQ(Recorded().drawn[1].frame, 27);
  EXPECT_EQ(Recorded().drawn[2].frame, 0);
  EXPECT_EQ(Recorded().drawn[0].y, 50);  // drawn before its move
  // The fall speed grows by g before each move, so two moves add g and then 2 * g, three times g
  // in total.
  EXPECT_NEAR(Recorded().drawn[2].y, 50 + g + 2 * g, 1e-9);
  EXPECT_FALSE(InstanceExists(obj::obj_electro_flames));
}

TEST_F(WeaponsFlameTest, AFlameBelowTheRoomIsDrawnOnceAndTheNextWaits) {
  const double bottom = Builtin(bv::room_height).Real();
  Run(Electro_Flames_Add, {10, bottom + 11});
  Run(Electro_Flames_Add, {20, 10});
  DrawFlames();
  ASSERT_EQ(Recorded().drawn.size(), 1u);
  EXPECT_EQ(Recorded().drawn[0].x, 10);
  EXPECT_EQ(Column(Flames(), v::flame_x), (std::vector<double>{20}));
}

// ---- impact particles ----

class WeaponsImpactTest : public WeaponsTest {
 protected:
  CInstance* Manager(int32_t object) {
    CInstance* found = nullptr;
    With(object, [&] { found = SelfInstance(); });
    return found;
  }
  void DrawManager(int32_t object) {
    As(Manager(object), [object] {
      if (object == obj::obj_snowball_collision) {
        ksc_Object_obj_snowball_collision_Draw_0(SelfInstance(), SelfInstance());
      } else {
        ksc_Object_obj_nebula_collision_Draw_0(SelfInstance(), SelfInstance());
      }
    });
  }
};

TEST_F(WeaponsImpactTest, CrumbsBurstWithOneSoundSpinAndFallFasterUntilWellBelowTheRoom) {
  Run(Snowball_Collision_Create, {200, 100});
  CInstance* crumbs = Manager(obj::obj_snowball_collision);
  ASSERT_NE(crumbs, nullptr);
  ASSERT_EQ(Column(crumbs, v::part_x).size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Field(crumbs, v::part_x, i) >= 194 && Field(crumbs, v::part_x, i) <= 205);
    EXPECT_NE(Field(crumbs, v::xspeed, i), 0);
  }
  // Only the first crumb has an emitter, so the burst sounds once.
  EXPECT_NE(Field(crumbs, v::emitter, 0), -1);
  EXPECT_EQ(Field(crumbs, v::emitter, 1), -1);
  // With no speed of its own, the first crumb moves by gravity alone. Gravity grows before the
  // move, so two draws add 1 and then 2.
  As(crumbs, [] { ListSet(Self(v::yspeed), 0, 0); });
  const double y0 = Field(crumbs, v::part_y, 0).Real();
  DrawManager(obj::obj_snowball_collision);
  DrawManager(obj::obj_snowball_collision);
  EXPECT_EQ(Recorded().sounds.size(), 1u);
  EXPECT_EQ(Field(crumbs, v::part_y, 0), y0 + 1 + 2);  // gravity 1, then 2
  const double limit = Builtin(bv::room_height).Real() + 32;
  int frames = 0;
  while (!Column(crumbs, v::part_y).empty() && frames < 1000) {
    // The limit of 1000 frames turns a crumb that never leaves into a failed check instead of an
    // endless loop.
    DrawManager(obj::obj_snowball_collision);
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(Recorded().freed.size(), 1u) << "the first crumb's emitter is freed with it";
  for (const Drawn& d : Recorded().drawn) EXPECT_LE(d.y, limit + 24 + 6);
}

TEST_F(WeaponsImpactTest, SparksRiseThenFallDriftRightAndFadeInFiftyFrames) {
  // High above, so the sparks fade before they fall out of the room.
  Run(Nebula_Collision_Create, {300, -2000, 1, 1, 0, 1, 1});
  CInstance* sparks = Manager(obj::obj_nebula_collision);
  ASSERT_NE(sparks, nullptr);
  ASSERT_EQ(Column(sparks, v::nebula_x).size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Field(sparks, v::nebula_yspd, i) < 0) << "rising";
  As(sparks, [] {
    ListSet(Self(v::nebula_yspd), 0, -4);
    ListSet(Self(v::nebula_xspd), 0, -3);
  });
  DrawManager(obj::obj_nebula_collision);
  EXPECT_NEAR(Field(sparks, v::nebula_y, 0).Real(), -2004, 1e-9);  // up 4 at the heading straight down
  // The drift gains 0.1 a frame, so -3 becomes -2.9 and a spark thrown to the left gradually turns
  // to the right.
  EXPECT_NEAR(Field(sparks, v::nebula_xspd, 0).Real(), -2.9, 1e-9);
  EXPECT_EQ(Recorded().sounds.size(), 1u);
  // Starts at 1 because the draw above was already the spark's first frame.
  int frames = 1;
  while (!Column(sparks, v::nebula_x).empty() && frames < 100) {
    DrawManager(obj::obj_nebula_collision);
    ++frames;
  }
  EXPECT_EQ(frames, 50);
}

// One spark as an instance of its own: it moves as a manager's rising spark
// does (its heading straight down, its drift settling right), is drawn by
// the runner from its frame and alpha, and ends itself once faded.
TEST_F(WeaponsImpactTest, ASparkInstanceRisesDriftsFadesAndEndsItself) {
  LoadDrawResources();  // its frame count comes from its sprite
  const int32_t id = InstanceCreate(300, -2000, obj::obj_nebula_collision_new);
  CInstance* spark = InstanceOf(id);
  ASSERT_NE(spark, nullptr);
  As(spark, [] {
    EXPECT_EQ(Self(v::img_num), Value(14));
    EXPECT_TRUE(Self(v::yspd) <= -1 && Self(v::yspd) >= -4);
    EXPECT_TRUE(Self(v::xspd) != 0 && Self(v::xspd) >= -3 && Self(v::xspd) <= 3);
    EXPECT_EQ(Self(v::loc_text), Value(1));
    Self(v::yspd) = -4;
    Self(v::xspd) = -3;
    // 13 is the last of the sprite's 14 frames, so the first step has to wrap it.
    Self(v::img_on) = 13;
  });
  auto step = [&] { As(spark, [] { ksc_Object_obj_nebula_collision_new_Step_0(SelfInstance(), SelfInstance()); }); };
  step();
  EXPECT_NEAR(spark->y, -2004, 1e-3);
  // The drift is raised before it is used, so the first step moves x by -2.9 and not by -3.
  EXPECT_NEAR(spark->x, 300 - 2.9, 1e-3);
  As(spark, [] {
    EXPECT_EQ(Builtin(bv::image_index), Value(0)) << "frame 13 wraps to 0";
    EXPECT_NEAR(Builtin(bv::image_alpha).Real(), 0.98, 1e-6);
  });
  int frames = 1;
  // The id is tested before each step because the instance may have ended itself in the last one,
  // after which the spark pointer must not be used.
  while (InstanceExists(id) && frames < 100) {
    step();
    ++frames;
  }
  // The alpha falls by 0.02 a step, so 50 steps take it from 1 to 0.
  EXPECT_EQ(frames, 50);
  // Below the room it goes at once.
  const int32_t low = InstanceCreate(10, Builtin(bv::room_height).Real() + 10, obj::obj_nebula_collision_new);
  As(InstanceOf(low), [] { ksc_Object_obj_nebula_collision_new_Step_0(SelfInstance(), SelfInstance()); });
  EXPECT_FALSE(InstanceExists(low));
  FreeDrawResources();
}

TEST_F(WeaponsImpactTest, ARemovedParticleDoesNotHoldBackTheNextAndDestroyFreesEmitters) {
  const double bottom = Builtin(bv::room_height).Real();
  Run(Nebula_Collision_Create, {10, bottom + 50, 0, 0, 0, 1, 1});
  Run(Nebula_Collision_Create, {20, 10, 0, 0, 0, 1, 1});
  CInstance* sparks = Manager(obj::obj_nebula_collision);
  DrawManager(obj::obj_nebula_collision);
  ASSERT_EQ(Column(sparks, v::nebula_x).size(), 1u);
  // After a removal the loop handles the same position again, so the second spark isn't held back.
  // The spent cases, smoke and flames differ: there the next row waits a frame.
  EXPECT_NE(Field(sparks, v::nebula_y, 0), 10) << "the second spark moved in the same frame";
  Run(Nebula_Collision_Create, {30, 10, 1, 1, 0, 1, 1});
  // Forgets what was freed when the first spark left the room. The two expected below belong to
  // the remaining spark and to the new burst.
  Recorded().freed.clear();
  As(sparks, [] { InstanceDestroy(); });
  EXPECT_EQ(Recorded().freed.size(), 2u);
}

}  // namespace
}  // namespace gametest
