// The in-match text block: the on-screen message rows, which fade a while
// after the last one arrived, the chat entry line opened by the talk control,
// and on a client the banner shown while the host is silent.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/net_core/scripts.h"
#include "game/common/lists.h"
#include "game/hud/controls.h"
#include "game/hud/other_scripts.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/ui/scripts.h"

namespace game {

namespace {

using namespace hud::res;

Value NewRows(int32_t count) {
  Value rows = ListCreate();
  for (int32_t r = 0; r < count; ++r) ListAdd(rows, ListCreate());
  return rows;
}

bool ChatOpen() { return IsSet(Self(v::tttiAmSelected)); }
// A score board or the match's menu open over the rows.
bool CoveredByBoardOrMenu() { return InstanceExists(obj::obj_score_board) || InstanceExists(obj::obj_main_menu); }
void ResetChat() { hud::CallOtherScript(OTHER_SCRIPT(write_reset), {}); }
bool Pressed(int key) { return IsSet(Call(bi::keyboard_check_pressed, key)); }

// Typing reports go out three times, more than send_talking_time_max apart,
// the first one that long after the chat field opened or closed.
void StartReportCycle() {
  Self(v::send_talking_times) = 0;
  Self(v::send_talking_time) = CurrentTime() + Self(v::send_talking_time_max).Real() + 1;
}

void ReportTyping() {
  if (!(Self(v::send_talking_times) < Self(v::send_talking_times_max))) return;
  if (!(Value(CurrentTime()) > Self(v::send_talking_time) + Self(v::send_talking_time_max))) return;
  Self(v::send_talking_time) = CurrentTime();
  Self(v::send_talking_times) = Self(v::send_talking_times) + 1;
  const bool talking = net::Flag(Self(v::tttiAmSelected));
  if (IsSet(Self(v::iserver))) {
    hud::PlainToAll(net::from_host::Talking{.computer = net::Whole(Self(v::computr_name)), .talking = talking});
  } else {
    hud::PlainToHost(net::from_client::Talking{.talking = talking});
  }
}

void SendChatLine() {
  const Value text = Self(v::tttmyText);
  if (text == "") return;
  if (IsSet(Self(v::iserver))) {
    hud::PlainToAll(net::from_host::ChatRelay{.speaker = net::Whole(Self(v::computr_name)), .text = text.Text()});
    Message_Player_Message({Self(v::computr_name), text});
  } else {
    hud::PlainToHost(net::from_client::Chat{.text = text.Text()});
  }
}

// The rows stand on one deep panel, from the top row to the last row that
// holds a piece and as wide as the widest of them, which lets a little of
// the scene through; a piece in a light colour (white, yellow, light green)
// reads on it, the light green at 6.8:1 over white. One panel, drawn once,
// keeps one shade and one edge down the block however long each row is, so
// the rows read as one feed rather than as strips of different lengths.
// A piece in a dark colour (dark red, blue, purple, green, black) would sink
// into it: a light inset lies over the plate under the piece's letters, the
// plate's full height, reaching kInsetPad past the first and last letter;
// the blanks around the piece stay on the deep plate, so a name before it
// keeps its gap, and dark pieces side by side share one inset. The inset is
// whole while the row is: the feed's red (219, 0, 0) reaches 4.5:1 only on
// a plate this light.
constexpr double kLightPlateAlpha = 1.0;
constexpr double kDeepPlateAlpha = 0.8;
constexpr double kInsetPad = 2;

bool Dark(const Value& colour) { return colour.IsNumber() && Luminance(colour) < kDarkLuminance; }

double PlateTop(double y) { return y - 1; }
double PlateBottom(double y) { return y + Self(v::line_height).Real() - 2; }

// A plate from x1 to x2 over `rows` rows from the row at y down.
void DrawPlate(double x1, double y, double x2, double colour, double alpha, int32_t rows = 1) {
  Call(bi::draw_set_alpha, Self(v::alpha).Real() * alpha);
  Call(bi::draw_set_colour, colour);
  Call(bi::draw_rectangle, x1, PlateTop(y), x2, PlateBottom(y + (rows - 1) * Self(v::line_height).Real()), 0);
  Call(bi::draw_set_alpha, 1);
}

// Where a piece's letters lie within its width: the width of the blanks
// before them and of the letters themselves, and whether blanks follow them;
// no letters in a piece of blanks.
struct Letters {
  double lead = 0, width = 0;
  bool blankAfter = true;
};

Letters LettersOf(const Value& piece) {
  const std::string text = piece.Text();
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return {Call(bi::string_width, text.substr(0, first)).Real(),
          Call(bi::string_width, text.substr(first, last - first + 1)).Real(), last + 1 < text.size()};
}

double RowWidth(int32_t r) {
  const Value widths = ListGet(Self(v::widths), r);
  double width = 0;
  for (int32_t k = 0; k < ListSize(widths).Int(); ++k) width += ListGet(widths, k).Real();
  return width;
}

void DrawPanel(double x, double y) {
  double widest = 0;
  int32_t last = -1;
  for (int32_t r = 0; r < ListSize(Self(v::line_on)).Int(); ++r) {
    const double width = RowWidth(r);
    if (width > 0) last = r;
    widest = std::max(widest, width);
  }
  if (last >= 0) DrawPlate(x - 2, y, x + widest + 1, kDeepPlate, kDeepPlateAlpha, last + 1);
}

void DrawRows() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Call(bi::draw_set_font, font::fnt_screen_text);
  DrawPanel(x, y);
  double yPos = 0;
  for (int32_t r = 0; r < ListSize(Self(v::line_on)).Int(); ++r) {
    Value texts = ListGet(Self(v::line_on), r), colours = ListGet(Self(v::col), r);
    Value widths = ListGet(Self(v::widths), r);
    const int32_t pieces = ListSize(colours).Int();
    auto colourOf = [&](int32_t k) {
      Value colour = ListGet(colours, k);
      return colour == -1 ? Self(v::default_col) : colour;
    };
    // The row's insets before any of its texts: an inset reaches a little
    // past the letters, and drawn after a piece would cover its edge.
    // The runs of dark pieces, each on one inset from its first letter to
    // its last; a dark piece of blanks alone neither starts nor ends a run.
    // The inset reaches past the letters only over blanks (or the row's
    // ends), never over the letters of a light piece beside it.
    double xPos = 0, runStart = 0, runEnd = 0, padStart = 0;
    bool inRun = false, blankBefore = true, blankAfter = true;
    auto endRun = [&](bool blankNext) {
      if (inRun) {
        const double padEnd = blankAfter || blankNext ? kInsetPad : 0;
        DrawPlate(x + runStart - padStart, y + yPos, x + runEnd + padEnd, kLightPlate, kLightPlateAlpha);
      }
      inRun = false;
    };
    for (int32_t k = 0; k < pieces; ++k) {
      const double width = ListGet(widths, k).Real();
      const Letters letters = width > 0 ? LettersOf(ListGet(texts, k)) : Letters{};
      const bool dark = Dark(colourOf(k));
      if (dark && letters.width > 0) {
        if (!inRun) {
          runStart = xPos + letters.lead;
          padStart = blankBefore || letters.lead > 0 ? kInsetPad : 0;
        }
        runEnd = xPos + letters.lead + letters.width;
        blankAfter = letters.blankAfter;
        inRun = true;
      } else if (!dark) {
        endRun(letters.width <= 0 || letters.lead > 0);
      } else if (width > 0) {
        blankAfter = true;  // a dark piece of blanks after the run's letters
      }
      if (width > 0) blankBefore = letters.width <= 0 || letters.blankAfter;
      xPos += width;
    }
    endRun(true);
    xPos = 0;
    for (int32_t k = 0; k < pieces; ++k) {
      draw_text_outline(
          {x + xPos, y + yPos, ListGet(texts, k), font::fnt_screen_text, colourOf(k), kOutline, Self(v::alpha)});
      xPos += ListGet(widths, k).Real();
    }
    yPos += Self(v::line_height).Real();
  }
}

void DrawConnectionBanner() {
  const double left = Builtin(bv::view_xview).Real(), top = Builtin(bv::view_yview).Real();
  const double width = Builtin(bv::view_wview).Real(), height = Builtin(bv::view_hview).Real();
  const double cx = left + width * 0.5, cy = top + height * 0.5;
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_valign, 1);
  Call(bi::draw_set_colour, 0x808080);
  Call(bi::draw_set_alpha, 0.7);
  Call(bi::draw_rectangle, left - 1, cy - 30, left + width + 1, cy + 30, false);
  Call(bi::draw_set_alpha, 1);
  draw_text_outline({cx, cy, "CONNECTION PROBLEMS", font::fnt_end_of_match, 0xFF0000, 0, 1});
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_set_valign, 0);
}

}  // namespace

