// obj_make_master_connection: the check the server browser runs when it
// opens. It waits for the local address, asks the web site where the master
// server's UDP endpoint is, sends bursts of probe datagrams there and asks
// whether the master saw them; the answer gives this copy's id at the master
// and its public port. A stage machine advanced once per Draw shows its
// progress in a message box.
//
// The endpoint named by the web site is where this copy then sends its
// probes, so only a dotted IPv4 address and a port of 1..65535 are taken.
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;
using namespace lobby;

namespace {

// Filler that Create puts in slot 0 of both id arrays, so they are arrays before the first request
// goes out. It has to be a value no real request id takes, or AnswersOneOf would match a foreign
// event.
constexpr int kNoRequest = -2;
constexpr int kBurstGrowth = 10;

bool AtStage(double stage) { return Same(Self(v::stage), stage); }
double Now() { return CurrentTime(); }
// True strictly after the wait has run out, in milliseconds: with since at 1000 and wait at 300 it
// turns true at 1301.
bool Past(v::Instance since, v::Instance wait) { return Now() > Self(since).Get().Real() + Self(wait).Get().Real(); }
void Add(v::Instance var, double amount) { Self(var) = Self(var).Get().Real() + amount; }

std::string ServerInfoText() { return "Retrieving server information (" + Self(v::server_tries).Get().Text() + ")"; }

void RequestServerInfo() {
  Add(v::server_tries, 1);
  Self(v::server_time_out) = Now();
  Self(v::status) = ServerInfoText() + "..";
  Self(v::stage) = 0.6;
  Self(v::retry_server_wait) = Now();
  // The try was counted above, so the first id lands in slot 0 and replaces kNoRequest. Ids of
  // earlier tries keep their slots, which lets a slow answer to one of them still be recognised.
  Self(v::check_game_info_reply)
      .Set(Self(v::server_tries).Get().Int() - 1,
           net::WebGet(net::Web::kMasterPage,
                       Global(g::master_server_temp) + Global(g::web_files_location) + Global(g::web_game_info)));
}

bool CheckingBoxCancelled() {
  return CentredBox("Checking connection.", Self(v::status), false, false, true) == kCancel;
}

// Sends at most one datagram per Draw. With cluster_max at 10, ten Draws send and the eleventh
// closes the burst, asks the web site for the result and moves to stage 2. The attempt is counted
// only then, hence the + 1 in the status text.
void SendingStage() {
  Self(v::status) = "Sending UDP cluster --> (attempt " + Value(Self(v::stage1_attempt).Get().Real() + 1).Text() + ")";
  if (CheckingBoxCancelled()) {
    Self(v::stage) = 4;
    return;
  }
  if (Self(v::cluster_on).Get() < Self(v::cluster_max).Get()) {
    SendClusterDatagram();
    Add(v::cluster_on, 1);
    return;
  }
  Console_Add_Text({"UDP cluster sent. Waiting for reply.."});
  Self(v::cluster_on) = 0;
  Self(v::stage) = 2;
  Add(v::stage1_attempt, 1);
  Self(v::reply_wait) = Now();
  Self(v::status) = "Waiting for reply..";
  Self(v::check_cluster_reply)
      .Set(Self(v::stage1_attempt).Get().Int() - 1,
           PageRequest(g::web_check_cluster_reply, {{"?client_id=", Global(g::computer_name)}}));
}

void WaitingStage() {
  // Whole seconds left, rounded up: with 2300 of 5000 ms gone, 2.7 shows as 3.
  Self(v::text_time) = std::ceil((Self(v::reply_wait).Get().Real() + Self(v::reply_wait_max).Get().Real() - Now()) /
                                 1000);
  Self(v::status) = "Waiting for reply <-- (" + Self(v::text_time).Get().Text() + ") ...";
  if (CheckingBoxCancelled()) {
    Self(v::stage) = 4;
  } else if (Past(v::reply_wait, v::reply_wait_max)) {
    // stage1_attempt already includes the burst just sent. From the values set in Create the
    // bursts are 10, 20 and 30 datagrams long, and the third miss finds 3 < 3 false and goes to
    // stage 4.
    if (Self(v::stage1_attempt).Get() < Self(v::stage1_attempt_max).Get()) {
      Add(v::cluster_max, kBurstGrowth);
      Self(v::stage) = 1;
    } else {
      Self(v::stage) = 4;
    }
  }
}

void SuccessStage() {
  // Stage 3 is drawn again until result_wait runs out; the flag keeps the console line to one.
  if (!IsSet(Self(v::got_connect))) {
    Console_Add_Text({"Connected successfully. UDP punch through likely."});
    Self(v::got_connect) = 1;
  }
  Self(v::status) = "Master server connection successful.";
  CentredBox("Yes! Connection established.", Self(v::status), false, false, false);
  if (Past(v::result_wait, v::result_wait_max)) Self(v::stage) = 5;
}

void FailureStage() {
  Self(v::status) = "Could not connect to master server.\rOnline gaming is currently unavailable.";
  switch (CentredBox("Connection unsuccessful.", Self(v::status), true, true, false)) {
    case kContinue:
      Console_Add_Text(
          {"Could not connect to master server. UDP punch through impossible. Online play may be difficult."});
      Self(v::stage) = 5;
      break;
    case kRetry:
      // With either counter left at its maximum, the next miss of that kind would lead straight
      // back to stage 4. Going on at 0.5 skips the local address steps.
      Self(v::stage1_attempt) = 0;
      Self(v::server_tries) = 0;
      Self(v::stage) = 0.5;
      break;
    default: break;
  }
}

// Runs one stage per Draw. The smooth path is 0.1, 0.2, 0.5, 0.6, 0.8, 1, 2, 3, 5; 0.7 is the
// pause between server tries and 4 the failure box. The moves to 0.8 and to 3 are made by the
// reply readers, not here.
void StageStep() {
  if (AtStage(0.1)) {
    Self(v::status) = "Discovering private IP..";
    if (!InstanceExists(obj::obj_fetch_local_ip)) {
      Self(v::stage) = 0.2;
      Self(v::pre_wait) = Now();
    }
  } else if (AtStage(0.2)) {
    Self(v::status) = "I am " + Global(g::local_ip).Get().Text() + ":" + Global(g::client_port).Get().Text();
    if (Past(v::pre_wait, v::pre_wait_max)) Self(v::stage) = 0.5;
  } else if (AtStage(0.5)) {
    RequestServerInfo();
  } else if (AtStage(0.6)) {
    if (Past(v::server_time_out, v::server_time_out_max)) Self(v::stage) = 0.7;
    Self(v::status) = ServerInfoText() + "..";
  } else if (AtStage(0.7)) {
    if (Self(v::server_tries).Get() < Self(v::server_tries_max).Get()) {
      // The pause counts from the sending of the request. An answer rejected after 100 ms is
      // followed by a new try only once 300 ms have passed, while after the 5000 ms timeout the
      // pause is already over.
      if (Past(v::retry_server_wait, v::retry_server_wait_max)) Self(v::stage) = 0.5;
    } else {
      Self(v::stage) = 4;
    }
  } else if (AtStage(0.8)) {
    Self(v::stage) = 1;
  } else if (Self(v::stage).Get().Real() == 1) {
    SendingStage();
  } else if (Self(v::stage).Get().Real() == 2) {
    WaitingStage();
  } else if (Self(v::stage).Get().Real() == 3) {
    SuccessStage();
  } else if (Self(v::stage).Get().Real() == 4) {
    FailureStage();
  } else if (Self(v::stage).Get().Real() == 5) {
    InstanceDestroy();
  }
}

// Whether the event answers one of the requests whose ids the array holds.
bool AnswersOneOf(v::Instance ids) {
  const Value list = Self(ids);
  // The field holds 0 instead of an array once Destroy has run. Status 0 marks a finished request;
  // progress and error events are passed over, and the stage timeouts deal with a request that
  // never finishes.
  if (!list.IsArray() || !Same(AsyncEntry("status"), 0)) return false;
  const Value id = AsyncEntry("id");
  for (int32_t n = 0; n < list.Length(); ++n)
    if (Same(id, list[n])) return true;
  return false;
}

Value CleanedReply() { return HTTP_Clean_Reply_Beginning({Call(bi::string, AsyncEntry("result"))}); }

bool HasFourFields(const Value& reply) {
  return reply.Text().size() > 0 && Same(Call(bi::string_count, ",", reply), 3);
}

bool IsPortText(const Value& text) { return IsWholeNumberIn(text.Text(), 1, 65535); }

void ReadServerInfo() {
  const Value reply = CleanedReply();
  // Set first, so that each early return below leaves the machine in the retry stage; only an
  // answer that passes all the checks replaces it with 0.8.
  Self(v::stage) = 0.7;
  if (!HasFourFields(reply)) return;
  Value pieces = Explode({reply, ","});
  Self(v::explode) = pieces;
  if (!pieces.IsArray() || pieces.Length() < 3) return;
  if (!IsPeerAddress(pieces[1].Text()) || !IsPortText(pieces[2])) return;
  Global(g::web_master_ip) = pieces[1];
  Global(g::web_master_port) = Call(bi::real, pieces[2]);
  Self(v::stage) = 0.8;
}

void ReadClusterReply() {
  const Value reply = CleanedReply();
  const double stage = Self(v::stage).Get().Real();
  // A second answer during stage 3 would restart result_wait, and at 5 the check is ending. Stage
  // 4 is not excluded, so a late answer turns the failure box into success.
  if (stage == 5 || stage == 3 || !HasFourFields(reply)) return;
  Value pieces = Explode({reply, ","});
  Self(v::explode) = pieces;
  if (!pieces.IsArray() || pieces.Length() < 3 || !IsSet(Is_Numeric({pieces[0]})) || !IsPortText(pieces[2])) return;
  Global(g::db_pos) = Call(bi::real, pieces[0]);
  Global(g::public_port) = Call(bi::real, pieces[2]);
  Self(v::stage) = 3;
  Self(v::result_wait) = Now();
}

}  // namespace

