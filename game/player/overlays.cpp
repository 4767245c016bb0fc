// What the player's Draw shows besides the body: the name tag built on the
// first draw, the avatar picture and its loading indicator, the life bar,
// the floating bauble seconds, the carried game-mode items, the speech bubble
// and the local player's hit flash.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "game/combat/scripts.h"
#include "game/common/game_types.h"
#include "game/common/lists.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player/draw.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game::player {

namespace {


constexpr double kLifeBarWidth = 82;
constexpr double kLifeBarHeight = 8;
// The life bar's top stands this far above the origin.
constexpr double kLifeBarRise = 130;
// The avatar's 32 by 32 frame (its picture, or the loading indicator while
// the picture is looked up) stands this far left of and above the origin.
constexpr double kFrameLeft = 87;
constexpr double kFrameTop = 151;
constexpr double kFrameSize = 32;

double Real(v::Instance var) { return Self(var).Real(); }
double X() { return Builtin(bv::x).Real(); }
double Y() { return Builtin(bv::y).Real(); }
bool IsLocal() { return TolEqual(Real(v::my_id), Real(v::icomputername)); }

bool TeamGame() {
  const Value type = Target(obj::obj_init_level, v::game_type);
  return game_type::IsTeam(type);
}

bool PictureExists(const Value& background) {
  return AboveEps(background.Real() + 1) && IsSet(Call(bi::background_exists, background));
}

void Turkey() {
  if (!IsSet(Self(v::turkey_blinking))) Self(v::blink) = std::floor(Random(20));
  if (TolEqual(Real(v::blink), 0)) {
    Self(v::blink) = -1;
    Self(v::turkey_blinking) = 1;
    Self(v::turkey_blink_dir) = 1;
    Self(v::turkey_image) = 0;
  }
  if (IsSet(Self(v::turkey_blinking))) {
    if (TolEqual(Real(v::turkey_blink_dir), 1)) {
      if (Real(v::turkey_image) - 5 < -MathEpsilon) {
        Self(v::turkey_image) = Real(v::turkey_image) + 1;
      } else {
        Self(v::turkey_blink_dir) = 0;
      }
    } else if (AboveEps(Real(v::turkey_image))) {
      Self(v::turkey_image) = Real(v::turkey_image) - 1;
    } else {
      Self(v::turkey_blinking) = 0;
      Self(v::turkey_image) = 0;
    }
  }
  const double facing = Real(v::player_sprite_facing);
  Call(bi::draw_sprite_ext, spr::spr_turkey, Self(v::turkey_image), Self(v::bx2), Self(v::by2), facing * 1.2, 1.2,
       -Real(v::head_angle), kWhite, 1);
}

void Bauble() {
  Self(v::bbx) = Self(v::body_x);
  Self(v::bby) = Real(v::body_y) - 170;
  Self(v::bauble_time_max) = Target(obj::obj_game_type_handler, v::bauble_time_max);
  Self(v::bauble_angle_offset) = 25;
  const double bbx = Real(v::bbx), bby = Real(v::bby);
  Call(bi::draw_sprite_ext, spr::spr_bauble, 0, bbx, bby, 1, 1, -25, kWhite, 1);
  Call(bi::draw_set_colour, 0);
  Self(v::fuse_base_x) = bbx + 30;
  Self(v::fuse_base_y) = bby - 14;
  Self(v::fuse_base_x2) = bbx + 67;
  Self(v::fuse_base_y2) = bby + 6;
  const double time = Real(v::bauble_time), max = Real(v::bauble_time_max);
  const double offset = Real(v::bauble_angle_offset);
  double f = 1;
  if (time - max * 0.5 < -MathEpsilon) f = time / max * 2;
  Draw_Semi_Circle_Sprite({Self(v::fuse_base_x), Self(v::fuse_base_y), 22, offset, 188, f * 180, 1});
  if (AboveEps(time - max * 0.5)) {
    const double g = 1 - (time / max * 2 - 1);
    Draw_Semi_Circle_Sprite({Self(v::fuse_base_x2), Self(v::fuse_base_y2), 22, offset, g * 180 + 8, 188, -1});
  }
  if (Self(v::fuse_spark_on).Get() > Self(v::fuse_spark_max).Get()) {
    Self(v::fuse_spark_on) = 0;
  } else {
    Self(v::fuse_spark_on) = Real(v::fuse_spark_on) + 1;
  }
  Call(bi::draw_sprite, spr::spr_fuse_spark, Self(v::fuse_spark_on), Self(v::_flame_x), Self(v::_flame_y));
  Call(bi::draw_set_font, font::fnt_bomb_countdown);
  const Value countdown = Call(bi::string, Self(v::bauble_time));
  draw_text_outline({bbx - 12, bby - 17, countdown, font::fnt_bomb_countdown, 0, kWhite, 1});
}

}  // namespace