GAME_EVENT(obj_screen_text_Create_0) {
  Self(v::glob_col_yellow1) = Global(g::col_yellow1);
  Self(v::glob_col_brown1) = Global(g::col_brown1);
  Self(v::glob_col_green2) = Global(g::col_green2);
  Self(v::glob_col_red2) = Global(g::col_red2);
  Self(v::width_max) = Builtin(bv::view_wview).Real() - 10;
  Self(v::height_max) = 200;
  Call(bi::draw_set_font, font::fnt_screen_text);
  // A font without glyphs measures 0: one pixel keeps the row count finite.
  Self(v::line_height) = std::max(1.0, Call(bi::string_height, "L").Real());
  Self(v::max_lines) = std::floor(Self(v::height_max).Real() / Self(v::line_height).Real());
  Self(v::default_col) = kWhite;
  Self(v::default_font) = font::fnt_screen_text;
  Self(v::line) = 0;
  for (v::Instance rows : {v::line_on, v::col, v::widths}) Self(rows) = NewRows(Self(v::max_lines).Int());
  Self(v::display_before_fade) = 200;
  Self(v::display_count) = Self(v::display_before_fade);
  Self(v::alpha) = 0;
  Self(v::fade_by) = 0.02;
  Self(v::type_pos_x) = 0;
  Self(v::type_pos_y) = Self(v::height_max);
  Self(v::send_talking_time) = 0;
  Self(v::send_talking_time_max) = 2000;
  Self(v::send_talking_times) = 3;
  Self(v::send_talking_times_max) = 3;
  Self(v::player) = Target(obj::obj_init_level, v::local_player);
  Self(v::block_x) = Builtin(bv::x);
  Self(v::block_y) = Builtin(bv::y);
  Self(v::computr_name) = Global(g::computer_name);
  Self(v::iserver) = Global(g::iamserver);
  Self(v::glob_last_packet_timeout) = Global(g::last_packet_timeout);
  ResetChat();
}

