// What the phase machine shows over the map: during the warm-up the game's
// name and message from the set-up, centred near the top; in every phase the
// status line (waiting, warm-up count or play clock) at the top right, with
// the clock sprites during play and after the end; and the game type's name
// in the corner.
#include <algorithm>
#include <cmath>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

constexpr double kStatusMaxWidth = 188;
constexpr double kStatusBelowCaption = 5;
constexpr double kMessageColour = 16711680;
constexpr double kOutline = 0;
// The plate behind the clock corner: the clock, the status line and the game
// type's caption read on it over any sky.
constexpr double kPlateColour = 0xE1F8FF;  // cream, #fff8e1
constexpr double kPlateEdge = 0x1D82B7;    // gold-brown, #b7821d
constexpr double kPlateAlpha = 0.9;
constexpr double kPlateWidth = 222;
constexpr double kPlateHeight = 64;

Value Width(const Value& text) { return Call(bi::string_width, text); }
bool Whole(v::Instance var) {
  const Value value = Self(var);
  return value.IsNumber() && value.Int() >= 1;
}

// Copies the three piece lists Text_Get_Lists leaves in the globals.
void KeepPieces(v::Instance texts, v::Instance colours, v::Instance widths) {
  Call(bi::ds_list_copy, Self(texts), Global(g::cl_text_list));
  Call(bi::ds_list_copy, Self(colours), Global(g::cl_tcol_list));
  Call(bi::ds_list_copy, Self(widths), Global(g::cl_width_list));
}

void LayOutTitle() {
  const Value name = Target(obj::obj_init_level, v::game_name);
  const Value message = Target(obj::obj_init_level, v::game_message);
  const Value viewWidth = Builtin(bv::view_wview);
  Self(v::game_message_reduce) = 1;
  Self(v::game_name_stripped) = Text_Get_Lists_Strip({name});
  Self(v::game_message_stripped) = Text_Get_Lists_Strip({message});
  Call(bi::draw_set_font, font::fnt_possession);
  const Value messageWidth = Width(Self(v::game_message_stripped));
  if (messageWidth > viewWidth - 20) Self(v::game_message_reduce) = (viewWidth - 20) / messageWidth;
  Self(v::game_msg_spacing) = messageWidth * Self(v::game_message_reduce);
  Call(bi::draw_set_font, font::fnt_possession_mask);
  Self(v::game_name_spacing) = Width(Self(v::game_name_stripped));
  Text_Get_Lists({name, font::fnt_possession_mask});
  KeepPieces(v::game_name_list, v::game_name_col_list, v::game_name_space_list);
  Text_Get_Lists({message, font::fnt_possession});
  KeepPieces(v::game_msg_list, v::game_msg_col_list, v::game_msg_space_list);
  const Value widths = Self(v::game_msg_space_list);
  for (int32_t i = 0; i < ListSize(widths).Int(); ++i) {
    const Value w = ListGet(widths, i);
    if (w > 0) ListSet(widths, i, w * Self(v::game_message_reduce));
  }
  Self(v::virgin) = 0;
}

// The match start's plates: a translucent fill with a gold-brown edge.
void DrawPlate(double x1, double y1, double x2, double y2) {
  Call(bi::draw_set_alpha, kPlateAlpha);
  Call(bi::draw_set_colour, kPlateColour);
  Call(bi::draw_rectangle, x1, y1, x2, y2, 0);
  Call(bi::draw_set_alpha, 1);
  Call(bi::draw_set_colour, kPlateEdge);
  Call(bi::draw_rectangle, x1, y1, x2, y2, 1);
}

// The game's name and message come from the set-up and stand on whatever
// scene the map shows at the top, so each line sits on a plate of the clock
// corner's cream: their brown and blue read on it over sky and snow alike.
constexpr double kTitlePlateMarginX = 10;
constexpr double kTitlePlateMarginY = 3;

void DrawTitlePlate(double centre, double y, double textWidth, const Value& text, int32_t font) {
  if (!(textWidth > 0)) return;
  Call(bi::draw_set_font, font);
  const double x1 = centre - textWidth * 0.5 - kTitlePlateMarginX, x2 = centre + textWidth * 0.5 + kTitlePlateMarginX;
  const double y1 = y - kTitlePlateMarginY, y2 = y + Call(bi::string_height, text).Real() + kTitlePlateMarginY;
  DrawPlate(x1, y1, x2, y2);
}

