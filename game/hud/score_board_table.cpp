// The compact score board: one 17-pixel row per player in a table with
// fixed columns, as one list or grouped by team, with the same three modes
// and timings as the full score board; the order is rebuilt every frame.
//
// Everything is placed from the top-left corner of view 0, so the table
// stays on screen wherever the camera is.
#include <cmath>
#include <vector>

#include "game/combat/match_hooks.h"
#include "game/common/game_types.h"
#include "game/common/lists.h"
#include "game/hud/other_scripts.h"
#include "game/hud/resources.h"
#include "game/hud/score_board.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game {

namespace {

using namespace hud::res;

constexpr int kRowPitch = 17;
// Each entry is the gap from the column before it, so the positions add up: from a start at x1 + 5
// the cells land at x1 + 5, 246, 331, 416, 501 and 586.
constexpr double kMargins[] = {0, 241, 85, 85, 85, 85};
// Where the team rows' columns start, from the row's left end.
constexpr double kTeamColumns[] = {26, 262, 333, 407, 495, 564};

bool EndOfGame() { return IsSet(Target(obj::obj_game_state, v::end_of_game)); }
bool Pressed() { return IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft)); }
// The registry lists run in parallel: one position gives the same player's entry in each of them.
Value Registry(g::Global list, const Value& row) { return ListGet(Global(list), row); }
Value Text(const Value& value) { return Call(bi::string, value); }

// The six cells of a player's row: name, wins, kills, deaths, time, ping.
std::vector<Value> RowCells(const Value& row) {
  // The order must match kMargins and kTeamColumns, which the drawing loops index by cell; a
  // seventh cell would read past the end of both.
  return {Registry(g::cl_play_name, row),    Text(Registry(g::cl_wins, row)),         Text(Registry(g::cl_kills, row)),
          Text(Registry(g::cl_deaths, row)), Text(Registry(g::cl_time_in_game, row)), Text(Registry(g::cl_ping, row))};
}

// Shows nothing until show_min has passed, unless the match has ended; the end title appears at
// once, even on a board with user_created set.
void DrawTitle(double viewX, double viewY, double viewW) {
  const double centre = viewX + viewW / 2, y = viewY + 48;
  if (EndOfGame()) {
    Call(bi::draw_set_font, font::fnt_possession);
    const double left = centre - Call(bi::string_width, "END OF MATCH").Real() / 2;
    draw_text_outline({left, y, "END OF MATCH", font::fnt_possession, Global(g::col_red1), kBlack, 1});
  } else if (!IsSet(Self(v::user_created)) && Value(CurrentTime()) > Self(v::show_min)) {
    Call(bi::draw_set_font, font::fnt_respawn);
    // Centred on a fixed sample so that it does not shift as the digit changes.
    const double left = centre - Call(bi::string_width, "respawn in 8").Real() / 2;
    // Rounding up keeps a started second on show: with 3200 ms left the text says 4, and it says 1
    // through the last second.
    const Value text = Value("respawn in ") + Text(std::ceil((Self(v::force_time).Real() - CurrentTime()) / 1000));
    draw_text_outline({left, y, text, font::fnt_respawn, kWhite, kBlack, 1});
  }
}

// A game type in neither group makes no arrange call, so the rows then depend on what ds_indexes
// already holds.
void ArrangeForGameType() {
  const Value type = Target(obj::obj_init_level, v::game_type);
  if (type == game_type::kFreeForAll || type == game_type::kTeamDeathMatch || type == game_type::kBeachBall)
    Players_Arrange_By({1});
  if (type == game_type::kTrees || type == game_type::kTurkey || type == game_type::kBauble ||
      type == game_type::kMincePie)
    Players_Arrange_By({0});
}

// Draws the players in the order ds_indexes gives. posy and gray carry the position and shade from
// row to row, and posy ends just below the last row, where the Draw event places its prompt.
void DrawSingleList() {
  const double x1 = Self(v::x1).Real();
  for (int32_t i = 0; i < ListSize(Global(g::cl_comp_name)).Int(); ++i) {
    Self(v::i) = i;
    Self(v::get_sort_index) = ListGet(Self(v::ds_indexes), i);
    // The order lists are filled only for a known game type: without one
    // there may be fewer entries than players.
    if (!Self(v::get_sort_index).Get().IsNumber()) continue;
    const double posy = Self(v::posy).Real();
    Call(bi::draw_set_colour, Value(Global(g::col_gray_variation))[Self(v::gray).Int()]);
    Call(bi::draw_rectangle, x1 + 2, posy - 1, Self(v::x2).Real() - 2, posy + 16, false);
    Call(bi::draw_set_colour, kWhite);
    const std::vector<Value> cells = RowCells(Self(v::get_sort_index));
    Self(v::posx) = x1 + 5;
    for (size_t c = 0; c < cells.size(); ++c) {
      Self(v::posx) = Self(v::posx) + kMargins[c];
      Call(bi::draw_text, Self(v::posx), posy, cells[c]);
    }
    // Reached only for a drawn row, so a skipped entry leaves no gap and does not upset the
    // alternating shades.
    Self(v::posy) = posy + kRowPitch;
    Self(v::gray) = IsSet(Self(v::gray)) ? 0 : 1;
  }
}

