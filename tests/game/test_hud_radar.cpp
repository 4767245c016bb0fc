// The match HUD object: the layout image, arrows, dots, the weapon panel and
// the information feed, drawn with the drawing built-ins recorded.
#include <cmath>
#include <functional>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/mines/scripts.h"
#include "hud_fixture.h"

namespace gametest {
namespace {

// Built-ins replaced by a recorder: each call is logged as "name(a,b,...)"
// and answers what Answers() gives for the name (0 when nothing is set).
constexpr const char* kLogged[] = {"surface_create",
                                   "surface_set_target",
                                   "surface_reset_target",
                                   "surface_free",
                                   "draw_clear_alpha",
                                   "background_create_from_surface",
                                   "background_exists",
                                   "tile_get_background",
                                   "tile_get_x",
                                   "tile_get_y",
                                   "tile_get_width",
                                   "tile_get_height",
                                   "draw_triangle",
                                   "draw_rectangle",
                                   "draw_sprite",
                                   "draw_sprite_ext",
                                   "draw_background_stretched_ext",
                                   "draw_set_alpha",
                                   "sprite_get_width",
                                   "sprite_get_height",
                                   "sprite_get_xoffset",
                                   "sprite_get_yoffset"};

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
std::map<std::string, std::function<double(const std::vector<double>&)>>& Answers() {
  static std::map<std::string, std::function<double(const std::vector<double>&)>> answers;
  return answers;
}

std::string Number(double d) { return Value(d).Text(); }

template <size_t I>
void Logged(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  std::vector<double> a;
  std::string line = std::string(kLogged[I]) + "(";
  for (int i = 0; i < argc; ++i) {
    a.push_back(RValue_ToReal(&args[i]));
    line += (i ? "," : "") + Number(a.back());
  }
  Log().push_back(line + ")");
  auto answer = Answers().find(kLogged[I]);
  *result = MakeReal(answer == Answers().end() ? 0 : answer->second(a));
}

template <size_t... I>
void RebindAll(std::index_sequence<I...>) {
  (Function_Rebind(kLogged[I], Logged<I>), ...);
}

// The logged calls that start with a text ("draw_triangle(", "draw_sprite(8,").
std::vector<std::string> CallsOf(const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& line : Log()) {
    if (line.rfind(start, 0) == 0) out.push_back(line);
  }
  return out;
}

// The minimap's marks: each dot is drawn over its dark edge (the dot
// sprite at one and a half times its size) and a white core. The calls of
// the dots themselves, and the edges'.
bool IsMarkEdge(const std::string& line) { return line.find(",1.50,1.50,0,") != std::string::npos; }
bool IsMarkCore(const std::string& line) { return line.find(",1,1,0,16777215,") != std::string::npos; }
std::vector<std::string> DotsOf(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& line : calls) {
    if (!IsMarkEdge(line) && !IsMarkCore(line)) out.push_back(line);
  }
  return out;
}
// The minimap's shapes: the layout in blue, after its dark outline (the
// same picture one pixel aside four times).
std::vector<std::string> BlueShapes(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& line : calls) {
    if (line.find(",16711680,") != std::string::npos) out.push_back(line);
  }
  return out;
}

class HudRadar : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Log().clear();
    Answers().clear();
    RebindAll(std::make_index_sequence<std::size(kLogged)>());
    Run(Client_Lists);
    As(self, [] {
      Global(g::computer_name) = 11111;
      Global(g::col_red1) = 255;
      Global(g::collision_array) = 0;
    });
    level = InstanceOf(BareController());
    As(level, [] { Self(v::is_team_game) = 0; });
    As(self, [&] {
      view = {Builtin(bv::view_xview).Real(), Builtin(bv::view_yview).Real(), Builtin(bv::view_wview).Real(),
              Builtin(bv::view_hview).Real()};
    });
  }
  CInstance* Radar() { return InstanceOf(InstanceCreate(0, 0, obj::obj_radar)); }
  CInstance* Player(double computer, double x, double y) {
    CInstance* p = InstanceOf(InstanceCreate(x, y, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::iamdead) = 0;
      Self(v::player_weapons) = 0;
      for (int w = 0; w < 6; ++w) Self(v::weapon_available_rounds).Set(w, 0);
    });
    return p;
  }
  void Draw(CInstance* radar, int frames = 1) {
    for (int i = 0; i < frames; ++i) As(radar, [] { ksc_Object_obj_radar_Draw_0(SelfInstance(), SelfInstance()); });
  }
  Value Var(CInstance* instance, v::Instance var) {
    Value out;
    As(instance, [&] { out = Self(var); });
    return out;
  }
  // The faces of the feed lines drawn (every fifth outlined draw).
  std::vector<DrawnText> FeedFaces() {
    std::vector<DrawnText> faces;
    for (size_t i = 4; i < Recorded().texts.size(); i += 5) faces.push_back(Recorded().texts[i]);
    return faces;
  }

  struct {
    double x, y, w, h;
  } view{};
  CInstance* level = nullptr;
};

TEST_F(HudRadar, LayoutImageDrawsSlopesAsTrianglesAndOtherTilesAsRectangles) {
  // Three tiles: 1 on the first slope background, 2 on the second, 3 plain;
  // tile 3 covers two cells and is drawn for each.
  const std::map<double, std::vector<double>> tiles = {
      {1, {43, 0, 0, 36, 36}}, {2, {45, 36, 0, 36, 36}}, {3, {10, 72, 18, 72, 18}}};
  auto field = [tiles](size_t k) { return [tiles, k](const std::vector<double>& a) { return tiles.at(a[0])[k]; }; };
  Answers()["tile_get_background"] = field(0);
  Answers()["tile_get_x"] = field(1);
  Answers()["tile_get_y"] = field(2);
  Answers()["tile_get_width"] = field(3);
  Answers()["tile_get_height"] = field(4);
  Answers()["surface_create"] = [](const std::vector<double>&) { return 4; };
  Answers()["background_create_from_surface"] = [](const std::vector<double>&) { return 9; };
  As(self, [] {
    Value cells;
    const double grid[2][3] = {{1, 2, -1}, {-1, 3, 3}};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 3; ++c) cells.Set(r, c, grid[r][c]);
    }
    Global(g::collision_array) = cells;
  });
  CInstance* radar = Radar();
  Draw(radar);
  EXPECT_EQ(CallsOf("draw_triangle("),
            (std::vector<std::string>{"draw_triangle(0,2,2,0,2,2,0)", "draw_triangle(4,2,2,0,2,2,0)"}));
  EXPECT_EQ(CallsOf("draw_rectangle("),
            (std::vector<std::string>{"draw_rectangle(4,1,8,2,0)", "draw_rectangle(4,1,8,2,0)"}));
  EXPECT_EQ(CallsOf("surface_free("), std::vector<std::string>{"surface_free(4)"});
  EXPECT_EQ(Var(radar, v::layout), Value(9));
  EXPECT_EQ(Var(radar, v::virgin), Value(0));
}

