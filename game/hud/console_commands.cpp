// What the console does with a submitted line: the information words every
// copy answers, the host's debug, give, kick and ban commands, the client's
// id change and forced-start request, and chat for everything else.
#include <functional>

#include "game/common/upper_scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/hud/console.h"
#include "game/hud/other_scripts.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

using namespace hud::res;

constexpr const char* kDefaultDebugWord = "quietsleighbell";

Value Lower(const Value& text) { return Call(bi::string_lower, text); }
Value Text(const Value& value) { return Call(bi::string, value); }
void Answer(const Value& text) { Self(v::tttmyText) = text; }
bool InMatch() { return InstanceExists(obj::obj_init_level); }

bool IsOneOf(const Value& word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

// The word that turns the host's debug mode on: a setting of the player's
// INI file, lower-cased like every command word. It is never written to a
// log or shown.
Value DebugWord() {
  Call(bi::ini_open, "player_info.ini");
  Value word = Call(bi::ini_read_string, "console", "debug_word", kDefaultDebugWord);
  Call(bi::ini_close);
  return Lower(word);
}

// ---- the shared words ----

// Answers a word every copy knows. Returns false when the word is none of
// them; `chat` is cleared for every answer but the cheat-mode words, whose
// answer leaves as chat.
bool SharedWord(const Value& word, bool* chat) {
  if (IsOneOf(word, {"client_id", "player_id"})) {
    Answer(Value("Client's unique id is ") + Text(Global(g::computer_name)));
  } else if (IsOneOf(word, {"local_address", "private_address", "lan_address", "network_address", "lan_ip"})) {
    Answer(Value("Local IP address is ") + Text(Global(g::local_ip)) + ":" + Text(Global(g::client_port)));
  } else if (IsOneOf(word, {"public_address", "internet_address", "net_address", "web_address", "internet_ip"})) {
    Answer(Value("Public IP address is ") + net::AddressText(Global(g::internet_ip), Global(g::public_port)));
  } else if (IsOneOf(word, {"player_colour", "player_color"})) {
    Value colour = Global(g::player_color);
    Answer(Value("Player RGB values are R:") + Text(Call(bi::color_get_red, colour)) +
           " G:" + Text(Call(bi::color_get_green, colour)) + " B:" + Text(Call(bi::color_get_blue, colour)));
  } else if (word == "player_name") {
    Answer(Value("Player name is ") + Global(g::player_name));
  } else if (IsOneOf(word, {"game_version", "version", "ver"})) {
    Answer(Value("Game version is ") + Global(g::game_version));
  } else if (IsOneOf(word, {"fuck_you", "fuck_off", "go_fuck_yourself"})) {
    Answer("No Thank You!");
  } else if (IsOneOf(word, {"cheat_mode", "cheats_mode", "cheats_on", "cheat_on"})) {
    Answer(Value("Cheat mode is currently ") + (IsSet(Self(v::cheatmode)) ? "ON" : "OFF"));
    return true;
  } else {
    return false;
  }
  *chat = false;
  return true;
}

// ---- the host's debug and give commands ----

Value LocalPlayer() { return Target(obj::obj_init_level, v::local_player); }

void GiveRounds(const Value& player, int32_t weapon, const Value& rounds) {
  hud::CallOtherScript(OTHER_SCRIPT(Add_Weapon_Or_Ammo_Forced_Amount), {player, weapon, rounds});
}

// Runs `give` for every weapon of the local player, the count re-read each pass.
void ForEveryWeapon(const std::function<void(const Value& player, int32_t weapon)>& give) {
  for (int32_t weapon = 0;; ++weapon) {
    Value player = LocalPlayer();
    if (!(Value(weapon) < Target(player, v::weapons_max))) break;
    give(player, weapon);
  }
}

void SetUnlimited(const Value& player, int32_t weapon, int flag) {
  if (CInstance* p = InstanceOf(player)) Of(p, v::weapon_unlimited).Set(weapon, flag);
}

// Runs a give command when a match runs and debug mode is on.
void GiveCommand(const std::function<Value()> give) {
  if (!InMatch()) {
    Answer("Can only be used in-game.");
  } else if (!IsSet(Self(v::cheatmode))) {
    Answer("Command unavailable. You have not enabled debug mode.");
  } else {
    Answer(give());
  }
}

// ---- kick and ban ----

// A kick tells the player 16 and the others 17, each with an empty reason; a
// ban tells the player 130 and the others 131.
struct Removal {
  const char* word;    // "kick " or "ban "
  const char* shown;   // "Player to kick is ["
  const char* notice;  // the notice after the player's name
  const char *notNumber, *self;
  bool ban;
};

constexpr Removal kKick = {"kick ",
                           "Player to kick is [",
                           "was kicked. ",
                           "You need to supply a player id, not a player name. Type KICK for help",
                           "That's silly.. You can't kick yourself!",
                           false};
constexpr Removal kBan = {"ban ",
                          "Player to ban is [",
                          "was banned from this server. ",
                          "You need to supply a player id, not a player name. Type BAN for help",
                          "That's silly.. You can't ban yourself, you're a little angel!",
                          true};

Value Row(g::Global list, const Value& position) { return ListGet(Global(list), position); }

// "[name | number]  " for every player, a line break after every fourth.
Value PlayerList() {
  Value text = "";
  int counter = 0;
  for (int32_t row = 0; row < ListSize(Global(g::cl_comp_name)).Int(); ++row) {
    counter += 1;
    Self(v::cc_add) = "";
    if (counter >= 4) {
      Self(v::cc_add) = Call(bi::chr, 13);
      counter = 0;
    }
    text = text + "[" + Row(g::cl_play_name, row) + " | " + Text(Row(g::cl_comp_name, row)) + "]  " + Self(v::cc_add);
  }
  return text;
}

// The removed player's own message, plain.
void TellPlayer(const Removal& r, const Value& id) {
  if (r.ban) {
    hud::PlainToClient(id, net::Outgoing<net::from_host::BannedHere::Open>{});
  } else {
    hud::PlainToClient(id, net::from_host::Kicked{.reason = ""});
  }
}

// In a match the others' message is reliable, one for each other client;
// in the lobby it goes plainly to every client but the player, first.
void TellRemoval(const Removal& r, const Value& id) {
  const int32_t computer = net::Whole(id);
  const net::from_host::OtherKicked kicked{.reason = "", .computer = computer};
  const net::from_host::OtherBanned banned{.computer = computer};
  if (InMatch()) {
    for (int32_t row = 1; row < ListSize(Global(g::cl_comp_name)).Int(); ++row) {
      Value client = Row(g::cl_comp_name, row);
      if (client == id) {
        TellPlayer(r, id);
      } else if (r.ban) {
        hud::ReliableToClient(client, banned);
      } else {
        hud::ReliableToClient(client, kicked);
      }
    }
    return;
  }
  if (r.ban) {
    hud::PlainToAllExcept(id, banned);
  } else {
    hud::PlainToAllExcept(id, kicked);
  }
  TellPlayer(r, id);
}

// The kick or ban of the player whose number follows the word. Returns false
// when the line does not start with the word.
bool RemovePlayer(const Removal& r) {
  const Value line = Self(v::tttmyText);
  const int32_t wordLength = static_cast<int32_t>(std::char_traits<char>::length(r.word));
  if (!(Call(bi::string_length, line) > wordLength) || Lower(Call(bi::string_copy, line, 1, wordLength)) != r.word) {
    return false;
  }
  Self(v::system_message) = 1;
  bool notNumber = false, self = false, found = false;
  Value rest = Call(bi::string_replace, Lower(line), r.word, "");
  rest = Call(bi::string_replace, rest, "-", "");
  rest = Call(bi::string_replace_all, rest, " ", "");
  if (rest != "") {
    Call(bi::show_debug_message, rest);
    if (!IsSet(Is_Numeric({rest}))) {
      notNumber = true;
    } else {
      Value id = Call(bi::real, rest);
      Value position = ListFind(Global(g::cl_comp_name), id);
      if (position == 0) {
        self = true;
      } else if (position != -1) {
        Answer(Value(r.shown) + Row(g::cl_play_name, position) + " | " + Text(Row(g::cl_comp_name, position)) + "]  ");
        Console_Add_Text({Value("[SERVER] ") + Self(v::tttmyText)});
        Answer("");
        found = true;
        TellRemoval(r, id);
        Message_Data_Message({id, r.notice});
        if (r.ban) hud::CallOtherScript(OTHER_SCRIPT(Ban_Add), {id});
        List_Remove_Client_From_Comp_Name({id});
      }
    }
  }
  if (notNumber) {
    Answer(r.notNumber);
  } else if (self) {
    Answer(r.self);
  } else if (!found) {
    Answer("Can't find that player id");
  }
  return true;
}

// ---- the host's words ----

void HostWord(const Value& word) {
  if (word == "ban") {
    Answer("usage: BAN ? (for list of player ids). Then BAN [player id] (to BAN player), ie BAN 01234");
  } else if (word == "kick") {
    Answer("usage: KICK ? (for list of player ids). Then KICK [player id] (to kick player), ie KICK 01234");
  } else if (IsOneOf(word, {"kick ?", "ban ?"})) {
    Answer(PlayerList());
  } else if (word == DebugWord()) {
    if (InMatch()) {
      Self(v::cheatmode) = 1;
      Answer("Debug mode enabled.");
    } else {
      Answer("Can only be used in-game.");
    }
  } else if (word == "give_all") {
    GiveCommand([] {
      ForEveryWeapon([](const Value& player, int32_t weapon) { GiveRounds(player, weapon, 10); });
      return Value("Given ALL Ammo.");
    });
  } else if (word == "give_all_to_all") {
    GiveCommand([] {
      ForEveryWeapon([](const Value& player, int32_t weapon) {
        hud::ReliableToAll(net::from_host::ConsoleToAll::Grant{.weapon = weapon, .amount = 200});
        GiveRounds(player, weapon, 200);
      });
      return Value("Given ALL Ammo.");
    });
  } else if (IsOneOf(word, {"give_unlimited", "give_unlimited "})) {
    GiveCommand([] { return Value("usage: GIVE UNLIMITED (boolean switch| off / on). ie GIVE UNLIMITED 1"); });
  } else if (word == "give_unlimited 1") {
    GiveCommand([] {
      hud::ReliableToAll(net::from_host::CheatApplied{.mode = 1});
      ForEveryWeapon([](const Value& player, int32_t weapon) {
        SetUnlimited(player, weapon, 1);
        GiveRounds(player, weapon, Value(Target(player, v::weapon_clip))[weapon]);
      });
      return Value("Infinite Ammo Given.");
    });
  } else if (word == "give_unlimited 0") {
    GiveCommand([] {
      hud::ReliableToAll(net::from_host::CheatApplied{.mode = 0});
      ForEveryWeapon([](const Value& player, int32_t weapon) { SetUnlimited(player, weapon, 0); });
      return Value("Infinite Ammo REVOKED.");
    });
  } else {
    return;
  }
  Self(v::system_message) = 1;
}

void HostSubmit(bool chat) {
  Self(v::system_message) = 0;
  HostWord(Lower(Self(v::tttmyText)));
  if (!IsSet(Self(v::system_message)) && !RemovePlayer(kKick)) RemovePlayer(kBan);
  if (!IsSet(Self(v::system_message)) && chat) {
    hud::PlainToAll(net::from_host::ChatRelay{.speaker = net::Whole(Global(g::computer_name)),
                                              .text = net::TextOf(Self(v::tttmyText))});
    Message_Player_Message({Global(g::computer_name), Self(v::tttmyText)});
  } else {
    Console_Add_Text({Value("[SERVER] ") + Self(v::tttmyText)});
  }
}

// ---- the client's words ----

void ChangeId() {
  const Value line = Self(v::tttmyText);
  if (!(Call(bi::string_length, line) > 10) || Lower(Call(bi::string_copy, line, 1, 10)) != "change_id ") return;
  Self(v::system_message) = 1;
  Value rest = Call(bi::string_replace, Lower(line), "change_id ", "");
  Answer(rest);
  if (rest != "" && IsSet(Is_Numeric({rest}))) {
    Value id = Call(bi::real, rest);
    // Computer numbers travel as u16 and numbers below 10000 name no one: a
    // whole number 10000..65535 only.
    if (id >= 10000 && id <= 65535 && id == Call(bi::floor, id)) {
      Global(g::computer_name) = id;
      Answer(Value("Computer ID changed to ") + Text(Global(g::computer_name)));
    }
  }
}

void ClientSubmit(bool chat) {
  Self(v::system_message) = 0;
  ChangeId();
  bool requestSent = false;
  if (IsSet(Global(g::connected)) && Lower(Self(v::tttmyText)) == "client_force_server_start") {
    const bool allowed = InstanceExists(obj::obj_game_state) ? IsSet(Target(obj::obj_game_state, v::end_of_game))
                                                             : InstanceExists(obj::obj_lobby);
    if (allowed) {
      hud::PlainToHost(net::from_client::ForceStart{});
      requestSent = true;
    }
    chat = false;
  }
  if (IsSet(Global(g::connected)) && chat && !IsSet(Self(v::system_message))) {
    hud::PlainToHost(net::from_client::Chat{.text = net::TextOf(Self(v::tttmyText))});
    return;
  }
  Console_Add_Text({Self(v::tttmyText)});
  if (requestSent) Console_Add_Text({"request sent.."});
}

}  // namespace

void hud::ConsoleSubmit() {
  bool chat = true;
  SharedWord(Lower(Self(v::tttmyText)), &chat);
  if (IsSet(Global(g::iamserver))) {
    HostSubmit(chat);
  } else {
    ClientSubmit(chat);
  }
}

}  // namespace game
