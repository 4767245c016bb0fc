// The contract between the game's compiled code and the runner: every link
// binds, and every code index of the game package names the right kind of
// function.
#include <fstream>
#include <set>

#include "game_fixture.h"

namespace gametest {
namespace {

using LinkAudit = GameTest;

TEST_F(LinkAudit, EveryBuiltinLinkResolvesToItsOwnTableEntry) {
  int count = 0;
  for (FuncLink** p = FuncLinkTable(); *p; ++p, ++count) {
    const FuncLink& link = **p;
    ASSERT_GE(link.index, 0) << link.name;
    const RFunction* entry = Function_Entry(link.index);
    ASSERT_NE(entry, nullptr) << link.name;
    EXPECT_STREQ(entry->name, link.name);
  }
  EXPECT_EQ(count, kBuiltinCount);
}

TEST_F(LinkAudit, VariablesBindBuiltinsBelow10000AndGameVariablesAtTheirSlots) {
  std::set<int32_t> ids;
  for (VarLink** p = VarLinkTable(); *p; ++p) {
    const VarLink& link = **p;
    if (link.expectedSlot == kBuiltinVariableLink) {
      EXPECT_GE(link.id, 0) << link.name;
      EXPECT_LT(link.id, kBuiltinVariableIdLimit) << link.name;
      EXPECT_STREQ(Variable_BuiltIn_GetName(link.id), link.name);
    } else {
      EXPECT_EQ(link.id, kGameVariableIdBase + link.expectedSlot) << link.name;
      EXPECT_LT(link.expectedSlot, kSlotCount) << link.name;
    }
    EXPECT_TRUE(ids.insert(link.id).second) << link.name << " shares its id";
  }
  EXPECT_EQ(SlotOf(g::cl_comp_name), Code_Variable_Find("cl_comp_name") - kGameVariableIdBase);
  EXPECT_EQ(SlotOf(v::virgin), Code_Variable_Find("virgin") - kGameVariableIdBase);
}

TEST_F(LinkAudit, ScriptTableEntriesCarryTheirKindOfFunction) {
  const CodeLinkDescriptor* d = Game_CodeDescriptor();
  std::set<std::string> names;
  for (int32_t i = 0; i < d->functionCount; ++i) {
    const ScriptLink& e = d->scripts[i];
    std::string name = e.name;
    EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
    CodeKind kind = name.rfind(kScriptLinkPrefix, 0) == 0 ? CodeKind::Script : CodeKind::Event;
    std::string error;
    EXPECT_EQ(Code_ScriptLinkFor(i, kind, &error), &e) << error;
  }
  std::vector<std::string> errors;
  Code_AuditLinks(*d, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LinkAudit, PackageCodeIndicesNameFunctionsOfTheRightKind) {
  const package::Game& game = s_package->game();
  for (const auto& script : game.scripts) {
    if (!script) continue;
    std::string error;
    EXPECT_NE(Code_ScriptLinkFor(script->codeIndex, CodeKind::Script, &error), nullptr) << script->name << ": " << error;
  }
  for (const auto& object : game.objects) {
    if (!object) continue;
    for (const auto& events : object->events) {
      for (const package::Event& e : events) {
        std::string error;
        EXPECT_NE(Code_ScriptLinkFor(e.codeIndex, CodeKind::Event, &error), nullptr) << object->name << ": " << error;
      }
    }
  }
}

// The package was built from the table the build wrote out of the game's
// lists: it names the descriptor's entries in the same order.
TEST_F(LinkAudit, GeneratedScriptTableMatchesTheDescriptor) {
  std::ifstream in(std::string(VELMORANT_BINARY_DIR) + "/generated/scripts.txt");
  ASSERT_TRUE(in) << "the build writes generated/scripts.txt";
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  const CodeLinkDescriptor* d = Game_CodeDescriptor();
  ASSERT_EQ(lines.size(), static_cast<size_t>(d->functionCount));
  for (int32_t i = 0; i < d->functionCount; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], d->scripts[i].name);
}

}  // namespace
}  // namespace gametest