TEST_F(HudRadar, ArrowsCycleThroughTheirFramesWhileOn) {
  CInstance* radar = Radar();
  As(radar, [] { Self(v::arrows_on) = 1; });
  Draw(radar, 31);
  EXPECT_EQ(Var(radar, v::arrows_img), Value(31));
  Draw(radar);
  EXPECT_EQ(Var(radar, v::arrows_img), Value(0));
  Draw(radar, 3);
  As(radar, [] { Self(v::arrows_on) = 0; });
  Draw(radar);
  EXPECT_EQ(Var(radar, v::arrows_img), Value(0));
  EXPECT_EQ(CallsOf("draw_sprite_ext(" + Number(spr::spr_arrows) + ",").size(), 35u);
}

// The arrows' sprite as the game's data gives it (the tests' game has no
// sprite pictures): 350 x 50, its origin at (10, 25), answered by the sprite
// size built-ins while this lives; the built-ins are given back after.
class ArrowsSize {
 public:
  ArrowsSize() {
    for (const char* name : kNames) {
      int32_t id = -1;
      BuiltinRoutine routine = nullptr;
      if (Function_Find(name, &id)) Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
      saved_.push_back(routine);
    }
    Function_Rebind(kNames[0], [](RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(350); });
    Function_Rebind(kNames[1], [](RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(50); });
    Function_Rebind(kNames[2], [](RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(10); });
    Function_Rebind(kNames[3], [](RValue* r, CInstance*, CInstance*, int, RValue*) { *r = MakeReal(25); });
  }
  ~ArrowsSize() {
    for (size_t i = 0; i < std::size(kNames); ++i) Function_Rebind(kNames[i], saved_[i]);
  }

 private:
  static constexpr const char* kNames[] = {"sprite_get_width", "sprite_get_height", "sprite_get_xoffset",
                                           "sprite_get_yoffset"};
  std::vector<BuiltinRoutine> saved_;
};