void FirstDrawSetup() {
  Call(bi::draw_set_font, font::fnt_name_tag);
  if (!IsSet(Self(v::test_mode))) {
    const Value me = Self(v::my_id);
    Self(v::display_name) = Get_Client_Player_Name_From_Name({me});
    // A number the registry does not list has no colour: such a player is
    // drawn black rather than with a colour that is no number.
    const Value colour = Get_Colour_From_Comp_Name({me});
    Self(v::display_colour) = colour.IsNumber() ? colour : Value(0);
    Text_Get_Lists({Self(v::display_name), font::fnt_name_tag});
    Call(bi::ds_list_copy, Self(v::display_name_list), Global(g::cl_text_list));
    Call(bi::ds_list_copy, Self(v::display_name_col), Global(g::cl_tcol_list));
    Call(bi::ds_list_copy, Self(v::display_name_space), Global(g::cl_width_list));
    double width = 0;
    const int32_t runs = Call(bi::ds_list_size, Self(v::display_name_space)).Int();
    for (int32_t i = 0; i < runs; ++i) width += Call(bi::ds_list_find_value, Self(v::display_name_space), i).Real();
    Self(v::display_name_width) = width;
    Self(v::team) = Get_Team_From_Comp_Name({me});
    if (IsSet(Self(v::first_time_round))) {
      Self(v::first_time_round) = 0;
      // The host announces its own player's arrival on the console and on
      // screen; that text belongs to the HUD, which adds it when it lands.
    }
    Self(v::my_cl_pos) = Get_Client_Position_From_Name({me});
  }
  Self(v::virgin) = 0;
}

namespace {

// The avatar of the player whose event runs, once the download pump has
// loaded it into the registry; -1 while there is none.
Value LoadedAvatar() {
  const Value row = Get_Client_Position_From_Name({Self(v::my_id)});
  if (!(row >= 0) || !IsSet(ListGet(Global(g::cl_avatar_loaded), row))) return -1;
  const Value picture = ListGet(Global(g::cl_avatar_img), row);
  return PictureExists(picture) ? picture : Value(-1);
}

// What the download pump knows of the avatar of the player whose event runs.
enum class AvatarState {
  kAwaited,  // not looked for yet, the site's first answer not in, or a download under way
  kMissing,  // still served, but the site answered without it, or did not answer, or the own file is absent
  kGivenUp,  // the pump is done with the player and has no avatar for it
};

// The own avatar is only ever read from the save area, at the pump's first
// pass: once that pass has found no file, none comes. Another player's
// avatar is awaited until the site's answer to the first existence query:
// the pump asks again on each pass, but a file that was not there (or a site
// that did not answer) then shows the look of a player without an avatar
// rather than a loading indicator that turns until the pump gives up; a
// confirmed file is awaited while it downloads.
AvatarState AvatarPumpState() {
  const Value me = Self(v::my_id);
  const Value row = Get_Client_Position_From_Name({me});
  if (!(row >= 0)) return AvatarState::kMissing;  // not in the registry yet
  const bool served = ListFind(Global(g::cl_avatars_discover), me) >= 0;
  if (!served) return IsSet(ListGet(Global(g::cl_avatar_loaded), row)) ? AvatarState::kAwaited : AvatarState::kGivenUp;
  const double tries = ListGet(Global(g::cl_avatar_tries), row).Real();
  if (tries < 1) return AvatarState::kAwaited;
  if (me == Global(g::computer_name)) return AvatarState::kMissing;
  const Value exists = ListGet(Global(g::cl_avatar_exists), row);
  if (IsSet(ListGet(Global(g::cl_avatar_downloaded), row)) || exists == -2) return AvatarState::kAwaited;
  return tries < 2 && exists >= 0 ? AvatarState::kAwaited : AvatarState::kMissing;
}

}  // namespace

