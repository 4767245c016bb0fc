// The built-in function table as the program builds it: every group
// registered through the program's own registrars (Runner_InstallModules,
// then InitKSCFunctions, as start-up does) and compared, entry by entry,
// with builtin_table.golden: name, argument count and flag in table order.
// A table index is what compiled game code binds to, so a name that moves,
// disappears or changes its count is a fault even when each group still
// works on its own.
//
// With -steam start-up leaves out the entries of builtin_table_steam.golden
// and keeps the rest in the same order.
//
// After a deliberate change to the table, rewrite the golden file from the
// listing this test prints (one "name count flag" line per entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <map>
#include <set>

#include "runner/app/modules.h"
#include "runner/core/function_table.h"
#include "runner/shell/command_line.h"
#include "runner/app/lifecycle.h"

namespace {

std::vector<std::string> TableLines() {
  std::vector<std::string> lines;
  for (int32_t k = 0; k < Function_Count(); ++k) {
    const RFunction* f = Function_Entry(k);
    lines.push_back(std::string(f->name) + " " + std::to_string(f->argCount) + " " + std::to_string(f->flag));
  }
  return lines;
}

std::vector<std::string> GoldenLines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The golden table less the lines of `leftOut`, which must appear in it in
// their order; a line of `leftOut` not found is kept at the end as
// "<missing> line", so that the audit reports it.
std::vector<std::string> Without(const std::vector<std::string>& golden, const std::vector<std::string>& leftOut) {
  std::vector<std::string> kept;
  size_t next = 0;
  for (const std::string& line : golden) {
    if (next < leftOut.size() && line == leftOut[next]) ++next;
    else kept.push_back(line);
  }
  for (; next < leftOut.size(); ++next) kept.push_back("<missing> " + leftOut[next]);
  return kept;
}

// The table as start-up registers it, in one mode (the modules installed).
std::vector<std::string> StartupTable(bool steamMode) {
  g_Options.steamMode = steamMode;
  InitKSCFunctions();
  std::vector<std::string> table = TableLines();
  Function_Free();
  g_Options.steamMode = false;
  return table;
}

// Empty when the tables agree; otherwise the first entry that differs, with
// its index, and the two sizes.
std::string Audit(const std::vector<std::string>& golden, const std::vector<std::string>& table) {
  const auto [g, t] = std::mismatch(golden.begin(), golden.end(), table.begin(), table.end());
  if (g == golden.end() && t == table.end()) return {};
  std::ostringstream out;
  out << "entry " << (g - golden.begin()) << ": expected \"" << (g == golden.end() ? "<end>" : *g) << "\", table has \""
      << (t == table.end() ? "<end>" : *t) << "\" (" << golden.size() << " expected, " << table.size()
      << " registered)";
  return out.str();
}

class BuiltinAudit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Runner_InstallModules();
    s_table = new std::vector<std::string>(StartupTable(false));
    s_steamTable = new std::vector<std::string>(StartupTable(true));
  }
  static void TearDownTestSuite() {
    delete s_table;
    delete s_steamTable;
    s_table = s_steamTable = nullptr;
  }
  // Fails with the first difference and the whole table as registered.
  static void ExpectTable(const std::vector<std::string>& golden, const std::vector<std::string>& table) {
    const std::string report = Audit(golden, table);
    if (!report.empty()) {
      std::ostringstream listing;
      for (const std::string& line : table) listing << line << "\n";
      ADD_FAILURE() << report << "\nThe table as registered:\n" << listing.str();
    }
  }
  static std::vector<std::string>* s_table;
  static std::vector<std::string>* s_steamTable;
};
std::vector<std::string>* BuiltinAudit::s_table = nullptr;
std::vector<std::string>* BuiltinAudit::s_steamTable = nullptr;