// While the centre text shows, its plate stands in the view's middle, or
// above the local player's head when the player stands behind it there; the
// arrows are left out where they would cross the plate, and turn on unseen.
TEST_F(HudRadar, CentrePlateKeepsClearOfThePlayerAndTheArrowsOfThePlate) {
  CInstance* handler = InstanceOf(InstanceCreate(0, 0, obj::obj_game_type_handler));
  double now = 0;
  As(handler, [&] {
    now = CurrentTime();
    Self(v::show_text_time) = now + 3000;
    Self(v::text_x) = 150;
    Self(v::text_y) = 15;
  });
  const double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
  CentrePlate plate;
  As(self, [&] { plate = CentreTextPlate(); });
  ASSERT_TRUE(plate.shown);
  EXPECT_EQ(plate.left, cx - 166);
  EXPECT_EQ(plate.right, cx + 166);
  EXPECT_EQ(plate.top, cy - 23);
  EXPECT_EQ(plate.bottom, cy + 23);
  // The local player right under the middle, what it carries over its head
  // (230 pixels above its origin) behind the plate: the plate steps up to
  // the banner 84 pixels below the view's top; another's player there leaves
  // it in place.
  CInstance* other = Player(22222, cx, cy + 150);
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, cy - 23);
  CInstance* me = Player(11111, cx, cy + 150);
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, view.y + 84);
  EXPECT_EQ(plate.bottom - plate.top, 46);
  EXPECT_EQ(plate.left, cx - 166);
  // A score board open keeps it in the middle, off the board's rows.
  CInstance* board = InstanceOf(InstanceCreate(0, 0, obj::obj_score_board));
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, cy - 23);
  As(board, [] { InstanceDestroy(); });
  // Standing too high for the banner to clear its head, the plate goes under
  // its feet (88 pixels below its origin).
  As(me, [&] { SetBuiltin(bv::y, cy - 60); });
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, cy - 60 + 88 + 6);
  // Clear of the plate's width, the player leaves it in the middle.
  As(me, [&] { SetBuiltin(bv::x, cx + 166 + 90); });
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, cy - 23);
  As(me, [&] { SetBuiltin(bv::x, cx); });
  // Dead, the player carries nothing.
  As(me, [] { Self(v::iamdead) = 1; });
  As(self, [&] { plate = CentreTextPlate(); });
  EXPECT_EQ(plate.top, cy - 23);
  As(me, [] { InstanceDestroy(); });
  As(other, [] { InstanceDestroy(); });

  // The arrows from under the plate: up across it they are left out, down
  // and once the text is gone they are drawn.
  CInstance* radar = Radar();
  const ArrowsSize arrows;
  struct Case {
    double angle, showUntil;
    bool drawn;
  } cases[] = {{90, now + 3000, false},
               {60, now + 3000, false},
               {270, now + 3000, true},
               {0, now + 3000, true},
               {90, now - 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    As(handler, [&] { Self(v::show_text_time) = c.showUntil; });
    As(radar, [&] {
      Self(v::arrows_on) = 1;
      Self(v::arrows_x) = cx;
      Self(v::arrows_y) = cy + 60;
      Self(v::arrows_angle) = c.angle;
      Self(v::arrows_img) = 4;
    });
    Log().clear();
    Draw(radar);
    EXPECT_EQ(CallsOf("draw_sprite_ext(" + Number(spr::spr_arrows) + ",").size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(Var(radar, v::arrows_img), Value(5));
  }
}

// Stepping aside to the banner, the plate goes under the crosshair where the
// banner would hide it and there is room for it above the player's head;
// where it still lies over the crosshair (in the view's middle, or with no
// room under it), the handler draws the crosshair again over the plate.
TEST_F(HudRadar, CentrePlateLeavesTheCrosshairInSight) {
  CInstance* handler = InstanceOf(InstanceCreate(0, 0, obj::obj_game_type_handler));
  As(handler, [&] {
    Self(v::show_text_time) = CurrentTime() + 3000;
    Self(v::text_x) = 150;
    Self(v::text_y) = 15;
  });
  const double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
  CInstance* me = Player(11111, cx, cy + 150);
  CInstance* cross = InstanceOf(InstanceCreate(0, 0, obj::obj_crosshair));
  auto aimAt = [&](double x, double y) {
    As(cross, [&] {
      SetBuiltin(bv::x, x);
      SetBuiltin(bv::y, y);
    });
  };
  auto plateNow = [&] {
    CentrePlate plate;
    As(self, [&] { plate = CentreTextPlate(); });
    return plate;
  };
  auto drawnOver = [&] {
    Log().clear();
    As(handler, [] { ksc_Object_obj_game_type_handler_Draw_0(SelfInstance(), SelfInstance()); });
    const std::string sprite = "draw_sprite(" + Number(spr::spr_crosshair) + ",";
    const auto plate = std::find_if(Log().begin(), Log().end(),
                                    [](const std::string& l) { return l.rfind("draw_rectangle(", 0) == 0; });
    return std::any_of(plate, Log().end(), [&](const std::string& l) { return l.rfind(sprite, 0) == 0; });
  };
  struct Case {
    const char* what;
    double playerY, aimX, aimY, top;
    bool over;
  } cases[] = {
      {"aiming at the banner: under the crosshair's image", cy + 240, cx, view.y + 100, view.y + 100 + 33 + 6, false},
      {"aiming beside the banner: the banner", cy + 150, cx + 166 + 40, view.y + 100, view.y + 84, false},
      {"no room above the head: the banner over the crosshair", view.y + 84 + 46 + 6 + 230, cx, view.y + 100,
       view.y + 84, true},
      {"the player elsewhere: the middle over the crosshair", cy + 400, cx, cy, cy - 23, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    As(me, [&] { SetBuiltin(bv::y, c.playerY); });
    aimAt(c.aimX, c.aimY);
    const CentrePlate plate = plateNow();
    EXPECT_EQ(plate.top, c.top);
    EXPECT_EQ(plate.bottom - plate.top, 46);
    EXPECT_EQ(CoversCrosshair(plate), c.over);
    EXPECT_EQ(drawnOver(), c.over);
  }
  As(cross, [] { InstanceDestroy(); });
  As(me, [] { InstanceDestroy(); });
}

TEST_F(HudRadar, DotsForPlayersInTheirTeamOrYellow) {
  CInstance* radar = Radar();
  As(radar, [] { Self(v::yellow) = 52479; });
  CInstance* green = Player(11111, 180, 360);
  CInstance* red = Player(22222, 360, 0);
  CInstance* dead = Player(33333, 0, 0);
  As(dead, [] { Self(v::iamdead) = 1; });
  for (CInstance* p : {green, red, dead}) {
    As(p, [] {
      Self(v::icolgreen) = 100;
      Self(v::icolred) = 200;
      Self(v::cl_comp_name_list) = ListCreate();
      Self(v::cl_team_list) = ListCreate();
      ListAdd(Self(v::cl_comp_name_list), 11111);
      ListAdd(Self(v::cl_team_list), 0);
    });
  }
  auto dots = [&] {
    Log().clear();
    Draw(radar);
    std::vector<std::string> out;
    const std::vector<std::string> calls = CallsOf("draw_sprite_ext(" + Number(spr::spr_circle) + ",");
    for (const std::string& line : DotsOf(calls)) out.push_back(line);
    // Each dot stands on its edge and its core.
    size_t edges = 0, cores = 0;
    for (const std::string& line : calls) {
      edges += IsMarkEdge(line) && line.find(",0,5913118,0.90)") != std::string::npos;
      cores += IsMarkCore(line);
    }
    EXPECT_EQ(edges, out.size());
    EXPECT_EQ(cores, out.size());
    std::sort(out.begin(), out.end());  // in the order the instances are visited
    return out;
  };
  const double x = view.x + view.w - Var(radar, v::width).Real() + 1;
  const double y = view.y + view.h - Var(radar, v::height).Real() + 1;
  auto dot = [&](double px, double py, double colour) {
    return "draw_sprite_ext(" + Number(spr::spr_circle) + ",0," + Number(x + px / 18) + "," + Number(y + py / 18) +
           ",1,1,0," + Number(colour) + ",0.70)";
  };
  EXPECT_EQ(dots(), (std::vector<std::string>{dot(180, 360, 52479), dot(360, 0, 52479)}));  // sorted by x
  As(radar, [] { Self(v::is_team_game) = 1; });
  EXPECT_EQ(dots(), (std::vector<std::string>{dot(180, 360, 100), dot(360, 0, 200)}));
  EXPECT_EQ(Var(red, v::team), Value(-1));  // not in its own list
  EXPECT_EQ(Var(green, v::team), Value(0));
}

TEST_F(HudRadar, PanelShowsParcelsWeaponRoundsAndMines) {
  // The weapon's picture: 120 x 56 about its middle, drawn half as large again.
  const std::map<std::string, double> size = {
      {"sprite_get_width", 120}, {"sprite_get_height", 56}, {"sprite_get_xoffset", 60}, {"sprite_get_yoffset", 28}};
  for (const auto& entry : size) {
    const double value = entry.second;
    Answers()[entry.first] = [value](const std::vector<double>&) { return value; };
  }
  CInstance* radar = Radar();
  As(radar, [] { Self(v::mini_count) = 6; });  // the parcel sprite's frames
  CInstance* me = Player(11111, 0, 0);
  Draw(radar);  // no weapon yet: the mine count still has its place
  As(radar, [&] { EXPECT_EQ(Self(v::wy), Value(view.y + view.h - 215)); });
  As(me, [] {
    Self(v::weapon_available_rounds).Set(2, 5);
    Self(v::weapon_available_rounds).Set(4, 1);
    Self(v::player_weapons) = 1;
    Self(v::player_weapon).Set(0, 2);
    Self(v::player_weapon_on) = 0;
    Self(v::weapon_sprite).Set(2, spr::spr_rocket_launcher);
    Self(v::weapon_gui_offset).Set(2, 3);
    Self(v::weapon_animation).Set(2, spr::spr_empty);
    Self(v::weapon_name).Set(2, "Rocket Launcher");
  });
  Run(Mines_Display_Adjust, {1});
  Log().clear();
  Recorded().texts.clear();
  Draw(radar);
  const double bottom = view.y + view.h;
  auto parcel = [&](int frame, double height) {
    return frame ? "draw_sprite(" + Number(spr::spr_mini_parcels) + "," + Number(frame) + "," + Number(view.x + 10) +
                       "," + Number(bottom - height) + ")"
                 : "draw_sprite_ext(" + Number(spr::spr_mini_parcels) + ",0," + Number(view.x + 10) + "," +
                       Number(bottom - height) + ",1,1,0,16777215,0.80)";
  };
  std::vector<std::string> parcels;
  for (const std::string& line : Log()) {
    if (line.find("(" + Number(spr::spr_mini_parcels) + ",") != std::string::npos) parcels.push_back(line);
  }
  EXPECT_EQ(parcels,
            (std::vector<std::string>{parcel(0, 150), parcel(2, 180), parcel(0, 210), parcel(4, 240), parcel(0, 270)}));
  // Only the weapon's own sprite: its overlay is the empty sprite.
  EXPECT_EQ(CallsOf("draw_sprite_ext(" + Number(spr::spr_rocket_launcher) + ",").size(), 1u);
  std::vector<std::tuple<double, double, std::string>> white;
  for (const DrawnText& t : Recorded().texts) {
    if (t.c1 == -1) white.emplace_back(t.x, t.y, t.text);
  }
  // Each text is drawn five times; the last of each five is the white face.
  ASSERT_EQ(white.size(), 15u);
  EXPECT_EQ(white[4], std::make_tuple(view.x + 110, bottom - 80, std::string("Rocket Launcher")));
  EXPECT_EQ(white[9], std::make_tuple(view.x + 160, bottom - 57, std::string("5")));
  EXPECT_EQ(white[14], std::make_tuple(view.x + 60, bottom - 57, std::string("1")));
  // The shade behind the panel: whole behind the squares, the name and the
  // counts, then fading out in bands, each fainter and every row shaded once,
  // up to the weapon's picture's top; as wide as the picture reaches.
  std::vector<std::vector<double>> shade;  // left, top, right, bottom, alpha
  double alpha = 1;
  for (const std::string& line : Log()) {
    if (line.rfind("draw_set_alpha(", 0) == 0) alpha = std::stod(line.substr(15));
    if (line.rfind("draw_rectangle(", 0) != 0) continue;
    std::vector<double> corners;
    for (size_t at = 15; corners.size() < 4; at = line.find(',', at) + 1) corners.push_back(std::stod(line.substr(at)));
    corners.push_back(alpha);
    if (std::fabs(corners[0] - (view.x + 2)) < 0.01) shade.push_back(corners);  // the feed draws plates too
  }
  const double pictureTop = bottom - 80 - 28 * 1.5, pictureRight = view.x + 113 + 60 * 1.5;
  ASSERT_LT(pictureTop - 4, bottom - 89) << "this weapon's picture reaches above the panel";
  ASSERT_GE(shade.size(), 2u);
  EXPECT_NEAR(shade[0][1], bottom - 89, 0.01);
  EXPECT_NEAR(shade[0][3], bottom - 1, 0.01);
  EXPECT_NEAR(shade[0][4], 0.6, 0.006);
  for (size_t i = 0; i < shade.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(shade[i][2], std::max(view.x + 224, pictureRight + 4), 0.01);
    if (i == 0) continue;
    EXPECT_NEAR(shade[i][3], shade[i - 1][1] - 1, 0.01) << "the band lies on the one below it";
    EXPECT_LT(shade[i][4], shade[i - 1][4]);
  }
  EXPECT_NEAR(shade.back()[1], std::floor(pictureTop - 4), 0.01);
  Run(Mines_Display_Adjust, {2});
  EXPECT_EQ(Var(radar, v::mine_display), Value(0));
}

// The last argument of a logged call.
double LastArgument(const std::string& line) { return std::stod(line.substr(line.rfind(',') + 1)); }

// Every argument of a logged call.
std::vector<double> Arguments(const std::string& line) {
  std::vector<double> out;
  for (size_t at = line.find('(') + 1; at != 0; at = line.find(',', at) + 1) out.push_back(std::stod(line.substr(at)));
  return out;
}

// The alpha the minimap's pane is drawn at: the alpha set when the first
// rectangle right of `middle` (the view's middle) is drawn.
double PaneAlpha(double middle) {
  double alpha = 1;
  for (const std::string& line : Log()) {
    if (line.rfind("draw_set_alpha(", 0) == 0) alpha = std::stod(line.substr(15));
    if (line.rfind("draw_rectangle(", 0) == 0 && std::stod(line.substr(15)) > middle) return alpha;
  }
  return -1;
}

// The minimap's shapes as drawn in the last frame: their top and alpha.
struct DrawnMap {
  double top, alpha;
};
DrawnMap MinimapDrawn() {
  const std::vector<std::string> shapes = BlueShapes(CallsOf("draw_background_stretched_ext("));
  if (shapes.size() != 1) return {NAN, NAN};
  const std::vector<double> a = Arguments(shapes[0]);
  return {a[2], a[6]};
}
// Whether the minimap kept out of the way of what stands behind its place
// in the view's corner, whose top is `cornerTop`: it rose from there, or it
// was drawn faint.
bool MinimapStoodAside(double cornerTop) {
  const DrawnMap map = MinimapDrawn();
  return map.top < cornerTop - 0.5 || map.alpha < 0.7 - 0.006;
}

// Each part of the HUD in the player's way (the weapon panel's shade, the
// parcel column) is drawn faint while the player's figure overlaps it, and
// only that part; the panel's texts then keep a plate of the shade's whole
// dark each, and its two squares stay whole. The minimap steps aside (see
// MinimapStepsAsideAboveWhatStandsBehindIt), drawn whole, its dot with it.
TEST_F(HudRadar, PartsThePlayerStandsBehindAreDrawnFaint) {
  Answers()["background_exists"] = [](const std::vector<double>&) { return 1; };
  CInstance* me = Player(11111, 0, 0);
  CInstance* radar = Radar();
  As(radar, [] { Self(v::mini_count) = 6; });
  const double bottom = view.y + view.h, right = view.x + view.w;
  struct Case {
    const char* where;
    double x, y;
    double shade, squares, parcels;  // the alphas each is drawn at
    size_t textPlates;               // behind the panel's one text, the mine count
    bool minimapAside;
  };
  const double cornerTop = bottom - Var(radar, v::height).Real() + 1;
  const Case cases[] = {
      {"in the middle", view.x + view.w * 0.5, view.y + view.h * 0.5, 0.6, 1, 0.8, 0, false},
      {"on the shade", view.x + 120, bottom - 40, 0.6 * 0.35, 1, 0.8, 1, false},
      {"by the parcels", view.x + 30, bottom - 230, 0.6, 1, 0.8 * 0.35, 0, false},
      {"on the minimap", right - 10, bottom - 10, 0.6, 1, 0.8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    me->x = c.x;
    me->y = c.y;
    Log().clear();
    Draw(radar);
    double alpha = 1, shade = -1, pane = -1;
    std::vector<double> squares, parcels, minimap, dots, textPlates;
    for (const std::string& line : Log()) {
      if (line.rfind("draw_set_alpha(", 0) == 0) alpha = std::stod(line.substr(15));
      // The minimap's pane is the first rectangle on the view's right half,
      // the panel's shade the first on its left.
      if (line.rfind("draw_rectangle(", 0) == 0) {
        const bool right = std::stod(line.substr(15)) > view.x + view.w * 0.5;
        double& first = right ? pane : shade;
        // Past the shade, the panel's rectangles are its texts' plates.
        if (!right && first >= 0 && std::stod(line.substr(15)) < view.x + 224) textPlates.push_back(alpha);
        if (first < 0) first = alpha;
      }
      if (line.rfind("draw_sprite(" + Number(spr::spr_ammo_display) + ",", 0) == 0) squares.push_back(1);
      if (line.rfind("draw_sprite_ext(" + Number(spr::spr_ammo_display) + ",", 0) == 0) {
        squares.push_back(LastArgument(line));
      }
      if (line.rfind("draw_sprite_ext(" + Number(spr::spr_mini_parcels) + ",", 0) == 0) {
        parcels.push_back(LastArgument(line));
      }
      if (line.rfind("draw_background_stretched_ext(", 0) == 0 && !BlueShapes({line}).empty()) {
        minimap.push_back(LastArgument(line));
      }
      if (line.rfind("draw_sprite_ext(" + Number(spr::spr_circle) + ",", 0) == 0 && DotsOf({line}).size() == 1) {
        dots.push_back(LastArgument(line));
      }
    }
    EXPECT_NEAR(shade, c.shade, 0.006);
    ASSERT_EQ(textPlates.size(), c.textPlates);
    for (double a : textPlates) EXPECT_NEAR(a, 0.6, 0.006);
    EXPECT_NEAR(pane, 0.85, 0.006);
    EXPECT_EQ(MinimapStoodAside(cornerTop), c.minimapAside);
    ASSERT_EQ(squares.size(), 2u);
    for (double a : squares) EXPECT_NEAR(a, c.squares, 0.006);
    ASSERT_EQ(parcels.size(), 5u);  // no rounds: five empty parcels
    for (double a : parcels) EXPECT_NEAR(a, c.parcels, 0.006);
    ASSERT_EQ(minimap.size(), 1u);
    EXPECT_NEAR(minimap[0], 0.7, 0.006);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0], 0.7, 0.006);
  }
}

// The shade's alpha (the first rectangle on the view's left half) and the
// pane's (the first on its right half) in the last logged frame.
std::pair<double, double> ShadeAndPaneAlphas(double middle) {
  double alpha = 1, shade = -1, pane = -1;
  for (const std::string& line : Log()) {
    if (line.rfind("draw_set_alpha(", 0) == 0) alpha = std::stod(line.substr(15));
    if (line.rfind("draw_rectangle(", 0) != 0) continue;
    double& first = std::stod(line.substr(15)) > middle ? pane : shade;
    if (first < 0) first = alpha;
  }
  return {shade, pane};
}

// Not only the local player is kept in sight: any live player is, the whole
// figure down to its boots, so legs alone reaching behind the panel or the
// minimap from a player on the floor beside it count; so does what stands
// behind the pane's margin, and the flash a player appears in. A dead
// player, whose body lies elsewhere, does not.
TEST_F(HudRadar, PartsOverAnyPlayersFigureOrFlashAreDrawnFaint) {
  Answers()["background_exists"] = [](const std::vector<double>&) { return 1; };
  // Every sprite 128 x 128 about its middle.
  Answers()["sprite_get_width"] = [](const std::vector<double>&) { return 128; };
  Answers()["sprite_get_height"] = [](const std::vector<double>&) { return 128; };
  Answers()["sprite_get_xoffset"] = [](const std::vector<double>&) { return 64; };
  Answers()["sprite_get_yoffset"] = [](const std::vector<double>&) { return 64; };
  CInstance* radar = Radar();
  As(radar, [] { Self(v::mini_count) = 6; });
  const double middleX = view.x + view.w * 0.5, middleY = view.y + view.h * 0.5;
  Player(11111, middleX, middleY);
  CInstance* other = Player(22222, middleX, middleY - 300);
  CInstance* flash = g_WorldGame.room->AddInstance(middleX, middleY - 600, obj::obj_respawn_effect);
  As(flash, [] { SetBuiltin(bv::sprite_index, spr::spr_respawn_effect); });
  const double bottom = view.y + view.h, right = view.x + view.w;
  const double paneLeft = right - Var(radar, v::width).Real() - 2, paneTop = bottom - Var(radar, v::height).Real() - 2;
  struct Case {
    const char* what;
    CInstance* who;
    double x, y;
    bool dead;
    double shade;
    bool minimapAside;
  };
  const double cornerTop = bottom - Var(radar, v::height).Real() + 1;
  const Case cases[] = {
      {"another player in the middle", other, middleX, middleY, false, 0.6, false},
      {"another player on the minimap", other, right - 40, bottom - 20, false, 0.6, true},
      {"another player on the shade", other, view.x + 120, bottom - 40, false, 0.6 * 0.35, false},
      {"the same player dead there", other, view.x + 120, bottom - 40, true, 0.6, false},
      // The boots reach 92 below the origin, the hat 125 above it.
      {"legs alone reaching into the pane", other, right - 40, paneTop - 90, false, 0.6, true},
      {"a player standing just above the pane", other, right - 40, paneTop - 93, false, 0.6, false},
      {"legs beside the pane's left margin", other, paneLeft - 33, bottom - 20, false, 0.6, true},
      {"a player clear of the pane's left", other, paneLeft - 35, bottom - 20, false, 0.6, false},
      // The flash is drawn three times its size: 192 either side.
      {"a flash reaching the shade", flash, view.x + 400, bottom - 40, false, 0.6 * 0.35, false},
      {"a flash clear of it", flash, view.x + 400, bottom - 340, false, 0.6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double x = c.who->x, y = c.who->y;
    c.who->x = c.x;
    c.who->y = c.y;
    As(other, [&] { Self(v::iamdead) = c.dead ? 1 : 0; });
    Log().clear();
    Draw(radar);
    c.who->x = x;
    c.who->y = y;
    EXPECT_NEAR(ShadeAndPaneAlphas(middleX).first, c.shade, 0.006);
    EXPECT_EQ(MinimapStoodAside(cornerTop), c.minimapAside);
  }
}

// The objective of the game type is not hidden either: the part of the HUD
// over the beach ball, a goal, a tree (as turned as it is drawn) or a mince
// pie lying free is drawn faint, or steps aside as the minimap does, as over
// the player; a pie someone holds and
// a prop that has not yet checked its game type (so is not drawn) are not
// counted.
// While the player stands behind the panel, each of its three texts (the
// weapon's name, its rounds, the mines) stands on a plate of the shade's
// whole dark that holds the text's place, and no two plates overlap into a
// darker seam: the name's plate ends above the counts' one line lower.
TEST_F(HudRadar, PanelTextsStandOnPlatesApartWhileTheShadeIsFaint) {
  LoadDrawResources();  // the fonts' widths, for the texts' boxes
  // Lines as high as the program draws the panel's fonts.
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("string_height", &id));
  const BuiltinRoutine measured = Function_Entry(id)->routine;
  Function_Rebind("string_height",
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(24); });
  CInstance* radar = Radar();
  As(radar, [] { Self(v::mini_count) = 6; });
  const double bottom = view.y + view.h;
  CInstance* me = Player(11111, view.x + 120, bottom - 40);
  As(me, [] {
    Self(v::weapon_available_rounds).Set(2, 5);
    Self(v::player_weapons) = 1;
    Self(v::player_weapon).Set(0, 2);
    Self(v::player_weapon_on) = 0;
    Self(v::weapon_sprite).Set(2, spr::spr_rocket_launcher);
    Self(v::weapon_gui_offset).Set(2, 0);
    Self(v::weapon_animation).Set(2, spr::spr_empty);
    Self(v::weapon_name).Set(2, "Rocket Launcher");
  });
  Log().clear();
  Draw(radar);
  std::vector<std::array<double, 4>> plates;  // left, top, right, bottom, as drawn
  double alpha = 1;
  for (const std::string& line : Log()) {
    if (line.rfind("draw_set_alpha(", 0) == 0) alpha = std::stod(line.substr(15));
    if (line.rfind("draw_rectangle(", 0) != 0 || std::fabs(alpha - 0.6) > 0.006) continue;
    std::array<double, 4> box{};
    size_t at = 15;
    for (double& corner : box) {
      corner = std::stod(line.substr(at));
      at = line.find(',', at) + 1;
    }
    // The shade and its bands start at the view's left; the feed stands at its top.
    if (box[0] > view.x + 2 && box[2] < view.x + 230 && box[1] > bottom - 120) plates.push_back(box);
  }
  Function_Rebind("string_height", measured);
  ASSERT_EQ(plates.size(), 3u);
  const double anchors[3][2] = {{view.x + 110, bottom - 80}, {view.x + 160, bottom - 57}, {view.x + 60, bottom - 57}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& p = plates[i];
    EXPECT_TRUE(p[0] < anchors[i][0] && anchors[i][0] < p[2] && p[1] < anchors[i][1] && anchors[i][1] < p[3]);
    for (size_t j = i + 1; j < 3; ++j) {
      const auto& q = plates[j];
      EXPECT_TRUE(p[2] < q[0] || q[2] < p[0] || p[3] < q[1] || q[3] < p[1]) << "plates " << i << " and " << j;
    }
  }
  FreeDrawResources();
}

