// Stand-ins for the map controller's step and networking event, until the
// match flow has its own: the step runs the periodic services, the host's
// packets, the local player's report, the leave stage and the reliable
// resend, in that order; the networking event hands datagrams to the host's
// or the client's message handler.
#include "game/client_messages/scripts.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr double kHostSilenceMs = 30000;

bool Set(const Value& flag) { return flag.IsNumber() && flag > 0.5; }

bool Leaving() {
  for (v::Instance flag : {v::map_unavailable, v::host_left, v::map_change_init, v::kicked, v::banned}) {
    if (Set(Self(flag))) return true;
  }
  return false;
}

// The supervision scripts keep their timers under the names the lobby uses;
// the controller's set-up copies them under its own names.
void SupervisionTimers() {
  if (Self(v::iserver).Get().Int() > 0) {
    if (!Self(v::chk_time).Get().IsNumber()) Self(v::chk_time) = Self(v::beat_time);
    if (!Self(v::chk_beats).Get().IsNumber()) Self(v::chk_beats) = Self(v::beat_check_interval);
  } else if (!Self(v::snd_beat).Get().IsNumber()) {
    Self(v::snd_beat) = Self(v::beat_send_interval);
  }
}

void PeriodicServices() {
  SupervisionTimers();
  Remove_Clients({});
  HTTP_Send_Taunts({});
  HTTP_Send_Avatar({});
  if (Set(Self(v::iserver))) {
    Hole_Punch_Server_Side({});
    Server_Keep_Alive({});
    Check_Heartbeats({});
    Ping_In_Game({});
    Cluster_Send_Time_Adjust({30});
    Cluster_Send({});
  } else if (Self(v::iconnected).Get().Int() > 0 && Self(v::irecognised).Get().Int() > 0 &&
             !Set(Self(v::host_left))) {
    Send_Beat({});
  }
}

void Resend() {
  if (Self(v::iserver).Get().Int() > 0 && !Set(Self(v::kill)) && !Set(Self(v::map_change_init))) {
    Important_Message_Resend({});
    return;
  }
  if (Leaving() || Set(Self(v::kill))) return;
  if (CurrentTime() - (Self(v::last_server_contact).Get().Real() + kHostSilenceMs) > MathEpsilon) {
    Self(v::host_left) = 1;
    Global(g::connected) = 0;
    Global(g::recognised) = 0;
    return;
  }
  Important_Message_Resend_Client_Side({});
}

}  // namespace

GAME_EVENT(obj_init_level_Step_0) {
  Self(v::networking_on) = 1;
  if (!Leaving()) {
    Control_Check({});
    if (!Set(Self(v::kill))) PeriodicServices();
    if (Set(Self(v::iserver))) Host_Step_Packets({});
    Local_Player_Report({});
  }
  // The leave stage may destroy the controller; its variables stay readable
  // until the step ends.
  Leave_Stage({});
  Resend();
}

GAME_EVENT(obj_init_level_Other_68) {
  if (!Set(Self(v::networking_on)) || Set(Self(v::kill))) return;
  if (Set(Self(v::iserver))) {
    Server_Messages({});
  } else if (!Leaving()) {
    Client_Messages({});
  }
}

}  // namespace game
