// The pumps that get the player's clips and avatar onto the web site during
// a match: a cycle at most every 15 s sends whatever the site has not
// confirmed yet, and after five sending cycles the pump gives up. They run
// in the match controller, whose HTTP event marks confirmations in
// taunt_send_success and avatar_send_success.
#include <algorithm>

#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

namespace {

constexpr int kCycleMs = 15000;
// The try count is 0 to 4 during the sending cycles; the sixth cycle finds it at 5, sends nothing
// and gives up.
constexpr int kCycleLimit = 5;

void Log(const Value& line) { Call(bi::show_debug_message, line); }

// Slots taking part: 1 to game_taunt_num + 1, never past the three slots.
int SlotsInMatch() { return std::clamp(static_cast<int>((Self(v::game_taunt_num).Get() + 1).Real()), 0, kTauntSlots); }

// `tries` is the count before this cycle is added, so 0 logs "Sent ... (attempt 1)" and 1 logs
// "Re-sent ... (attempt 2)".
Value AttemptLine(const char* what, const Value& tries, const Value& after) {
  return Value(tries == 0 ? "Sent " : "Re-sent ") + what + after + " to web-server.. (attempt " +
         Call(bi::string, tries + 1) + ")";
}

}  // namespace

GAME_SCRIPT(HTTP_Send_Taunts_Setup) {
  Self(v::taunts_send) = 1;
  Self(v::taunts_send_time_max) = kCycleMs;
  // A last cycle at time 0 lets the first one run as soon as the clock reads more than 15000 ms,
  // which may be on the very first call.
  Self(v::taunts_send_time) = 0;
  Self(v::taunts_send_try) = 0;
  Self(v::taunts_send_try_max) = kCycleLimit;
  for (int i = 0; i < kTauntSlots; ++i) {
    Self(v::taunt_send_req).Set(i, -1);
    Self(v::taunt_send_success).Set(i, 0);
    // The state arrays count slots from 0, the clip scripts from 1. The pump only reads this flag,
    // so it does not look for a clip again after setup.
    Self(v::taunt_exists).Set(i, Taunt_Get_Exists({i + 1}));
  }
  return {};
}

GAME_SCRIPT(HTTP_Send_Avatar_Setup) {
  Self(v::avatar_send_time_max) = kCycleMs;
  Self(v::avatar_send_time) = 0;
  Self(v::avatar_send_try) = 0;
  Self(v::avatar_send_try_max) = kCycleLimit;
  Self(v::avatar_send_failed) = 0;
  Self(v::avatar_sent_success) = 0;
  Self(v::avatar_send_req) = -1;
  Self(v::avatar_send_success) = 0;
  Self(v::avatar_exists) = Avatar_Get_Exists({});
  return {};
}

GAME_SCRIPT(HTTP_Send_Taunts) {
  if (!IsSet(Self(v::taunts_send))) return {};
  if (!IsSet(Self(v::game_taunts))) {
    Self(v::taunts_send) = 0;
    Log("Taunts not enabled");
    return {};
  }
  Self(v::taunts_failed) = 0;
  const Value now = CurrentTime();
  if (!(now > Self(v::taunts_send_time).Get() + Self(v::taunts_send_time_max).Get())) return {};
  Self(v::taunts_send_time) = now;
  // Done is assumed until the loop finds a slot with a clip but no confirmation. A clip sent in
  // this cycle can therefore count as done in the next one at the earliest, and a player without
  // clips finishes in the first cycle.
  Self(v::taunts_sent) = 1;
  if (Self(v::taunts_send_try).Get() >= Self(v::taunts_send_try_max).Get()) {
    Self(v::taunts_send) = 0;
    Self(v::taunts_failed) = 1;
    Log("Max tries reached. Could not send all taunts to web-server");
  } else {
    Log("Max taunts enabled is " + Call(bi::string, Self(v::game_taunt_num).Get() + 1));
    for (int i = 0; i < SlotsInMatch(); ++i) {
      if (IsSet(Self(v::taunt_send_success)[i]) || !IsSet(Self(v::taunt_exists)[i])) continue;
      Self(v::taunts_sent) = 0;
      // A refused upload returns -1, which is stored like a request id; the slot stays unconfirmed
      // and the cycle still uses up one try.
      Self(v::taunt_send_req).Set(i, HTTP_Upload_Taunt({i + 1}));
      Log(AttemptLine("taunt ", Self(v::taunts_send_try), Call(bi::string, i + 1)));
    }
    Self(v::taunts_send_try) = Self(v::taunts_send_try).Get() + 1;
  }
  // taunts_sent is still 1 after giving up, so the failed flag keeps that cycle from reporting
  // success too.
  if (Self(v::taunts_sent).Get() == 1 && Self(v::taunts_failed).Get() == 0) {
    Self(v::taunts_send) = 0;
    Log("All taunts sent successfully!");
  }
  return {};
}

GAME_SCRIPT(HTTP_Send_Avatar) {
  // Either flag ends the pump for good until setup runs again. avatar_sent_success is the pump's
  // own end state; avatar_send_success, one letter apart, is the confirmation it waits for.
  if (IsSet(Self(v::avatar_sent_success)) || IsSet(Self(v::avatar_send_failed))) return {};
  const Value now = CurrentTime();
  if (!(now > Self(v::avatar_send_time).Get() + Self(v::avatar_send_time_max).Get())) return {};
  Self(v::avatar_send_time) = now;
  Self(v::avatar_sent) = 1;
  if (Self(v::avatar_send_try).Get() >= Self(v::avatar_send_try_max).Get()) {
    Self(v::avatar_send_failed) = 1;
    Log("Max tries reached. Could not send avatar to web-server");
  } else {
    if (!IsSet(Self(v::avatar_send_success)) && IsSet(Self(v::avatar_exists))) {
      Self(v::avatar_sent) = 0;
      Self(v::avatar_send_req) = HTTP_Upload_Avatar({});
      Log(AttemptLine("avatar", Self(v::avatar_send_try), ""));
    }
    Self(v::avatar_send_try) = Self(v::avatar_send_try).Get() + 1;
  }
  // A missing avatar ends the pump in its first cycle, since no later cycle could send anything.
  if (!IsSet(Self(v::avatar_exists))) {
    Log("Avatar does not exist");
    Self(v::avatar_send_failed) = 1;
  } else if (Self(v::avatar_sent).Get() == 1 && Self(v::avatar_send_failed).Get() == 0) {
    Log("Avatar sent successfully!");
    Self(v::avatar_sent_success) = 1;
  }
  return {};
}

}  // namespace game