TEST_F(HudRadar, PartsOverTheObjectiveAreDrawnFaint) {
  Answers()["background_exists"] = [](const std::vector<double>&) { return 1; };
  // Every sprite 40 x 40 about its middle, but the tree: 20 x 100 with its
  // origin at the middle of its foot.
  const auto tree = [](double other, double treeValue) {
    return [other, treeValue](const std::vector<double>& a) {
      return a[0] == spr::spr_christmas_tree ? treeValue : other;
    };
  };
  Answers()["sprite_get_width"] = tree(40, 20);
  Answers()["sprite_get_height"] = tree(40, 100);
  Answers()["sprite_get_xoffset"] = tree(20, 10);
  Answers()["sprite_get_yoffset"] = tree(20, 100);
  CInstance* radar = Radar();
  As(radar, [] { Self(v::mini_count) = 6; });
  CInstance* me = Player(11111, view.x + view.w * 0.5, view.y + view.h * 0.5);
  As(me, [] {
    Self(v::player_weapons) = 1;
    Self(v::player_weapon).Set(0, 2);
    Self(v::player_weapon_on) = 0;
    Self(v::weapon_sprite).Set(2, spr::spr_rocket_launcher);
    Self(v::weapon_gui_offset).Set(2, 3);
    Self(v::weapon_animation).Set(2, spr::spr_empty);
    Self(v::weapon_name).Set(2, "Rocket Launcher");
  });
  const double bottom = view.y + view.h, far = -100000;
  CInstance* ball = g_WorldGame.room->AddInstance(far, far, obj::obj_beachball);
  CInstance* castle = g_WorldGame.room->AddInstance(far, far, obj::obj_sandcastle);
  CInstance* flag = g_WorldGame.room->AddInstance(far, far, obj::obj_flag);
  CInstance* pie = g_WorldGame.room->AddInstance(far, far, obj::obj_mince_pie);
  CInstance* sign = g_WorldGame.room->AddInstance(far, far, obj::obj_signpost);
  As(sign, [&] {
    Self(v::xpos) = far;
    Self(v::ypos) = far;
    Self(v::w) = 134;
    Self(v::h) = 72;
  });
  As(ball, [] {
    SetBuiltin(bv::sprite_index, spr::spr_beachball);
    SetBuiltin(bv::image_angle, 30);
  });
  As(flag, [&] {
    Self(v::do_once) = 0;
    Self(v::tree_size) = 1;
    Self(v::facing) = -1;
    Self(v::angle) = 0;
    Self(v::xpos) = far;
    Self(v::ypos) = far;
  });
  As(pie, [&] {
    SetBuiltin(bv::sprite_index, spr::spr_mince_pie);
    Self(v::do_once) = 0;
    Self(v::claimed) = -1;
    Self(v::xpos) = far;
    Self(v::ypos) = far;
  });
  const double mapLeft = view.x + view.w - Var(radar, v::width).Real() + 1;
  // Where each prop is put: x, y (its origin; xpos, ypos for the tree and
  // the pie), and for the tree its angle.
  const auto put = [&](CInstance* prop, double x, double y) {
    As(prop, [&] {
      if (prop == flag || prop == pie || prop == sign) {
        Self(v::xpos) = x;
        Self(v::ypos) = y;
      } else {
        SetBuiltin(bv::x, x);
        SetBuiltin(bv::y, y);
      }
    });
  };
  struct Case {
    const char* what;
    CInstance* prop;
    double x, y, angle;
    std::function<void()> state;  // run in the prop before drawing
    double weapon, parcels;
    bool minimapAside;
  };
  const double cornerTop = bottom - Var(radar, v::height).Real() + 1;
  const Case cases[] = {
      {"the ball under the weapon's picture", ball, view.x + 140, bottom - 60, 0, nullptr, 0.35, 0.8, false},
      {"a goal by the parcels", castle, view.x + 40, bottom - 230, 0, nullptr, 1, 0.8 * 0.35, false},
      // The parcels reach 290 above the view's foot; a signpost's board is
      // 134 x 72 from its top-left corner (xpos, ypos).
      {"a signpost's board by the parcels", sign, view.x - 100, bottom - 280, 0, nullptr, 1, 0.8 * 0.35, false},
      {"a signpost's board above them", sign, view.x - 100, bottom - 363, 0, nullptr, 1, 0.8, false},
      {"a tree lying across into the minimap", flag, mapLeft - 60, bottom - 20, -90, nullptr, 1, 0.8, true},
      {"the same tree standing beside it", flag, mapLeft - 60, bottom - 20, 0, nullptr, 1, 0.8, false},
      // The weapon's picture reaches from 83 to 143 right of the view's
      // left edge and from 110 to 50 above its foot; the tree's frame
      // reaches 10 either side of its foot and 100 above it, its crown down
      // to 15 above the foot and the trunk under it less than 2 either side.
      {"the empty corner of a tree's frame beside its trunk on the weapon's picture", flag, view.x + 148, bottom - 105,
       0, nullptr, 1, 0.8, false},
      {"the tree's trunk on the picture", flag, view.x + 120, bottom - 60, 0, nullptr, 0.35, 0.8, false},
      {"a tree not yet checked", flag, mapLeft + 20, bottom - 20, 0, [] { Self(v::do_once) = 1; }, 1, 0.8, false},
      {"the pie lying on the minimap", pie, mapLeft + 20, bottom - 20, 0, nullptr, 1, 0.8, true},
      {"the pie held over it", pie, mapLeft + 20, bottom - 20, 0, [] { Self(v::claimed) = 11111; }, 1, 0.8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.prop, c.x, c.y);
    if (c.prop == flag) As(flag, [&] { Self(v::angle) = c.angle; });
    if (c.state) As(c.prop, c.state);
    Log().clear();
    Draw(radar);
    put(c.prop, far, far);
    As(flag, [] { Self(v::do_once) = 0; });
    As(pie, [] { Self(v::claimed) = -1; });
    const std::vector<std::string> weapon = CallsOf("draw_sprite_ext(" + Number(spr::spr_rocket_launcher) + ",");
    const std::vector<std::string> parcels = CallsOf("draw_sprite_ext(" + Number(spr::spr_mini_parcels) + ",");
    const std::vector<std::string> minimap = BlueShapes(CallsOf("draw_background_stretched_ext("));
    ASSERT_EQ(weapon.size(), 1u);
    EXPECT_NEAR(LastArgument(weapon[0]), c.weapon, 0.006);
    ASSERT_EQ(parcels.size(), 5u);
    for (const std::string& line : parcels) EXPECT_NEAR(LastArgument(line), c.parcels, 0.006);
    ASSERT_EQ(minimap.size(), 1u);
    EXPECT_EQ(MinimapStoodAside(cornerTop), c.minimapAside);
  }
}

