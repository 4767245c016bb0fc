#include "game/descriptor.h"

#include "game/script_table.h"

namespace {

#define GAME_SCRIPT_ENTRY_(name) {"ksc_Script_" #name, ::game::ksc_Script_##name, nullptr},
#define GAME_EVENT_ENTRY_(name) {"ksc_Object_" #name, nullptr, ::game::ksc_Object_##name},
// The last record only ends the array (a game without code still has one).
ScriptLink g_scripts[] = {GAME_SCRIPT_TABLE(GAME_SCRIPT_ENTRY_, GAME_EVENT_ENTRY_){nullptr, nullptr, nullptr}};

}  // namespace

CodeLinkDescriptor* Game_CodeDescriptor() {
  static CodeLinkDescriptor descriptor{nullptr,
                                       0,
                                       game::kGlobalCount,
                                       game::kSlotCount,
                                       static_cast<int32_t>(std::size(g_scripts)) - 1,
                                       game::VarLinkTable(),
                                       game::FuncLinkTable(),
                                       g_scripts};
  return &descriptor;
}