void AvatarLookup() {
  // A picture the pump has loaded is taken in the frame it is there, and a
  // player the pump has given up on is given up on too; the timed tries
  // bound the look-up when neither happens.
  // The pump's state is read once: nothing below changes it.
  const AvatarState pump = IsSet(Self(v::local_image_find)) ? AvatarPumpState() : AvatarState::kMissing;
  if (IsSet(Self(v::local_image_find))) {
    const Value picture = LoadedAvatar();
    if (picture >= 0) {
      Self(v::local_image) = picture;
      Self(v::local_image_find) = 0;
    } else if (pump == AvatarState::kGivenUp) {
      Self(v::local_image_find) = 0;
    }
  }
  if (IsSet(Self(v::local_image_find)) &&
      Value(CurrentTime()) > Value(Real(v::local_image_time) + Real(v::local_image_time_max))) {
    Self(v::local_image_time) = CurrentTime();
    if (Self(v::local_image_tries).Get() >= Self(v::local_image_tries_max).Get()) {
      Self(v::local_image_find) = 0;
    } else {
      Self(v::local_image_tries) = Real(v::local_image_tries) + 1;
      Self(v::my_cl_pos) = Get_Client_Position_From_Name({Self(v::my_id)});
      const Value row = Self(v::my_cl_pos);
      if (IsSet(Call(bi::ds_list_find_value, Global(g::cl_avatar_loaded), row))) {
        const Value picture = Call(bi::ds_list_find_value, Global(g::cl_avatar_img), row);
        if (PictureExists(picture)) {
          Self(v::local_image) = picture;
          Self(v::local_image_find) = 0;
        }
      }
    }
  }
  if (!IsSet(Self(v::local_image_find))) return;
  Self(v::local_image_loading_angle) = Real(v::local_image_loading_angle) - Real(v::local_image_loading_angle_step);
  if (BelowNegEps(Real(v::local_image_loading_angle))) {
    Self(v::local_image_loading_angle) = Real(v::local_image_loading_angle) + 360;
  }
  if (IsSet(Self(v::iamdead)) || pump != AvatarState::kAwaited) return;
  Call(bi::draw_sprite, spr::spr_img_loading, 1, X() - 71, Y() - 135);
  Call(bi::draw_sprite_ext, spr::spr_img_loading, 0, X() - 71, Y() - 135, 1, 1, Self(v::local_image_loading_angle),
       kWhite, 1);
  Call(bi::draw_background, bg::bg_image_shadow, X() - kFrameLeft, Y() - kFrameTop);
}

void BaubleSecondsText() {
  if (IsSet(Self(v::bauble_plus_seconds_init))) {
    if (AboveEps(Real(v::bauble_plus_seconds))) {
      Self(v::bauble_plus_seconds_x) = 0;
      Self(v::bauble_plus_seconds_y) = 0;
      Self(v::bauble_plus_seconds_alpha) = 1;
      Self(v::bauble_plus_seconds_show) = 1;
      Self(v::bauble_plus_seconds_text) = Value("+") + Call(bi::string, Self(v::bauble_plus_seconds));
    }
    Self(v::bauble_plus_seconds_init) = 0;
  }
  if (!IsSet(Self(v::bauble_plus_seconds_show))) return;
  Self(v::bauble_plus_seconds_alpha) = Real(v::bauble_plus_seconds_alpha) - Real(v::bauble_plus_seconds_alpha_reduce);
  if (!AboveEps(Real(v::bauble_plus_seconds_alpha))) {
    Self(v::bauble_plus_seconds_show) = 0;
    return;
  }
  Self(v::bauble_plus_seconds_y) = Real(v::bauble_plus_seconds_y) - Real(v::bauble_plus_seconds_speed);
  Self(v::bauble_plus_seconds_x) = Real(v::bauble_plus_seconds_x) + Real(v::bauble_plus_seconds_speed_x);
  draw_text_outline({Real(v::body_x) + 40 + Real(v::bauble_plus_seconds_x),
                     Real(v::body_y) - 80 + Real(v::bauble_plus_seconds_y), Self(v::bauble_plus_seconds_text),
                     font::fnt_description_large, kYellow, 0, Self(v::bauble_plus_seconds_alpha)});
}

