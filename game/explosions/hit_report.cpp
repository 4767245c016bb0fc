// The host's report of an explosion's hit on a player: a survivor's hit goes
// into the per-frame queue (game/combat/event_queues.h), a death out at once
// as the reliable 65. The host shows its own kill line, since it never
// receives its own messages.
#include "game/combat/scripts.h"
#include "game/explosions/scripts.h"
#include "game/common/lists.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

using namespace net;

namespace {

// At least one client besides the host's own row in the registry.
bool AnyClient() { return ListSize(Global(g::cl_comp_name)).Real() - 1 > kTolerance; }

Value Half(const Value& value) { return num::Round(value.Real() * 0.5); }

}  // namespace

// (killer, victim, weapon, throw angle, life left, kill flag, death id): an
// explosion's hit. A survivor's hit is queued; a death goes out as 65.
GAME_SCRIPT(Send_Explosion_Collision_To_All_Clients) {
  const Value &killer = args[0], &victim = args[1], &weapon = args[2], &angle = args[3], &life = args[4];
  if (IsSet(Self(v::will_kill))) Message_Player_Killed({victim, killer, weapon});
  if (!AnyClient()) return {};
  if (!AboveEps(Get_Instance_From_Comp_Name({killer}).Real()) ||
      !AboveEps(Get_Instance_From_Comp_Name({victim}).Real())) {
    return {};
  }
  if (AboveEps(life.Real())) {
    Collision_Explosion_Add({victim, killer, weapon, Half(angle), life, args[5], Self(v::hit_sound)});
    return {};
  }
  net::ReliableToAll(from_host::ExplosionFrag{.victim = Whole(victim),
                                              .killer = Whole(killer),
                                              .weapon = Whole(weapon),
                                              .halfAngle = Whole(Half(angle)),
                                              .health = Whole(HealthByte(life)),
                                              .killType = Flag(args[5]),
                                              .sound = Whole(Self(v::hit_sound)),
                                              .deathId = Whole(args[6])});
  return {};
}

}  // namespace game