int lobby::CentredBox(const std::string& heading, const Value& text, bool ok, bool retry, bool cancel, double left,
                      double top) {
  // The sprite gives the size of the box, and x and y are its top left corner. A view 800 wide, a
  // sprite 300 wide and left at 0 give x = 400 - 150 = 250.
  const double x = left + Builtin(bv::view_wview).Real() / 2 - Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2;
  const double y = top + Builtin(bv::view_hview).Real() / 2 - Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2;
  return Inform_User({x, y, heading, text, ok, retry, cancel}).Int();
}

GAME_EVENT(obj_make_master_connection_Create_0) {
  Self(v::stage) = 0.1;
  Self(v::status) = "";
  Self(v::pre_wait) = 0;
  Self(v::pre_wait_max) = 300;
  Self(v::server_tries) = 0;
  Self(v::server_tries_max) = 3;
  Self(v::server_time_out) = 0;
  Self(v::server_time_out_max) = 5000;
  Self(v::retry_server_wait) = 0;
  Self(v::retry_server_wait_max) = 300;
  Self(v::check_game_info_reply).Set(0, kNoRequest);
  Self(v::cluster_on) = 0;
  Self(v::cluster_max) = 10;
  Self(v::stage1_attempt) = 0;
  Self(v::stage1_attempt_max) = 3;
  Self(v::reply_wait) = 0;
  Self(v::reply_wait_max) = 5000;
  Self(v::check_cluster_reply).Set(0, kNoRequest);
  Self(v::result_wait) = 0;
  Self(v::result_wait_max) = 300;
  Self(v::got_connect) = 0;
  Self(v::kill) = 0;
  Button_Graphic_Setup2({});
  InstanceCreate(0, 0, obj::obj_fetch_local_ip);
}

// The stage is read again after StageStep because the step may have changed it. Stages from 1 to 4
// draw their own box, so this one is kept to those below 1; otherwise two boxes would show in one
// Draw.
GAME_EVENT(obj_make_master_connection_Draw_0) {
  StageStep();
  if (Self(v::stage).Get().Real() < 1 &&
      CentredBox("Checking network.", Self(v::status), false, false, true) == kCancel) {
    Self(v::stage) = 4;
  }
}

GAME_EVENT(obj_make_master_connection_Other_62) {
  if (IsSet(Self(v::kill))) return;
  if (AnswersOneOf(v::check_game_info_reply)) ReadServerInfo();
  if (AnswersOneOf(v::check_cluster_reply)) ReadClusterReply();
}

GAME_EVENT(obj_make_master_connection_Destroy_0) {
  Button_Graphic_Destroy2({});
  Self(v::check_game_info_reply) = 0;
  Self(v::check_cluster_reply) = 0;
}

}  // namespace game
