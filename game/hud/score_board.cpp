// The score board of a match: the respawn board that counts down to the
// respawn, the board shown while the score key is held, and the end-of-match
// board from which the host starts the next match. Its player rows are
// rebuilt from the registry every 3 seconds, sorted for the game type and
// grouped by team.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/combat/match_hooks.h"
#include "game/common/game_types.h"
#include "game/common/lists.h"
#include "game/common/rule_log.h"
#include "game/hud/other_scripts.h"
#include "game/hud/score_board.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game {

namespace {

using namespace hud::res;

constexpr int kGridColumns = 8, kFirstListColumn = 5;

// Columns of the row grid.
enum Column { kComputer, kWins, kKills, kDeaths, kTeam, kNameTexts, kNameColours, kNameWidths };

// The registry lists the board reads, and the board variables holding them.
constexpr std::pair<v::Instance, g::Global> kRegistryLists[] = {{v::cl_comp_name_list, g::cl_comp_name},
                                                                {v::cl_wins_list, g::cl_wins},
                                                                {v::cl_kills_list, g::cl_kills},
                                                                {v::cl_deaths_list, g::cl_deaths},
                                                                {v::cl_team_list, g::cl_team},
                                                                {v::cl_play_name_list, g::cl_play_name},
                                                                {v::cl_time_list, g::cl_time},
                                                                {v::cl_ping_list, g::cl_ping},
                                                                {v::cl_avatar_loaded_list, g::cl_avatar_loaded},
                                                                {v::cl_avatar_img_list, g::cl_avatar_img}};

Value Width(const Value& text) { return Call(bi::string_width, text); }
Value GameType() { return Target(obj::obj_init_level, v::game_type); }
bool EndOfGame() { return IsSet(Target(obj::obj_game_state, v::end_of_game)); }
Value Cell(const Value& grid, int column, int32_t row) { return Call(bi::ds_grid_get, grid, column, row); }

// A grid of `rows` rows whose name columns hold new lists.
Value NewGrid(int32_t rows) {
  Value grid = Call(bi::ds_grid_create, kGridColumns, rows);
  for (int32_t r = 0; r < rows; ++r) {
    for (int c = kFirstListColumn; c < kGridColumns; ++c) Call(bi::ds_grid_set, grid, c, r, ListCreate());
  }
  return grid;
}

void DestroyGrid(const Value& grid) {
  const int32_t rows = Call(bi::ds_grid_height, grid).Int(), columns = Call(bi::ds_grid_width, grid).Int();
  for (int32_t r = 0; r < rows; ++r) {
    for (int c = kFirstListColumn; c < columns; ++c) ListDestroy(Cell(grid, c, r));
  }
  Call(bi::ds_grid_destroy, grid);
}

// The two teams' score line: "Green n", "  -  ", "m Red" and where it starts.
void ComposeScoreLine() {
  Call(bi::draw_set_font, font::fnt_score);
  Self(v::scr_text1) = Value("Green ") + Call(bi::string, Get_Team_Score_From_Team({0}));
  Self(v::scr_text2) = "  -  ";
  Self(v::scr_text3) = Call(bi::string, Get_Team_Score_From_Team({1})) + " Red";
  Self(v::scr_wdth1) = Width(Self(v::scr_text1));
  Self(v::scr_wdth2) = Width(Self(v::scr_text2));
  Self(v::scr_wdth3) = Width(Self(v::scr_text3));
  Self(v::scr_x) = Self(v::center_x) - (Self(v::scr_wdth1) + Self(v::scr_wdth2) + Self(v::scr_wdth3)) / 2;
}

// ---- rebuilding the rows ----

void FillRow(const Value& grid, int32_t i) {
  const v::Instance columns[] = {v::cl_comp_name_list, v::cl_wins_list, v::cl_kills_list, v::cl_deaths_list,
                                 v::cl_team_list};
  for (int c = 0; c < 5; ++c) Call(bi::ds_grid_set, grid, c, i, ListGet(Self(columns[c]), i));
  Text_Get_Lists_Local({ListGet(Self(v::cl_play_name_list), i), font::fnt_player_list_bold});
  // A name of one piece is drawn white, whatever its code.
  if (ListSize(Self(v::lc_text_list)) == 1) ListSet(Self(v::lc_tcol_list), 0, kWhite);
  Call(bi::ds_list_copy, Cell(grid, kNameTexts, i), Self(v::lc_text_list));
  Call(bi::ds_list_copy, Cell(grid, kNameColours, i), Self(v::lc_tcol_list));
  Call(bi::ds_list_copy, Cell(grid, kNameWidths, i), Self(v::lc_width_list));
  Text_Get_Lists_Local_Destroy({});
}

void SortRows(const Value& grid) {
  const Value type = GameType();
  if (type == game_type::kFreeForAll) Call(bi::ds_grid_sort, grid, kKills, false);
  if (game_type::IsHolderGame(type) || type == game_type::kMincePie) Call(bi::ds_grid_sort, grid, kWins, false);
  if (game_type::IsTeam(type)) {
    Self(v::team_game) = 1;
    if (Get_Team_Score_From_Team({1}) > Get_Team_Score_From_Team({0})) {
      Self(v::team_on) = 1;
      Self(v::get_team_on) = 1;
    }
    Call(bi::ds_grid_sort, grid, type == game_type::kTeamDeathMatch ? kKills : kWins, false);
    ComposeScoreLine();
  }
}

void RebuildRows() {
  Self(v::get_team_on) = 0;
  DestroyGrid(Self(v::sb_grid));
  const int32_t players = ListSize(Self(v::cl_comp_name_list)).Int();
  Self(v::sb_grid) = NewGrid(players);
  for (int32_t i = 0; i < players; ++i) FillRow(Self(v::sb_grid), i);
  SortRows(Self(v::sb_grid));
  Self(v::do_sort) = 0;
  // The order the rows now stand in, top down, by computer number: what the
  // board shows changes only here.
  std::string order = "score board rows:";
  for (int32_t i = 0; i < players; ++i) order.append(" ").append(RuleNumber(Cell(Self(v::sb_grid), kComputer, i)));
  RuleLog(order);
}

// ---- the time column ----

// Minutes in the match of a player whose time stamp is t.
double MatchMinutes(const Value& t) {
  if (t == 0) return 0;
  const bool scoreboardPhase = IsSet(Target(obj::obj_game_state, v::doing_scoreboard));
  if (IsSet(Self(v::iserver))) {
    if (!scoreboardPhase) return (CurrentTime() - t.Real()) / 1000 / 60;
    if (t == Target(obj::obj_game_state, v::game_started_time))
      return Value(Target(obj::obj_init_level, v::game_time_real)).Real();
    return (Value(Target(obj::obj_game_state, v::current_time_max)).Real() - t.Real()) / 1000 / 60;
  }
  return scoreboardPhase ? t.Real() / 1000 / 60 : (CurrentTime() - t.Real()) / 1000 / 60;
}

// ---- drawing ----

void DrawBanner() {
  const Value vx = Self(v::sb_view_x), vy = Self(v::sb_view_y);
  if (EndOfGame()) {
    const bool ready = IsSet(Self(v::flip_on));
    With(obj::obj_screen_text, [&] {
      if (!ready) {
        draw_text_outline({vx + Other(v::end_x), vy + 10, Other(v::end_text), font::fnt_possession,
                           Self(v::glob_col_yellow1), Self(v::glob_col_brown1), 1});
      } else {
        draw_text_outline(
            {vx + Other(v::ready_x), vy + 10, Other(v::ready_up_text), font::fnt_possession, kWhite, kBlack, 1});
      }
    });
  } else if (!IsSet(Self(v::user_created)) && Value(CurrentTime()) > Self(v::show_min)) {
    Self(v::progress_text) = Value("RESPAWN IN ") +
                             Call(bi::string, std::ceil((Self(v::force_time).Real() - CurrentTime()) / 1000));
    With(obj::obj_screen_text, [&] {
      draw_text_outline(
          {vx + Other(v::respawn_x), vy + 10, Other(v::progress_text), font::fnt_respawn, kWhite, kBlack, 1});
    });
  }
}

void DrawScoreLine() {
  const Value vx = Self(v::sb_view_x), vy = Self(v::sb_view_y);
  With(obj::obj_screen_text, [&] {
    const Value x = vx + Other(v::scr_x), w1 = Other(v::scr_wdth1), w2 = Other(v::scr_wdth2);
    Call(bi::draw_background, bg::bg_wooden_plaque, vx + Other(v::plaque_x), vy + 81);
    draw_text_outline({x, vy + 79, Other(v::scr_text1), font::fnt_score, Self(v::glob_col_green2), kBlack, 1});
    draw_text_outline({x + w1, vy + 79, Other(v::scr_text2), font::fnt_score, kWhite, kBlack, 1});
    draw_text_outline({x + w1 + w2, vy + 79, Other(v::scr_text3), font::fnt_score, Self(v::glob_col_red2), kBlack, 1});
  });
}

// A row's avatar and background stand this far right of the view's left.
constexpr double kAvatarLeft = 170, kRowLeft = 198;

void DrawRow(const Value& grid, int32_t row, double width) {
  const double vx = Self(v::sb_view_x).Real(), posy = Self(v::posy).Real();
  const Value index = Self(v::sb_index);
  Call(bi::draw_sprite_stretched, spr::spr_scoreboard_back, Self(v::sprite_on), vx + kRowLeft, posy - 7, width, 32);
  Call(bi::draw_background_stretched, bg::bg_avatar_default, vx + kAvatarLeft, posy - 7, 32, 32);
  const Value avatar = ListGet(Self(v::cl_avatar_img_list), index);
  if (IsSet(ListGet(Self(v::cl_avatar_loaded_list), index)) && IsSet(Call(bi::background_exists, avatar))) {
    Call(bi::draw_background_stretched, avatar, vx + kAvatarLeft, posy - 7, 32, 32);
  }
  Call(bi::draw_set_colour, kWhite);
  Self(v::sb_wins) = ListGet(Self(v::cl_wins_list), index);
  Self(v::sb_kills) = ListGet(Self(v::cl_kills_list), index);
  Self(v::sb_deaths) = ListGet(Self(v::cl_deaths_list), index);
  Self(v::sb_time) = ListGet(Self(v::cl_time_list), index);
  Self(v::sb_ping) = ListGet(Self(v::cl_ping_list), index);
  Self(v::sb_col) = Self(v::sb_team) == 1 ? 255 : 32768;
  if (IsSet(Self(v::team_game)))
    Call(bi::draw_sprite_ext, spr::spr_spot, 0, vx + 455, posy + 1, 1, 1, 0, Self(v::sb_col), 1);

  const Value texts = Cell(grid, kNameTexts, row), colours = Cell(grid, kNameColours, row);
  const Value widths = Cell(grid, kNameWidths, row);
  double x = 0;
  for (int32_t j = 0; j < ListSize(texts).Int(); ++j) {
    // Only the low 24 bits count: a piece without a code (-1) draws white.
    Call(bi::draw_set_colour, static_cast<double>(ListGet(colours, j).Int() & 0xFFFFFF));
    Call(bi::draw_text, vx + 224 + x, posy + 1, Call(bi::string, ListGet(texts, j)));
    x += ListGet(widths, j).Real();
  }
  Call(bi::draw_set_colour, kWhite);
  if (IsSet(Self(v::show_wins))) Call(bi::draw_text, vx + 487, posy + 1, Call(bi::string, Self(v::sb_wins)));
  Call(bi::draw_text, vx + 557, posy + 1, Call(bi::string, Self(v::sb_kills)));
  Call(bi::draw_text, vx + 631, posy + 1, Call(bi::string, Self(v::sb_deaths)));
  const double limit = IsSet(Self(v::iserver)) ? -1 : Value(Target(obj::obj_init_level, v::game_time_real)).Real();
  Self(v::str_time) = hud::BoardTimeText(MatchMinutes(Self(v::sb_time)), limit);
  Call(bi::draw_text, vx + 721, posy + 1, Self(v::str_time));
  Call(bi::draw_text, vx + 787, posy + 1, Call(bi::string, Self(v::sb_ping)));
  Self(v::posy) = posy + 34;
  Self(v::sprite_on) = IsSet(Self(v::sprite_on)) ? 0 : 1;
}

// The frame holds the header and every row: rows start 172 below the view's
// top, 34 apart, each reaching 7 above and 25 below its text line; the
// avatars stand left of the header. Its top edge runs a margin above the
// column heads' plate, which lies 34 below the header picture's top (clear
// above it), so the frame has no empty band over the heads and a team
// board's score plaque stands above it. Its sides stand as far out from the
// avatars' left edge and from the rows' right end: the header picture shows
// nothing right of its heads, so no empty strip is left beside the rows.
constexpr double kFrameSide = 6;

void DrawFrame() {
  const double vx = Self(v::sb_view_x).Real(), vy = Self(v::sb_view_y).Real();
  const int32_t rows = Call(bi::ds_grid_height, Self(v::sb_grid)).Int();
  const double rowsBottom = vy + 172 + 34.0 * (rows - 1) + 25;
  constexpr double kHeaderY = 99, kMargin = 8;
  // The heads' plate spans a row: from the avatar's left edge to the right
  // end of the row's background.
  const double rowRight = vx + kRowLeft + Call(bi::sprite_get_width, spr::spr_scoreboard_back).Real() - 1;
  hud::DrawBoardPanel(vx + kAvatarLeft - kFrameSide, vy + kHeaderY + hud::kBoardHeadsTop - kMargin,
                      rowRight + kFrameSide, std::max(vy + 172, rowsBottom) + kMargin,
                      IsSet(Self(v::show_wins)) ? bg::bg_scoreboard : bg::bg_scoreboard_no_wins, vx + 176,
                      vy + kHeaderY, vx + kAvatarLeft, rowRight);
}

void DrawRows() {
  Self(v::sprite_on) = 0;
  Self(v::posy) = Self(v::sb_view_y) + 172;
  Call(bi::draw_set_font, font::fnt_player_list_bold);
  const double width = Call(bi::sprite_get_width, spr::spr_scoreboard_back).Real();
  const Value grid = Self(v::sb_grid);
  const int passes = IsSet(Self(v::team_game)) ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t row = 0; row < Call(bi::ds_grid_height, grid).Int(); ++row) {
      Self(v::sb_team) = Cell(grid, kTeam, row);
      if (IsSet(Self(v::team_game)) && Self(v::sb_team) != Self(v::team_on)) continue;
      Self(v::sb_comp) = Cell(grid, kComputer, row);
      Self(v::sb_index) = ListFind(Self(v::cl_comp_name_list), Self(v::sb_comp));
      if (Self(v::sb_index) == -1) continue;
      DrawRow(grid, row, width);
    }
    Self(v::team_on) = IsSet(Self(v::team_on)) ? 0 : 1;
  }
}

}  // namespace

