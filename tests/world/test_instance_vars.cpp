// The per-instance built-in variables through the built-in variable table.
#include <string>

#include "tests/support/core_tables.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/variables.h"
#include "runner/world/instance_vars.h"
#include "runner/world/world_lifetime.h"
#include "world_fixture.h"

using namespace wt;

namespace {

// Runs built-in instance variables through the variable table against a live instance, checking
// what a write stores and what a read then gives. The fixture rebuilds the table, starts a
// one-room game and keeps the placed instance in self, which the Get and Set helpers pass to the
// table's access routines. Later tests go past the helpers: with a null instance, with the table
// entry's own function pointers, and with the global variables added. The table, the sprite facts
// and the host's variable hooks outlive a single test, so whatever a test installs there has to be
// taken out again.
class InstanceVars : public WorldTest {
 protected:
  // The table is emptied before registering, so ids start at 0 and hold instance variables alone.
  // Sprite 3 has inclusive box edges: 32 x 20 pixels run from 0 to 31 and 0 to 19. The object gets
  // its sprite before StartGame creates the instance, and self can be looked up only after that.
  void SetUp() override {
    WorldTest::SetUp();
    Variable_BuiltIn_Free();
    Variable_BuiltIn_RegisterInstance();
    SpriteFacts s;
    s.frameCount = 4;
    s.width = 32;
    s.height = 20;
    s.xOrigin = 16;
    s.yOrigin = 10;
    s.bboxRight = 31;
    s.bboxBottom = 19;
    Draw_SetSpriteFacts(3, s);
    Obj(0, "thing")->spriteIndex = 3;
    Room(0, {{0, 100001}});
    Order({0});
    StartGame();
    self = Instance_Find(100001);
  }
  void TearDown() override {
    Variable_BuiltIn_Free();
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  // Suits variables holding a real, since it returns v.real without checking the kind. A refused
  // read is recorded as a failure but does not stop the test.
  double Get(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue v = MakeUndefined();
    EXPECT_TRUE(Variable_GetValue_Direct(self, Variable_BuiltIn_Find(name), index, &v)) << name;
    return v.real;
  }
  // Hands back the table's answer instead of asserting it, so that tests can also expect a
  // refusal.
  bool Set(const char* name, double value, int32_t index = ARRAY_INDEX_NONE) {
    RValue v = MakeReal(value);
    return Variable_SetValue_Direct(self, Variable_BuiltIn_Find(name), index, &v);
  }
  CInstance* self = nullptr;
};

TEST_F(InstanceVars, RegisteredFirstInTheirFixedOrder) {
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("y"), 1);
  EXPECT_EQ(Variable_BuiltIn_Find("object_index"), 13);
  EXPECT_EQ(Variable_BuiltIn_Find("alarm"), 15);
  EXPECT_EQ(Variable_BuiltIn_Find("webgl_enabled"), Variable_BuiltIn_InstanceCount() - 1);
  // The counts agree because SetUp registers no globals.
  EXPECT_EQ(Variable_BuiltIn_Count(), Variable_BuiltIn_InstanceCount());
}

TEST_F(InstanceVars, SetterRules) {
  struct Case {
    const char* name;
    double written;
    double read;
  };
  // Ties round to even: 2.5 gives 2 and 3.5 gives 4. After rounding, visible takes any nonzero
  // value as true, so -1 reads 1, while timeline_running needs a positive one, so -1 reads 0.
  // path_position is clamped to 0..1, and direction wraps into a single turn.
  const Case cases[] = {
      {"visible", -1, 1},
      {"visible", 0.4, 0},
      {"solid", 0.6, 1},
      {"persistent", -0.4, 0},
      {"timeline_running", -1, 0},
      {"timeline_running", 0.7, 1},
      {"timeline_loop", 0.5, 0},
      {"path_position", 1.5, 1},
      {"path_position", -0.2, 0},
      {"path_endaction", 2.5, 2},
      {"image_blend", 16777215, 16777215},
      {"image_blend", 4294967295.0, 2147483648.0},  // outside int32: the indefinite integer, read unsigned
      {"x", 0.1, static_cast<float>(0.1)},
      {"direction", -90, 270},
      {"direction", 720, 0},
      {"direction", 360, 0},
      {"mask_index", 2.5, 2},
      {"sprite_index", 3.5, 4},
      // Integer fields narrow to single before rounding (2.5000001 is 2.5 in
      // single); the timeline flags and the global values round the double.
      {"path_endaction", 2.5000001, 2},
      {"timeline_index", -2.5000001, -2},
      {"visible", 0.5000000001, 0},
      {"timeline_running", 0.5000000001, 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Set(c.name, c.written)) << c.name;
    // The comparison is exact, which is why the expected x is 0.1 narrowed to single: the double
    // 0.1 would not match.
    EXPECT_EQ(Get(c.name), c.read) << c.name << " <- " << c.written;
  }
}

TEST_F(InstanceVars, AlarmIndexOutsideTheTwelveAddressesAlarmZero) {
  EXPECT_TRUE(Set("alarm", 5, 3));
  EXPECT_EQ(Get("alarm", 3), 5);
  EXPECT_TRUE(Set("alarm", 7, 12));
  EXPECT_EQ(Get("alarm", 0), 7);
  // Index -1 lands on alarm 0 too, replacing the 7 that index 12 put there.
  EXPECT_TRUE(Set("alarm", 9, -1));
  EXPECT_EQ(Get("alarm", 12), 9);
  EXPECT_EQ(Get("alarm"), 9) << "a plain read is alarm 0";
  EXPECT_EQ(self->GetAlarm(12), -1) << "the instance's own accessor refuses other indices";
  self->SetAlarm(12, 4);
  EXPECT_EQ(self->GetAlarm(0), 9);
}

TEST_F(InstanceVars, DepthChangeIsQueuedOnlyOnChange) {
  const double d = self->depth;
  EXPECT_TRUE(Set("depth", d));
  EXPECT_EQ(Pending_DepthChangeCount(), 0);
  EXPECT_TRUE(Set("depth", 40));
  // The second change finds the instance already queued: the value moves on to 41 but no entry is
  // added. sortedDepth takes the latest depth when the lists are updated.
  EXPECT_TRUE(Set("depth", 41));
  EXPECT_EQ(Pending_DepthChangeCount(), 1) << "queued once";
  EXPECT_EQ(Get("depth"), 41);
  UpdateActiveLists();
  EXPECT_EQ(Pending_DepthChangeCount(), 0);
  EXPECT_EQ(self->sortedDepth, 41);
}

TEST_F(InstanceVars, ImageAndSpriteValues) {
  // A non-negative image_single freezes the animation on that frame by setting image_speed to 0. A
  // negative one sets the speed back to 1 and leaves image_index where it was, at 2.
  EXPECT_TRUE(Set("image_single", 2));
  EXPECT_EQ(Get("image_speed"), 0);
  EXPECT_EQ(Get("image_single"), 2);
  EXPECT_TRUE(Set("image_single", -5));
  EXPECT_EQ(Get("image_speed"), 1);
  EXPECT_EQ(Get("image_index"), 2);
  EXPECT_EQ(Get("image_number"), 4);
  EXPECT_TRUE(Set("image_xscale", -2));
  // Size and offset carry the sign of the scale: 32 * -2 = -64 and 16 * -2 = -32.
  EXPECT_EQ(Get("sprite_width"), -64);
  EXPECT_EQ(Get("sprite_xoffset"), -32);
  EXPECT_TRUE(Set("image_index", 3.5));
  EXPECT_TRUE(Set("sprite_index", 9));  // no such sprite
  EXPECT_EQ(Get("image_index"), 0);
  EXPECT_EQ(Get("sprite_width"), 0);
}

TEST_F(InstanceVars, ReadOnlyAndPhysicsVariablesRefuse) {
  EXPECT_FALSE(Set("id", 5));
  EXPECT_FALSE(Set("bbox_left", 5));
  EXPECT_EQ(Get("id"), 100001);
  // 42 is a marker: a getter that wrote before refusing would change it.
  RValue untouched = MakeReal(42);
  EXPECT_FALSE(Variable_GetValue_Direct(self, Variable_BuiltIn_Find("phy_mass"), ARRAY_INDEX_NONE, &untouched));
  EXPECT_EQ(untouched.real, 42) << "no physics body: the destination is left alone";
  EXPECT_FALSE(Set("phy_rotation", 10));
}

// Code with no self (a room's creation code on the object model, a with on a
// missing self or other) reads and writes every variable of an instance as
// not there; those that read no instance still answer.
TEST_F(InstanceVars, WithNoInstanceEveryInstanceVariableRefuses) {
  for (int32_t id = 0; id < Variable_BuiltIn_InstanceCount(); ++id) {
    const std::string name = Variable_BuiltIn_GetName(id);
    SCOPED_TRACE(name);
    RValue out = MakeReal(42);
    // These five answer without an instance. A newly registered instance variable that does the
    // same must be added here, or the loop fails on it.
    const bool readsNoInstance = name == "async_load" || name == "iap_data" || name == "display_aa" ||
                                 name == "delta_time" || name == "webgl_enabled";
    EXPECT_EQ(Variable_GetValue_Direct(nullptr, id, ARRAY_INDEX_NONE, &out), readsNoInstance);
    if (!readsNoInstance) {
      EXPECT_EQ(out.real, 42) << "the destination is left alone";
    }
    RValue value = MakeReal(1);
    // Writing is refused even for the five that can be read.
    EXPECT_FALSE(Variable_SetValue_Direct(nullptr, id, ARRAY_INDEX_NONE, &value));
  }
  EXPECT_EQ(Get("x"), 0) << "the room's instance is untouched";
}

// The variables read and written by their number (the interpreter's unboxed
// reads and writes) read and write exactly what the table's routines do: the
// same real, the same field when one is named, the same change of the
// instance for every value written.
TEST_F(InstanceVars, NumberRoutinesAreTheTablesOwn) {
  int32_t withNumbers = 0;
  for (int32_t id = 0; id < Variable_BuiltIn_InstanceCount(); ++id) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(id);
    const BuiltinVarNumber& number = entry->number;
    // An entry without a number reader must offer neither a number setter nor a field.
    if (!number.real) {
      EXPECT_FALSE(number.setReal) << entry->name;
      EXPECT_FALSE(number.field) << entry->name;
      continue;
    }
    ++withNumbers;
    SCOPED_TRACE(entry->name);
    for (double written : {0.0, 2.5, -7.25, 400.0, 1e9}) {
      // The same write two ways, on two new instances alike.
      CInstance* table = g_WorldGame.room->AddInstance(30, 40, 0);
      CInstance* byNumber = g_WorldGame.room->AddInstance(30, 40, 0);
      // Some variables can be read by number but not written; for those, the checks below run on a
      // freshly made instance.
      if (number.setReal) {
        RValue value = MakeReal(written);
        ASSERT_TRUE(entry->set(table, ARRAY_INDEX_NONE, &value));
        number.setReal(byNumber, written);
        EXPECT_EQ(table->x, byNumber->x);
        EXPECT_EQ(table->y, byNumber->y);
        EXPECT_EQ(table->depth, byNumber->depth);
        EXPECT_EQ(table->hspeed, byNumber->hspeed);
        EXPECT_EQ(table->vspeed, byNumber->vspeed);
        EXPECT_EQ(table->speed, byNumber->speed);
        EXPECT_EQ(table->direction, byNumber->direction);
        EXPECT_EQ(table->image_xscale, byNumber->image_xscale);
        EXPECT_EQ(table->bboxDirty, byNumber->bboxDirty);
        EXPECT_EQ(number.real(table), number.real(byNumber));
      }
      RValue read = MakeUndefined();
      ASSERT_TRUE(entry->get(table, ARRAY_INDEX_NONE, &read));
      EXPECT_EQ(read.Kind(), KIND_REAL);
      EXPECT_EQ(read.real, number.real(table));
      if (number.field) {
        EXPECT_EQ(static_cast<double>(table->*number.field), number.real(table));
      }
      // Both instances leave the room each round, so they do not pile up over the loop, and the
      // list update settles what the writes queued, such as a depth change.
      table->MarkForRemoval();
      byNumber->MarkForRemoval();
      g_WorldGame.room->RemoveDestroyed();
      UpdateActiveLists();
    }
  }
  // Guards against a pass in which nearly all entries were skipped by the continue above.
  EXPECT_GE(withNumbers, 20);
}

