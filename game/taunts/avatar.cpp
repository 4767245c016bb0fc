// The avatar screen (obj_avatar_edit): shows the player's 64 x 64 avatar
// and, on a click on it, imports a GIF, JPEG or PNG picked in the open-file
// dialog: the picture is scaled to cover the square (the overhang cut off
// evenly), composed over black and stored as "image.avt", the raw 64 x 64
// surface memory (blue, green, red, alpha a pixel, rows from the top).
#include <algorithm>
#include <cmath>

#include "game/common/resources.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr const char* kAvatarFile = "image.avt";
constexpr const char* kAvatarPng = "avatar.png";
constexpr const char* kPictureFilter =
    "gif, jpg/jpeg or png image file|*.gif;*.jpg;*.jpeg;*.png|gif image file|*.gif|jpg/jpeg image file|*.jpg;*.jpeg|"
    "png image file|*.png";
constexpr int kSide = 64;
constexpr int kAvatarBytes = kSide * kSide * 4;
constexpr int kFixedBuffer = 0;

bool BackgroundLives(const Value& background) {
  return background > -1 && IsSet(Call(bi::background_exists, background));
}

// A 64 x 64 background from a surface, without removal or smoothing.
Value BackgroundOf(const Value& surface) {
  return Call(bi::background_create_from_surface, surface, 0, 0, kSide, kSide, 0, 0);
}

// The stored avatar, shown at once; its PNG copy is refreshed. A file of
// another size is not an avatar: the placeholder stays.
void LoadStoredAvatar() {
  if (!IsSet(Call(bi::file_exists, kAvatarFile))) return;
  const Value buffer = Call(bi::buffer_load, kAvatarFile);
  if (!(buffer >= 0)) return;
  if (Call(bi::buffer_get_size, buffer) == kAvatarBytes) {
    const Value surface = Call(bi::surface_create, kSide, kSide);
    Call(bi::buffer_set_surface, buffer, surface, 0, 0, 0);
    Self(v::user_avatar) = BackgroundOf(surface);
    Call(bi::background_save, Self(v::user_avatar), kAvatarPng);
    Call(bi::surface_free, surface);
    if (BackgroundLives(Self(v::user_avatar))) Self(v::show_default_avatar) = 0;
  }
  Call(bi::buffer_delete, buffer);
}

void FirstDraw() {
  Self(v::show_default_avatar) = 1;
  Self(v::user_avatar) = -1;
  LoadStoredAvatar();
  const double viewW = BuiltinAt(bv::view_wview, 0).Real();
  Self(v::line_x) = viewW / 2 - Call(bi::background_get_width, bg::bg_line_fade).Real() / 2;
  Self(v::avatar_x) = viewW / 2 - Call(bi::background_get_width, bg::bg_avatar_default).Real() / 2;
  Self(v::avatar_y) = Builtin(bv::y).Real() + 50;
  Self(v::avatar_width) = kSide;
  Self(v::avatar_height) = kSide;
  Self(v::colRed) = kInterfaceRed;
  Self(v::pulsate) = 0;
  Self(v::pulse_dir) = 1;
  Self(v::pulse_alpha) = 0;
  Self(v::pulse_step) = 0.01;
  Self(v::pulse_alpha_max) = 0.1;
  Self(v::virgin) = 0;
}

// The picked file, or undefined when the dialog was cancelled or the file is
// not a picture that exists.
Value PickPicture() {
  const Value name = Call(bi::string, Call(bi::get_open_filename, kPictureFilter, ""));
  if (name == Value("")) return Value();
  const Value extension = Call(bi::string_lower, File_Get_Extension({name}));
  if (extension != Value("gif") && extension != Value("jpg") && extension != Value("jpeg") && extension != Value("png"))
    return Value();
  if (!IsSet(Call(bi::file_exists, name))) return Value();
  return name;
}