void hud::DrawBoardPanel(double left, double top, double right, double bottom, const Value& header, double headerX,
                         double headerY, double headsLeft, double headsRight) {
  constexpr int kPanelRed = 0x1f1f7a, kEdgeGold = 0x32b6f2, kEdgeWidth = 3;
  Call(bi::draw_set_colour, kPanelRed);
  Call(bi::draw_rectangle, left, top, right, bottom, 0);
  if (headsRight > headsLeft) {
    // The picture's own plate, the same cream, lies inside this one and
    // carries the titles over it.
    Call(bi::draw_set_colour, hud::res::kLightPlate);
    const double headsTop = headerY + kBoardHeadsTop;
    Call(bi::draw_rectangle, headsLeft, headsTop, headsRight, headsTop + kBoardHeadsHeight - 1, 0);
  }
  Call(bi::draw_background, header, headerX, headerY);
  Call(bi::draw_set_colour, kEdgeGold);
  for (int i = 0; i < kEdgeWidth; ++i) Call(bi::draw_rectangle, left + i, top + i, right - i, bottom - i, 1);
}

Value hud::BoardTimeText(double minutes, double limit) {
  Break_Decimal({minutes});
  double seconds = std::floor(Self(v::cnum2).Real() * 1000) / 1000 * 0.6;
  if (Value(seconds) > 0.59) seconds = 0.59;
  double time = Self(v::cnum1).Real() + seconds;
  if (limit >= 0) time = std::clamp(time, 0.0, limit);
  Value text = Call(bi::string, time);
  if (Value(time) < 10) text = Value("0") + text;
  if (Call(bi::string_count, ".", text) == 0) text = text + ".00";
  return Call(bi::string_replace, text, ".", ":");
}

