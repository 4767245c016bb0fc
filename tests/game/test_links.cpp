// The contract between the game's compiled code and the runner: every link
// binds, and every code index of the game package names the right kind of
// function.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <fstream>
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
    EXPECT_NE(Code_ScriptLinkFor(script->codeIndex, CodeKind::Script, &error), nullptr)
        << script->name << ": " << error;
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

// ---- the table against the game's design ----

struct DesignedEntry {
  std::string name;  // as the script table names it
  bool script = false;
  bool own = false;  // an entry of ours in a place the design leaves unnamed
};

struct Design {
  int scripts = 0, events = 0;  // the counts the design gives
  std::vector<DesignedEntry> entries;
};

Design ReadDesign() {
  Design design;
  std::ifstream in(std::string(VELMORANT_SOURCE_DIR) + "/tests/game/script_table_names.txt");
  EXPECT_TRUE(in) << "tests/game/script_table_names.txt is missing";
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, name, mark;
    words >> kind >> name >> mark;
    if (kind == "links") continue;  // the variable counts, read by their own test
    if (kind == "counts") {
      design.scripts = std::stoi(name);
      design.events = std::stoi(mark);
      continue;
    }
    EXPECT_TRUE(kind == "script" || kind == "event") << line;
    design.entries.push_back(
        {(kind == "script" ? kScriptLinkPrefix : "ksc_Object_") + name, kind == "script", mark == "own"});
  }
  return design;
}

TEST_F(LinkAudit, TheScriptTableHoldsEveryDesignedScriptAndEventAndNothingElse) {
  const Design design = ReadDesign();
  const CodeLinkDescriptor* d = Game_CodeDescriptor();
  std::set<std::string> table;
  int32_t scripts = 0;
  for (int32_t i = 0; i < d->functionCount; ++i) {
    const std::string name = d->scripts[i].name;
    table.insert(name);
    if (name.rfind(kScriptLinkPrefix, 0) == 0) {
      EXPECT_EQ(scripts, i) << name << " comes after an event: scripts take the code indices from 0 up";
      ++scripts;
    }
  }
  std::set<std::string> designed;
  int namedScripts = 0, namedEvents = 0;
  for (const DesignedEntry& e : design.entries) {
    designed.insert(e.name);
    EXPECT_TRUE(table.count(e.name)) << e.name << " is missing from the script table";
    if (!e.own) (e.script ? namedScripts : namedEvents) += 1;
  }
  for (const std::string& name : table) EXPECT_TRUE(designed.count(name)) << name << " is not a designed entry";
  // The table fills the design's counts as far as the design names them.
  EXPECT_EQ(scripts, namedScripts);
  EXPECT_EQ(d->functionCount - scripts, design.events);
  EXPECT_LE(namedScripts, design.scripts);
  EXPECT_LE(namedEvents, design.events);
}

// The variable and built-in counts beside the design's (the "links" line of
// script_table_names.txt), written to the test's output by name so that a
// difference is seen; each must be there at all.
TEST_F(LinkAudit, TheVariableAndBuiltinCountsBesideTheDesigns) {
  std::ifstream in(std::string(VELMORANT_SOURCE_DIR) + "/tests/game/script_table_names.txt");
  std::map<std::string, int> design;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind != "links") continue;
    for (const char* name : {"globals", "instances", "variable_links", "builtin_links"}) words >> design[name];
  }
  ASSERT_EQ(design.size(), 4u) << "script_table_names.txt has no links line";
  const CodeLinkDescriptor* d = Game_CodeDescriptor();
  int varLinks = 0, funcLinks = 0;
  for (VarLink** v = d->varLinks; *v; ++v) ++varLinks;
  for (FuncLink** f = d->funcLinks; *f; ++f) ++funcLinks;
  const std::map<std::string, int> game = {{"globals", d->globalCount},
                                           {"instances", d->instanceCount},
                                           {"variable_links", varLinks},
                                           {"builtin_links", funcLinks}};
  for (const auto& [name, count] : game) {
    std::cout << name << ": " << count << " (design " << design[name] << ")\n";
    RecordProperty(name, std::to_string(count) + " of " + std::to_string(design[name]));
    EXPECT_GT(count, 0) << name;
  }
}