// The name label stands this far above the player's origin, one label's
// height tall.
constexpr double kLabelRise = 150;
constexpr double kLabelHeight = 16;
// Each run of the name stands on a plate (see hud::res::kLightPlate), so the
// label reads over the snow, the sky and the players alike. The plate is
// opaque, as the centre text's light plate: the item a player carries up by
// his head (the turkey, the bauble, the pie) lies under the label and shows
// nothing of itself between its letters.
constexpr double kLabelPlateMargin = 2;
constexpr double kLabelPlateAlpha = 1.0;

// The label's left and right edge in the room, of the player whose event
// runs; none before its first draw has measured the name.
struct LabelSpan {
  bool known;
  double left, right, top;
};

LabelSpan Label() {
  const Value width = Self(v::display_name_width).Get(), body = Self(v::body_x).Get();
  if (!width.IsNumber() || !body.IsNumber()) return {false, 0, 0, 0};
  const double left = body.Real() - width.Real() * 0.5;
  return {true, left, left + width.Real(), Y() - kLabelRise};
}

// How far below the label's top its plate reaches, in the label's font.
double PlateDepth() { return Call(bi::string_height, "H").Real() + kLabelPlateMargin; }

// Whether the avatar's frame of the player whose event runs is drawn this
// frame: the loading indicator while the picture is looked up, the picture
// once it is there; neither for a dead player or in the menu's preview.
bool AvatarFrameShown() {
  if (IsSet(Self(v::test_mode)) || IsSet(Self(v::iamdead))) return false;
  return (IsSet(Self(v::local_image_find)) && AvatarPumpState() == AvatarState::kAwaited) ||
         PictureExists(Self(v::local_image));
}

