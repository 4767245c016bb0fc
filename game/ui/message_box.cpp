// The standard message box and the two plain information panels.
#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

// What the box's description shows of its text: the lines below the title
// down to the buttons. A longer text (a whole web page in reply to a
// request) is cut with an ellipsis rather than drawn past the box.
constexpr size_t kDescriptionLines = 6, kDescriptionChars = 480;

Value Description(const Value& text) {
  return text.IsString() ? Value(FitToBox(text.Text(), kDescriptionLines, kDescriptionChars)) : text;
}

// The heading stands on the panel's inner face, which ends 20 pixels inside
// the art's right edge; a heading wider than the face from its left margin
// is squeezed across to fit, in its own font and colours at its own place.
constexpr double kHeadingLeft = 40, kFaceInset = 20, kHeadingMargin = 14;

void DrawHeading(double x, double y, double panelWidth, const Value& text) {
  const double room = panelWidth - kFaceInset - kHeadingLeft - kHeadingMargin;
  Call(bi::draw_set_font, font::fnt_dimbo_menu_box_title);
  const double width = TextWidth(text);
  if (!Lt(room, width)) {
    draw_text_outline({x, y, text, font::fnt_dimbo_menu_box_title, Global(g::col_yellow1), Global(g::col_brown1), 1});
    return;
  }
  const double squeeze = room / width;
  const Value outline = Global(g::col_brown1), face = Global(g::col_yellow1);
  for (const auto& d : kOutlineOffsets) {
    Call(bi::draw_text_transformed_colour, x + d[0], y + d[1], text, squeeze, 1, 0, outline, outline, outline, outline,
         1);
  }
  Call(bi::draw_text_transformed_colour, x, y, text, squeeze, 1, 0, face, face, face, face, 1);
}

// One caption button of the box; true when it was clicked.
bool BoxButton(const char* caption, double centre, double top, int index) {
  return IsSet(Button_Graphic2({centre, top, caption, font::fnt_dimbo_buttons, Global(g::col_green1),
                                Global(g::col_green2), Global(g::col_brown1), index, 0}));
}

// The box's buttons stand 45 pixels above the art's bottom edge and are
// 66 tall, so they would hang over that edge: the frame is carried on below
// the art, in its red with its gold edge and rounded corners, far enough to
// hold them. The extension is laid over the art's bottom corners, from above
// where they start to curve, so that the frame's sides run on unbroken.
constexpr double kFooterBelow = 36, kFooterAbove = 16, kCorner = 10, kEdge = 3;
constexpr int kFrameRed = 0x1f1f7a, kFrameGold = 0x32b6f2;

// A filled box in the current colour whose two bottom corners are rounded
// with radius r.
void BoxRoundedBelow(double x1, double y1, double x2, double y2, double r) {
  Call(bi::draw_rectangle, x1, y1, x2, y2 - r, 0);
  Call(bi::draw_rectangle, x1 + r, y2 - r, x2 - r, y2, 0);
  Call(bi::draw_circle, x1 + r, y2 - r, r, 0);
  Call(bi::draw_circle, x2 - r, y2 - r, r, 0);
}

// A filled rectangle covers its right column as well, so the extension's
// right side stands one pixel further in than its left to meet the art's
// edge, which lies as far inside the art on either side.
void DrawBoxWithFooter(double x, double y, double width, double height) {
  const double top = y + height - kFooterAbove, bottom = y + height + kFooterBelow;
  const double left = x + 0.5, right = x + width - 1.5;
  Call(bi::draw_background, bg::bg_menu_box, x, y);
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, kFrameGold);
  BoxRoundedBelow(left, top, right, bottom, kCorner);
  Call(bi::draw_set_colour, kFrameRed);
  BoxRoundedBelow(left + kEdge, top, right - kEdge, bottom - kEdge, kCorner - kEdge);
}

struct Panel {
  double x1, y1, x2, y2;
};