// The minimap's pane carries the map's own backdrop picture, stretched from
// three pixels above and left of the map to the view's right edge and down
// to its foot in the corner, or to three pixels under the map where it has
// risen from there; under a light frost; then the map's shapes in blue.
TEST_F(HudRadar, MinimapPaneShowsTheMapsBackdropUnderItsShapes) {
  Answers()["background_exists"] = [](const std::vector<double>&) { return 1; };
  As(level, [] {
    Self(v::game_maps) = 1;
    Self(v::list_array_backdrop).Set(0, bg::backdrop3);
    Self(v::list_array_backdrop).Set(1, bg::bg_egypt1);
  });
  CInstance* me = Player(11111, 0, 0);
  CInstance* radar = Radar();
  const double right = view.x + view.w, bottom = view.y + view.h;
  const double width = Var(radar, v::width).Real(), height = Var(radar, v::height).Real();
  for (const bool risen : {false, true}) {
    SCOPED_TRACE(risen);
    me->x = risen ? right - 10 : view.x + view.w * 0.5;
    me->y = risen ? bottom - 10 : view.y + view.h * 0.5;
    Log().clear();
    Draw(radar);
    const std::vector<std::string> pictures = CallsOf("draw_background_stretched_ext(");
    ASSERT_EQ(pictures.size(), 6u);  // the backdrop, the shapes' four outline copies, the shapes
    // (The log holds the arguments to two decimals.)
    const std::vector<double> backdrop = Arguments(pictures[0]), shapes = Arguments(pictures[5]);
    for (size_t i = 1; i < 5; ++i) {
      const std::vector<double> outline = Arguments(pictures[i]);
      EXPECT_EQ(outline[0], shapes[0]);
      EXPECT_NEAR(std::abs(outline[1] - shapes[1]) + std::abs(outline[2] - shapes[2]), 1, 0.006);
      EXPECT_EQ(outline[5], 0x5A3A1E);
      EXPECT_NEAR(outline[6], 0.7, 0.006);
    }
    const double mapLeft = right - width + 1, mapTop = shapes[2];
    EXPECT_EQ(risen, mapTop < bottom - height);
    EXPECT_NEAR(shapes[1], mapLeft, 0.006);
    EXPECT_EQ(backdrop[0], bg::bg_egypt1);
    EXPECT_NEAR(backdrop[1], mapLeft - 3, 0.006);
    EXPECT_NEAR(backdrop[2], mapTop - 3, 0.006);
    EXPECT_NEAR(backdrop[1] + backdrop[3], right, 0.006);
    EXPECT_NEAR(backdrop[2] + backdrop[4], risen ? mapTop + height + 3 : bottom, 0.01);
    EXPECT_NEAR(backdrop[6], 0.85, 0.006);
    EXPECT_EQ(shapes[0], Var(radar, v::layout).Real());
    EXPECT_EQ(shapes[5], 0xFF0000);
    EXPECT_NEAR(shapes[6], 0.7, 0.006);
    EXPECT_NEAR(PaneAlpha(view.x + view.w * 0.5), 0.6, 0.006);
  }
}