GAME_EVENT(obj_screen_text_Draw_0) {
  SetBuiltin(bv::x, Builtin(bv::view_xview) + Self(v::block_x));
  SetBuiltin(bv::y, Builtin(bv::view_yview) + Self(v::block_y));
  // A score board open (the Tab board, a death's or the match's end) stands
  // where the rows do: they are not drawn over it, and their time to fade
  // waits, so a row that came meanwhile still shows once the board is gone.
  // So it is under the match's menu: its veils would dim the rows' top and
  // left ends less than the rest, where they reach into its box.
  if (!CoveredByBoardOrMenu()) {
    if (Self(v::display_count) < Self(v::display_before_fade)) {
      Self(v::display_count) = Self(v::display_count) + 1;
      Self(v::alpha) = 1;
    } else if (Self(v::alpha) > 0) {
      Self(v::alpha) = Self(v::alpha) - Self(v::fade_by);
    }
    DrawRows();
    Call(bi::draw_set_alpha, 1);
  }

  if (CInstance* player = InstanceOf(Self(v::player))) Of(player, v::iamtalking) = Self(v::tttiAmSelected);
  ReportTyping();
  if (IsSet(Target(obj::obj_console, v::console_active))) {
    Self(v::tttiAmSelected) = 0;
    ResetChat();
  }
  if (hud::ControlActive(kTalkControl) && !ChatOpen()) {
    SetBuiltin(bv::keyboard_lastchar, "");
    ResetChat();
    Self(v::tttiAmSelected) = 1;
    StartReportCycle();
  }
  if (Pressed(kEscape)) {
    Call(bi::keyboard_clear, kEscape);
    if (ChatOpen()) {
      ResetChat();
      StartReportCycle();
    }
  }
  if (ChatOpen()) {
    Call(bi::draw_set_colour, kWhite);
    hud::CallOtherScript(OTHER_SCRIPT(write_text_ext_no_border2_chat),
                         {Builtin(bv::x) + Self(v::type_pos_x), Builtin(bv::y) + Self(v::type_pos_y),
                          Self(v::width_max), 100, 2, 2, Target(obj::obj_console, v::console_active)});
    if (Pressed(kEnter)) {
      StartReportCycle();
      SendChatLine();
      ResetChat();
    }
  }
  if (!IsSet(Self(v::iserver)) &&
      Value(CurrentTime()) > Global(g::last_packet_time) + Self(v::glob_last_packet_timeout)) {
    DrawConnectionBanner();
  }
}

GAME_EVENT(obj_screen_text_Destroy_0) {
  for (v::Instance rows : {v::line_on, v::col, v::widths}) {
    for (int32_t r = 0; r < ListSize(Self(rows)).Int(); ++r) ListDestroy(ListGet(Self(rows), r));
  }
  for (v::Instance rows : {v::line_on, v::col, v::widths}) ListDestroy(Self(rows));
}

}  // namespace game