// The team lists hold computer entries, not registry positions, so each is looked up again before
// its cells can be read. posy carries on between calls: the second team starts right under the
// first, and an empty team takes no space.
void DrawTeamRows(const Value& team, int spotColour) {
  const double x1 = Self(v::x1).Real();
  for (int32_t k = 0; k < ListSize(team).Int(); ++k) {
    Self(v::g) = Get_Client_Position_From_Name({ListGet(team, k)});
    const double posy = Self(v::posy).Real();
    Call(bi::draw_sprite, spr::spr_scoreboard_back, Self(v::grad), x1, posy);
    Call(bi::draw_sprite_ext, spr::spr_spot, 0, x1 + 220, posy, 1, 1, 0, spotColour, 1);
    Call(bi::draw_set_colour, kWhite);
    const std::vector<Value> cells = RowCells(Self(v::g));
    for (size_t c = 0; c < cells.size(); ++c) Call(bi::draw_text, x1 + kTeamColumns[c], posy, cells[c]);
    Self(v::posy) = posy + kRowPitch;
  }
}

// The font has to be set before the widths are measured, as string_width uses the current one.
// Pieces 90, 30 and 60 wide start 90 left of center_x, with the later ones at 90 and 120 from that
// start.
void DrawTeamScoreLine() {
  Call(bi::draw_set_font, font::fnt_score);
  Self(v::scr_text1) = Value("Green ") + Text(Get_Team_Score_From_Team({0}));
  Self(v::scr_text2) = "  -  ";
  Self(v::scr_text3) = Text(Get_Team_Score_From_Team({1})) + " Red";
  Self(v::scr_wdth1) = Call(bi::string_width, Self(v::scr_text1));
  Self(v::scr_wdth2) = Call(bi::string_width, Self(v::scr_text2));
  Self(v::scr_wdth3) = Call(bi::string_width, Self(v::scr_text3));
  Self(v::scr_x) = Self(v::center_x) - (Self(v::scr_wdth1) + Self(v::scr_wdth2) + Self(v::scr_wdth3)) / 2;
  const Value x = Self(v::scr_x), y = Self(v::y1) - 32;
  // The whole line goes down first with its outline; the three coloured pieces are then drawn over
  // it at the same place.
  draw_text_outline(
      {x, y, Self(v::scr_text1) + Self(v::scr_text2) + Self(v::scr_text3), font::fnt_score, kBlack, kWhite, 1});
  Call(bi::draw_set_colour, kGreen);
  Call(bi::draw_text, x, y, Self(v::scr_text1));
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_text, x + Self(v::scr_wdth1), y, Self(v::scr_text2));
  Call(bi::draw_set_colour, kRed);
  Call(bi::draw_text, x + Self(v::scr_wdth1) + Self(v::scr_wdth2), y, Self(v::scr_text3));
}

// Splitting in ds_indexes order keeps each team sorted. A player whose team is neither 0 nor 1
// gets no row.
void DrawTeams() {
  ListClear(Self(v::team0));
  ListClear(Self(v::team1));
  for (int32_t i = 0; i < ListSize(Global(g::cl_comp_name)).Int(); ++i) {
    Self(v::get_sort_index) = ListGet(Self(v::ds_indexes), i);
    if (!Self(v::get_sort_index).Get().IsNumber()) continue;
    const Value team = Registry(g::cl_team, Self(v::get_sort_index));
    const Value computer = Registry(g::cl_comp_name, Self(v::get_sort_index));
    if (team == 0) ListAdd(Self(v::team0), computer);
    if (team == 1) ListAdd(Self(v::team1), computer);
  }
  DrawTeamRows(Self(v::team0), kGreen);
  DrawTeamRows(Self(v::team1), kRed);
  // Comes after the rows because it changes the font, and the rows rely on the list font the Draw
  // event has set.
  DrawTeamScoreLine();
}

}  // namespace

