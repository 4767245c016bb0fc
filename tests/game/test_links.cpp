// The contract between the game's compiled code and the runner: every link
// binds, and every code index of the game package names the right kind of
// function.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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

// ---- argument counts of the game's built-in calls ----

// The text of a source file with comments blanked (line breaks kept, so
// offsets still give line numbers) and string and character literals kept.
std::string WithoutComments(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i];
      for (++i; i < out.size() && out[i] != quote; ++i) {
        if (out[i] == '\\') ++i;
      }
    } else if (out.compare(i, 2, "//") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

// The number of arguments of a call whose '(' is just before `at`: top-level
// commas, skipping brackets and literals. -1 when the list never closes.
int ArgumentsAt(const std::string& s, size_t at) {
  int depth = 0, commas = 0;
  bool any = false;
  for (size_t i = at; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i) {
        if (s[i] == '\\') ++i;
      }
      any = true;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      any = true;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) return any ? commas + 1 : 0;
      --depth;
    } else if (c == ',' && depth == 0) {
      ++commas;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      any = true;
    }
  }
  return -1;
}

struct BuiltinCall {
  std::string where;
  std::string name;
  int argc;
};

// Every Call(bi::name, ...) in the sources of one folder tree.
std::vector<BuiltinCall> BuiltinCallsIn(const std::filesystem::path& root) {
  std::vector<BuiltinCall> calls;
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = file.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = WithoutComments(text.str());
    for (size_t at = s.find("Call(bi::"); at != std::string::npos; at = s.find("Call(bi::", at + 1)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_')) continue;
      size_t end = at + 9;
      while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
      size_t next = end;
      while (next < s.size() && std::isspace(static_cast<unsigned char>(s[next]))) ++next;
      if (next >= s.size() || (s[next] != ',' && s[next] != ')')) continue;  // a declaration, not a call
      const int args = ArgumentsAt(s, at + 5);  // bi::name itself is the first
      const std::string where = std::filesystem::relative(file.path(), root).string() + ":" +
                                std::to_string(std::count(s.begin(), s.begin() + static_cast<long>(at), '\n') + 1);
      calls.push_back({where, s.substr(at + 9, end - at - 9), args < 0 ? -1 : args - 1});
    }
  }
  return calls;
}

TEST(LinkAuditScan, CallCountingSeesNestingLiteralsAndComments) {
  struct Case {
    const char* source;
    int argc;
  };
  const Case cases[] = {
      {"Call(bi::a)", 0},
      {"Call(bi::a, x)", 1},
      {"Call(bi::a, f(x, y), \"p,q)\", ',', v[1, 2])", 4},
      {"Call(bi::a, Value{1, 2}, [&](int i, int j) { return i, j; })", 2},
      {"Call(bi::a, x /* , y */, // , z\n w)", 2},
      {"Value Call(bi::Builtin fn, const A&... args); Call(bi::a, 1)", 1},
  };
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "link_scan";
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "x.cpp") << c.source;
    const std::vector<BuiltinCall> calls = BuiltinCallsIn(dir);
    ASSERT_EQ(calls.size(), 1u) << c.source;
    EXPECT_EQ(calls[0].name, "a");
    EXPECT_EQ(calls[0].argc, c.argc) << c.source;
  }
  std::filesystem::remove_all(dir);
}

// Every built-in call the game makes gives a fixed-count built-in exactly its
// declared count, so the call paths never refuse one of the game's own calls.
TEST_F(LinkAudit, GameCallsEveryFixedCountBuiltinWithItsCount) {
  const std::vector<BuiltinCall> calls = BuiltinCallsIn(std::filesystem::path(VELMORANT_ASSETS_DIR) / ".." / "game");
  ASSERT_FALSE(calls.empty()) << "no Call(bi::...) found in the game's sources";
  std::set<std::string> named;
  for (const BuiltinCall& call : calls) {
    named.insert(call.name);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(call.name.c_str(), &id)) << call.where << ": " << call.name;
    const RFunction* entry = Function_Entry(id);
    ASSERT_NE(entry, nullptr) << call.where << ": " << call.name;
    ASSERT_GE(call.argc, 0) << call.where << ": the argument list of " << call.name << " never closes";
    EXPECT_TRUE(Function_ArgCountFits(*entry, call.argc))
        << call.where << ": " << call.name << " with " << call.argc << " arguments, declared " << entry->argCount;
  }
  EXPECT_TRUE(named.count("display_reset")) << "the scan missed the game's display_reset calls";
}

