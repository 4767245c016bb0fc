// The helpers the pick-ups share: the player the box test finds, the
// reliable messages they send, the hand-over to a claimer and its star.
#include "game/weapons/supplies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/settings.h"
#include "game/common/weapons.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game::supplies {

Value FirstPlayer() {
  Value first;
  With(obj::obj_player, [&] {
    // With visits every player and cannot be left early, so the test keeps the first id from being
    // overwritten.
    if (first.IsUndefined()) first = Builtin(bv::id);
  });
  return first;
}

Value FirstLivingPlayerInside(double left, double top, double right, double bottom) {
  Value found;
  With(obj::obj_player, [&] {
    // This return ends the turn of one player only. Self is the visited player here, so iamdead is
    // that player's own.
    if (!found.IsUndefined() || IsSet(Self(v::iamdead))) return;
    if (IsSet(Within_Axis({Builtin(bv::x), Builtin(bv::y), left, top, right, bottom}))) found = Builtin(bv::id);
  });
  return found;
}

Point PositionOf(const Value& instance) {
  Point p;
  With(instance, [&] { p = Point{Builtin(bv::x).Real(), Builtin(bv::y).Real()}; });
  return p;
}

void Heal(const Value& player) {
  With(player, [] {
    // The pack's amount is the clip stored at index weapons_max. With a clip of 30, a life of 50
    // becomes 80, and a life of 80 becomes 100 rather than 110.
    Self(v::life) = std::min(100.0, Self(v::life).Real() + Self(v::weapon_clip)[Self(v::weapons_max).Int()].Real());
  });
}

// Rounds down before clamping: 99.7 gives 99, -3 gives 0 and 300 gives 255.
double LifeByte(const Value& life) { return std::clamp(std::floor(life.Real()), 0.0, 255.0); }

void SendPowerup(const Value& client, const Value& item, double x, double y, const Value& life) {
  net::ReliableToClient(
      client,
      net::from_host::Powerup{
          .item = net::Whole(item), .x = net::Whole(x), .y = net::Whole(y), .life = net::Whole(LifeByte(life))});
}

void HandOverToClaimer(const Value& claimer, double x, double y) {
  const Value item = Self(v::item);
  // A claimer on this computer gets the item directly, and the return skips both the message and
  // the crossbow step below.
  if (Target(claimer, v::my_id).Get() == Global(g::computer_name)) {
    Add_Weapon_Or_Ammo({claimer, item});
    return;
  }
  SendPowerup(Target(claimer, v::my_id), item, x, y, Target(claimer, v::life));
  if (item == weapon::kCrossbow) {
    // Sets the rounds on this computer's copy of a remote claimer. Inside With, Self is the
    // claimer, so the clip size comes from the claimer and not from the touched object.
    With(claimer,
         [] { Self(v::weapon_available_rounds).Set(weapon::kCrossbow, Self(v::weapon_clip)[weapon::kCrossbow]); });
  }
}

void LeaveStar(const Value& claimer, double x, double y) {
  const Value item = Self(v::item);
  // The star's Create event fills in defaults during this call, so the fields below are set after
  // it. Its first Step reads the item for its colour and who_claimed to decide on the text.
  const int32_t star = InstanceCreate(x, y + 30, obj::obj_star);
  Self(v::star) = star;
  Target(star, v::type) = 0;
  Target(star, v::who_claimed) = Target(claimer, v::my_id).Get();
  Target(star, v::item) = item;
}

// A drop ends every few seconds of a match: its line is written only when
// asked for (VELMORANT_LOG_DROPS=1), as the tests that follow drops do.
void LogDropEnd(const Value& spawnId, double releasedAt, const Value& item, const Value& how) {
  // Leaving here also saves building the string when nobody follows the drops.
  if (!DropsFollowed()) return;
  Call(bi::show_debug_message, Value("Supply drop ") + Call(bi::string, spawnId) + " released at x " +
                                   Call(bi::string, std::floor(releasedAt)) + " carrying item " +
                                   Call(bi::string, item) + " " + how);
}

}  // namespace game::supplies
