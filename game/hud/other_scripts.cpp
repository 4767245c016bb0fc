/*
 * Offers each script call or message send to the one hook held in game_process; if it is empty or
 * declines, the script runs here, or false tells the caller to send.
 */
#include "game/hud/other_scripts.h"

#include "game/net_core/level.h"

namespace game::hud {

void SetOtherScriptHook(OtherScriptHook hook) { game_process.otherScriptHook = std::move(hook); }

Value CallOtherScript(detail::ScriptBody script, const char* name, std::vector<Value> values) {
  Value result;
  if (game_process.otherScriptHook && game_process.otherScriptHook(name, values, &result)) return result;
  // These pointers lead into values, which must stay alive and unresized until the script returns.
  std::vector<RValue*> argv;
  for (Value& v : values) argv.push_back(v.Raw());
  return script(Args(static_cast<int>(argv.size()), argv.data()));
}

bool RecordedSend(const char* sender, std::vector<Value> leading, net::Msg type, const net::WireWriter& fields) {
  if (!game_process.otherScriptHook || !fields.ok()) return false;
  std::vector<Value> args{net::Id(type)};
  args.insert(args.end(), leading.begin(), leading.end());
  // Two entries per field: one leading argument and two fields give 1 + 1 + 4 = 6.
  for (const net::WireField& f : fields.fields()) {
    args.push_back(f.value);
    args.emplace_back(f.type);
  }
  Value result;
  return game_process.otherScriptHook(sender, args, &result);
}

}  // namespace game::hud