GAME_EVENT(obj_score_board_Create_0) {
  Self(v::force_server_start) = 0;
  Self(v::iserver) = Global(g::iamserver);
  Self(v::sb_grid) = NewGrid(1);
  for (int c = 0; c < kFirstListColumn; ++c) Call(bi::ds_grid_set, Self(v::sb_grid), c, 0, 0);
  Self(v::do_sort) = 1;
  Self(v::check_sum) = CurrentTime();
  Self(v::check_sum_max) = 3000;
  Self(v::team_game) = 0;
  Self(v::get_team_on) = 0;
  Self(v::team_on) = 0;
  Self(v::user_created) = 0;
  Self(v::show_min) = CurrentTime() + 2000;
  Self(v::end_game_min) = CurrentTime() + 6000;
  Self(v::force_time) = 5000;
  Self(v::flip_on) = 0;
  Self(v::flip_time) = 0;
  Self(v::vw) = Builtin(bv::view_wview);
  Self(v::vh) = Builtin(bv::view_hview);
  Self(v::center_x) = Self(v::vw) * 0.5;
  Call(bi::draw_set_font, font::fnt_possession);
  Self(v::end_text) = "END OF MATCH";
  Self(v::end_x) = Self(v::center_x) - Width(Self(v::end_text)) / 2;
  Call(bi::draw_set_font, font::fnt_respawn);
  Self(v::respawn_x) = Self(v::center_x) - Width("RESPAWN IN 6") / 2;
  ComposeScoreLine();
  Call(bi::draw_set_font, font::fnt_possession);
  Self(v::ready_up_text) = IsSet(Global(g::iamserver)) ? "LEFT CLICK TO START" : "WAITING FOR HOST...";
  Self(v::ready_x) = Self(v::center_x) - Width(Self(v::ready_up_text)) / 2;
  Self(v::plaque_x) = Self(v::center_x) - Call(bi::background_get_width, bg::bg_wooden_plaque) / 2;
  Self(v::show_wins) = 1;
  if (InstanceExists(obj::obj_init_level) &&
      (GameType() == game_type::kFreeForAll || GameType() == game_type::kTeamDeathMatch)) {
    Self(v::show_wins) = 0;
  }
  for (const auto& [mine, registry] : kRegistryLists) Self(mine) = Global(registry);
}

