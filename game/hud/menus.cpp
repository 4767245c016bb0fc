// The in-game menus: the options menu drawn over the window during a match
// (team, return to lobby, quit and the setting pages), and the holder that
// opens and closes the game's main menu during a match.
#include <initializer_list>

#include "game/net_core/scripts.h"
#include "game/common/lists.h"
#include "game/hud/other_scripts.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

using namespace hud::res;

// Pages of the options menu, by their row in the page table.
constexpr int kTeamPage = 0, kReturnPage = 5, kQuitPage = 6;
constexpr int kReturnEntry = 6;  // "Return To Lobby" in the main list

Value NewList(std::initializer_list<const char*> entries) {
  Value list = ListCreate();
  for (const char* e : entries) ListAdd(list, e);
  return list;
}

// The shown page: the main list, or the page of the chosen main entry.
Value ShownPage() { return Self(v::options).At(Self(v::item_on).Int(), Self(v::level_on).Int()); }
bool OnMainList() { return Self(v::level_on) == 0; }

void ChangeTeam(int team) {
  const Value me = Global(g::computer_name);
  Self(v::current_team) = Get_Team_From_Comp_Name({me});
  if (Self(v::current_team) == team) return;
  // A team change is reliable both ways, as every other team message is.
  if (IsSet(Global(g::iamserver))) {
    hud::ReliableToAll(net::from_host::PlayerTeam{.computer = net::Whole(me), .team = team});
    Set_Team_From_Comp_Name({me, team});
    Add_Info_Text_Team({Get_Client_Player_Name_From_Name({me}), team, me});
  } else {
    hud::ReliableToHost(net::from_client::PlayerTeam{.team = team});
  }
}

void Choose(int32_t entry) {
  if (OnMainList()) {
    Self(v::item_on) = entry - 1;
    Self(v::level_on) = Self(v::level_on) + 1;
    return;
  }
  const int32_t page = Self(v::item_on).Int();
  if (page == kTeamPage && (entry == 1 || entry == 2)) {
    ChangeTeam(entry - 1);
  } else if (page == kReturnPage && entry == 1 && IsSet(Global(g::iamserver))) {
    Target(obj::obj_init_level, v::return_to_lobby) = 1;
    Target(obj::obj_init_level, v::kill) = 1;
  } else if (page == kQuitPage && entry == 1) {
    if (IsSet(Global(g::iamserver))) {
      hud::PlainToAll(net::Outgoing<net::from_host::HostLeft::Open>{});
    } else {
      hud::PlainToHost(net::from_client::ClientLeaving{});
    }
    Target(obj::obj_init_level, v::kill) = 1;
  } else if (page == kQuitPage && entry == 2) {
    Self(v::kill) = 1;
  }
}

// Draws one entry of the shown page and acts on a click on it.
void Entry(int32_t entry) {
  if (entry == 0) {
    Call(bi::draw_set_colour, kRed);
    Call(bi::draw_set_font, font::fnt_lobby_title);
    Call(bi::draw_text, Self(v::posx), Self(v::posy) - 30, Self(v::text));
    return;
  }
  Self(v::mousex) = Call(bi::window_mouse_get_x);
  Self(v::mousey) = Call(bi::window_mouse_get_y);
  const bool selectable = !(OnMainList() && entry == kReturnEntry && !IsSet(Global(g::iamserver)));
  int colour = selectable ? kRed : kGrey;
  Call(bi::draw_set_font, font::fnt_menu_selection);
  const Value textWidth = Call(bi::string_width, Self(v::text));
  const bool hover = Self(v::mousey) > Self(v::posy) && Self(v::mousey) < Self(v::posy) + Self(v::text_height) - 15 &&
                     Self(v::mousex) > Self(v::posx) && Self(v::mousex) < Self(v::posx) + textWidth;
  if (hover) {
    colour = kWhite;
    if (selectable && IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft))) {
      Call(bi::mouse_clear, kMouseLeft);
      Choose(entry);
    }
  }
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_set_colour, colour);
  Call(bi::draw_text, Self(v::posx), Self(v::posy), Self(v::text));
}

}  // namespace

GAME_EVENT(obj_ingame_options_new_Create_0) {
  Self(v::kill) = 0;
  Call(bi::keyboard_clear, kEscape);
  Self(v::width) = Call(bi::window_get_width);
  Self(v::height) = Call(bi::window_get_height);
  Self(v::center_x) = Self(v::width) * 0.5;
  Self(v::center_y) = Self(v::height) * 0.5;
  Self(v::options) = 0;
  Var options = Self(v::options);
  options.Set(0, 0,
              NewList({"OPTIONS MENU", "Team", "Controls", "Player", "Graphics", "Sounds", "Return To Lobby", "Quit"}));
  options.Set(0, 1, NewList({"SELECT TEAM", "Green", "Red"}));
  // The controls page is drawn like every other page, as a list of lines:
  // each action with its default key.
  options.Set(
      1, 1,
      NewList({"PLAYER_CONTROLS", "Left: A", "Right: D", "Jump: W", "Fire Primary: MB_LEFT", "Fire Secondary: MB_RIGHT",
               "Weapon Up: MW_UP", "Weapon Down: MW_DOWN", "Talk: T", "Leaderboard: TAB", "Console: `"}));
  options.Set(2, 1, NewList({"PLAYER INFORMATION", "Player Name", "Player Colour"}));
  options.Set(3, 1, NewList({"GRAPHICS", "Window Mode", "Fullscreen Mode"}));
  options.Set(4, 1, NewList({"SOUNDS", "Music", "Sound Effects"}));
  options.Set(5, 1, NewList({"RETURN TO LOBBY?", "Yes", "No"}));
  options.Set(6, 1, NewList({"QUIT GAME?", "Yes", "No"}));
  Self(v::item_on) = 0;
  Self(v::level_on) = 0;
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Self(v::text_height) = Call(bi::string_height, "TEXT") + 15;
}

GAME_EVENT(obj_ingame_options_new_Draw_64) {
  Self(v::posy) = Self(v::center_y) - 100;
  Self(v::posx) = Self(v::center_x) - 150;
  Call(bi::draw_sprite_stretched_ext, spr::spr_square, 0, 0, 0, Self(v::width), Self(v::height), kWhite, 0.8);
  for (int32_t i = 0; i < ListSize(ShownPage()).Int(); ++i) {
    Self(v::i) = i;
    Self(v::text) = ListGet(ShownPage(), i);
    Entry(i);
    Self(v::posy) = Self(v::posy) + Self(v::text_height);
  }
  if (IsSet(Call(bi::keyboard_check_pressed, kEscape))) {
    if (Self(v::item_on) == 0 && Self(v::level_on) == 0) {
      Self(v::kill) = 1;
    } else {
      Self(v::level_on) = 0;
      Self(v::item_on) = 0;
    }
  }
  if (IsSet(Self(v::kill))) InstanceDestroy();
}

GAME_EVENT(obj_ingame_options_new_Destroy_0) {
  const int cells[][2] = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
  for (const auto& c : cells) ListDestroy(Self(v::options).At(c[0], c[1]));
  Self(v::options) = 0;
}

GAME_EVENT(obj_ingame_options_Create_0) {
  Self(v::kill) = 0;
  if (!InstanceExists(obj::obj_main_menu)) InstanceCreate(0, 0, obj::obj_main_menu);
}

GAME_EVENT(obj_ingame_options_Step_0) {
  if (!IsSet(Self(v::kill))) return;
  With(obj::obj_main_menu, [] { InstanceDestroy(); });
  InstanceDestroy();
}

}  // namespace game