// Every event of the table is registered on its object in the package, as
// the event its name says, at its code index: an event left out of the
// object's JSON never runs.
TEST_F(LinkAudit, EveryEventOfTheTableIsRegisteredOnItsObject) {
  static const std::regex kEventName(
      "ksc_Object_(obj_.+)_(Create|Destroy|Alarm|Step|Collision|Keyboard|Mouse|Other|Draw|KeyPress|KeyRelease)_(.+)");
  static const std::map<std::string, int> kTypes = {{"Create", 0},    {"Destroy", 1},  {"Alarm", 2},      {"Step", 3},
                                                    {"Collision", 4}, {"Keyboard", 5}, {"Mouse", 6},      {"Other", 7},
                                                    {"Draw", 8},      {"KeyPress", 9}, {"KeyRelease", 10}};
  const package::Game& game = s_package->game();
  std::map<std::string, const package::Object*> objects;
  for (const auto& object : game.objects) {
    if (object) objects[object->name] = &*object;
  }
  const CodeLinkDescriptor* d = Game_CodeDescriptor();
  for (int32_t i = 0; i < d->functionCount; ++i) {
    const std::string name = d->scripts[i].name;
    if (name.rfind(kScriptLinkPrefix, 0) == 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, kEventName)) << name;
    auto object = objects.find(m[1].str());
    ASSERT_NE(object, objects.end()) << name << ": no such object";
    const int type = kTypes.at(m[2].str());
    uint32_t subtype = 0;
    if (type == 4) {
      auto partner = objects.find(m[3].str());
      ASSERT_NE(partner, objects.end()) << name << ": no such partner";
      for (size_t k = 0; k < game.objects.size(); ++k) {
        if (game.objects[k] && &*game.objects[k] == partner->second) subtype = static_cast<uint32_t>(k);
      }
    } else {
      subtype = static_cast<uint32_t>(std::stoul(m[3].str()));
    }
    const std::vector<package::Event>& events = object->second->events[static_cast<size_t>(type)];
    const bool registered = std::any_of(events.begin(), events.end(), [&](const package::Event& e) {
      return e.subtype == subtype && e.codeIndex == i;
    });
    EXPECT_TRUE(registered) << name << " is not an event of " << m[1].str() << " in the package";
  }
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
      const int args = ArgumentsAt(s, at + 5);                               // bi::name itself is the first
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

// Every built-in call the game makes gives a fixed-count built-in one of the
// counts its routine decodes. The call paths would refuse only fewer, but an
// argument the routine never reads is a slip in the game's own code.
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
    const bool aForm = entry->argCount < 0 || (call.argc >= entry->argCount && call.argc <= entry->mostArgs) ||
                       Function_LaterEntryFits(*entry, call.argc);
    EXPECT_TRUE(aForm) << call.where << ": " << call.name << " with " << call.argc << " arguments, declared "
                       << entry->argCount;
  }
  EXPECT_TRUE(named.count("display_reset")) << "the scan missed the game's display_reset calls";
}

// ---- the instance variables' slots and lists ----

// The instance variables in slot order, as the link table holds them.
std::vector<std::string> InstanceVariablesBySlot() {
  std::vector<std::string> names(static_cast<size_t>(kInstanceVarCount));
  for (VarLink** p = VarLinkTable(); *p; ++p) {
    const VarLink& link = **p;
    // Built-in variable links (-1) and the globals' slots lie below the first
    // instance slot.
    static_assert(kBuiltinVariableLink < 0 && kGlobalCount >= 0);
    if (link.expectedSlot < kGlobalCount) continue;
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
    // Code tables written as .def lists (a folder's X-macro rows) are code
    // of that folder too; the variable lists name no v:: and add nothing.
    if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
    const std::string folder = std::filesystem::relative(file.path(), game).begin()->string();
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = WithoutComments(text.str());
    for (size_t at = s.find("v::"); at != std::string::npos; at = s.find("v::", at + 3)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_' || s[at - 1] == ':'))
        continue;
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
