// The leave stage of the controller's step: the leave flags become the
// dialogs the player sees, once each, and a map change or a tear-down
// sweeps the room and ends the controller in the same step.
#include <vector>

#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/net_core/net_core.h"

namespace game {
namespace {

constexpr int kAll = -3;

bool Raised(const Value& flag) { return flag.IsNumber() && flag > MathEpsilon; }

// Creates the dialog once, with the controller as its parent.
int32_t Dialog(int32_t object) {
  if (InstanceExists(object)) return -1;
  const int32_t dialog = InstanceCreate(0, 0, object);
  Target(dialog, v::parent) = Builtin(bv::id);
  return dialog;
}

// Every instance but the controller and the first console goes.
void Sweep() {
  const Value self = Builtin(bv::id);
  Value console = -1;
  bool first = true;
  With(obj::obj_console, [&] {
    if (first) console = Builtin(bv::id);
    first = false;
  });
  std::vector<Value> doomed;
  With(kAll, [&] {
    const Value id = Builtin(bv::id);
    if (!(id == self) && !(id == console)) doomed.push_back(id);
  });
  for (const Value& id : doomed) {
    if (InstanceExists(id)) With(id, [] { InstanceDestroy(); });
  }
}

}  // namespace

void LeaveStage() {
  const bool killing = IsSet(Self(v::kill));
  if (!killing) {
    if (Raised(Self(v::kicked))) {
      const int32_t dialog = Dialog(obj::obj_kicked);
      if (dialog >= 0) Target(dialog, v::reason) = Self(v::kicked);
    }
    if (Raised(Self(v::banned))) Dialog(obj::obj_banned);
    if (IsSet(Self(v::host_left))) Dialog(obj::obj_host_left);
    if (IsSet(Self(v::map_unavailable))) {
      const int32_t dialog = Dialog(obj::obj_map_unavailable);
      if (dialog >= 0) Target(dialog, v::map_string) = Self(v::map_unavailable_string);
    }
  }
  if (IsSet(Self(v::map_change_init))) {
    Sweep();
    Self(v::kill) = 1;
    Global(g::s_gtype) = Self(v::map_change_type);
    Global(g::s_gmaps) = Self(v::map_change_map);
    InstanceDestroy();
  } else if (killing) {
    Sweep();
    InstanceDestroy();
  }
}

}  // namespace game
