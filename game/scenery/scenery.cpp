// The maps' living scenery: falling ice, the ducks on their water, the
// statues with their flags, the torches (gathered by one manager that draws
// them all) and the signpost whose message comes from the game's web site.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/settings.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/scenery/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/widgets.h"

namespace game {

namespace {

constexpr v::Instance kIceLists[] = {v::list_ice_x,       v::list_ice_y,          v::list_ice_h,    v::list_ice_v,
                                     v::list_ice_spin_on, v::list_ice_spin_speed, v::list_ice_image};

double R(v::Instance var) { return Self(var).Real(); }

constexpr char kSignDefault[] = "Velmorant!";
constexpr char kSignPrefix[] = "111-";
// What the sign shows of its message, as a message box shows its text: the
// lines its text area holds and no more characters than this; a longer
// message (a whole web page in reply) ends in an ellipsis.
constexpr size_t kSignChars = 480;

// The sign's page of the site, over https where the site offers it: a site
// given with an http address is asked over https first (Create), and over
// plain http only when that brought no reply at all (Other 62). A site given
// with an https address is only ever asked over https.
std::string SignpostAddress(bool secure) {
  std::string base = Global(g::website).Get().Text();
  if (secure && base.compare(0, 7, "http://") == 0) base = "https://" + base.substr(7);
  return base + Global(g::web_signpost).Get().Text() + "?full=" + "0";
}

// Whether a request went over https to a site given with an http address.
bool AskedOverHttpsInstead(const std::string& url) {
  return url.compare(0, 8, "https://") == 0 && Global(g::website).Get().Text().compare(0, 7, "http://") == 0;
}

// The message as the sign lays it out once: cut to what the area can hold
// before it is wrapped (the wrap measures every word), wrapped to the
// area's width, then cut to the lines of the area's height.
std::string SignText(const Value& message, double width, double height) {
  const double lineHeight = Call(bi::string_height, "M").Real();
  const size_t lines = lineHeight > 0 ? static_cast<size_t>(std::max(1.0, std::floor(height / lineHeight))) : 1;
  const std::string cut = ui::FitToBox(message.Text(), lines, kSignChars);
  const std::string wrapped = Paragraph_Construct({cut, width, font::fnt_dimbo_signpost}).Text();
  return ui::FitToBox(wrapped, lines, kSignChars);
}

}  // namespace

// ---- ice ----

GAME_EVENT(obj_ice_Create_0) {
  for (v::Instance list : kIceLists) Self(list) = ListCreate();
  Self(v::ice_level_timer) = CurrentTime();
  Self(v::ice_level_timer_max) = 3000;
  Self(v::ice_max) = Builtin(bv::room_height).Real() + 50;
  Self(v::sprite_max) = Call(bi::sprite_get_number, spr::spr_ice).Real() - 2;
}

GAME_EVENT(obj_ice_Step_0) {
  if (!(CurrentTime() > R(v::ice_level_timer) + R(v::ice_level_timer_max))) return;
  Self(v::ice_level_timer) = CurrentTime();
  ListAdd(Self(v::list_ice_x),
          std::floor(BuiltinAt(bv::view_xview, 0).Real()) + std::floor(Random(BuiltinAt(bv::view_wview, 0).Real())));
  ListAdd(Self(v::list_ice_y), -50);
  ListAdd(Self(v::list_ice_v), std::floor(Random(24)));
  ListAdd(Self(v::list_ice_h), -std::floor(Random(2)));
  ListAdd(Self(v::list_ice_spin_on), 0);
  ListAdd(Self(v::list_ice_spin_speed), -1 + Random(2));
  ListAdd(Self(v::list_ice_image), std::floor(Random(R(v::sprite_max))) + 2);
}

GAME_EVENT(obj_ice_Draw_0) {
  for (int32_t k = 0; k < ListSize(Self(v::list_ice_x)).Int();) {
    double y = ListGet(Self(v::list_ice_y), k).Real();
    if (y >= R(v::ice_max) - kTolerance) {
      for (v::Instance list : kIceLists) ListDelete(Self(list), k);
      continue;
    }
    double x = ListGet(Self(v::list_ice_x), k).Real();
    double angle = ListGet(Self(v::list_ice_spin_on), k).Real() + ListGet(Self(v::list_ice_spin_speed), k).Real();
    x += ListGet(Self(v::list_ice_h), k).Real();
    y += ListGet(Self(v::list_ice_v), k).Real();
    ListSet(Self(v::list_ice_x), k, x);
    ListSet(Self(v::list_ice_y), k, y);
    ListSet(Self(v::list_ice_spin_on), k, angle);
    for (const Value& frame : {Value(0), ListGet(Self(v::list_ice_image), k), Value(1)}) {
      Call(bi::draw_sprite_ext, spr::spr_ice, frame, x, y, 1, 1, angle, kWhite, 1);
    }
    ++k;
  }
}

// ---- ducks ----

namespace {

// The last duck of the line turning at the left end of its water: the line
// then swims right, all of it clear of the left end a few seconds later.
// Written only when asked for (VELMORANT_LOG_SCENERY=1), as the screen
// gallery does to take its menu pictures clear of the ducks.
void LogLastDuckTurned() {
  if (Setting("VELMORANT_LOG_SCENERY", "").Text() != "1") return;
  Call(bi::show_debug_message, Value("ducks: the last turned at the left end"));
}

}  // namespace

GAME_EVENT(obj_moors_Create_0) {
  const double width = Builtin(bv::room_width).Real(), height = Builtin(bv::room_height).Real();
  Self(v::x_max) = width - 500;
  Self(v::x_min) = 500;
  Self(v::virgin) = 1;
  Self(v::ducks) = 4;
  Self(v::spacing) = 40;
  Self(v::x_speed) = 1;
  double n = 0;
  for (int i = Self(v::ducks).Int() - 1; i >= 0; --i) {
    Self(v::dir).Set(i, -1);
    Self(v::x_duck).Set(i, R(v::x_max) - n);
    n += R(v::spacing);
  }
  Self(v::water_color) = Call(bi::make_colour_rgb, 101, 201, 242);
  Self(v::water_x) = 0;
  Self(v::water_x_max) = width;
  Self(v::water_y) = height - 50;
  Self(v::water_y_max) = height - R(v::water_y);
}

GAME_EVENT(obj_moors_Draw_0) {
  const bool water = IsSet(Self(v::moors_draw_water));
  if (IsSet(Self(v::virgin))) {
    Self(v::water_y) = Self(v::top);
    Self(v::water_y_max) = Self(v::bot);
    SetBuiltin(bv::y, R(v::water_y) + 20);
    Self(v::virgin) = 0;
    if (!water) {
      Self(v::x_max) = Builtin(bv::room_width);
      Self(v::x_min) = 0;
    }
  }
  if (water) {
    Call(bi::draw_background_stretched_ext, bg::bg_white, Self(v::water_x), Self(v::water_y), Self(v::water_x_max),
         Self(v::water_y_max), Self(v::water_color), 1);
  }
  const double y = Builtin(bv::y).Real();
  for (int i = 0; i < Self(v::ducks).Int(); ++i) {
    double x = Self(v::x_duck)[i].Real();
    if (Self(v::dir)[i] == -1) {
      if (x > R(v::x_min) + kTolerance) {
        x -= R(v::x_speed);
      } else {
        Self(v::dir).Set(i, 1);
        if (i == Self(v::ducks).Int() - 1) LogLastDuckTurned();
      }
    } else if (x < R(v::x_max) - kTolerance) {
      x += R(v::x_speed);
    } else {
      Self(v::dir).Set(i, -1);
    }
    Self(v::x_duck).Set(i, x);
    Call(bi::draw_sprite_ext, i == 0 ? spr::spr_duck_larger : spr::spr_duck_small, 0, x, y, -Self(v::dir)[i].Real(), 1,
         0, kWhite, 1);
  }
}

GAME_EVENT(obj_moors_Destroy_0) {
  Self(v::dir) = 0;
  Self(v::x_duck) = 0;
  Self(v::water_color) = 0;
}

// ---- statues ----

GAME_EVENT(obj_statue_Create_0) {
  Self(v::virgin) = 1;
  Self(v::dir) = 1;
  Self(v::statue_offset) = 0;
  Self(v::flag_offset) = 0;
  Self(v::flag_sprite) = spr::spr_flag_red;
  Self(v::flag_on) = 0;
  Self(v::flag_max) = Call(bi::sprite_get_number, spr::spr_flag_red);
}

// The left statue of a pair flies the green flag; the right one is drawn
// mirrored.
GAME_EVENT(obj_statue_Draw_0) {
  if (IsSet(Self(v::virgin))) {
    CInstance* me = SelfInstance();
    const Value myId = Builtin(bv::id);
    const double myX = Builtin(bv::x).Real();
    const double width = Call(bi::sprite_get_width, spr::spr_statue).Real();
    With(obj::obj_statue, [&] {
      if (Builtin(bv::id) == myId || !(myX < Builtin(bv::x).Real())) return;
      Of(me, v::flag_sprite) = spr::spr_flag_green;
      Self(v::dir) = -1;
      Self(v::statue_offset) = width;
      Self(v::flag_offset) = -30;
    });
    Self(v::virgin) = 0;
  }
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real(), dir = R(v::dir);
  Call(bi::draw_sprite_ext, spr::spr_statue, 0, x + R(v::statue_offset), y, dir, 1, 0, kWhite, 1);
  Call(bi::draw_sprite_ext, Self(v::flag_sprite), Self(v::flag_on), x + 72 + R(v::flag_offset), y + 6, dir * 1.1, 1.1,
       0, kWhite, 1);
  Self(v::flag_on) = R(v::flag_on) + 1;
  if (R(v::flag_on) >= R(v::flag_max) - kTolerance) Self(v::flag_on) = 0;
}

// ---- torches ----

GAME_EVENT(obj_torch_Create_0) {
  if (!InstanceExists(obj::obj_torch_list)) InstanceCreate(0, 0, obj::obj_torch_list);
}

GAME_EVENT(obj_torch_list_Create_0) {
  Virgin_Setup({});
  Self(v::torch_max) = Call(bi::sprite_get_number, spr::spr_flames);
  Self(v::torch_x) = ListCreate();
  Self(v::torch_y) = ListCreate();
  Self(v::torch_on) = ListCreate();
}

// The first step gathers every torch's place and removes the torches; an
// older manager makes a newer one go.
GAME_EVENT(obj_torch_list_Step_0) {
  if (!IsSet(Virgin({}))) return;
  Self(v::my_inst) = Builtin(bv::id);
  const double me = R(v::my_inst);
  bool older = false;
  With(obj::obj_torch_list, [&] { older = older || me > Builtin(bv::id).Real(); });
  if (older) InstanceDestroy();
  if (!InstanceExists(obj::obj_torch)) {
    InstanceDestroy();
    return;
  }
  const Value xs = Self(v::torch_x), ys = Self(v::torch_y), frames = Self(v::torch_on);
  const double max = R(v::torch_max);
  With(obj::obj_torch, [&] {
    ListAdd(xs, Builtin(bv::x));
    ListAdd(ys, Builtin(bv::y));
    ListAdd(frames, std::floor(Random(max)));
    InstanceDestroy();
  });
}

GAME_EVENT(obj_torch_list_Draw_0) {
  const Value xs = Self(v::torch_x), ys = Self(v::torch_y), frames = Self(v::torch_on);
  for (int32_t i = 0; i < ListSize(xs).Int(); ++i) {
    const double tx = ListGet(xs, i).Real(), ty = ListGet(ys, i).Real();
    double frame = ListGet(frames, i).Real();
    Call(bi::draw_background, bg::bg_glow, tx - 48, ty - 112);
    Call(bi::draw_sprite, spr::spr_flames, std::floor(frame), tx + 16, ty + 32);
    Call(bi::draw_sprite, spr::spr_torch, 0, tx, ty);
    frame += 0.5;
    if (std::floor(frame) >= R(v::torch_max) - kTolerance) frame = 3;
    ListSet(frames, i, frame);
  }
}

GAME_EVENT(obj_torch_list_Destroy_0) {
  for (v::Instance list : {v::torch_x, v::torch_y, v::torch_on}) ListDestroy(Self(list));
}

// ---- signpost ----

GAME_EVENT(obj_signpost_Create_0) {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Self(v::xpos) = x + 27;
  Self(v::ypos) = y + 31;
  Self(v::w) = 134;
  Self(v::h) = 72;
  Self(v::x_location) = Self(v::xpos);
  Self(v::y_location) = Self(v::ypos);
  Self(v::text) = "";
  Self(v::new_text) = kSignDefault;
  Self(v::new_text_init) = 1;
  Self(v::text_request) = net::WebGet(net::Web::kSignpost, SignpostAddress(true));
}

// The site's answer: "111-" and the message. Anything else leaves the sign
// as it is.
GAME_EVENT(obj_signpost_Other_62) {
  const Value load = Builtin(bv::async_load);
  if (!(Call(bi::ds_map_find_value, load, "id") == Self(v::text_request))) return;
  const Value status = Call(bi::ds_map_find_value, load, "status");
  if (!status.IsNumber() || status.Real() < 0) {
    // Nothing answered over https: the site is asked the plain way, once.
    const Value url = Call(bi::ds_map_find_value, load, "url"),
                answer = Call(bi::ds_map_find_value, load, "http_status");
    if (url.IsString() && AskedOverHttpsInstead(url.Text()) && answer.IsNumber() && answer.Real() == 0)
      Self(v::text_request) = net::WebGet(net::Web::kSignpost, SignpostAddress(false));
    return;
  }
  const Value result = Call(bi::ds_map_find_value, load, "result");
  if (result.IsUndefined()) return;
  const std::string reply = HTTP_Clean_Reply_Beginning2({Call(bi::string, result)}).Text();
  if (reply == "0" || reply.size() <= 4 || reply.compare(0, 4, kSignPrefix) != 0) return;
  Self(v::new_text) = reply.substr(4);
  Self(v::new_text_init) = 1;
}

GAME_EVENT(obj_signpost_Draw_0) {
  Call(bi::draw_sprite, Builtin(bv::sprite_index), 0, Builtin(bv::x), Builtin(bv::y));
  Call(bi::draw_set_font, font::fnt_dimbo_signpost);
  if (IsSet(Self(v::new_text_init))) {
    Self(v::new_text_init) = 0;
    Self(v::text) = SignText(Self(v::new_text), R(v::w), R(v::h));
    Self(v::x_location) = R(v::xpos) + R(v::w) * 0.5 - Call(bi::string_width, Self(v::text)).Real() * 0.5;
    Self(v::y_location) = R(v::ypos) + R(v::h) * 0.5 - Call(bi::string_height, Self(v::text)).Real() * 0.5;
  }
  Call(bi::draw_set_colour, Global(g::col_red2));
  Call(bi::draw_text, Self(v::x_location), Self(v::y_location), Self(v::text));
}

}  // namespace game