TEST_F(BuiltinAudit, EveryGroupRegistersTheGoldenTable) {
  const std::vector<std::string> golden = GoldenLines(VELMORANT_BUILTIN_GOLDEN);
  ASSERT_FALSE(golden.empty()) << "cannot read " << VELMORANT_BUILTIN_GOLDEN;
  ExpectTable(golden, *s_table);
}

TEST_F(BuiltinAudit, SteamModeLeavesOutTheExternalLibraryBuiltins) {
  const std::vector<std::string> golden = GoldenLines(VELMORANT_BUILTIN_GOLDEN);
  const std::vector<std::string> leftOut = GoldenLines(VELMORANT_BUILTIN_STEAM_GOLDEN);
  ASSERT_FALSE(leftOut.empty()) << "cannot read " << VELMORANT_BUILTIN_STEAM_GOLDEN;
  ExpectTable(Without(golden, leftOut), *s_steamTable);
}

// Lookups by name find the first entry of a name, so a second one could
// never be called; only the two GUI positions are registered twice on
// purpose (with no arguments among the display queries, then with the
// device), the call with the device fitting the second.
TEST_F(BuiltinAudit, EveryNameIsRegisteredOnce) {
  const std::set<std::string> twice = {"device_mouse_x_to_gui", "device_mouse_y_to_gui"};
  for (const std::vector<std::string>* table : {s_table, s_steamTable}) {
    std::map<std::string, int> seen;
    for (const std::string& line : *table) ++seen[line.substr(0, line.find(' '))];
    for (const auto& [name, count] : seen) {
      EXPECT_EQ(count, twice.contains(name) ? 2 : 1) << name << " is registered " << count << " times";
    }
  }
}

// A missing left-out line is reported, not passed over.
TEST_F(BuiltinAudit, ALeftOutLineTheTableLacksIsReported) {
  const std::vector<std::string> golden = {"a 0 0", "b 1 0", "c 2 1"};
  EXPECT_EQ(Without(golden, {"b 1 0"}), (std::vector<std::string>{"a 0 0", "c 2 1"}));
  EXPECT_NE(Audit(Without(golden, {"b 2 0"}), {"a 0 0", "c 2 1"}), "");
  EXPECT_NE(Audit(Without(golden, {"c 2 1", "a 0 0"}), {"b 1 0"}), "");
}

// The audit itself: a count, a dropped name or a swap anywhere in the
// table is reported at its own index.
TEST_F(BuiltinAudit, ReportsACountADroppedNameAndAReorder) {
  const std::vector<std::string>& table = *s_table;
  ASSERT_GT(table.size(), 2u);
  const size_t middle = table.size() / 2;
  struct Case {
    const char* fault;
    void (*change)(std::vector<std::string>&, size_t);
  };
  const Case cases[] = {
      {"changed count",
       [](std::vector<std::string>& t, size_t at) {
         std::string& line = t[at];
         const size_t flag = line.rfind(' ');
         const size_t count = line.rfind(' ', flag - 1);
         line = line.substr(0, count) + " 99" + line.substr(flag);
       }},
      {"changed flag", [](std::vector<std::string>& t, size_t at) { t[at].back() = t[at].back() == '0' ? '1' : '0'; }},
      {"dropped name", [](std::vector<std::string>& t, size_t at) { t.erase(t.begin() + static_cast<long>(at)); }},
      {"reorder", [](std::vector<std::string>& t, size_t at) { std::swap(t[at], t[at + 1]); }},
      {"extra name", [](std::vector<std::string>& t, size_t) { t.emplace_back("an_extra_builtin 0 0"); }},
  };
  EXPECT_EQ(Audit(table, table), "");
  for (const Case& c : cases) {
    std::vector<std::string> changed = table;
    c.change(changed, middle);
    const std::string report = Audit(table, changed);
    EXPECT_NE(report, "") << c.fault;
    const size_t at = std::string(c.fault) == "extra name" ? table.size() : middle;
    EXPECT_EQ(report.rfind("entry " + std::to_string(at) + ":", 0), 0u) << c.fault << ": " << report;
  }
}

}  // namespace