void DrawTitle(const Value& left, const Value& top, const Value& width) {
  const double centre = (left + width * 0.5).Real();
  DrawTitlePlate(centre, (top + 80).Real(), Self(v::game_name_spacing).Real(), Self(v::game_name_stripped),
                 font::fnt_possession_mask);
  DrawTitlePlate(centre, (top + 160).Real(), Self(v::game_msg_spacing).Real(), Self(v::game_message_stripped),
                 font::fnt_possession);
  Value offset = 0;
  const Value nameX = left + width * 0.5 - Self(v::game_name_spacing) * 0.5;
  for (int32_t i = 0; i < ListSize(Self(v::game_name_list)).Int(); ++i) {
    Value colour = ListGet(Self(v::game_name_col_list), i);
    if (colour == -1) colour = Self(v::text_colour);
    draw_text_outline({nameX + offset, top + 80, ListGet(Self(v::game_name_list), i), font::fnt_possession_mask, colour,
                       kOutline, 1});
    offset = offset + ListGet(Self(v::game_name_space_list), i);
  }
  Call(bi::draw_set_font, font::fnt_possession);
  offset = 0;
  const Value reduce = Self(v::game_message_reduce);
  for (int32_t i = 0; i < ListSize(Self(v::game_msg_list)).Int(); ++i) {
    Value colour = ListGet(Self(v::game_msg_col_list), i);
    if (colour == -1) colour = kMessageColour;
    const Value piece = ListGet(Self(v::game_msg_list), i);
    Self(v::msg_x) = left + width * 0.5 - Self(v::game_msg_spacing) * 0.5 + offset;
    Self(v::msg_y) = top + 160;
    const Value x = Self(v::msg_x), y = Self(v::msg_y);
    Call(bi::draw_set_colour, kOutline);
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      Call(bi::draw_text_transformed, x + dx, y + dy, piece, reduce, 1, 0);
    }
    Call(bi::draw_set_colour, colour);
    Call(bi::draw_text_transformed, x, y, piece, reduce, 1, 0);
    offset = offset + ListGet(Self(v::game_msg_space_list), i);
  }
}

// The plate reaches left past the game type's caption however long it is.
// It is a tab in the view's corner: its top and right edges lie one pixel
// past the view's, so it is framed on the two sides that meet the scene
// only, and the caption, which ends 3 pixels short of the view's right edge
// and starts 2 below its top, has no frame line hard against its letters.
void DrawCornerPlate(const Value& left, const Value& right, const Value& top) {
  const double x2 = right.Real(), y1 = top.Real() - 1, y2 = top.Real() + kPlateHeight;
  const double x1 = std::min(x2 - 1 - kPlateWidth, left.Real() + Self(v::gt_w).Real() - 6);
  DrawPlate(x1, y1, x2, y2);
}

}  // namespace

GAME_EVENT(obj_game_state_Draw_0) {
  if (IsSet(Self(v::virgin))) LayOutTitle();
  const Value left = Builtin(bv::view_xview), top = Builtin(bv::view_yview), width = Builtin(bv::view_wview);
  const Value right = left + width;
  if (IsSet(Self(v::doing_warmup))) DrawTitle(left, top, width);
  DrawCornerPlate(left, right, top);

  Call(bi::draw_set_font, font::fnt_game_state);
  if (IsSet(Self(v::end_of_game))) Self(v::text) = "00:00";
  Self(v::text_perc) = 1;
  const bool counting = Whole(v::startup_routine) || (Whole(v::doing_warmup) && !IsSet(Self(v::end_of_game)));
  if (counting) {
    Self(v::txt_wdt) = Width(Self(v::text));
    if (Self(v::txt_wdt) > kStatusMaxWidth) Self(v::text_perc) = kStatusMaxWidth / Self(v::txt_wdt);
  } else {
    Call(bi::draw_sprite, spr::spr_clock, 0, right - 140, top + 39);
    Value minutes = Self(v::gameplay_max_ms) - CurrentTime();
    minutes = minutes > 0 ? Value(std::ceil(minutes.Real() / 60000)) : Value(0);
    Call(bi::draw_sprite, spr::spr_semi, minutes, right - 140, top + 39);
  }
  Value x = right - 208;
  if (IsSet(Self(v::doing_warmup))) {
    x = right - 180;
  } else if (Whole(v::doing_gameplay) || Whole(v::end_of_game)) {
    x = right - 97;
  } else if (IsSet(Self(v::startup_routine))) {
    x = right - 215;
  }
  Self(v::status_x) = x;
  // The status line stands a step below its place under the game type's
  // caption: at 16 below the view's top the tall letters of "Starts in"
  // and the clock's digits, outlined, met the caption's foot.
  Self(v::status_y) = top + 16 + kStatusBelowCaption;
  const Value y = Self(v::status_y), scale = Self(v::text_perc), text = Self(v::text);
  Call(bi::draw_set_colour, kOutline);
  for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    Call(bi::draw_text_transformed, x + dx, y + dy, text, scale, 1, 0);
  }
  Call(bi::draw_set_colour, Self(v::text_colour));
  Call(bi::draw_text_transformed, x, y, text, scale, 1, 0);
  Call(bi::draw_set_font, font::fnt_dimbo_small);
  Call(bi::draw_text, left + Self(v::gt_w), top + 2, Self(v::gt_n));
}

}  // namespace game
