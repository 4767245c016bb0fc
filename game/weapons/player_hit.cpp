// The parts of a hit on a player that projectiles and hit-scan shots share.
#include "game/common/upper_scripts.h"
#include "game/weapons/player_hit.h"

#include "game/common/rule_log.h"
#include "game/death/scripts.h"
#include "game/hud/other_scripts.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/scripts.h"

namespace game {

using hud::CallOtherScript;

namespace {

// Hit zones as the player test reports them.
enum Zone : int32_t { kForehead = 0, kLowerHead = 1, kBody = 2, kLegs = 3 };

}  // namespace

// With runs the body for each instance that matches, so the flag keeps the first one's entry and
// ignores the rest. If none matches, the result is a default-constructed Value.
Value ArrayAt(const Value& target, v::Instance array, int32_t row, int32_t column) {
  Value out;
  bool read = false;
  With(target, [&] {
    if (read) return;
    out = Self(array).At(row, column);
    read = true;
  });
  return out;
}

// Reads the calling instance's hit record, so the player test must have filled it first. PlayerHit
// then measures the hit point's distance and angle from this centre.
void ZoneCentre(const Value& victim) {
  switch (Self(v::_hit_type).Int()) {
    case kForehead:
      Self(v::center_x) = Self(v::_fore_center_x);
      Self(v::center_y) = Self(v::_fore_center_y);
      Self(v::use_angle) = Self(v::_head_angle);
      break;
    case kLowerHead:
      // Unlike the other zones, this centre is read from the victim instance, not from the hit
      // record.
      Self(v::center_x) = Target(victim, v::lower_center_x).Get();
      Self(v::center_y) = Target(victim, v::lower_center_y).Get();
      Self(v::use_angle) = Self(v::_head_angle);
      break;
    case kBody:
      Self(v::center_x) = Self(v::_body_setup_center_x);
      Self(v::center_y) = Self(v::_body_setup_center_y);
      Self(v::use_angle) = Self(v::_body_angle);
      break;
    case kLegs:
      Self(v::center_x) = Self(v::_body_x);
      Self(v::center_y) = Self(v::_body_y);
      // Legs count as unrotated: with a hit_angle of 200, PlayerHit passes on 200 here, but 170
      // for a body turned by 30.
      Self(v::use_angle) = 0;
      break;
    default:  // no zone: the centre and angle stay as they were
      break;
  }
}

// Both arguments are player ids, as in col_id; the victim's instance comes from col_inst. The kill
// fields, throw_angle and weapon must be set before the call.
void CreditKill(const Value& shooter, const Value& victim, bool fresh_death_id) {
  CallOtherScript(OTHER_SCRIPT(Handle_Other_Game_Scores_From_Death), {shooter, victim});
  Set_Death_From_Comp_Name({victim});
  KillLog(shooter, victim, Self(v::weapon));
  // A player who kills himself gets no kill and no feed line, but the death above still counts.
  if (shooter != victim) {
    Set_Kills_From_Comp_Name({shooter});
    const Value me = Self(v::computr_name);
    if (shooter == me) Add_Info_Text_Frag({Get_Client_Player_Name_From_Name({victim}), victim});
    if (victim == me) Add_Info_Text_Death({Get_Client_Player_Name_From_Name({shooter}), shooter});
  }
  // PlayerHit passes false because it draws the id before sending the collision to the clients;
  // another draw here would overwrite that id.
  if (fresh_death_id) Self(v::death_id) = Death_ID_Generate({Self(v::col_inst_my_id)});
  Player_Death({Self(v::col_inst), Self(v::kill_arr), Self(v::kill_type), Self(v::head_type), Self(v::weapon),
                Self(v::throw_angle), Self(v::death_id)});
  CallOtherScript(OTHER_SCRIPT(Handle_Team_Scores_From_Death), {shooter, victim});
}

}  // namespace game
