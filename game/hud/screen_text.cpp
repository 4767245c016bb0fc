// Adding lines to the on-screen message rows and to the information feed,
// and the feed's fixed announcements (kills, team, name, map entry, colour).
#include "game/common/lists.h"
#include "game/hud/colour_codes.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

using namespace hud::res;

// The row lists of one of the running screen-text instance's row stores
// (a list of row lists), oldest first.
std::vector<Value> ListRows(v::Instance store) {
  Value lists = Self(store);
  std::vector<Value> rows;
  int32_t n = ListSize(lists).Int();
  for (int32_t r = 0; r < n; ++r) rows.push_back(ListGet(lists, r));
  return rows;
}

// Moves the running screen-text instance on to its next row, scrolling the
// rows up when they are full.
void NextScreenRow() {
  Self(v::line) = Self(v::line) + 1;
  if (Self(v::line) >= Self(v::max_lines)) {
    for (v::Instance store : {v::line_on, v::col, v::widths}) hud::ScrollRowsUp(ListRows(store));
    Self(v::line) = Self(v::max_lines) - 1;
  }
}

// Stores the text as the running screen-text instance's next row.
void AddScreenRow(const Value& text) {
  if (text == "") return;
  if (!IsSet(Text_Get_Lists_Local({text, Self(v::default_font)}))) return;
  Self(v::display_count) = 0;
  const Value line = Self(v::line);
  Call(bi::ds_list_copy, ListGet(Self(v::line_on), line), Self(v::lc_text_list));
  Call(bi::ds_list_copy, ListGet(Self(v::col), line), Self(v::lc_tcol_list));
  Call(bi::ds_list_copy, ListGet(Self(v::widths), line), Self(v::lc_width_list));
  Text_Get_Lists_Local_Destroy({});
  NextScreenRow();
  hud::PlayTextAddSound();
}

// The colours of the second colour-code table, in which 9 is the default.
Value SecondTableColour(int digit) {
  static constexpr double kColours[] = {0, 16711680, 255, 8388736, 32768, 16776960, 65535, 16777215, 4235519};
  return digit >= 0 && digit < 9 ? Value(kColours[digit]) : Value(Self(v::default_col));
}

// Stores the text as the running screen-text instance's next row with the
// second colour table; the widths are measured in the row font so that the
// pieces stand side by side when drawn.
void AddSecondTableRow(const std::string& text) {
  Self(v::display_count) = 0;
  const Value line = Self(v::line);
  Value texts = ListGet(Self(v::line_on), line), colours = ListGet(Self(v::col), line);
  Value widths = ListGet(Self(v::widths), line);
  Call(bi::draw_set_font, Self(v::default_font));
  for (const text::CodedPiece& piece : text::SplitColourCodes(text)) {
    ListAdd(texts, piece.text);
    ListAdd(colours, SecondTableColour(piece.digit));
    ListAdd(widths, Call(bi::string_width, piece.text));
  }
  NextScreenRow();
  Call(bi::audio_play_sound, snd::snd_text_add, 1, false);
}

// An announcement shown in the console and then in the on-screen rows.
void Announce(const Value& text) {
  Console_Add_Text({text});
  Add_Screen_Text({text});
}

}  // namespace

GAME_SCRIPT(Add_Screen_Text) {
  if (!InstanceExists(obj::obj_screen_text)) return {};
  Self(v::str_save) = args[0];
  With(obj::obj_screen_text, [] { AddScreenRow(Other(v::str_save)); });
  return {};
}

GAME_SCRIPT(Convert_To_Coloured_List) {
  if (!InstanceExists(obj::obj_screen_text)) return {};
  Self(v::str_save) = args[0];
  With(obj::obj_screen_text, [] { AddSecondTableRow(Value(Other(v::str_save)).Text()); });
  return {};
}

GAME_SCRIPT(Add_Info_Text) {
  if (!InstanceExists(obj::obj_radar)) return {};
  const Value plain = Text_Get_Lists_Strip({args[0]});
  const Value& avatar = args[1];
  ListAdd(Target(obj::obj_radar, v::info_list), plain);
  ListAdd(Target(obj::obj_radar, v::info_img), avatar);
  Value offset = 0;
  if (avatar + 1 > 0) {
    Call(bi::draw_set_font, font::fnt_player_info);
    offset = Call(bi::string_width, plain) * 0.5;
  }
  ListAdd(Target(obj::obj_radar, v::info_img_x), offset);
  return {};
}

GAME_SCRIPT(Add_Info_Text_Frag) { return Add_Info_Text({Value("You killed ") + args[0], args[1]}); }

GAME_SCRIPT(Add_Info_Text_Death) { return Add_Info_Text({Value("Killed by ") + args[0], args[1]}); }

GAME_SCRIPT(Add_Info_Text_Team) {
  const Value &name = args[0], &avatar = args[2];
  const int32_t team = args[1].Int();
  // Only the two teams have a name to show: any other number announces nothing.
  if (team != 0 && team != 1) return {};
  Self(v::tm_arr).Set(0, "GREEN");
  Self(v::tm_arr).Set(1, "RED");
  Self(v::tm_arr).Set(2, name + " joined the " + Self(v::tm_arr)[team] + " team");
  Add_Info_Text({Self(v::tm_arr)[2], avatar});
  Console_Add_Text({Self(v::tm_arr)[2]});
  Self(v::tm_arr).Set(0, "^4GREEN");
  Self(v::tm_arr).Set(1, "^2RED");
  Self(v::tm_arr).Set(2, Value("^7") + name + "^7 joined the " + Self(v::tm_arr)[team] + " ^7team");
  Add_Screen_Text({Self(v::tm_arr)[2]});
  Self(v::tm_arr) = 0;
  return {};
}

GAME_SCRIPT(Add_Info_Text_Name) {
  Announce(Value("^7") + args[0] + "^7 changed their name by deed poll to " + args[1]);
  return {};
}

GAME_SCRIPT(Add_Info_Text_In_Map) {
  if (!IsSet(Get_Client_Exists({args[0]}))) return {};
  Announce(Value("^7") + Get_Client_Player_Name_From_Name({args[0]}) + "^7 entered the map.");
  return {};
}

GAME_SCRIPT(Add_Info_Text_Colour) {
  Announce(Value("^7") + Get_Client_Player_Name_From_Name({args[0]}) +
           "^7 changed their character's ^1c^2o^3l^4o^5u^6r^7.");
  return {};
}

}  // namespace game
