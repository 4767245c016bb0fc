// The game-structure report (command 2) of the demo package the packer
// builds, read back field by field; and the report of a world without rooms.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "debugger_test_support.h"
#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/debugger_game_data.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "tests/world/world_fixture.h"

using namespace dbgtest;

namespace {

void Event(CInstance*, CInstance*) {}
RValue* Script(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// In the order of the demo's scripts.txt: the code indices the package holds.
ScriptLink g_demoScripts[] = {
    {"ksc_Script_scr_log", Script, nullptr},
    {"ksc_Object_obj_boot_Create_0", nullptr, Event},
    {"ksc_Object_obj_boot_Other_4", nullptr, Event},
    {"ksc_Object_obj_player_Create_0", nullptr, Event},
    {"ksc_Object_obj_player_Step_0", nullptr, Event},
    {"ksc_Object_obj_player_Collision_obj_solid", nullptr, Event},
    {"ksc_Object_timeline_tl_intro_0", nullptr, Event},
    {"ksc_Object_timeline_tl_intro_30", nullptr, Event},
    {"ksc_Object_room_rm_start_Create", nullptr, Event},
    {"ksc_Object_instance_rm_level_player", nullptr, Event},
};
CodeLinkDescriptor g_demo{nullptr, 0, 0, 0, 10, wt::g_noVars, wt::g_noFuncs, g_demoScripts};

constexpr uint32_t kTags[] = {0x5645525F, 0x434F4445, 0x4F424A5F, 0x53435254, 0x46554E43, 0x43434F44, 0x544D4C4E};

class DemoStructure : public wt::WorldTest {
 protected:
  void SetUp() override {
    wt::WorldTest::SetUp();
    std::vector<std::string> errors;
    ASSERT_TRUE(Code_BindLinks(&g_demo, &errors)) << (errors.empty() ? "" : errors[0]);
    package::LoadResult r = package::LoadPackageFile(VELMORANT_DEMO_PACKAGE);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    pkg = std::move(r.package);
    ASSERT_TRUE(World_LoadGame(pkg->game()));
    Debug_SetGameForReport(&pkg->game());
  }
  void TearDown() override {
    Debug_SetGameForReport(nullptr);
    World_Free();
    wt::WorldTest::TearDown();
  }
  std::optional<package::Package> pkg;
};

TEST_F(DemoStructure, ReportOfTheDemoPackage) {
  ConsoleLines console;
  const package::Game& game = pkg->game();
  // A room renamed while the game runs is still reported by its record's name.
  Room_Data(0)->name = "renamed";
  std::vector<uint8_t> report = Process(Req(2));
  ASSERT_GT(report.size(), 40u);
  EXPECT_TRUE(console.Has("Debug_SendGameStructure: packet size " + std::to_string(report.size()) + "\n"));
  // The tags read as text on the wire.
  EXPECT_EQ(std::string(report.begin() + 12, report.begin() + 16), "_REV");

  DebugReader r = ReplyReader(report, 2);
  EXPECT_EQ(r.U32(), kTags[0]);
  EXPECT_EQ(r.U32(), 4u);
  EXPECT_EQ(r.U32(), 0u);  // the platform code os_type reports

  EXPECT_EQ(r.U32(), kTags[1]);
  uint32_t codes = r.U32();
  EXPECT_EQ(codes, static_cast<uint32_t>(Code_ListCount()));
  std::map<int32_t, std::string> codeNames;
  for (uint32_t i = 0; i < codes; ++i) {
    int32_t index = r.S32();
    codeNames[index] = r.String();
    EXPECT_EQ(r.U32(), 0u) << "compiled code carries no bytecode";
  }

  EXPECT_EQ(r.U32(), kTags[2]);
  ASSERT_EQ(r.U32(), 4u);
  for (int32_t o = 0; o < 4; ++o) {
    const package::Object& rec = *game.objects[o];
    SCOPED_TRACE(rec.name);
    EXPECT_EQ(r.S32(), o);
    EXPECT_EQ(r.U32(), (rec.solid ? 1u : 0u) | (rec.visible ? 2u : 0u) | (rec.persistent ? 4u : 0u));
    EXPECT_EQ(r.S32(), rec.sprite);
    EXPECT_EQ(r.S32(), rec.mask);
    EXPECT_EQ(r.S32(), rec.depth);
    EXPECT_EQ(r.S32(), rec.parent);
    EXPECT_EQ(r.String(), rec.name);
    for (int type = 0; type < 11; ++type) {
      uint32_t k = r.U32();
      ASSERT_EQ(k, rec.events[type].size()) << "event type " << type;
      for (const package::Event& e : rec.events[type]) {
        EXPECT_EQ(r.U32(), e.subtype);
        EXPECT_EQ(r.S32(), e.codeIndex);
        EXPECT_EQ(r.U64(), 0u);
        EXPECT_EQ(r.String(), codeNames[e.codeIndex]);
      }
    }
  }

  EXPECT_EQ(r.U32(), kTags[3]);
  ASSERT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), 0);   // scr_log's code index
  EXPECT_EQ(r.U64(), 0u);  // its code reference
  EXPECT_EQ(r.String(), "scr_log");

