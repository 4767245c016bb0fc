// What the pick-ups share: the supply parachute, the dead player's parcel
// and the star that shows a pick-up.
#pragma once

#include <initializer_list>

#include "game/common/game.h"
#include "game/common/weapons.h"
#include "game/net_core/message_types.h"

namespace game::supplies {

// The first obj_player instance's id, undefined when none exists.
Value FirstPlayer();

// The pick-up box test of the parachute and the parcel: the first living
// player (instance order) whose origin lies inside the rectangle, edges
// included; undefined when none does.
Value FirstLivingPlayerInside(double left, double top, double right, double bottom);

// An instance's position; (0, 0) when it does not exist.
struct Point {
  double x = 0, y = 0;
};
Point PositionOf(const Value& instance);

// The health pack's effect: life up by the pack's clip, at most 100.
void Heal(const Value& player);

// A life value for a u8 field: kept within 0-255.
double LifeByte(const Value& life);

// The reliable powerup message (46) to the client that claimed an item:
// the item, where it was claimed, and the claimer's life (kept within 0-255).
void SendPowerup(const Value& client, const Value& item, double x, double y, const Value& life);

// The reward of a touched parachute or parcel, on the host, with the touched
// object as self and its position already floored. The claimer's own copy
// learns it by message 46; the host's own player is given it here. Health
// is applied by the caller where its rule says so.
void HandOverToClaimer(const Value& claimer, double x, double y);

// Leaves a kind 0 star 30 px below (x, y) for the claimer and keeps its id in
// the caller's `star`.
void LeaveStar(const Value& claimer, double x, double y);

// The one line a supply drop logs when it ends: its number, where it was
// released, what it carried and how it ended ("fell out of the room" on every
// copy; on the host "picked up by 20", "shot down by 20" once its star
// reached the shooter, or "lost with its shooter 20").
void LogDropEnd(const Value& spawnId, double releasedAt, const Value& item, const Value& how);

}  // namespace game::supplies

namespace game::supplies {

// The speed divider an object copied at creation; 1 (no slowing) when it
// was never set.
inline bool LiveInstance(const Value& id) { return id.IsNumber() && id.Real() > 0 && InstanceExists(id); }

inline double SpeedDivider(const Value& divider) {
  return divider.IsNumber() && divider.Real() > 0 ? divider.Real() : 1.0;
}

}  // namespace game::supplies
