// Hit test, text buttons, navigation buttons, text links and the swelling
// caption buttons. Every widget is drawn and tested by one call per frame.
#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

bool MouseWithin(double x, double y, double w, double h) { return MouseInside(x, y, x + w, y + h); }

// The stretched text button in its two sizes.
struct PressStyle {
  // The cap sprite holds left and right ends in pairs: frames 0 and 1 at rest, 2 and 3 pressed.
  // The middle sprite is drawn with frame 0 or 2.
  int cap, middle;
  double capWidth, height, captionCentre;
  bool greyWhenDisabled;
};
constexpr PressStyle kPress{spr::spr_button, spr::spr_button_mid, 13, 33, 16, false};
constexpr PressStyle kPressSmaller{spr::spr_button_smaller, spr::spr_button_mid_smaller, 9, 23, 12, true};

// Arguments: x, y, caption, colour, hover colour, font, then sound at 7 and disabled at 8. Returns
// 1 in the frame of the click, else 0.
Value ButtonPress(const PressStyle& s, const Args& args) {
  double x = args[0].Real(), y = args[1].Real();
  const Value& caption = args[2];
  bool disabled = IsSet(args[8]);
  // The font must be set before measuring, because the caption's width decides both the drawn size
  // and the hit area: a 100 pixel caption makes the larger button 100 + 2 * 13 = 126 wide.
  Call(bi::draw_set_font, args[5]);
  Call(bi::draw_set_colour, disabled && s.greyWhenDisabled ? Value(kDarkGrey) : args[3]);
  double w = TextWidth(caption), h = TextHeight(caption);
  int frame = 0;
  int result = 0;
  if (!disabled && MouseWithin(x, y, w + 2 * s.capWidth, s.height)) {
    Call(bi::draw_set_colour, args[4]);
    if (LeftPressed()) {
      PlayInterfaceSound(args[7]);
      result = 1;
      frame = 2;
    }
  }
  Call(bi::draw_sprite, s.cap, frame, x, y);
  Call(bi::draw_sprite_stretched, s.middle, frame, x + s.capWidth, y, w, s.height);
  Call(bi::draw_sprite, s.cap, frame + 1, x + s.capWidth + w, y);
  // Centres the caption on captionCentre: with height 20 in the larger style it starts at y + 16 -
  // 10 = y + 6. This relies on top-left text alignment being in force.
  Call(bi::draw_text, x + s.capWidth, y + s.captionCentre - h * 0.5, caption);
  return result;
}

// ---- caption buttons ----

enum class Caption { Flat, Gradient, None };
struct GraphicStyle {
  bool sprite;  // the image is a sprite (else a background)
  int image;
  // Names the instance variable that holds an array of current scales, one per button index. The
  // three styles on but_graph2 share one array, so buttons shown together need different indexes.
  v::Instance state;
  Caption caption;
};
constexpr GraphicStyle kGraphic{true, spr::spr_button_text, v::but_graph, Caption::Flat};
constexpr GraphicStyle kGraphic2{false, bg::bg_menu_box_button, v::but_graph2, Caption::Gradient};
constexpr GraphicStyle kGraphic2Make{false, bg::bg_button_make, v::but_graph2, Caption::None};
constexpr GraphicStyle kGraphic2Remake{false, bg::bg_button_remake, v::but_graph2, Caption::None};

// The step is applied per call, not per unit of time: a hovered button goes 1.06, 1.12, 1.18 and
// then 1.24, which is cut to 1.2.
constexpr double kRestScale = 1.0, kLargestScale = 1.2, kScaleStep = 0.06;