void Import() {
  const Value file = PickPicture();
  if (file.IsUndefined()) return;
  const Value sprite = Call(bi::sprite_add, file, 0, 0, 0, 0, 0);
  if (!(sprite >= 0) || !IsSet(Call(bi::sprite_exists, sprite))) return;
  const double w = Call(bi::sprite_get_width, sprite).Real(), h = Call(bi::sprite_get_height, sprite).Real();
  // A file that does not decode leaves an empty sprite: no picture, and the
  // stored avatar stays.
  if (!(Call(bi::sprite_get_number, sprite) >= 1) || !(w >= 1 && h >= 1)) {
    Call(bi::sprite_delete, sprite);
    return;
  }
  double tw = kSide, th = kSide;
  if (w > 0 && h > 0 && (std::abs(w - kSide) > 1e-10 || std::abs(h - kSide) > 1e-10)) {
    const double s = std::max(kSide / w, kSide / h);
    tw = w * s;
    th = h * s;
  }
  const Value surface = Call(bi::surface_create, kSide, kSide);
  Call(bi::surface_set_target, surface);
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_rectangle, -1, -1, kSide + 1, kSide + 1, 0);
  Call(bi::draw_sprite_stretched_ext, sprite, 0, kSide / 2.0 - tw / 2, kSide / 2.0 - th / 2, tw, th, kWhite, 1);
  Call(bi::surface_reset_target);

  if (Self(v::user_avatar) > -1 && BackgroundLives(Self(v::user_avatar)))
    Call(bi::background_delete, Self(v::user_avatar));
  Self(v::user_avatar) = BackgroundOf(surface);
  Self(v::show_default_avatar) = 0;

  const Value buffer = Call(bi::buffer_create, kAvatarBytes, kFixedBuffer, 4);
  Call(bi::buffer_get_surface, buffer, surface, 0, 0, 0);
  Call(bi::buffer_save, buffer, kAvatarFile);
  Call(bi::surface_free, surface);
  Call(bi::buffer_delete, buffer);
  Call(bi::sprite_delete, sprite);
}

void Highlight() {
  const Value step = Self(v::pulse_step);
  if (!IsSet(Self(v::pulsate))) {
    Self(v::pulse_dir) = 1;
    Self(v::pulse_alpha) = 0;
    return;
  }
  if (Self(v::pulse_dir) == 1) {
    if (Self(v::pulse_alpha) < Self(v::pulse_alpha_max)) {
      Self(v::pulse_alpha) = Self(v::pulse_alpha) + step;
    } else {
      Self(v::pulse_dir) = 0;
    }
  } else if (Self(v::pulse_alpha) > 0) {
    Self(v::pulse_alpha) = Self(v::pulse_alpha) - step;
  } else {
    Self(v::pulse_dir) = 1;
  }
}

}  // namespace

GAME_EVENT(obj_avatar_edit_Create_0) {
  Self(v::virgin) = 1;
  Self(v::user_avatar) = -1;
}

GAME_EVENT(obj_avatar_edit_Draw_0) {
  if (IsSet(Self(v::virgin))) FirstDraw();
  const Value ax = Self(v::avatar_x), ay = Self(v::avatar_y);
  Call(bi::draw_background, bg::bg_line_fade, Self(v::line_x), Builtin(bv::y));
  if (IsSet(Self(v::show_default_avatar))) {
    Call(bi::draw_background, bg::bg_avatar_default, ax, ay);
  } else if (BackgroundLives(Self(v::user_avatar))) {
    Call(bi::draw_background, Self(v::user_avatar), ax, ay);
  } else {
    Self(v::show_default_avatar) = 1;
  }
  if (IsSet(Mouse_Within({ax, ay, Self(v::avatar_width), Self(v::avatar_height)}))) {
    if (IsSet(Call(bi::mouse_check_button_pressed, 1))) Import();
    Self(v::pulsate) = 1;
  } else {
    Self(v::pulsate) = 0;
  }
  Highlight();
  Call(bi::draw_background_stretched_ext, bg::bg_white, Self(v::avatar_x), Self(v::avatar_y), kSide, kSide, kWhite,
       Self(v::pulse_alpha));
  Call(bi::draw_set_colour, Self(v::colRed));
  Call(bi::draw_rectangle, Self(v::avatar_x), Self(v::avatar_y), Self(v::avatar_x) + Self(v::avatar_width),
       Self(v::avatar_y) + Self(v::avatar_height), 1);
}

GAME_EVENT(obj_avatar_edit_Destroy_0) {
  if (Self(v::user_avatar) > -1 && BackgroundLives(Self(v::user_avatar)))
    Call(bi::background_delete, Self(v::user_avatar));
  Self(v::user_avatar) = -1;
}

}  // namespace game
