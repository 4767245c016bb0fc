// Registration lists as the design of a group writes them, checked against
// the built-in function table a group's registrar really builds.
//
// A list is the text "name count, name count, ..." in registration order
// (spaces and line breaks between items are free; a count of "any" is a
// routine that takes any number of arguments). ExpectTableHolds compares the
// table entries from `first` on with the list, entry by entry, and reports
// every name or count that differs, and a table longer or shorter than the
// list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/function_table.h"

namespace registration {

struct Listed {
  std::string name;
  int32_t count = 0;
};

inline std::vector<Listed> Parse(const std::string& text) {
  std::vector<Listed> out;
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::stringstream words(item);
    Listed l;
    std::string count;
    if (!(words >> l.name >> count)) {
      ADD_FAILURE() << "list item \"" << item << "\" is not \"name count\"";
      continue;
    }
    l.count = count == "any" ? kAnyArgCount : std::atoi(count.c_str());
    out.push_back(l);
  }
  return out;
}

// A list written as the cells of a design's tables, one cell a line: names
// separated by commas, each name taking the count of the next "(n)" after
// it ("(any count)" is any number); a trailing mark such as "*" is ignored.
//   sprite_get_width, sprite_get_height (1)
//   sprite_create_from_screen (8), sprite_create_from_surface (9)
inline std::vector<Listed> ParseCells(const std::string& text) {
  std::vector<Listed> out;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> pending;
    std::stringstream items(line);
    for (std::string item; std::getline(items, item, ',');) {
      std::stringstream words(item);
      std::string name;
      if (!(words >> name)) continue;
      pending.push_back(name);
      const size_t open = item.find('(');
      if (open == std::string::npos) continue;
      const std::string count = item.substr(open + 1, item.find(')', open) - open - 1);
      const int32_t n = count.rfind("any", 0) == 0 ? kAnyArgCount : std::atoi(count.c_str());
      for (const std::string& p : pending) out.push_back({p, n});
      pending.clear();
    }
    if (!pending.empty()) ADD_FAILURE() << "cell \"" << line << "\" ends without a count";
  }
  return out;
}

// The names of a list, in its order.
inline std::vector<std::string> Names(const std::vector<Listed>& list) {
  std::vector<std::string> names;
  for (const Listed& l : list) names.push_back(l.name);
  return names;
}

// Every difference between the list and the table entries first, first + 1,
// ...; the table must end with the list's last entry when `toTheEnd` is set.
inline void ExpectTableHolds(const std::vector<Listed>& list, int32_t first = 0, bool toTheEnd = true) {
  for (size_t k = 0; k < list.size(); ++k) {
    const RFunction* entry = Function_Entry(first + static_cast<int32_t>(k));
    if (!entry) {
      ADD_FAILURE() << "entry " << k << ": the list has " << list[k].name << " " << list[k].count
                    << ", the table has ended";
      return;
    }
    EXPECT_EQ(entry->name, list[k].name) << "entry " << k;
    EXPECT_EQ(entry->argCount, list[k].count) << "entry " << k << " (" << list[k].name << ")";
  }
  if (toTheEnd) {
    EXPECT_EQ(Function_Count() - first, static_cast<int32_t>(list.size())) << "entries registered after the list";
  }
}

// The table entries first .. first + n - 1 hold exactly the names of the
// list, in any order, each with its count (for a block whose design gives
// the names but not their order inside it).
inline void ExpectBlockHolds(const std::vector<Listed>& list, int32_t first) {
  std::map<std::string, int32_t> wanted, found;
  for (const Listed& l : list) wanted[l.name] = l.count;
  for (size_t k = 0; k < list.size(); ++k) {
    const RFunction* entry = Function_Entry(first + static_cast<int32_t>(k));
    if (entry) found[entry->name] = entry->argCount;
  }
  for (const auto& [name, count] : wanted) {
    const auto it = found.find(name);
    if (it == found.end()) ADD_FAILURE() << name << " " << count << " is not in the block from entry " << first;
    else EXPECT_EQ(it->second, count) << name;
  }
  for (const auto& [name, count] : found) {
    if (!wanted.count(name)) ADD_FAILURE() << name << " " << count << " is in the block from entry " << first;
  }
}

// The flag of every entry from `first` on: 1 for the names of `flagged`, else 0.
inline void ExpectFlags(const std::vector<std::string>& flagged, int32_t first = 0) {
  for (int32_t k = first; k < Function_Count(); ++k) {
    const RFunction* entry = Function_Entry(k);
    bool listed = false;
    for (const std::string& n : flagged) listed |= n == entry->name;
    EXPECT_EQ(entry->flag, listed ? 1 : 0) << entry->name;
  }
}

}  // namespace registration