// Where a player stands behind the minimap's place in the view's corner, the
// minimap rises along the view's right edge until its pane stands 6 pixels
// above the player's figure (230 above its origin), its dots with it, and its
// pane's foot, now in sight, is framed twice as its top is; so it rises over
// a flash. Where the risen pane would cover another player, or would reach
// into the clock corner's plate (the view's top 65 pixels and the gap), it
// stays in the corner, drawn faint. With nothing behind it, it stands in the
// corner, whole.
TEST_F(HudRadar, MinimapStepsAsideAboveWhatStandsBehindIt) {
  Answers()["background_exists"] = [](const std::vector<double>&) { return 1; };
  // The flash's sprite: as high as `flashHeight`, about its middle.
  double flashHeight = 0;
  Answers()["sprite_get_width"] = [](const std::vector<double>&) { return 20; };
  Answers()["sprite_get_xoffset"] = [](const std::vector<double>&) { return 10; };
  Answers()["sprite_get_height"] = [&](const std::vector<double>&) { return flashHeight; };
  Answers()["sprite_get_yoffset"] = [&](const std::vector<double>&) { return flashHeight / 2; };
  CInstance* radar = Radar();
  const double right = view.x + view.w, bottom = view.y + view.h, middle = view.x + view.w * 0.5;
  const double width = Var(radar, v::width).Real(), height = Var(radar, v::height).Real();
  const double cornerTop = bottom - height + 1, far = -100000;
  CInstance* me = Player(11111, middle, view.y + view.h * 0.5);
  CInstance* other = Player(22222, middle, far);
  CInstance* flash = g_WorldGame.room->AddInstance(right - 10, far, obj::obj_respawn_effect);
  As(flash, [] { SetBuiltin(bv::sprite_index, spr::spr_respawn_effect); });
  // The highest the top of what stands behind it may be and leave the pane
  // room above it under the clock: the plate's 65, the gap, the pane's height
  // (the map's and 3 above and below it) and the gap below the view's top.
  const double roomTop = view.y + 65 + 6 + 3 + height + 3 + 6;
  struct Case {
    const char* what;
    double meX, meY, otherY;
    double flashTop;   // of its box, whose foot is the view's; far: no flash
    double behindTop;  // of what it rises above; NAN: it stays in the corner
    double alpha;      // of the map's shapes
  };
  const Case cases[] = {
      {"nothing behind it", middle, view.y + view.h * 0.5, far, far, NAN, 0.7},
      {"a player in the corner", right - 20, bottom - 10, far, far, bottom - 10 - 230, 0.7},
      {"another player where it would rise to", right - 20, bottom - 10, bottom - 10 - 230 - 60, far, NAN, 0.7 * 0.35},
      {"a flash leaving just room under the clock", middle, view.y + view.h * 0.5, far, roomTop, roomTop, 0.7},
      {"a flash a pixel higher", middle, view.y + view.h * 0.5, far, roomTop - 1, NAN, 0.7 * 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    me->x = c.meX;
    me->y = c.meY;
    other->x = right - 20;
    other->y = c.otherY;
    // Drawn three times its size, about its middle at the view's foot.
    flashHeight = c.flashTop == far ? 0 : (bottom - c.flashTop) / 1.5;
    flash->y = c.flashTop == far ? far : bottom;
    Log().clear();
    Draw(radar);
    const DrawnMap map = MinimapDrawn();
    const bool risen = !std::isnan(c.behindTop);
    // The pane reaches 3 above the map and 3 below it.
    EXPECT_NEAR(map.top, risen ? c.behindTop - 6 - 3 - height : cornerTop, 0.01);
    EXPECT_NEAR(map.alpha, c.alpha, 0.006);
    // The dots stand on the map where it is drawn: the local player's at
    // its place scaled down, the other's likewise (off the map when it is).
    std::vector<double> dotYs;
    for (const std::string& line : DotsOf(CallsOf("draw_sprite_ext(" + Number(spr::spr_circle) + ","))) {
      dotYs.push_back(Arguments(line)[3]);
    }
    ASSERT_EQ(dotYs.size(), 2u);
    std::sort(dotYs.begin(), dotYs.end());
    const double divider = Var(radar, v::divider).Real();
    const double mine = map.top + c.meY / divider, theirs = map.top + c.otherY / divider;
    EXPECT_NEAR(dotYs[0], std::min(mine, theirs), 0.01);
    EXPECT_NEAR(dotYs[1], std::max(mine, theirs), 0.01);
    // The pane's frame: two outlines, the inner one a pixel inside the
    // outer on the sides in sight.
    std::vector<std::vector<double>> frame;
    for (const std::string& line : CallsOf("draw_rectangle(")) {
      const std::vector<double> a = Arguments(line);
      if (a[0] > middle && a[4] == 1) frame.push_back(a);
    }
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_NEAR(frame[0][0], right - width - 2, 0.01);
    EXPECT_NEAR(frame[0][1], map.top - 3, 0.01);
    EXPECT_NEAR(frame[0][3], risen ? map.top + height + 3 : bottom, 0.01);
    EXPECT_NEAR(frame[1][1], frame[0][1] + 1, 0.01);
    EXPECT_NEAR(frame[1][3], risen ? frame[0][3] - 1 : frame[0][3], 0.01);
  }
}

TEST_F(HudRadar, FeedScrollsFadesAndDropsItsOldestLine) {
  CInstance* radar = Radar();
  Draw(radar);  // no player: the feed waits
  EXPECT_EQ(Var(radar, v::info_scroll_on), Value(0));
  Player(11111, 0, 0);
  const double pitch = Var(radar, v::info_line_height).Real();
  const int frames = static_cast<int>(std::ceil(pitch / 0.2 - 1e-9));
  // A line alone is whole until the last quarter of its scroll, then fades
  // out over it.
  auto lastAlpha = [&] {
    std::vector<DrawnText> faces = FeedFaces();
    return faces.empty() ? -1.0 : faces.back().alpha;
  };
  for (int frame = 1; frame < frames; ++frame) {
    Recorded().texts.clear();
    Draw(radar);
    const double left = 1 - frame * 0.2 / pitch;
    SCOPED_TRACE(frame);
    EXPECT_NEAR(lastAlpha(), std::min(1.0, left * 4), 1e-9);
  }
  EXPECT_EQ(ListSize(Var(radar, v::info_list)), 1);
  Draw(radar);
  EXPECT_EQ(ListSize(Var(radar, v::info_list)), 0);

  for (const char* line : {"a", "b", "c", "d", "e"}) Run(Add_Info_Text, {line, -1});
  Recorded().texts.clear();
  Draw(radar);  // five lines scroll 0.6 a frame; four are drawn
  EXPECT_NEAR(Var(radar, v::info_scroll_on).Real(), 0.6, 1e-9);
  std::vector<DrawnText> faces = FeedFaces();
  ASSERT_EQ(faces.size(), 4u);
  const double fade = 0.6 / pitch, cx = std::floor(view.w * 0.5 + view.x), base = view.y + view.h - 50;
  const double alphas[] = {1, 1, 1, fade};  // the oldest is not in its last quarter yet
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(faces[i].text, std::string(1, char('a' + i)));
    EXPECT_EQ(faces[i].x, cx);
    EXPECT_EQ(faces[i].y, std::floor(base - i * pitch + 0.6));
    EXPECT_NEAR(faces[i].alpha, alphas[i], 1e-9);
    EXPECT_EQ(faces[i].c1, 255);
    // Each face comes after its four copies in the HUD's dark grey outline.
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(Recorded().texts[i * 5 + k].c1, 0x404040);
  }
}

