// The centre text's plate (the rule handler's text, obj_game_type_handler):
// where it stands while the text is shown, stepping aside from the local
// player, which the handler draws it at and the HUD keeps clear of.
#include <algorithm>

#include "game/common/resources.h"
#include "game/hud/scripts.h"

namespace game {

namespace {

// The plate's margins around the text.
constexpr double kCentrePlateMarginX = 16;
constexpr double kCentrePlateMarginY = 8;

// What the local player carries over its head (the pie, the bauble and its
// seconds, the turkey, the name label and the picture beside it) reaches this
// far around its origin; its body reaches kBodyFoot below it.
constexpr double kOverheadHalfWidth = 90;
constexpr double kOverheadRise = 230;
constexpr double kBodyFoot = 88;
// Where the plate steps aside to: a banner near the view's top, under the
// clock's plate and the first lines of the screen text, above the pick-up
// texts' lanes; else under the player's feet, above the feed and the weapon
// panel. It keeps this gap to the player.
constexpr double kBannerTop = 84;
constexpr double kLowestPlateBottom = 110;  // above the view's foot
constexpr double kPlayerGap = 6;
// The crosshair's image is 64 x 64 with its origin at (31, 31).
constexpr double kCrosshairBefore = 31;
constexpr double kCrosshairAfter = 33;

// The lowest foot of the crosshairs the plate centred on (cx, cy) would lie
// over, or -1 where it lies over none.
double CrosshairFootUnder(double cx, double halfW, double cy, double halfH) {
  double foot = -1;
  With(obj::obj_crosshair, [&] {
    const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
    if (x + kCrosshairAfter > cx - halfW && x - kCrosshairBefore < cx + halfW && y + kCrosshairAfter > cy - halfH &&
        y - kCrosshairBefore < cy + halfH) {
      foot = std::max(foot, y + kCrosshairAfter);
    }
  });
  return foot;
}

// The centre of the centre text's plate: the view's centre, unless the local
// player (alive) stands behind the plate there with what it carries over its
// head; the plate then steps aside to the banner above the player (under the
// crosshair where the banner would hide it and there is room above the
// player) or, where the player stands too high for it, under the player's
// feet. Where neither
// clears the player, it stays in the middle; so it does while a score board
// is open, whose rows the banner would cover (the board dims the player).
double CentreTextY(double cx, double halfW, double halfH) {
  const double viewY = Builtin(bv::view_yview).Real(), viewH = Builtin(bv::view_hview).Real();
  const double centre = viewY + viewH * 0.5;
  if (InstanceExists(obj::obj_score_board)) return centre;
  const Value me = Global(g::computer_name);
  double top = 0, foot = 0;
  bool behind = false;
  With(obj::obj_player, [&] {
    if (!(Self(v::my_id) == me) || IsSet(Self(v::iamdead))) return;
    const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
    if (x + kOverheadHalfWidth > cx - halfW && x - kOverheadHalfWidth < cx + halfW && y + kBodyFoot > centre - halfH &&
        y - kOverheadRise < centre + halfH) {
      behind = true;
      top = y - kOverheadRise;
      foot = y + kBodyFoot;
    }
  });
  if (!behind) return centre;
  const double banner = viewY + kBannerTop + halfH;
  const double crosshairFoot = CrosshairFootUnder(cx, halfW, banner, halfH);
  if (crosshairFoot >= 0) {
    const double underCrosshair = crosshairFoot + kPlayerGap + halfH;
    if (underCrosshair + halfH + kPlayerGap <= top) return underCrosshair;
  }
  if (banner + halfH + kPlayerGap <= top) return banner;
  const double under = foot + kPlayerGap + halfH;
  if (under + halfH <= viewY + viewH - kLowestPlateBottom) return under;
  return centre;
}

}  // namespace

bool CoversCrosshair(const CentrePlate& plate) {
  const double halfW = (plate.right - plate.left) * 0.5, halfH = (plate.bottom - plate.top) * 0.5;
  return plate.shown && CrosshairFootUnder(plate.left + halfW, halfW, plate.top + halfH, halfH) >= 0;
}

CentrePlate CentreTextPlate() {
  CentrePlate plate;
  if (!InstanceExists(obj::obj_game_type_handler)) return plate;
  const Value until = Target(obj::obj_game_type_handler, v::show_text_time);
  if (!(Value(CurrentTime()) < until)) return plate;
  const double cx = (Builtin(bv::view_xview) + Builtin(bv::view_wview) * 0.5).Real();
  const double halfW = Target(obj::obj_game_type_handler, v::text_x).Get().Real() + kCentrePlateMarginX;
  const double halfH = Target(obj::obj_game_type_handler, v::text_y).Get().Real() + kCentrePlateMarginY;
  const double cy = CentreTextY(cx, halfW, halfH);
  return {true, cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

}  // namespace game