// ---- the instance variables' slots and lists ----

// The instance variables in slot order, as the link table holds them.
std::vector<std::string> InstanceVariablesBySlot() {
  std::vector<std::string> names(static_cast<size_t>(kInstanceVarCount));
  for (VarLink** p = VarLinkTable(); *p; ++p) {
    const VarLink& link = **p;
    if (link.expectedSlot == kBuiltinVariableLink || link.expectedSlot < kGlobalCount) continue;
    names.at(static_cast<size_t>(link.expectedSlot - kGlobalCount)) = link.name;
  }
  return names;
}

// FNV-1a (64 bits) of the names, each followed by a line break.
uint64_t NamesDigest(const std::vector<std::string>& names, size_t count) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < count; ++i) {
    for (char c : names[i] + "\n") {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3u;
    }
  }
  return h;
}

// The slot table as it stood when the one list of instance variables was
// split by folder: its 2,110 names keep their slots (saved games and the
// link ids hold them), whichever lists they move between; a new name takes a
// slot after them.
TEST_F(LinkAudit, InstanceVariablesKeepTheirSlots) {
  constexpr size_t kPinnedCount = 2110;
  constexpr uint64_t kPinnedDigest = 0xf15fb85f04fcdc6fu;
  const std::vector<std::string> names = InstanceVariablesBySlot();
  ASSERT_GE(names.size(), kPinnedCount);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(names[i].empty()) << "slot " << i << " has no name";
  EXPECT_EQ(names[0], "_angle_deg");
  EXPECT_EQ(names[kPinnedCount - 1], "time_remaining");
  EXPECT_EQ(NamesDigest(names, kPinnedCount), kPinnedDigest);
}

// Names of one list: VAR(name, slot) lines.
std::set<std::string> ListedNames(const std::filesystem::path& list) {
  std::set<std::string> names;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VAR(", 0) == 0) names.insert(line.substr(4, line.find(',') - 4));
  }
  return names;
}

// A folder lists the instance variables only its own code uses; the shared
// list holds those of several folders (and the few no code uses any more).
TEST_F(LinkAudit, EachFolderListsTheInstanceVariablesOnlyItUses) {
  const std::filesystem::path game = std::filesystem::path(VELMORANT_ASSETS_DIR) / ".." / "game";
  std::map<std::string, std::set<std::string>> users;  // name -> folders whose code uses v::name
  for (const auto& file : std::filesystem::recursive_directory_iterator(game)) {
    const std::string ext = file.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string folder = std::filesystem::relative(file.path(), game).begin()->string();
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = WithoutComments(text.str());
    for (size_t at = s.find("v::"); at != std::string::npos; at = s.find("v::", at + 3)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_' || s[at - 1] == ':')) continue;
      size_t end = at + 3;
      while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
      users[s.substr(at + 3, end - at - 3)].insert(folder);
    }
  }
  size_t listed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(game)) {
    const std::filesystem::path list = entry.path() / "instance_vars.def";
    if (!std::filesystem::exists(list)) continue;
    const std::string folder = entry.path().filename().string();
    for (const std::string& name : ListedNames(list)) {
      ++listed;
      const std::set<std::string>& by = users[name];
      if (folder == "common") {
        EXPECT_NE(by.size(), 1u) << name << " is used by " << *by.begin() << " alone: list it there";
      } else {
        for (const std::string& other : by) {
          EXPECT_EQ(other, folder) << "game/" << folder << " lists " << name << ", which " << other
                                   << " uses too: it belongs in game/common/instance_vars.def";
        }
      }
    }
  }
  EXPECT_EQ(listed, static_cast<size_t>(kInstanceVarCount));
}

}  // namespace
}  // namespace gametest