  EXPECT_EQ(r.U32(), kTags[4]);
  ASSERT_EQ(r.U32(), static_cast<uint32_t>(Function_Count()));
  for (int32_t i = 0; i < Function_Count(); ++i) EXPECT_EQ(r.String(), Function_Entry(i)->name);
  ASSERT_EQ(r.U32(), static_cast<uint32_t>(Variable_BuiltIn_Count()));
  for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) r.String();
  EXPECT_EQ(r.U32(), 0u);  // the demo declares no globals,
  EXPECT_EQ(r.U32(), 0u);  // no instance variables
  EXPECT_EQ(r.U32(), 0u);  // and compiled code keeps no local names
  EXPECT_NE(r.U64(), 0u);
  ASSERT_EQ(r.U32(), game.strings.size());
  for (const std::string& s : game.strings) EXPECT_EQ(r.String(), s.empty() ? "<null>" : s);

  EXPECT_EQ(r.U32(), kTags[5]);
  ASSERT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.String(), "rm_start");
  EXPECT_EQ(r.S32(), 8);  // room creation code
  EXPECT_EQ(r.U64(), 0u);
  EXPECT_EQ(r.U32(), 0u);  // the boot object has no creation code
  EXPECT_EQ(r.String(), "rm_level");
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  ASSERT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), 9);
  EXPECT_EQ(r.U64(), 0u);
  const size_t nameAt = r.Position();
  EXPECT_EQ(r.String(), "<null>");  // no debug side file names it
  EXPECT_EQ(r.S32(), game.rooms[1]->instances[0].id);

  EXPECT_EQ(r.U32(), kTags[6]);
  ASSERT_EQ(r.U32(), static_cast<uint32_t>(Timeline_Count()));
  EXPECT_EQ(r.String(), "tl_intro");
  ASSERT_EQ(r.U32(), 2u);
  for (auto [time, code] : {std::pair{0, 6}, std::pair{30, 7}}) {
    EXPECT_EQ(r.S32(), time);
    EXPECT_EQ(r.S32(), code);
    EXPECT_EQ(r.U64(), 0u);
  }
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Failed());

  // The side file's n-th instance name names the n-th placed instance with
  // creation code; an empty name goes out as "<null>".
  for (const auto& [name, sent] : {std::pair{"inst_player", "inst_player"}, std::pair{"", "<null>"}}) {
    Debug_SetInstanceNames({name});
    std::vector<uint8_t> named = Process(Req(2));
    ASSERT_GT(named.size(), nameAt);
    DebugReader at(named.data() + nameAt, named.size() - nameAt);
    EXPECT_EQ(at.String(), sent);
    EXPECT_EQ(at.S32(), game.rooms[1]->instances[0].id);
  }
  Debug_SetInstanceNames({});
}

class BareStructure : public wt::WorldTest {
 protected:
  void TearDown() override {
    Code_Variable_FreeNames();
    wt::WorldTest::TearDown();
  }
};