// The instance owns these four lists, and its Destroy event must free the same four.
GAME_EVENT(obj_score_board_new_Create_0) {
  for (v::Instance list : {v::ds_indexes, v::ds_sort_by, v::team0, v::team1}) Self(list) = ListCreate();
  Self(v::user_created) = 0;
  for (int c = 0; c < 6; ++c) Self(v::margin).Set(c, kMargins[c]);
  Self(v::show_min) = CurrentTime() + 2000;
  Self(v::end_game_min) = CurrentTime() + 6000;
  // A placeholder, not a clock time: Step replaces it with a real deadline while show_min is still
  // ahead.
  Self(v::force_time) = 5000;
  Self(v::respond_text) = "";
}

GAME_EVENT(obj_score_board_new_Destroy_0) {
  for (v::Instance list : {v::ds_indexes, v::ds_sort_by, v::team0, v::team1}) ListDestroy(Self(list));
}

// With user_created set, the board neither reacts to clicks nor closes by itself here. Otherwise
// the end of the match takes over completely, and its branch returns before the respawn timing.
GAME_EVENT(obj_score_board_new_Step_0) {
  if (IsSet(Self(v::user_created))) return;
  if (EndOfGame()) {
    if (!(Value(CurrentTime()) > Self(v::end_game_min))) return;
    if (IsSet(Global(g::iamserver))) {
      if (Pressed() && !InstanceExists(obj::obj_main_menu)) {
        // Clears the press so that later mouse checks in this step do not act on the same click.
        Call(bi::mouse_clear, kMouseLeft);
        hud::CallOtherScript(combat::match_hooks.restart, {});
        InstanceDestroy();
      }
      Self(v::respond_text) = "Press LEFT MOUSE BUTTON to RESTART!";
    } else {
      Self(v::respond_text) = "WAITING FOR HOST...";
    }
    return;
  }
  if (Value(CurrentTime()) > Self(v::show_min)) {
    // A click can close the board from about 2 seconds after its creation; without one it closes
    // at force_time, about 7 seconds after creation.
    if (Pressed() || !(Value(CurrentTime()) < Self(v::force_time))) {
      Call(bi::mouse_clear, kMouseLeft);
      InstanceDestroy();
    }
  } else {
    // Pushes the deadline along until the board may show, so the countdown starts from a full 5
    // seconds.
    Self(v::force_time) = CurrentTime() + 5000;
  }
}

GAME_EVENT(obj_score_board_new_Draw_0) {
  const double viewX = Builtin(bv::view_xview).Real(), viewY = Builtin(bv::view_yview).Real();
  const double viewW = Builtin(bv::view_wview).Real();
  Call(bi::draw_background_tiled_ext, bg::bg_dull, viewX, viewY, 1, 1, kWhite, 0.6);
  Self(v::x1) = viewX + 42;
  Self(v::y1) = viewY + 98;
  const double headerX = Self(v::x1).Real(), headerY = Self(v::y1).Real();
  hud::DrawBoardPanel(headerX, headerY, headerX + Call(bi::background_get_width, bg::bg_scoreboard).Real(),
                      headerY + Call(bi::background_get_height, bg::bg_scoreboard).Real(), bg::bg_scoreboard, headerX,
                      headerY);
  // y1 now moves from the panel's top to the first row, viewY + 171; the title, rows and score
  // line are placed after this.
  Self(v::y1) = Self(v::y1) + 73;
  DrawTitle(viewX, viewY, viewW);

  // Set after DrawTitle, which may select another font.
  Call(bi::draw_set_font, font::fnt_player_list_bold);
  Self(v::posy) = Self(v::y1);
  Self(v::x1) = viewX + 196;
  // The table's right end and its centre: the width of a row's background.
  Self(v::x2) = Self(v::x1) + Call(bi::sprite_get_width, spr::spr_scoreboard_back);
  Self(v::center_x) = viewX + viewW / 2;
  Self(v::grad) = 0;
  Self(v::gray) = 0;
  // Must run before the rows are drawn, since both layouts read ds_indexes.
  ArrangeForGameType();
  const Value type = Target(obj::obj_init_level, v::game_type);
  if (type == game_type::kTeamDeathMatch || type == game_type::kTrees) {
    DrawTeams();
  } else {
    DrawSingleList();
  }
  Call(bi::draw_sprite, spr::spr_holly, 0, Self(v::x1), Self(v::y1));
  if (EndOfGame()) {
    Call(bi::draw_set_font, font::fnt_weapon);
    Call(bi::draw_set_colour, kWhite);
    // Centred on the table rather than the view. posy is where the next row would go: after 4 rows
    // the prompt stands at y1 + 68 + 20.
    const Value x = Self(v::x1) + (Self(v::x2) - Self(v::x1)) / 2 - Call(bi::string_width, Self(v::respond_text)) / 2;
    Call(bi::draw_text, x, Self(v::posy) + 20, Self(v::respond_text));
  }
}

}  // namespace game