GAME_EVENT(obj_score_board_Step_0) {
  if (IsSet(Self(v::user_created))) return;
  const bool clicked = IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft));
  if (EndOfGame()) {
    const bool asked = clicked || Self(v::force_server_start).Int() > 0;
    if (Value(CurrentTime()) > Self(v::end_game_min) && IsSet(Self(v::iserver)) && asked &&
        !InstanceExists(obj::obj_main_menu)) {
      Call(bi::mouse_clear, kMouseLeft);
      Self(v::force_server_start) = 0;
      hud::CallOtherScript(combat::match_hooks.restart, {});
      InstanceDestroy();
    }
    return;
  }
  if (!(Value(CurrentTime()) > Self(v::show_min))) {
    Self(v::force_time) = CurrentTime() + 5000;
    return;
  }
  if (clicked || Value(CurrentTime()) >= Self(v::force_time)) {
    Call(bi::mouse_clear, kMouseLeft);
    InstanceDestroy();
  }
}

GAME_EVENT(obj_score_board_Draw_0) {
  Self(v::sb_view_x) = Builtin(bv::view_xview);
  Self(v::sb_view_y) = Builtin(bv::view_yview);
  if (Value(CurrentTime()) > Self(v::end_game_min) && Value(CurrentTime()) > Self(v::flip_time)) {
    Self(v::flip_time) = CurrentTime() + 1400;
    Self(v::flip_on) = IsSet(Self(v::flip_on)) ? 0 : 1;
  }
  Call(bi::draw_background_tiled_ext, bg::bg_white, Self(v::sb_view_x), Self(v::sb_view_y), 1, 1, kBlack, 0.6);
  DrawBanner();
  Self(v::team_on) = Self(v::get_team_on);
  if (IsSet(Self(v::do_sort))) RebuildRows();
  DrawFrame();
  if (IsSet(Self(v::team_game))) DrawScoreLine();
  DrawRows();
  if (Value(CurrentTime()) > Self(v::check_sum) + Self(v::check_sum_max)) {
    Self(v::check_sum) = CurrentTime();
    Self(v::do_sort) = 1;
  }
}

GAME_EVENT(obj_score_board_Destroy_0) { DestroyGrid(Self(v::sb_grid)); }

}  // namespace game
