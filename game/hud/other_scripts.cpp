#include "game/hud/other_scripts.h"

#include "game/net_core/level.h"

namespace game::hud {

void SetOtherScriptHook(OtherScriptHook hook) { game_process.otherScriptHook = std::move(hook); }

Value CallOtherScript(detail::ScriptBody script, const char* name, std::vector<Value> values) {
  Value result;
  if (game_process.otherScriptHook && game_process.otherScriptHook(name, values, &result)) return result;
  std::vector<RValue*> argv;
  for (Value& v : values) argv.push_back(v.Raw());
  return script(Args(static_cast<int>(argv.size()), argv.data()));
}

Value SendMessage(detail::ScriptBody script, const char* name, std::vector<Value> args) {
  args.resize(16, Value(0));
  return CallOtherScript(script, name, std::move(args));
}

}  // namespace game::hud