// Players standing together would draw their name labels over each other:
// a label that overlaps the label of a player with a lower instance id
// stands one label's height higher for each such label, so every label of
// the group reads. A label that then lies under another player's avatar
// frame, which that player may draw after it, rises until it clears the
// frame's top, so no neighbour's frame hides the name.
double LabelLift() {
  const LabelSpan mine = Label();
  if (!mine.known) return 0;
  const double me = Builtin(bv::id).Real();
  int under = 0;
  struct Frame {
    double left, top;
  };
  std::vector<Frame> frames;
  With(obj::obj_player, [&] {
    const double id = Builtin(bv::id).Real();
    if (TolEqual(id, me)) return;
    if (AvatarFrameShown()) frames.push_back({X() - kFrameLeft, Y() - kFrameTop});
    if (!(id < me)) return;
    const LabelSpan other = Label();
    if (other.known && other.left < mine.right && mine.left < other.right &&
        std::abs(other.top - mine.top) < kLabelHeight) {
      ++under;
    }
  });
  // The label's plate reaches a margin past the text on either side, one
  // pixel above it and PlateDepth() below its top (rows inclusive).
  const double left = mine.left - kLabelPlateMargin, right = mine.right + kLabelPlateMargin;
  const double depth = PlateDepth();
  double top = mine.top - under * kLabelHeight;
  // A label that meets a frame moves so that its plate ends a pixel row
  // above the frame's top; it only ever moves up, so past each frame once.
  for (std::size_t pass = 0; pass <= frames.size(); ++pass) {
    bool moved = false;
    for (const Frame& frame : frames) {
      if (frame.left < right && left < frame.left + kFrameSize && top - 1 < frame.top + kFrameSize &&
          frame.top <= top + depth) {
        top = frame.top - depth - 2;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return mine.top - top;
}

void AvatarAndLifeBar() {
  const Value picture = Self(v::local_image);
  if (PictureExists(picture)) {
    if (Real(v::local_image_alpha) - 1 < -MathEpsilon) {
      Self(v::local_image_alpha) = Real(v::local_image_alpha) + Real(v::local_image_alpha_step);
    }
    const Value alpha = Self(v::local_image_alpha);
    Call(bi::draw_background_stretched_ext, picture, X() - kFrameLeft, Y() - kFrameTop, kFrameSize, kFrameSize, kWhite,
         alpha);
    Call(bi::draw_background_ext, bg::bg_image_shadow, X() - kFrameLeft, Y() - kFrameTop, 1, 1, 0, kWhite, alpha);
  }
  if (Real(v::life) < MathEpsilon) Self(v::life) = 0;
  const double share = Real(v::life) / 100;
  Call(bi::draw_sprite_ext, spr::spr_life_bar_shadow, 0, X() - 41, Y() - kLifeBarRise, share, 1, 0, kWhite, share);
  const double width = share * kLifeBarWidth;
  if (TeamGame()) {
    const double team = Real(v::team);
    if (TolEqual(team, 0) || TolEqual(team, 1)) {
      const Value colour = TolEqual(team, 0) ? Self(v::icolgreen) : Self(v::icolred);
      Call(bi::draw_sprite_part_ext, spr::spr_life_bar_team, 0, 0, 0, width, kLifeBarHeight, X() - 40,
           Y() - kLifeBarRise, 1, 1, colour, 1);
    }
  } else {
    Call(bi::draw_sprite_part, spr::spr_life_bar, 0, 0, 0, width, kLifeBarHeight, X() - 40, Y() - kLifeBarRise);
  }
}

void NameLabel() {
  Call(bi::draw_set_font, font::fnt_name_tag);
  const double lift = LabelLift();
  const double labelY = Y() - kLabelRise - lift;
  const double labelX = Real(v::body_x) - Real(v::display_name_width) * 0.5;
  const int32_t runs = Call(bi::ds_list_size, Self(v::display_name_list)).Int();
  const auto colourOf = [&](int32_t i) {
    const Value colour = Call(bi::ds_list_find_value, Self(v::display_name_col), i);
    return TolEqual(colour.Real(), -1) ? 0 : colour.Int();
  };
  // The plates first, one behind each run of the name in the plate its
  // colour reads on, then the runs over them.
  double plateBottom = labelY + PlateDepth();
  // At its own height the label's plates reach down to the life bar's top
  // row, so the muzzle of a gun raised straight up shows in no gap between
  // the name and the bar.
  if (!(lift > 0)) plateBottom = std::max(plateBottom, Y() - kLifeBarRise - 1);
  double offset = 0;
  Call(bi::draw_set_alpha, kLabelPlateAlpha);
  for (int32_t i = 0; i < runs; ++i) {
    const double width = Call(bi::ds_list_find_value, Self(v::display_name_space), i).Real();
    const double left = labelX + offset - (i == 0 ? kLabelPlateMargin : 0);
    const double right = labelX + offset + width + (i == runs - 1 ? kLabelPlateMargin : 0);
    const int32_t colour = colourOf(i);
    Call(bi::draw_set_colour,
         hud::res::Luminance(colour) < hud::res::kDarkLuminance ? hud::res::kLightPlate : hud::res::kDeepPlate);
    Call(bi::draw_rectangle, left, labelY - 1, right - 1, plateBottom, 0);
    offset += width;
  }
  Call(bi::draw_set_alpha, 1);
  offset = 0;
  for (int32_t i = 0; i < runs; ++i) {
    Call(bi::draw_set_colour, colourOf(i));
    Call(bi::draw_text, labelX + offset, labelY, Call(bi::ds_list_find_value, Self(v::display_name_list), i));
    offset += Call(bi::ds_list_find_value, Self(v::display_name_space), i).Real();
  }
}

void CarriedItems() {
  if (IsSet(Self(v::has_turkey))) Turkey();
  if (IsSet(Self(v::has_bauble))) Bauble();
  if (IsSet(Self(v::has_pie))) {
    Call(bi::draw_sprite_ext, spr::spr_mince_pie, 0, Self(v::body_x), Real(v::body_y) - 190, 1.2, 1.2, 0, kWhite, 1);
  }
}

void SpeechBubble() {
  if (!IsSet(Self(v::iamtalking))) return;
  Self(v::talking_sprite_on) = Real(v::talking_sprite_on) + 1;
  if (Self(v::talking_sprite_on).Get() >= Self(v::talking_sprite_max).Get()) Self(v::talking_sprite_on) = 0;
  Call(bi::draw_sprite, spr::spr_speech_bubble, Self(v::talking_sprite_on), Self(v::body_x), Real(v::body_y) - 147);
}

void HitFlash() {
  if (!AboveEps(Real(v::hit_alpha)) || !IsLocal()) return;
  Call(bi::draw_sprite_stretched_ext, spr::spr_hit_screen, 0, BuiltinAt(bv::view_xview, 0),
       BuiltinAt(bv::view_yview, 0), BuiltinAt(bv::view_wview, 0), BuiltinAt(bv::view_hview, 0), kWhite,
       Self(v::hit_alpha));
}

}  // namespace game::player
