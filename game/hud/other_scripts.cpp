#include "game/hud/other_scripts.h"

#include <cstring>

#include "runner/core/code_link.h"

namespace game::hud {

namespace {

OtherScriptHook& Hook() {
  static OtherScriptHook hook;
  return hook;
}

CompiledScript FindScript(const char* name) {
  const CodeLinkDescriptor* d = Code_Descriptor();
  if (!d || !d->scripts) return nullptr;
  const size_t prefix = std::strlen(kScriptLinkPrefix);
  for (int32_t i = 0; i < d->functionCount; ++i) {
    const char* link = d->scripts[i].name;
    if (link && d->scripts[i].script && std::strncmp(link, kScriptLinkPrefix, prefix) == 0 &&
        std::strcmp(link + prefix, name) == 0) {
      return d->scripts[i].script;
    }
  }
  return nullptr;
}

}  // namespace

void SetOtherScriptHook(OtherScriptHook hook) { Hook() = std::move(hook); }

Value CallOtherScript(const char* name, std::vector<Value> values) {
  Value result;
  if (Hook() && Hook()(name, values, &result)) return result;
  CompiledScript script = FindScript(name);
  if (!script) {
    Call(bi::show_debug_message, std::string(name) + " is not part of this build");
    return {};
  }
  std::vector<RValue*> argv;
  for (Value& v : values) argv.push_back(v.Raw());
  RValue out = MakeUndefined();
  script(SelfInstance(), OtherInstance(), &out, static_cast<int>(argv.size()), argv.data());
  return Value::Adopt(out);
}

Value SendMessage(const char* script, std::vector<Value> args) {
  args.resize(16, Value(0));
  return CallOtherScript(script, std::move(args));
}

}  // namespace game::hud