TEST_F(HudRadar, FeedAvatarOnlyWhenItsPictureIsLoaded) {
  Register(22222, "Elf");
  Answers()["background_exists"] = [](const std::vector<double>& a) { return a[0] == 12 ? 1 : 0; };
  CInstance* radar = Radar();
  Player(11111, 0, 0);
  As(radar, [] {
    ListClear(Self(v::info_list));
    ListClear(Self(v::info_img));
    ListClear(Self(v::info_img_x));
  });
  Run(Add_Info_Text, {"You killed Elf", 22222});
  Run(Add_Info_Text, {"Gone", 99999});
  Draw(radar);
  EXPECT_TRUE(CallsOf("draw_background_stretched_ext(12,").empty());  // not loaded yet
  As(self, [] {
    ListSet(Global(g::cl_avatar_loaded), 0, 1);
    ListSet(Global(g::cl_avatar_img), 0, 12);
  });
  Log().clear();
  Draw(radar);
  std::vector<std::string> avatars = CallsOf("draw_background_stretched_ext(12,");
  ASSERT_EQ(avatars.size(), 1u);
  const Value offset = ListGet(Var(radar, v::info_img_x), 0);
  const std::string x = Number(std::floor(std::floor(view.w * 0.5 + view.x) - offset.Real() - 35));
  EXPECT_EQ(avatars[0].substr(0, avatars[0].find(',', 33)), "draw_background_stretched_ext(12," + x);
}

}  // namespace
}  // namespace gametest
