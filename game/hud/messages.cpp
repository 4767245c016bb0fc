// Composing the game's lines about players (kills, chat, notices) and sending
// each to the on-screen rows, the lobby chat and the console.
#include "game/player_registry/colour_codes.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

using namespace hud::res;

Value NameOf(const Value& computer) { return Get_Client_Player_Name_From_Name({computer}); }

// Texts of these lines often come from other copies of the game: only the
// characters of the game's wider safe set are shown, so no control character
// or line break reaches a panel.
Value Safe(const Value& text) { return Make_Server_Safe_Plus({Call(bi::string, text)}); }

// The bullet text of a weapon from the players' weapon table; the empty text
// for a number the table does not name (kill messages come from the network)
// or while no player exists.
Value BulletText(const Value& weapon) {
  if (!weapon.IsNumber() || !InstanceExists(obj::obj_player)) return "";
  Value table = Target(obj::obj_player, v::weapon_bullet_text);
  const int32_t w = weapon.Int();
  if (!table.IsArray() || w < 0 || w >= table.Length()) return "";
  Value text = table[w];
  return text.IsString() ? text : Value("");
}

Value KillLine(const Value& victim, const Value& killer, const Value& weapon) {
  Value killerPart = killer == victim ? Value("their own") : NameOf(killer) + "'s";
  Value red = Global(g::col_weapon);
  return NameOf(victim) + red + " was killed by " + killerPart + red + " " + BulletText(weapon);
}

// A line for the on-screen rows, the lobby chat and the console, in that order.
void ToEveryPanel(const Value& screen, const Value& lobby) {
  Add_Screen_Text({screen});
  Lobby_Chat_Add_Text({lobby});
  Console_Add_Text({screen});
}

}  // namespace

GAME_SCRIPT(Message_Player_Killed) {
  Value line = KillLine(args[0], args[1], args[2]);
  Add_Screen_Text({line});
  Console_Add_Text({line});
  return {};
}

GAME_SCRIPT(Message_Player_Goal) { return Message_Player_Killed(args); }

GAME_SCRIPT(Message_Player_Message) {
  Value name = NameOf(args[0]);
  const Value text = Safe(args[1]);
  Value screen = Global(g::col_message) + name + Global(g::col_message) + " says: " + text;
  Value lobby = Global(g::col_lobby_green) + name + "^7" + " says: " + text;
  ToEveryPanel(screen, lobby);
  // In a match the lobby chat is not there to log the line: the output gets
  // it here, without its colour codes, as the lobby's rows are logged.
  if (!InstanceExists(obj::obj_lobby)) {
    std::string plain;
    for (const text::CodedPiece& piece : text::SplitColourCodes(screen.Text())) plain += piece.text;
    Call(bi::show_debug_message, Value("match chat: " + plain));
  }
  return {};
}

GAME_SCRIPT(Message_Data_Message) {
  Value line = Global(g::col_message) + NameOf(args[0]) + Global(g::col_message) + " " + Safe(args[1]);
  ToEveryPanel(line, line);
  return {};
}

GAME_SCRIPT(Message_Data_Message_Text) {
  Value line = Global(g::col_message) + Safe(args[0]);
  ToEveryPanel(line, line);
  return {};
}

// The console's notice that the host kicked a player: "[SERVER]: ", the
// player's name (empty for a number the registry does not list), " was
// kicked. Reason: " and the reason.
GAME_SCRIPT(Message_Player_Kicked) {
  Console_Add_Text(
      {"[SERVER]: " + Get_Client_Player_Name_From_Name({args[0]}).Text() + " was kicked. Reason: " + args[1].Text()});
  return {};
}

}  // namespace game
