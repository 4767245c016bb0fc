// The built-in function table as the program builds it: every group
// registered through the program's own registrars (Runner_InstallModules,
// then InitKSCFunctions, as start-up does) and compared, entry by entry,
// with builtin_table.golden: name, argument count and flag in table order.
// A table index is what compiled game code binds to, so a name that moves,
// disappears or changes its count is a fault even when each group still
// works on its own.
//
// After a deliberate change to the table, rewrite the golden file from the
// listing this test prints (one "name count flag" line per entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/app/modules.h"
#include "runner/core/function_table.h"
#include "runner/shell/startup.h"

namespace {

std::vector<std::string> TableLines() {
  std::vector<std::string> lines;
  for (int32_t k = 0; k < Function_Count(); ++k) {
    const RFunction* f = Function_Entry(k);
    lines.push_back(std::string(f->name) + " " + std::to_string(f->argCount) + " " + std::to_string(f->flag));
  }
  return lines;
}

std::vector<std::string> GoldenLines() {
  std::ifstream in(VELMORANT_BUILTIN_GOLDEN);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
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
    InitKSCFunctions();
    s_table = new std::vector<std::string>(TableLines());
    Function_Free();
  }
  static void TearDownTestSuite() {
    delete s_table;
    s_table = nullptr;
  }
  static std::vector<std::string>* s_table;
};
std::vector<std::string>* BuiltinAudit::s_table = nullptr;

TEST_F(BuiltinAudit, EveryGroupRegistersTheGoldenTable) {
  const std::vector<std::string> golden = GoldenLines();
  ASSERT_FALSE(golden.empty()) << "cannot read " << VELMORANT_BUILTIN_GOLDEN;
  const std::string report = Audit(golden, *s_table);
  if (!report.empty()) {
    std::ostringstream listing;
    for (const std::string& line : *s_table) listing << line << "\n";
    ADD_FAILURE() << report << "\nThe table as registered:\n" << listing.str();
  }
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
      {"extra name", [](std::vector<std::string>& t, size_t) { t.push_back("an_extra_builtin 0 0"); }},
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