// No explicit box update is made here; the read brings it up to date. Left is 100 - 16 = 84 and
// right 84 + 31 = 115; top is 50 - 10 = 40 and bottom 40 + 19 = 59.
TEST_F(InstanceVars, BoundingBoxIsComputedWhenRead) {
  EXPECT_TRUE(Set("x", 100));
  EXPECT_TRUE(Set("y", 50));
  EXPECT_EQ(Get("bbox_left"), 84);
  EXPECT_EQ(Get("bbox_right"), 115);
  EXPECT_EQ(Get("bbox_top"), 40);
  EXPECT_EQ(Get("bbox_bottom"), 59);
}

}  // namespace

namespace {

TEST_F(InstanceVars, GlobalVariablesFollowAndReadTheCurrentRoom) {
  // The host's variable hooks are filled in before the table is rebuilt with the globals, and
  // emptied at the end so that later tests do not inherit them.
  EditCoreHost([](CoreHostInterface& h) { World_FillBuiltinVars(h.builtinVars); });
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Init();
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0) << "instance variables come first";
  EXPECT_GE(Variable_BuiltIn_Find("room"), Variable_BuiltIn_InstanceCount());
  g_WorldGame.room->SetCaption("Level one");
  // Get returns a real, so the caption is read by hand, and its value is released once the text
  // has been compared.
  RValue v = MakeUndefined();
  ASSERT_TRUE(Variable_GetValue_Direct(self, Variable_BuiltIn_Find("room_caption"), ARRAY_INDEX_NONE, &v));
  EXPECT_STREQ(RValue_GetText(&v), "Level one");
  RValue_Release(&v);
  EXPECT_EQ(Get("room"), 0);
  EXPECT_EQ(Get("instance_count"), 1);
  EXPECT_TRUE(Set("room_speed", 45));
  EXPECT_EQ(g_WorldGame.room->speed, 45);
  // The array index picks the view, here views[3].
  EXPECT_TRUE(Set("view_xview", 12, 3));
  EXPECT_EQ(g_WorldGame.room->views[3]->xview, 12);
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars = {}; });
}

// Writing room is a room_goto: a room that exists becomes the pending change,
// one that does not is the fatal error that ends the game.
TEST_F(InstanceVars, WritingRoomGoesToTheRoomAsRoomGotoDoes) {
  EditCoreHost([](CoreHostInterface& h) { World_FillBuiltinVars(h.builtinVars); });
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Init();
  Room(1, {});
  Order({0, 1});
  // 0.6 rounds to room 1.
  EXPECT_TRUE(Set("room", 0.6));
  EXPECT_EQ(g_Run.newRoom, 1);
  // Puts the pending change back to none, so the next check sees what the second write did.
  g_Run.newRoom = kNewRoomNone;
  // The write itself still succeeds for a missing room; the failure shows in the pending quit and
  // the error text.
  EXPECT_TRUE(Set("room", 7));
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_NE(Error_LastText().find("Unexisting room number: 7"), std::string::npos);
  // The fatal error leaves an aborting state behind, which is cleared along with the pending quit
  // before teardown.
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars = {}; });
}

}  // namespace
