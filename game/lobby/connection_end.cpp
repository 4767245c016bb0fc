// The dialogs that tell a client why its connection ended or cannot go on:
// the host left, this client was kicked or banned, the host's map or game
// type is not installed here. Each shows one message box with CONTINUE,
// which sets the opener's `kill` and closes the dialog.
#include <string>

#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace lobby;

namespace {

constexpr const char* kNotAvailable = "not available";

void OpenDialog() {
  Cursor_Set_Candy({});
  Button_Graphic_Setup2({});
}

// The box over the view; CONTINUE hands control back to the opener.
void EndDialog(const std::string& heading, const Value& text) {
  const double vx = Builtin(bv::view_xview).Real(), vy = Builtin(bv::view_yview).Real();
  if (CentredBox(heading, text, true, false, false, vx, vy) != kContinue) return;
  if (InstanceExists(Self(v::parent))) Target(Self(v::parent), v::kill) = 1;
  InstanceDestroy();
}

void UpgradeLink(const char* text) {
  const double vx = Builtin(bv::view_xview).Real(), vy = Builtin(bv::view_yview).Real();
  if (IsSet(Text_Link({vx + 432, vy + 440, text, font::fnt_button_smaller, kWhite, 0})))
    Call(bi::url_open, Global(g::website) + Global(g::web_upgrade_page));
}

std::string KickReason(const Value& reason) {
  if (reason == 1) return "Your connection timed out.";
  if (reason == 2) return "The host kicked you.";
  return "No reason given.";
}

}  // namespace

GAME_EVENT(obj_host_left_Create_0) {
  RuleLog("connection ended: the host dropped the connection");
  OpenDialog();
}
GAME_EVENT(obj_host_left_Draw_0) { EndDialog("Server disconnected!", "The host dropped the connection."); }
GAME_EVENT(obj_host_left_Destroy_0) { Button_Graphic_Destroy2({}); }

GAME_EVENT(obj_kicked_Create_0) {
  OpenDialog();
  Virgin_Setup({});
}
GAME_EVENT(obj_kicked_Draw_0) {
  if (IsSet(Virgin({}))) {
    Self(v::reason_str) = KickReason(Self(v::reason));
    RuleLog("connection ended: " + Self(v::reason_str).Get().Text());
  }
  EndDialog("Disconnected from server!", Self(v::reason_str));
}
GAME_EVENT(obj_kicked_Destroy_0) { Button_Graphic_Destroy2({}); }

GAME_EVENT(obj_banned_Create_0) { OpenDialog(); }
GAME_EVENT(obj_banned_Draw_0) { EndDialog("Banned!", "The host banned you."); }
GAME_EVENT(obj_banned_Destroy_0) { Button_Graphic_Destroy2({}); }

GAME_EVENT(obj_map_unavailable_Create_0) {
  OpenDialog();
  Self(v::map_string) = kNotAvailable;
}
GAME_EVENT(obj_map_unavailable_Draw_0) {
  EndDialog("Server setup error!", "The host changed to a map that you\rdo not currently have.\rMap name: " +
                                       Self(v::map_string).Get().Text());
  UpgradeLink("Click here to UPGRADE!");
}
GAME_EVENT(obj_map_unavailable_Destroy_0) { Button_Graphic_Destroy2({}); }

GAME_EVENT(obj_type_unavailable_Create_0) {
  OpenDialog();
  Self(v::type_string) = kNotAvailable;
}
GAME_EVENT(obj_type_unavailable_Draw_0) {
  EndDialog("Server setup error!", "The host changed to a game type that you\rdo not currently have.\rGame type: " +
                                       Self(v::type_string).Get().Text());
  UpgradeLink("Click here to update.");
}
GAME_EVENT(obj_type_unavailable_Destroy_0) { Button_Graphic_Destroy2({}); }

}  // namespace game
