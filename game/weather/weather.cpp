// The maps' weather. Snow (obj_weather) is a stack of wide bands of a
// pre-drawn snow sprite that fall and drift together and are recycled at the
// top, with two looping wind sounds mixed by the wind's strength in a match.
// Rain (obj_rain) is a list of streaks, one row of parallel lists each, made
// at a rate set by its strength and removed once below the view.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/weather/scripts.h"

namespace game {

namespace {

constexpr double kStripHeight = 100;
constexpr int kSnowFrames = 10;
// The change in drift speed per draw: going from 6 to 20 takes about 70 draws.
constexpr double kWindEase = 0.2;
// Turns the drift speed into the second wind sound's share of the volume. A speed of 6 gives it
// 0.3 and leaves 0.7 to the first; a speed of 20 gives it everything.
constexpr double kWindShare = 0.05;

constexpr v::Instance kRainLists[] = {v::rain_x,     v::rain_y,      v::rain_speed, v::rain_angle,
                                      v::rain_width, v::rain_height, v::rain_alpha};

double R(v::Instance var) { return Self(var).Real(); }

// The next time the wind picks a new strength: 1 to 14 seconds from now.
double NextWindChange() {
  return CurrentTime() +
         Call(bi::choose, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000)
             .Real();
}

// Runs at the first draw instead of in Create, so a weather_type assigned after creation still
// decides the sprite. A type that matches neither name below keeps the first sprite.
void SetUpSnow() {
  const Value type = Self(v::weather_type);
  Self(v::use_sprite) = spr::spr_weather_snow1;
  if (type == Value("snow_normal")) Self(v::use_sprite) = spr::spr_weather_snow2;
  if (type == Value("snow_heavier")) Self(v::use_sprite) = spr::spr_weather_snow3;
  const int strips = Self(v::strips).Int();
  for (int k = 0; k < strips; ++k) {
    // Two tables lead from a screen row to a picture: surfaces gives the band in a row, and
    // surface gives that band's sprite frame. With 13 strips, band 12 shows frame 2.
    Self(v::surface).Set(k, k % kSnowFrames);
    Self(v::surfaces).Set(k, k);
  }
  // Starting with the target equal to the current speed keeps the wind steady until the first
  // change is due.
  Self(v::drift_new) = Self(v::drift_speed);
  Self(v::time_till_choose) = NextWindChange();
  Self(v::virgin) = 0;
}

void Wind() {
  if (CurrentTime() > R(v::time_till_choose)) {
    Self(v::time_till_choose) = NextWindChange();
    Self(v::drift_new) = std::floor(Random(20)) + 1;
  }
  // The emitters exist only when Create found obj_init_level, so every use of them depends on this
  // flag.
  if (IsSet(Self(v::emitter_created))) {
    const Value player = Self(v::player);
    if (InstanceOf(player)) {
      double x = 0, y = 0;
      With(player, [&] {
        x = Builtin(bv::x).Real();
        y = Builtin(bv::y).Real();
      });
      Audio_Emitter_Update_Position({x, y});
      Audio_Emitter_Update_Position2({x, y});
    }
    // A volume setting that is not a number counts as 0, which mutes both sounds.
    const double volume = Global(g::volume_sfx).Get().IsNumber() ? Global(g::volume_sfx).Real() : 0;
    const double strong = kWindShare * R(v::drift_speed);
    const bool audible = volume > kTolerance;
    // The two gains add up to the volume, so a change of wind shifts the mix without changing the
    // total.
    Call(bi::audio_emitter_gain, Self(v::s_emit), audible ? volume * (1 - strong) : 0);
    Call(bi::audio_emitter_gain, Self(v::s_emit2), audible ? strong * volume : 0);
  }
  // Both tests run in turn, so a speed less than one step below its target goes past it and comes
  // back in the same call. The speed therefore settles within 0.2 of the target.
  if (Self(v::drift_speed) < Self(v::drift_new)) Self(v::drift_speed) = R(v::drift_speed) + kWindEase;
  if (Self(v::drift_speed) > Self(v::drift_new)) Self(v::drift_speed) = R(v::drift_speed) - kWindEase;
}

void FallAndRotate() {
  Self(v::xpos) = R(v::xpos) - R(v::drift_speed);
  // The columns repeat every strip_width, so moving right by one width does not show. With a width
  // of 800, -796 less a drift of 6 is -802, which becomes -2.
  if (R(v::xpos) < -R(v::strip_width)) Self(v::xpos) = R(v::xpos) + R(v::strip_width);
  Self(v::ypos) = R(v::ypos) + R(v::fall_speed);
  // At 4 px per draw, a 100 px strip is passed every 25 draws. Then ypos goes back one height
  // while each band moves down one row, so the bands stay where they were on screen.
  if (!(R(v::ypos) >= R(v::strip_height) - kTolerance)) return;
  Self(v::ypos) = R(v::ypos) - R(v::strip_height);
  const int strips = Self(v::strips).Int();
  // Goes from the bottom row up, so each entry is copied before it is overwritten.
  for (int r = strips - 1; r >= 1; --r) Self(v::surfaces).Set(r, Self(v::surfaces)[r - 1]);
  // surface_on names the band that has just left the bottom row. It returns at the top, and
  // counting down with wrap-around names the next one to leave, so each band stays in exactly one
  // row.
  Self(v::surfaces).Set(0, Self(v::surface_on));
  Self(v::surface_on) = R(v::surface_on) - 1;
  if (R(v::surface_on) < 0) Self(v::surface_on) = strips - 1;
}

void DrawStrips() {
  int times = 0;
  const double width = R(v::strip_width), height = R(v::strip_height);
  // Without a window (a headless run) there is nothing to cover.
  if (!(width >= 1)) {
    // A width of zero would also keep the counting loop below from ending, so this return has to
    // come before it.
    Self(v::times) = 0;
    return;
  }
  // Counts the columns needed to reach the room's right edge. With xpos -100, a width of 800 and a
  // room of 2000, they start at -100, 700 and 1500, so there are 3.
  for (double w = R(v::xpos); w < R(v::entire_width); w += width) ++times;
  Self(v::times) = times;
  const double vx = BuiltinAt(bv::view_xview, 0).Real(), vy = BuiltinAt(bv::view_yview, 0).Real();
  const double vw = BuiltinAt(bv::view_wview, 0).Real(), vh = BuiltinAt(bv::view_hview, 0).Real();
  const Value sprite = Self(v::use_sprite);
  const int strips = Self(v::strips).Int();
  for (int r = 0; r < strips; ++r) {
    // Row 0 sits one height above ypos, which keeps the top of the room covered while the stack
    // slides down.
    const double y = R(v::ypos) + height * r - height;
    // Bands wholly above or below the view are skipped, and the column loop does the same
    // sideways.
    if (y > vy + vh || y + height < vy) continue;
    const Value frame = Self(v::surface)[Self(v::surfaces)[r].Int()];
    for (int c = 0; c < times; ++c) {
      const double x = R(v::xpos) + width * c;
      if (x > vx + vw || x + width < vx) continue;
      Call(bi::draw_sprite_stretched, sprite, frame, x, y, width, height);
    }
  }
}

}  // namespace

// ---- snow ----

GAME_EVENT(obj_weather_Create_0) {
  Self(v::emitter_created) = 0;
  if (InstanceExists(obj::obj_init_level)) {
    const Value player = Target(obj::obj_init_level, v::plinst).Get();
    Self(v::player) = player;
    Self(v::emitter_created) = 1;
    double x = 0, y = 0;
    // Without a player instance the emitters start at (0, 0); Wind moves them once the player
    // exists.
    if (InstanceOf(player)) {
      With(player, [&] {
        x = Builtin(bv::x).Real();
        y = Builtin(bv::y).Real();
      });
    }
    Audio_Emitter_Create({x, y});
    Audio_Emitter_Create2({x, y});
    Audio_Emitter_Play({snd::snd_wind1, 1});
    Audio_Emitter_Play2({snd::snd_wind2, 1});
  }
  Self(v::weather_type) = "";
  Self(v::strip_width) = Call(bi::window_get_width);
  Self(v::strip_height) = kStripHeight;
  Self(v::max_height) = Builtin(bv::room_height);
  Self(v::entire_width) = Builtin(bv::room_width);
  Self(v::virgin) = 1;
  Self(v::kill) = 0;
  int strips = 0;
  // Counts one strip above the room and enough to pass its bottom. A room 600 px high gets 8,
  // starting at -100 and reaching down to 700.
  for (double h = -kStripHeight; h < R(v::max_height) + kStripHeight; h += kStripHeight) ++strips;
  Self(v::strips) = strips;
  Self(v::xpos) = 0;
  Self(v::ypos) = 0;
  Self(v::fall_speed) = 4;
  Self(v::drift_speed) = 6;
  // Must match the order SetUpSnow fills in, where the last band starts in the bottom row and so
  // leaves first.
  Self(v::surface_on) = strips - 1;
}

GAME_EVENT(obj_weather_Step_0) {
  if (IsSet(Self(v::kill))) InstanceDestroy();
}

// An orderly quit: every weather instance is told to end (freeing its wind
// emitters in its Destroy event), and the game ends at the first step that
// finds none left.
GAME_EVENT(obj_kill_Create_0) { Target(obj::obj_weather, v::kill) = 1; }

GAME_EVENT(obj_kill_Step_0) {
  if (!InstanceExists(obj::obj_weather)) Call(bi::game_end);
}

GAME_EVENT(obj_weather_Draw_0) {
  // Has to come first: Wind reads the target speed and change time set there, and the next two
  // calls read its band tables.
  if (IsSet(Self(v::virgin))) SetUpSnow();
  Wind();
  FallAndRotate();
  DrawStrips();
}

GAME_EVENT(obj_weather_Destroy_0) {
  if (IsSet(Self(v::emitter_created))) {
    Audio_Emitter_Destroy({});
    Audio_Emitter_Destroy2({});
  }
  Self(v::surfaces) = 0;
  Self(v::surface) = 0;
}

// ---- rain ----

GAME_EVENT(obj_rain_Create_0) {
  Self(v::type) = 0;
  for (v::Instance list : kRainLists) Self(list) = ListCreate();
  Self(v::angle_fluctuation) = 10;
  Self(v::span_max) = 50;
  Self(v::rain_dir) = 90;
  Self(v::bg_height) = Call(bi::background_get_height, bg::bg_rain);
  Self(v::bg_width) = Call(bi::background_get_width, bg::bg_rain);
  Self(v::height_fluctuation) = 70;
  Self(v::width_fluctuation) = 5;
  Self(v::speed_fluctuation) = 20;
  Self(v::speed_average) = 100;
  Self(v::virgin) = 1;
  Self(v::time_on) = CurrentTime();
  // Applies only to a type other than 0, 1 or 2; the first Step replaces it for those, after the
  // creator has had a chance to set the type.
  Self(v::time_release) = 500;
  Self(v::view_w) = BuiltinAt(bv::view_wview, 0);
  Self(v::view_h) = BuiltinAt(bv::view_hview, 0);
}

GAME_EVENT(obj_rain_Step_0) {
  if (IsSet(Self(v::virgin))) {
    const Value type = Self(v::type);
    if (type == 0) Self(v::time_release) = 200;
    if (type == 1) Self(v::time_release) = 60;
    if (type == 2) Self(v::time_release) = 30;
    Self(v::virgin) = 0;
  }
  // At most one streak is made per Step, and the wait restarts from now, so time lost to a slow
  // frame is not made up with extra streaks.
  if (!(CurrentTime() > R(v::time_on) + R(v::time_release))) return;
  Self(v::time_on) = CurrentTime();
  const auto range = [](double low, double high) { return low + Random(high - low); };
  const auto rounded = [](double value) { return Call(bi::round, value); };
  const double bh = R(v::bg_height), bw = R(v::bg_width);
  Self(v::height) = rounded(range(bh, bh + R(v::height_fluctuation)));
  Self(v::width) = rounded(range(bw - R(v::width_fluctuation), bw));
  // x is relative to the view and may lie 50 px outside either edge; an 800 px view gives -50 to
  // 850.
  ListAdd(Self(v::rain_x), rounded(range(-R(v::span_max), R(v::view_w) + R(v::span_max))));
  // Starts a full streak height above zero, so the streak slides in instead of appearing whole.
  ListAdd(Self(v::rain_y), -R(v::height));
  const double speed = R(v::speed_average), spread = R(v::speed_fluctuation);
  ListAdd(Self(v::rain_speed), rounded(range(speed - spread, speed + spread)));
  ListAdd(Self(v::rain_angle), rounded(range(0, R(v::angle_fluctuation))));
  ListAdd(Self(v::rain_width), Self(v::width));
  ListAdd(Self(v::rain_height), Self(v::height));
  ListAdd(Self(v::rain_alpha), range(0.7, 1));
}

GAME_EVENT(obj_rain_Draw_0) {
  Self(v::view_y) = BuiltinAt(bv::view_yview, 0);
  Self(v::view_x) = BuiltinAt(bv::view_xview, 0);
  const double bottom = R(v::view_y) + R(v::view_h);
  const double bw = R(v::bg_width), bh = R(v::bg_height);
  // The loop header has no increment, because deleting a row moves the next streak into k. Only a
  // streak that was kept advances k.
  for (int32_t k = 0; k < ListSize(Self(v::rain_x)).Int();) {
    double y = ListGet(Self(v::rain_y), k).Real();
    if (y > bottom + kTolerance) {
      for (v::Instance list : kRainLists) ListDelete(Self(list), k);
      continue;
    }
    double x = ListGet(Self(v::rain_x), k).Real();
    const double speed = ListGet(Self(v::rain_speed), k).Real(), slant = ListGet(Self(v::rain_angle), k).Real();
    // 90 degrees points straight down, as y grows downwards. With a slant of 10 and a speed of
    // 100, a streak moves 17 px left and 98 px down per draw.
    const double d = (R(v::rain_dir) + slant) * M_PI / 180;
    x += Call(bi::round, speed * Call(bi::cos, d).Real()).Real();
    y += Call(bi::round, Call(bi::sin, d).Real() * speed).Real();
    ListSet(Self(v::rain_x), k, x);
    ListSet(Self(v::rain_y), k, y);
    // The scales are the wanted size over the picture's own size. The negative slant turns the
    // picture clockwise, so its lower end leans left along the path of the fall. The view offset
    // is added to x only, as y is already a room position.
    Call(bi::draw_background_ext, bg::bg_rain, R(v::view_x) + x, y, ListGet(Self(v::rain_width), k).Real() / bw,
         ListGet(Self(v::rain_height), k).Real() / bh, -slant, kWhite, ListGet(Self(v::rain_alpha), k));
    ++k;
  }
}

}  // namespace game
