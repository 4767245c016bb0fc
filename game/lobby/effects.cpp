// Two small pieces of the lobby's look: the ring that flares over each
// countdown number, and the backdrop behind the match set-up screen with the
// form's panel.
#include "game/common/resources.h"
#include "game/lobby/scripts.h"

namespace game {

namespace {

// The veils' opacities are single-precision values.
constexpr double kLobbyVeil = static_cast<float>(0.92);
constexpr double kMenuVeil = static_cast<float>(0.7);

void Veil(double alpha) {
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, alpha);
  Call(bi::draw_rectangle, Builtin(bv::view_xview), Builtin(bv::view_yview), Builtin(bv::view_wview),
       Builtin(bv::view_hview), 0);
  Call(bi::draw_set_alpha, 1);
}

}  // namespace

GAME_EVENT(obj_count_flare_Create_0) {
  Self(v::alpha) = 0.7;
  Self(v::size) = 2.1;
  Self(v::alpha_deduct) = 0.03;
  Self(v::size_increase) = 0.02;
}

GAME_EVENT(obj_count_flare_Draw_0) {
  Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), 0, Builtin(bv::x), Builtin(bv::y), Self(v::size), Self(v::size),
       0, kWhite, Self(v::alpha));
  Self(v::size) = Self(v::size).Get().Real() + Self(v::size_increase).Get().Real();
  Self(v::alpha) = Self(v::alpha).Get().Real() - Self(v::alpha_deduct).Get().Real();
  if (Self(v::alpha).Get().Real() <= kTolerance) InstanceDestroy();
}

GAME_EVENT(obj_backdrop_Draw_0) {
  if (InstanceExists(obj::obj_lobby)) {
    Veil(kLobbyVeil);
  } else {
    Call(bi::draw_background_stretched, bg::bg_menu, Builtin(bv::view_xview), Builtin(bv::view_yview),
         Builtin(bv::view_wview), Builtin(bv::view_hview));
    Veil(kMenuVeil);
  }
  if (!InstanceExists(Self(v::parent))) {
    InstanceDestroy();
    return;
  }
  // The form's panel is opaque and lies between the veil and the form's
  // widgets (drawn next, one depth above), so nothing of the lobby or the
  // menu behind shows through the fields. It reaches 18 pixels left of the
  // captions' column (x 30) and as far right of the selectors' right arrows
  // (x 988), so that its frame never touches a caption or an arrow.
  constexpr double kPanelLeft = 12, kPanelTop = 40;
  Call(bi::draw_background, bg::bg_server_setup, kPanelLeft, kPanelTop);
}

}  // namespace game
