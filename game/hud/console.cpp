// The drop-down console: opened and closed by the console key, it shows the
// last rows of console text over the top of the view, a typing line and the
// frame rate.
#include <algorithm>
#include <cmath>

#include "game/common/lists.h"
#include "game/hud/console.h"
#include "game/hud/controls.h"
#include "game/hud/other_scripts.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/ui/scripts.h"

namespace game {

// Step opens and closes the console and samples the frame rate, while Draw paints the panel and
// also handles the input, so a line can be submitted only while the console is open. Both work on
// fields that Create sets up on the console instance. The rows are lists of text pieces held in
// `line_on`, and the line being typed is in `tttmyText`, which `ConsoleSubmit` reads.
void hud::ConsoleNotice(const Value& text) { Console_Add_Text({text}); }

namespace {

using namespace hud::res;

Value RoundedFps() { return Call(bi::round, Builtin(bv::fps_real)); }

void ResetTypingLine() { hud::CallOtherScript(OTHER_SCRIPT(write_reset), {}); }

bool ConsoleKeyPressed() {
  if (InstanceExists(obj::obj_init_level)) return hud::ControlActive(kConsoleControl);
  return IsSet(Call(bi::keyboard_check_pressed, hud::ControlKey(kConsoleControl)));
}

// Draws the first `line` rows, each a list of pieces set side by side: every piece starts where
// the measured width of those before it ends. The font has to be set first because `string_width`
// measures in the current one.
void DrawRows(double left, double top) {
  Call(bi::draw_set_font, font::fnt_console);
  Call(bi::draw_set_colour, Self(v::glob_col_light_green));
  double yPos = 0;
  for (int32_t row = 0; row < Self(v::line).Int(); ++row) {
    Value pieces = Self(v::line_on)[row];
    double xPos = 2;
    for (int32_t k = 0; k < ListSize(pieces).Int(); ++k) {
      Value text = ListGet(pieces, k);
      Call(bi::draw_text, Builtin(bv::x).Real() + left + xPos, Builtin(bv::y).Real() + top + yPos, text);
      xPos += Call(bi::string_width, text).Real();
    }
    yPos += Self(v::line_height).Real();
  }
}

}  // namespace

GAME_EVENT(obj_console_Create_0) {
  Self(v::cheatmode) = 0;
  Self(v::fps_count) = 0;
  Self(v::fps_count_max) = 15;
  Self(v::console_fps) = RoundedFps();
  Self(v::console_active) = 0;
  Self(v::height_max) = 140;
  Call(bi::draw_set_font, font::fnt_console);
  // A font without glyphs measures 0: one pixel keeps the row count finite.
  Self(v::line_height) = std::max(1.0, Call(bi::string_height, "L").Real());
  // Only whole rows count: a line height of 16 gives floor(140 / 16) = 8 rows, each with its own
  // list.
  Self(v::max_lines) = std::floor(Self(v::height_max).Real() / Self(v::line_height).Real());
  Self(v::line) = 0;
  for (int32_t i = 0; i < Self(v::max_lines).Int(); ++i) Self(v::line_on).Set(i, ListCreate());
  ResetTypingLine();
  Self(v::virgin) = 1;
}

GAME_EVENT(obj_console_Step_0) {
  if (ConsoleKeyPressed()) {
    const bool wasOpen = IsSet(Self(v::console_active));
    // Drops the last character typed before the console opened.
    if (!wasOpen) SetBuiltin(bv::keyboard_lastchar, "");
    Self(v::console_active) = wasOpen ? 0 : 1;
    ResetTypingLine();
    if (!wasOpen) Self(v::tttiAmSelected) = 1;
  }
  Self(v::fps_count) = Self(v::fps_count) + 1;
  // The shown rate is refreshed on every 15th step and holds still in between.
  if (Self(v::fps_count) >= Self(v::fps_count_max)) {
    Self(v::console_fps) = RoundedFps();
    Self(v::fps_count) = 0;
  }
}

GAME_EVENT(obj_console_Draw_0) {
  // The colours are copied once, on the first Draw even if the console is closed; later changes to
  // the globals do not reach it.
  if (IsSet(Self(v::virgin))) {
    Self(v::glob_col_dark_green) = Global(g::col_dark_green);
    Self(v::glob_col_light_green) = Global(g::col_light_green);
    Self(v::glob_col_medium_green) = Global(g::col_medium_green);
    Self(v::virgin) = 0;
  }
  if (!IsSet(Self(v::console_active))) return;

  const double left = Builtin(bv::view_xview).Real(), top = Builtin(bv::view_yview).Real();
  const double right = left + Builtin(bv::view_wview).Real();
  const double height = Self(v::height_max).Real();
  Call(bi::draw_set_colour, Self(v::glob_col_dark_green));
  Call(bi::draw_rectangle, left, top, right, top + height, false);
  DrawRows(left, top);
  Call(bi::draw_set_colour, Self(v::glob_col_medium_green));
  // Two outlines, the second one pixel further in, frame the panel over the rows.
  Call(bi::draw_rectangle, left, top, right - 1, top + height, true);
  Call(bi::draw_rectangle, left + 1, top + 1, right - 2, top + height - 1, true);

  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_console_input);
  // (x, y, width, at most 100 characters, 2, 2, not read-only): the field's
  // own argument order; the last one is the closed flag, 0 while this runs.
  hud::CallOtherScript(OTHER_SCRIPT(write_text_ext_no_border_chat),
                       {left + 3, top + height - (Self(v::line_height).Real() + 4), right - 9, 100, 2, 2, 0});
  if (IsSet(Call(bi::keyboard_check_pressed, kEnter))) {
    // An empty line is not submitted, only reset. The reset must follow the submit, which reads
    // `tttmyText` and may leave its answer there.
    if (Self(v::tttmyText) != "") hud::ConsoleSubmit();
    ResetTypingLine();
    Self(v::tttiAmSelected) = 1;
  }
  Call(bi::draw_text, right - 80, top + 2, Value("fps ") + Call(bi::string, Self(v::console_fps)));
}

}  // namespace game
