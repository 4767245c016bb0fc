// Writes the game's script table, one compiled-code name a line in code-index
// order, for the package builder: velmorant-script-table <output file>.
// The names come from the same lists as the descriptor's table.
#include <cstdio>
#include <fstream>

#include "game/script_table.h"

namespace {

#define GAME_SCRIPT_NAME_(name) "ksc_Script_" #name,
#define GAME_EVENT_NAME_(name) "ksc_Object_" #name,
const char* const kNames[] = {GAME_SCRIPT_TABLE(GAME_SCRIPT_NAME_, GAME_EVENT_NAME_) nullptr};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << "# Generated from the game's script table (game/*/scripts.h); do not edit.\n";
  for (const char* const* name = kNames; *name; ++name) out << *name << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