// x is the button's horizontal centre but y is its top edge. Arguments 3 to 8 are font, two fill
// colours, outline colour, scale index and disabled.
Value ButtonGraphic(const GraphicStyle& s, const Args& args) {
  // The destroy scripts overwrite the array with 0, so from then on the button is neither drawn
  // nor clickable until setup fills it again.
  if (!Self(s.state).Get().IsArray()) return 0;
  double x = args[0].Real(), y = args[1].Real();
  const Value& caption = args[2];
  int32_t index = args[7].Int();
  bool disabled = IsSet(args[8]);
  double scale = Self(s.state)[index].Real();

  double W = (s.sprite ? Call(bi::sprite_get_width, s.image) : Call(bi::background_get_width, s.image)).Real();
  double H = (s.sprite ? Call(bi::sprite_get_height, s.image) : Call(bi::background_get_height, s.image)).Real();
  double hw = W * 0.5, hh = H * 0.5, room = W - 16;
  Call(bi::draw_set_font, args[3]);
  double tw = TextWidth(caption);
  // Narrows a caption that is too wide, horizontally only: an image 200 wide leaves room for 184,
  // so a 230 pixel caption is drawn at 0.8 of its width.
  double squeeze = Lt(room, tw) ? room / tw : 1;

  int result = 0;
  // The hit area keeps the resting size, so swelling does not move the edge under the mouse and
  // make the hover flicker.
  bool hovered = !disabled && MouseInside(x - hw, y, x + W - hw, y + H);
  if (hovered) {
    if (Lt(scale, kLargestScale)) Self(s.state).Set(index, scale + kScaleStep);
    if (LeftPressed()) {
      // Clearing the button uses up the press, so a widget tested later in the same step does not
      // react to it as well.
      Call(bi::mouse_clear, kMouseLeft);
      result = 1;
      PlayInterfaceSound(snd::snd_button_press);
    }
  } else {
    Self(s.state).Set(index, scale - kScaleStep);
  }
  // Either branch above may step past a limit, so the scale is clamped and stored back before
  // anything is drawn with it.
  scale = Self(s.state)[index].Real();
  if (Lt(kLargestScale, scale)) scale = kLargestScale;
  if (Lt(scale, kRestScale)) scale = kRestScale;
  Self(s.state).Set(index, scale);

  double top = y;
  // Grows the image about its vertical centre: with H 40 and scale 1.2 the top moves up by 24 - 20
  // = 4 pixels.
  if (Lt(kRestScale, scale)) top = y - (H * 0.5 * scale - H * 0.5);
  Self(v::maybe_zoom) = top;
  Call(bi::draw_set_halign, 1);
  if (s.sprite) {
    Call(bi::draw_sprite_ext, s.image, 0, x - W * 0.5 * scale, top, scale, scale, 0, kWhite, 1);
  } else {
    Call(bi::draw_background_ext, s.image, x - W * 0.5 * scale, top, scale, scale, 0, kWhite, 1);
  }
  Call(bi::draw_set_valign, 1);
  Call(bi::draw_set_colour, args[6]);
  if (s.caption != Caption::None) {
    double cx = squeeze * scale;
    // The outline is the caption drawn at each offset in the outline colour; the fill must come
    // afterwards to cover the middle.
    for (const auto& d : kOutlineOffsets) {
      Call(bi::draw_text_transformed, x + d[0], y + hh + d[1], caption, cx, scale, 0);
    }
    if (s.caption == Caption::Flat) {
      Call(bi::draw_set_colour, result == 1 ? args[5] : args[4]);
      Call(bi::draw_text_transformed, x, y + hh, caption, cx, scale, 0);
    } else {
      // The first fill colour is used for the two upper corners and the second for the two lower
      // ones.
      Call(bi::draw_text_transformed_colour, x, y + hh, caption, cx, scale, 0, args[4], args[4], args[5], args[5], 1);
    }
  }
  // Restores left and top alignment, which the text drawing of the other widgets here depends on.
  SetAlign(0, 0);
  return result;
}

void FillScales(v::Instance var, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Self(var).Set(i, kRestScale);
}

}  // namespace

GAME_SCRIPT(Mouse_Within) {
  return MouseWithin(args[0].Real(), args[1].Real(), args[2].Real(), args[3].Real()) ? 1 : 0;
}

GAME_SCRIPT(Button_Press) { return ButtonPress(kPress, args); }
GAME_SCRIPT(Button_Press_Smaller) { return ButtonPress(kPressSmaller, args); }

// x, y, sprite, base frame, spare, sound, disabled.
GAME_SCRIPT(Button_Nav) {
  double x = args[0].Real(), y = args[1].Real();
  const Value& sprite = args[2];
  int frame = 0;
  int result = 0;
  if (!IsSet(args[6]) &&
      MouseWithin(x, y, Call(bi::sprite_get_width, sprite).Real(), Call(bi::sprite_get_height, sprite).Real())) {
    frame = 1;
    if (LeftPressed()) {
      PlayInterfaceSound(args[5]);
      frame = 2;
      result = 1;
    }
  }
  // The sprite needs three consecutive frames from the base: with base 3, frame 3 is rest or
  // disabled, 4 hovered and 5 pressed.
  Call(bi::draw_sprite, sprite, args[3].Real() + frame, x, y);
  return result;
}

// x, y, text, font, colour, disabled.
GAME_SCRIPT(Text_Link) {
  double x = args[0].Real(), y = args[1].Real();
  const Value& text = args[2];
  Call(bi::draw_set_font, args[3]);
  double w = TextWidth(text), h = TextHeight(text);
  int result = 0;
  bool hovered = !IsSet(args[5]) && MouseWithin(x, y, w, h);
  if (hovered && LeftPressed()) {
    result = 1;
    PlayInterfaceSound(snd::snd_button_press_damp);
  }
  Call(bi::draw_set_colour, args[4]);
  Call(bi::draw_text, x, y, text);
  // The underline takes the link's colour set above and sits 5 pixels above the bottom of the
  // measured text height.
  if (hovered) Call(bi::draw_line, x, y + h - 5, x + w, y + h - 5);
  return result;
}

GAME_SCRIPT(Button_Graphic) { return ButtonGraphic(kGraphic, args); }
GAME_SCRIPT(Button_Graphic2) { return ButtonGraphic(kGraphic2, args); }
GAME_SCRIPT(Button_Graphic2_Make) { return ButtonGraphic(kGraphic2Make, args); }
GAME_SCRIPT(Button_Graphic2_Remake) { return ButtonGraphic(kGraphic2Remake, args); }

GAME_SCRIPT(Button_Graphic_Setup) {
  FillScales(v::but_graph, args[0].Int());
  return {};
}
GAME_SCRIPT(Button_Graphic_Setup2) {
  // Four scales allow indexes 0 to 3 across all the styles that use but_graph2.
  FillScales(v::but_graph2, 4);
  return {};
}
GAME_SCRIPT(Button_Graphic_Destroy) {
  Self(v::but_graph) = 0;
  return {};
}
GAME_SCRIPT(Button_Graphic_Destroy2) {
  Self(v::but_graph2) = 0;
  return {};
}

}  // namespace game
