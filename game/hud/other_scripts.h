// Calls of scripts of other folders that the HUD and the weapons' hit tests
// make (the network send primitives, the reliable-message queue, the ban
// list, the toolkit's text field, the ammunition grant, the effects). Each is
// a direct call of the script's function, so a script that does not exist is
// a link error; the call goes through here only so that tests of these
// folders can record it in place of the other folder's work.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/level.h"

// The script's function and its name, as CallOtherScript and SendMessage take them.
#define OTHER_SCRIPT(name) ::game::name, #name

namespace game::hud {

Value CallOtherScript(detail::ScriptBody script, const char* name, std::vector<Value> args);

// The sixteen arguments of a message send: the given ones, then zeros.
Value SendMessage(detail::ScriptBody script, const char* name, std::vector<Value> args);

// Tests put a recorder here: it sees every call first and, when it returns
// true, the call goes no further.
using OtherScriptHook = decltype(GameProcess::otherScriptHook);
void SetOtherScriptHook(OtherScriptHook hook);

}  // namespace game::hud
