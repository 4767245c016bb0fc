// The with-statement of compiled code on a self and other that are no
// instance, in the program: a package built with the package builder on the
// script object model, whose room's creation code runs with the global object
// as self and other. There, with (self) and with (other) each run their body
// once, on the global object; reading and writing an instance's built-in
// variable of it reads and changes nothing. Under -headless the program then
// ends with exit code 0.
#include <gtest/gtest.h>

#include <cstdio>

#include "runner/core/variables.h"
#include "runner/core/with.h"
#include "runner/world/instance.h"
#include "tests/support/program_test.h"

namespace {

// What the creation code saw, written to the error stream: under -headless
// the program ends right after a room's creation code has run.
const char* Who(CInstance* i) {
  if (!i) return "none";
  return static_cast<void*>(i) == static_cast<void*>(Variable_Global_Object()) ? "global" : "instance";
}
void Report(const char* what, int passes, CInstance* self, CInstance* other, bool read, bool wrote) {
  std::fprintf(stderr, "%s: passes %d, self %s, other %s, read %d, wrote %d\n", what, passes, Who(self), Who(other),
               read, wrote);
}

// As compiled code runs a with-block: the body once per pass, reading and
// writing x of its self.
void WithBlock(const char* what, int32_t target, CInstance** self, CInstance** other) {
  WithIterator it;
  int passes = 0;
  CInstance *bodySelf = nullptr, *bodyOther = nullptr;
  bool read = false, wrote = false;
  if (VXWithBegin(&it, self, other, target) > 0) {
    do {
      ++passes;
      bodySelf = *self;
      bodyOther = *other;
      RValue x = MakeReal(42);
      read = Variable_GetValue_Direct(*self, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &x);
      const RValue moved = MakeReal(7);
      wrote = Variable_SetValue_Direct(*self, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &moved);
    } while (VXWithNext(&it, self));
  }
  VXWithEnd(&it, self, other);
  Report(what, passes, bodySelf, bodyOther, read, wrote);
}

void RoomCreationCode(CInstance* self, CInstance* other) {
  Report("creation code", 1, self, other, false, false);
  WithBlock("with self", kWithSelf, &self, &other);
  WithBlock("with other", kWithOther, &self, &other);
  std::fprintf(stderr, "after: self %s, other %s, instance x %g\n", Who(self), Who(other),
               Instance_Find(kFirstInstanceId + 1)->x);
}
ScriptLink g_scripts[] = {{"ksc_Object_rm_with_CreationCode_0", nullptr, RoomCreationCode}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game WithGame() {
  package::Game game = programrun::NamedGame("with_no_self");
  game.header.infoFlags |= package::kInfoObjectRuntime;
  package::Object object;
  object.name = "obj_thing";
  game.objects = {object};
  package::Room room;
  room.name = "rm_with";
  room.creationCode = 0;
  room.instances = {package::InstanceDef{16, 16, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

using ProgramWith = ProgramTest;

TEST_F(ProgramWith, SelfAndOtherThatAreTheGlobalObjectRunTheirBodyOnceOnIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartProgram(WithGame(), &g_descriptor), ::testing::ExitedWithCode(0),
              "creation code: passes 1, self global, other global, read 0, wrote 0\n"
              "with self: passes 1, self global, other global, read 0, wrote 0\n"
              "with other: passes 1, self global, other global, read 0, wrote 0\n"
              "after: self global, other global, instance x 16\n");
}

}  // namespace