Panel RoomPanel() {
  double cx = Builtin(bv::room_width).Real() * 0.5, cy = Builtin(bv::room_height).Real() * 0.5;
  return {cx - 200, cy - 150, cx + 200, cy + 150};
}

void DrawPanel(const Panel& p, const Value& text) {
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, kDarkGrey);
  Call(bi::draw_rectangle, p.x1, p.y1, p.x2, p.y2, 0);
  Call(bi::draw_set_colour, kSilver);
  Call(bi::draw_rectangle, p.x1, p.y1, p.x2, p.y2, 1);
  Call(bi::draw_set_colour, kWhite);
  SetAlign(1, 1);
  Call(bi::draw_set_font, font::fnt_menu_selection);
  Call(bi::draw_text, (p.x1 + p.x2) * 0.5, (p.y1 + p.y2) * 0.5 - 10, text);
  SetAlign(0, 0);
}

bool PanelButton(double x, double y, const Value& caption) {
  return IsSet(Button_Press({x, y, caption, Global(g::col_red2), Global(g::col_red1), font::fnt_menu_selection, 0,
                             snd::snd_button_press, 0}));
}

}  // namespace

// x, y, line 1, line 2, show continue, show retry, show cancel.
// 0 no answer, 1 continue, 2 retry, 3 cancel or Escape.
GAME_SCRIPT(Inform_User) {
  double X = args[0].Real() + 25, Y = args[1].Real() - 50;
  double BW = Call(bi::background_get_width, bg::bg_menu_box).Real();
  double BH = Call(bi::background_get_height, bg::bg_menu_box).Real();
  int result = 0;

  Call(bi::draw_sprite_stretched_ext, spr::spr_black, 0, Builtin(bv::view_xview), Builtin(bv::view_yview),
       Builtin(bv::view_wview), Builtin(bv::view_hview), 0, kBoxDimming);
  DrawBoxWithFooter(X, Y, BW, BH);
  draw_text_outline_grad({X + 170, Y + 29, "MESSAGE", font::fnt_dimbo_menu_box_tab, Global(g::col_green1),
                          Global(g::col_green2), Global(g::col_brown1), 1});
  DrawHeading(X + kHeadingLeft, Y + 115, BW, args[2]);
  draw_text_outline({X + 40, args[1].Real() + kBoxDescriptionTop, Description(args[3]),
                     font::fnt_dimbo_menu_box_description, Global(g::col_yellow1), Global(g::col_brown1), 1});

  double top = Y + BH - 45;
  if (IsSet(args[4]) && BoxButton("CONTINUE", X + 83, top, 0)) result = 1;
  if (IsSet(args[5]) && BoxButton("RETRY", X + BW * 0.5 - 9, top, 1)) result = 2;
  if (IsSet(args[6])) {
    bool clicked = BoxButton("CANCEL", X + BW - 100, top, 2);
    if (clicked || IsSet(Call(bi::keyboard_check_pressed, kEscape))) {
      result = 3;
      Call(bi::keyboard_clear, kEscape);
    }
  }
  return result;
}

GAME_SCRIPT(Show_Information) {
  DrawPanel(RoomPanel(), args[0]);
  return {};
}

// text, left caption, right caption; -1 none, 0 left, 1 right.
GAME_SCRIPT(Show_Info_With_Buttons) {
  Panel p = RoomPanel();
  Self(v::ret_val) = -1;
  Self(v::sx1) = p.x1;
  Self(v::sx2) = p.x2;
  Self(v::sy1) = p.y1;
  Self(v::sy2) = p.y2;
  DrawPanel(p, args[0]);
  if (PanelButton(p.x1 + 30, p.y2 - 55, args[1])) Self(v::ret_val) = 0;
  double w = TextWidth(args[2]);
  if (PanelButton(p.x2 - 30 - 26 - w, p.y2 - 55, args[2])) Self(v::ret_val) = 1;
  return Self(v::ret_val);
}

}  // namespace game
