// The pick-up text: the weapon's name with the amount above and the kind
// below, spinning from the pick-up to the middle of the view, growing, then
// fading out. Every text goes to the same point above the view's middle.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/hud/resources.h"
#include "game/hud/scripts.h"

namespace game {

namespace {

using namespace hud::res;

// The text grows up to the font's own size and no further, where its
// letters stay sharp.
constexpr double kLargestScale = 1;

void PlayOnEmitter(int snd) { Call(bi::audio_play_sound_on, Global(g::global_emitter), snd, 0, 1); }

// An entry of the players' weapon table; `fallback` for a kind the table does
// not hold (the kind can come from the network).
Value WeaponEntry(v::Instance table, int32_t item, const Value& fallback) {
  Value entries = Target(obj::obj_player, table);
  if (!entries.IsArray() || item < 0 || item >= entries.Length()) return fallback;
  Value entry = entries[item];
  return entry.IsUndefined() ? fallback : entry;
}

void SetUp() {
  const int32_t item = Self(v::item).Int();
  Self(v::col1) = WeaponEntry(v::weapon_parcel_col, item, kWhite);
  Self(v::col2) = WeaponEntry(v::weapon_ribbon_col, item, kWhite);
  Self(v::text1) = WeaponEntry(v::weapon_name, item, "");
  const Value amount = WeaponEntry(v::weapon_clip, item, 0);
  const bool healthPack = Self(v::item) == Target(obj::obj_player, v::weapons_max);
  const Value cr = Call(bi::chr, 13);
  Self(v::text2) = Call(bi::string, amount) + (healthPack ? " +" : " x") + cr + "     " + cr +
                   (healthPack ? "pack!!" : "ammo!!");
  const double divider = Value(Global(g::speed_divider)).Real();
  Self(v::spin_max) = 2;
  Self(v::spin_on) = 0;
  Self(v::spin_step) = 60 / divider;
  Self(v::spin_angle) = 0;
  Self(v::alpha) = 1;
  Self(v::alpha_fade) = 0.015 / divider;
  Self(v::bigguned) = 0.1;
  Self(v::biggun_speed) = 0.08 / divider;
  Self(v::pos_step) = 25 / divider;
  Self(v::virgin) = 0;
  Self(v::play_once) = 1;
  PlayOnEmitter(snd::snd_spin);
}

// Moves one coordinate a step toward the target; an overshoot is undone.
void StepToward(bv::BuiltinVar axis, const Value& target) {
  if (Builtin(axis) > target) SetBuiltin(axis, Builtin(axis) - Self(v::pos_step));
  if (Builtin(axis) < target) SetBuiltin(axis, Builtin(axis) + Self(v::pos_step));
}

void Spin() {
  Self(v::spin_angle) = Self(v::spin_angle) + Self(v::spin_step);
  if (Self(v::spin_angle) - 360 >= 0) {
    Self(v::spin_angle) = Self(v::spin_angle) - 360;
    Self(v::spin_on) = Self(v::spin_on) + 1;
    PlayOnEmitter(snd::snd_spin);
  }
  StepToward(bv::x, Self(v::screen_x));
  StepToward(bv::y, Self(v::screen_y));
}

void Fade() {
  if (IsSet(Self(v::play_once))) {
    Call(bi::audio_stop_sound, snd::snd_spin);
    PlayOnEmitter(snd::snd_fly_by);
    Self(v::play_once) = 0;
  }
  SetBuiltin(bv::x, Self(v::screen_x));
  SetBuiltin(bv::y, Self(v::screen_y));
  Self(v::alpha) = Self(v::alpha) - Self(v::alpha_fade);
  if (Self(v::alpha) <= 0) InstanceDestroy();
}

// The text's lines are this far apart before the vertical stretch.
constexpr double kLineSeparation = 35;
constexpr double kVerticalStretch = 1.3;
constexpr double kPlateMarginX = 14;
constexpr double kPlateMarginY = 4;

// The plate a text colour reads on (see kDarkLuminance).
double PlateFor(const Value& colour) {
  return colour.IsNumber() && Luminance(colour) < kDarkLuminance ? kLightPlate : kDeepPlate;
}

// Plates behind the text, one behind each of its three lines and each only
// as wide and as tall as its line's letters: the amount and the kind on the
// plate their colour reads on, the weapon's name on the one its colour reads
// on (the weapons' colours range from purple to orange, which no one plate
// holds both of). Between and beside the plates the scene stays in view, so
// a player standing under the middle of the view, where every text goes,
// still shows past the narrow amount and kind. While the text spins in, its
// plates turn with it. Once it stands, the plates and the text on them stay
// whole through the first three quarters of the fade, then fade out
// together over the last quarter, as the feed's oldest line does: a text
// fading on a whole plate is paler than it can be read, and through a fading
// plate the scene behind it (a supply drop falling past) shows as if it lay
// over the text.
constexpr double kFadeOutShare = 0.25;

double StandingAlpha() { return std::min(1.0, Self(v::alpha).Real() / kFadeOutShare); }

// The rectangle (left, top) to (right, bottom) around (x, y), turned about
// (x, y) by `degrees` as the text is (counter-clockwise on the screen).
void DrawTurnedRectangle(double x, double y, double degrees, double left, double top, double right, double bottom) {
  if (degrees == 0) {
    Call(bi::draw_rectangle, x + left, y + top, x + right, y + bottom, 0);
    return;
  }
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const auto px = [&](double h, double v) { return x + h * c + v * s; };
  const auto py = [&](double h, double v) { return y - h * s + v * c; };
  Call(bi::draw_triangle, px(left, top), py(left, top), px(right, top), py(right, top), px(right, bottom),
       py(right, bottom), false);
  Call(bi::draw_triangle, px(left, top), py(left, top), px(right, bottom), py(right, bottom), px(left, bottom),
       py(left, bottom), false);
}

// The line of `text` at `index` (lines end at a carriage return).
std::string LineOf(const std::string& text, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t end = text.find('\r', start);
    if (end == std::string::npos) return "";
    start = end + 1;
  }
  const size_t end = text.find('\r', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool HasLetters(const std::string& text) { return text.find_first_not_of(' ') != std::string::npos; }

// The plate of one line, `offset` lines below the text's point, `halfWidth`
// either side of it; a line without letters has none.
void DrawLinePlate(double x, double y, double scale, double degrees, int offset, const std::string& text,
                   double halfWidth) {
  if (!HasLetters(text)) return;
  const double halfHeight = Call(bi::string_height, Value(text)).Real() * kVerticalStretch * scale / 2 + kPlateMarginY;
  const double middle = offset * kLineSeparation * kVerticalStretch * scale;
  DrawTurnedRectangle(x, y, degrees, -halfWidth, middle - halfHeight, halfWidth, middle + halfHeight);
}

// The three plates share one width, the widest line's, so they stack into
// one card of bands with straight sides rather than a stair of three.
void DrawPlates(double x, double y, double scale, double degrees, double alpha) {
  Call(bi::draw_set_alpha, alpha);
  const std::string lines = Value(Self(v::text2)).Text();
  const std::string above = LineOf(lines, 0), name = Value(Self(v::text1)).Text(), below = LineOf(lines, 2);
  double widest = 0;
  for (const std::string* line : {&above, &name, &below}) {
    if (HasLetters(*line)) widest = std::max(widest, Call(bi::string_width, Value(*line)).Real());
  }
  const double halfWidth = widest * scale / 2 + kPlateMarginX;
  Call(bi::draw_set_colour, PlateFor(Self(v::col2)));
  DrawLinePlate(x, y, scale, degrees, -1, above, halfWidth);
  DrawLinePlate(x, y, scale, degrees, 1, below, halfWidth);
  Call(bi::draw_set_colour, PlateFor(Self(v::col1)));
  DrawLinePlate(x, y, scale, degrees, 0, name, halfWidth);
}

void DrawLines(bool standing) {
  const Value x = Builtin(bv::x), y = Builtin(bv::y), angle = Self(v::spin_angle);
  const Value scale = std::min(Self(v::bigguned).Real(), kLargestScale);
  const double alpha = standing ? StandingAlpha() : Self(v::alpha).Real();
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_valign, 1);
  Call(bi::draw_set_font, font::fnt_powerup);
  DrawPlates(x.Real(), y.Real(), scale.Real(), angle.Real(), alpha);
  Call(bi::draw_set_alpha, alpha);
  Call(bi::draw_set_colour, Self(v::col1));
  Call(bi::draw_text_ext_transformed, x, y, Self(v::text1), kLineSeparation, 1000, scale, scale * kVerticalStretch,
       angle);
  Call(bi::draw_set_colour, Self(v::col2));
  Call(bi::draw_text_ext_transformed, x, y, Self(v::text2), kLineSeparation, 1000, scale, scale * kVerticalStretch,
       angle);
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_halign, 0);
  Call(bi::draw_set_valign, 0);
}

}  // namespace

GAME_SCRIPT(Powerup_Text) {
  Self(v::pwr) = InstanceCreate(args[0].Real(), args[1].Real(), obj::obj_powerup_text);
  Target(Self(v::pwr), v::item) = args[2];
  return {};
}

GAME_EVENT(obj_powerup_text_Create_0) { Self(v::virgin) = 1; }

GAME_EVENT(obj_powerup_text_Destroy_0) {}

GAME_EVENT(obj_powerup_text_Draw_0) {
  if (IsSet(Self(v::virgin))) SetUp();
  Self(v::screen_x) = Builtin(bv::view_xview) + Builtin(bv::view_wview) * 0.5;
  Self(v::screen_y) = Builtin(bv::view_yview) + Builtin(bv::view_hview) * 0.5 - 70;
  // The text stands at its point once it has spun its turns.
  const bool standing = !(Self(v::spin_on) < Self(v::spin_max));
  if (standing) {
    Fade();
  } else {
    Spin();
  }
  Self(v::bigguned) = Self(v::bigguned) + Self(v::biggun_speed);
  DrawLines(standing);
}

}  // namespace game
