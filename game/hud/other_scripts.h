// Scripts of other subsystems that the HUD calls but that are not part of
// this build yet (the network send primitives, the reliable-message queue,
// the ban list, the toolkit's text field, the ammunition grant). They are
// called by name through the running game's script table, so each starts to
// work as soon as its owner's script is in the table. A name the table does
// not hold reports one debug line and gives undefined.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/common/game.h"

namespace game::hud {

Value CallOtherScript(const char* name, std::vector<Value> args);

// The sixteen arguments of a message send: the given ones, then zeros.
Value SendMessage(const char* script, std::vector<Value> args);

// Tests put a recorder here: it sees every call first and, when it returns
// true, the call goes no further.
using OtherScriptHook = std::function<bool(const std::string& name, const std::vector<Value>& args, Value* result)>;
void SetOtherScriptHook(OtherScriptHook hook);

}  // namespace game::hud