// A game of bytecode names its variables in its variable chunk: globals go
// out by slot, instance variables as 100000 + slot and locals as 200000 +
// slot, a slot the chunk names nothing at as "<null>".
TEST_F(BareStructure, NamesOfTheVariableChunk) {
  Code_ClearDescriptor();  // bytecode carries no compiled descriptor
  Code_Variable_AllocNames(2, 2, 3);
  Code_Variable_SetVariName("score", kVariKindGlobal, 0);
  Code_Variable_SetVariName("hp", kVariKindInstance, 1);
  Code_Variable_SetVariName("i", kVariKindLocal, 0);
  Code_Variable_SetVariName("total", kVariKindLocal, 2);
  DebugWriter out;
  Debug_WriteGameStructure(out);
  DebugReader r(out.Data(), out.Position());
  r.Skip(24);
  for (int tag = 1; tag < 4; ++tag) {
    ASSERT_EQ(r.U32(), kTags[tag]);
    for (uint32_t n = r.U32(); n > 0; --n) {
      r.U32();
      if (tag == 1) {
        r.String();
        r.Skip(4);
      } else {
        r.String();
      }
    }
  }
  ASSERT_EQ(r.U32(), kTags[4]);
  for (uint32_t n = r.U32(); n > 0; --n) r.String();  // built-in functions
  for (uint32_t n = r.U32(); n > 0; --n) r.String();  // built-in variables
  using Names = std::vector<std::pair<int32_t, std::string>>;
  const Names lists[] = {
      {{0, "score"}, {1, "<null>"}},
      {{100000, "<null>"}, {100001, "hp"}},
      {{200000, "i"}, {200001, "<null>"}, {200002, "total"}},
  };
  for (const Names& names : lists) {
    ASSERT_EQ(r.U32(), names.size());
    for (const auto& [id, name] : names) {
      EXPECT_EQ(r.S32(), id);
      EXPECT_EQ(r.String(), name);
    }
  }
  EXPECT_FALSE(r.Failed());
}

TEST_F(BareStructure, NoRoomsAndAScriptWithoutCode) {
  Obj(0, "obj_only");
  On(0, kEventCreate, 0);
  On(0, kEventStep, 2);
  Script_Set(0, new CScript("scr_empty"));
  DebugWriter out;
  Debug_WriteGameStructure(out);
  DebugReader r(out.Data(), out.Position());
  r.Skip(24);
  EXPECT_EQ(r.U32(), kTags[1]);
  for (uint32_t n = r.U32(); n > 0; --n) {
    r.U32();
    r.String();
    r.Skip(4);
  }
  EXPECT_EQ(r.U32(), kTags[2]);
  ASSERT_EQ(r.U32(), 1u);
  r.Skip(24);
  EXPECT_EQ(r.String(), "obj_only");
  for (int type = 0; type < 11; ++type) {
    uint32_t k = r.U32();
    if (type == kEventCreate || type == kEventStep) {
      ASSERT_EQ(k, 1u) << type;
      EXPECT_EQ(r.U32(), type == kEventStep ? 2u : 0u);
      r.Skip(12);
      r.String();
    } else {
      EXPECT_EQ(k, 0u) << type;
    }
  }
  EXPECT_EQ(r.U32(), kTags[3]);
  ASSERT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.String(), "scr_empty");  // no code reference before the name
  EXPECT_EQ(r.U32(), kTags[4]);
  r.Skip(r.Remaining() - 16);  // the names; then two tags and two zero counts
  EXPECT_EQ(r.U32(), kTags[5]);
  EXPECT_EQ(r.U32(), 0u);  // no rooms
  EXPECT_EQ(r.U32(), kTags[6]);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Remaining(), 0u);
}

// An object or a script whose record gives it no name is sent as "<null>",
// as rooms and timelines without one are.
TEST_F(BareStructure, AnObjectAndAScriptWithoutANameAreSentAsNull) {
  Obj(0, "");
  Script_Set(0, new CScript(""));
  DebugWriter out;
  Debug_WriteGameStructure(out);
  DebugReader r(out.Data(), out.Position());
  r.Skip(24);
  ASSERT_EQ(r.U32(), kTags[1]);
  for (uint32_t n = r.U32(); n > 0; --n) {
    r.U32();
    r.String();
    r.Skip(4);
  }
  ASSERT_EQ(r.U32(), kTags[2]);
  ASSERT_EQ(r.U32(), 1u);
  r.Skip(24);
  EXPECT_EQ(r.String(), "<null>");
  for (int type = 0; type < 11; ++type) EXPECT_EQ(r.U32(), 0u) << type;
  ASSERT_EQ(r.U32(), kTags[3]);
  ASSERT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.S32(), -1);
  EXPECT_EQ(r.String(), "<null>");
  EXPECT_EQ(r.U32(), kTags[4]);
  EXPECT_FALSE(r.Failed());
}

}  // namespace
