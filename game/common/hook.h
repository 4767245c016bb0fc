// A routine of a higher folder that a lower folder runs. Folders include only
// folders below them (game/README.md), so where a low folder has to reach a
// higher one it owns a hook, names it for what it asks ("the match's end"),
// and runs it as it would the routine; the higher folder installs its routine
// at the game's start-up (StartGame in game/descriptor.cpp), where every such
// tie can be read in one place. A hook run before anything installed it is a
// fatal error that names it, never a silent no-op.
//
//   // game/hud/hooks.h: what the HUD runs of the match
//   inline Hook<Value(Args)> restart_match{"the score board's restart"};
//   // game/descriptor.cpp
//   hud::restart_match.Install(HOOKED(Init_Restart));
#pragma once

#include <utility>

#include "game/common/game.h"

// A script (or routine) of namespace game and its name, as Install takes
// them: the name is what the test recorders and the error texts show.
#define HOOKED(name) ::game::name, #name

namespace game {

namespace detail {
// Reports a hook run before its routine was installed (a fatal error).
void HookNotInstalled(const char* role);
}  // namespace detail

template <class Signature>
class Hook;

template <class R, class... A>
class Hook<R(A...)> {
 public:
  using Routine = R (*)(A...);

  explicit constexpr Hook(const char* role) : role_(role) {}
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  void Install(Routine routine, const char* name) {
    routine_ = routine;
    name_ = name;
  }

  // What the hook asks for, as its owner named it.
  const char* role() const { return role_; }
  // The installed routine's name, or the role while none is installed.
  const char* name() const { return name_ ? name_ : role_; }
  bool installed() const { return routine_ != nullptr; }

  R operator()(A... args) const {
    if (!routine_) {
      detail::HookNotInstalled(role_);
      return R();
    }
    return routine_(std::forward<A>(args)...);
  }

 private:
  const char* role_;
  const char* name_ = nullptr;
  Routine routine_ = nullptr;
};

// A script of a higher folder, run with the caller's self and other.
using ScriptHook = Hook<Value(Args)>;

}  // namespace game
