// The match HUD object: the minimap of the map's solid tiles with dots for
// supply drops, beach balls and players, the direction arrows, the local
// player's weapon, parcel and mine panel, and the information feed.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/common/lists.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace game {

namespace {

using namespace hud::res;

constexpr int kArrowFrames = 32;

struct View {
  double x, y, w, h;
};

View ViewZero() {
  return {Builtin(bv::view_xview).Real(), Builtin(bv::view_yview).Real(), Builtin(bv::view_wview).Real(),
          Builtin(bv::view_hview).Real()};
}

// ---- the layout image ----

// One tile of the collision map, drawn at 1/d scale: the sloped tiles as the
// half below their diagonal, every other tile as its whole rectangle.
void DrawTileShape(const Value& tile, double d) {
  const double b = Call(bi::tile_get_background, tile).Real();
  const double x = Call(bi::tile_get_x, tile).Real() / d, y = Call(bi::tile_get_y, tile).Real() / d;
  const double w = Call(bi::tile_get_width, tile).Real() / d, h = Call(bi::tile_get_height, tile).Real() / d;
  if (std::fabs(b - bg::tile_angle1) <= 1e-10) {
    Call(bi::draw_triangle, x, y + h, x + w, y, x + w, y + h, false);
  } else if (std::fabs(b - bg::tile_angle2) <= 1e-10) {
    Call(bi::draw_triangle, x + w, y + h, x, y, x, y + h, false);
  } else {
    Call(bi::draw_rectangle, x, y, x + w, y + h, false);
  }
}

void BuildLayout() {
  Call(bi::draw_set_colour, kWhite);
  const Value surface = Call(bi::surface_create, Self(v::width), Self(v::height));
  if (surface >= 0) {
    Call(bi::surface_set_target, surface);
    // A new surface may hold old pixels: start from transparent.
    Call(bi::draw_clear_alpha, 0, 0);
    Call(bi::draw_set_colour, kWhite);
    const Value cells = Global(g::collision_array);
    const double d = Self(v::divider).Real();
    const int32_t rows = Call(bi::array_height_2d, cells).Int();
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t columns = Call(bi::array_length_2d, cells, r).Int();
      for (int32_t c = 0; c < columns; ++c) {
        Value tile = cells.At(r, c);
        if (tile + 1 > 0) DrawTileShape(tile, d);
      }
    }
    Call(bi::surface_reset_target);
    Self(v::layout) = Call(bi::background_create_from_surface, surface, 0, 0, Self(v::width), Self(v::height), false,
                           false);
    Call(bi::surface_free, surface);
  }
  Self(v::player) = -1;
  const Value me = Global(g::computer_name);
  CInstance* radar = SelfInstance();
  With(obj::obj_player, [&] {
    if (Self(v::my_id) == me) Of(radar, v::player) = Builtin(bv::id);
  });
  Self(v::virgin) = 0;
}

// ---- what the HUD must not hide ----

// Where a player stands behind a part of the HUD, the local one or any
// other, that part keeps out of its way: the minimap steps aside, the other
// parts are drawn faint, so the player shows through them; they keep their
// own alphas otherwise. So they do where the game type's objective lies
// behind a part (the beach ball and the goals, the trees, the mince pie lying
// free), where a signpost's message is written, and where a player appears
// or leaves in its flash. A player's figure reaches from what it carries
// over its head (its name label and life bar, the bauble and its seconds)
// down to the soles of its boots, which stand this far below its origin,
// and its legs this far either side of it: the whole figure, so a player on
// the floor beside a corner of the view, whose legs alone reach behind the
// panel or the minimap there, counts.
constexpr double kBodyHalfWidth = 34, kBodyRise = 230, kBodyFoot = 92;
constexpr double kFaint = 0.35;
// The flash plays its sprite at three times its size.
constexpr double kFlashScale = 3;

struct Box {
  double left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

Box BodyBox(double x, double y) { return {x - kBodyHalfWidth, y - kBodyRise, x + kBodyHalfWidth, y + kBodyFoot}; }

// The room box of a sprite drawn at (x, y) at the given scale.
Box SpriteBox(const Value& sprite, double x, double y, double scale) {
  const double left = x - Call(bi::sprite_get_xoffset, sprite).Real() * scale;
  const double top = y - Call(bi::sprite_get_yoffset, sprite).Real() * scale;
  return {left, top, left + Call(bi::sprite_get_width, sprite).Real() * scale,
          top + Call(bi::sprite_get_height, sprite).Real() * scale};
}

// A part of a sprite's frame, as shares of the frame's width and height
// from its top-left corner.
struct FramePart {
  double left, top, right, bottom;
};
constexpr FramePart kWholeFrame{0, 0, 1, 1};

// The room box round a part of a sprite drawn at (x, y) scaled by (xscale,
// yscale), a mirrored one by a negative scale, and turned counter-clockwise
// on the screen by `degrees`.
Box TurnedSpriteBox(const Value& sprite, double x, double y, double xscale, double yscale, double degrees,
                    const FramePart& part = kWholeFrame) {
  const double xoffset = Call(bi::sprite_get_xoffset, sprite).Real();
  const double yoffset = Call(bi::sprite_get_yoffset, sprite).Real();
  const double width = Call(bi::sprite_get_width, sprite).Real();
  const double height = Call(bi::sprite_get_height, sprite).Real();
  const double left = (part.left * width - xoffset) * xscale, right = (part.right * width - xoffset) * xscale;
  const double top = (part.top * height - yoffset) * yscale, bottom = (part.bottom * height - yoffset) * yscale;
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const double lx : {left, right}) {
    for (const double ly : {top, bottom}) {
      const double px = x + lx * c + ly * s, py = y - lx * s + ly * c;
      box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
    }
  }
  return box;
}

// Where the tree is drawn in its 155 by 224 frame: the crown's three tiers
// and its star down to the row the trunk starts at, and the narrow trunk
// below; beside the trunk the frame's lower corners are empty, so a HUD part
// there covers none of the tree.
constexpr FramePart kTreeCrown{6.5 / 155, 0, 148.5 / 155, 191.0 / 224};
constexpr FramePart kTreeTrunk{66.5 / 155, 189.0 / 224, 88.5 / 155, 221.0 / 224};

// The boxes the HUD draws faint over: the body of every live player, the
// flashes of players appearing or leaving, the objectives of the game type
// as they are drawn, and the signposts' boards. A prop that has not yet checked its game type is
// not drawn and not counted.
std::vector<Box> InTheWay() {
  std::vector<Box> boxes;
  const auto at = [](bv::BuiltinVar var) { return Builtin(var).Real(); };
  With(obj::obj_player, [&] {
    if (!IsSet(Self(v::iamdead))) boxes.push_back(BodyBox(at(bv::x), at(bv::y)));
  });
  With(obj::obj_respawn_effect, [&] {
    boxes.push_back(TurnedSpriteBox(Builtin(bv::sprite_index), at(bv::x), at(bv::y), kFlashScale, kFlashScale,
                                    at(bv::image_angle)));
  });
  With(obj::obj_beachball, [&] {
    boxes.push_back(TurnedSpriteBox(Builtin(bv::sprite_index), at(bv::x), at(bv::y), 1, 1, at(bv::image_angle)));
  });
  With(obj::obj_sandcastle, [&] { boxes.push_back(SpriteBox(spr::spr_sandcastle, at(bv::x), at(bv::y), 1)); });
  With(obj::obj_flag, [&] {
    if (IsSet(Self(v::do_once))) return;
    const double size = Self(v::tree_size).Real();
    for (const FramePart& part : {kTreeCrown, kTreeTrunk}) {
      boxes.push_back(TurnedSpriteBox(spr::spr_christmas_tree, Self(v::xpos).Real(), Self(v::ypos).Real(),
                                      Self(v::facing).Real() * size, size, Self(v::angle).Real(), part));
    }
  });
  With(obj::obj_mince_pie, [&] {
    if (IsSet(Self(v::do_once)) || Self(v::claimed) != -1) return;
    boxes.push_back(SpriteBox(Builtin(bv::sprite_index), Self(v::xpos).Real(), Self(v::ypos).Real(), 1.2));
  });
  // A signpost's board, where its message is written (not its post).
  With(obj::obj_signpost, [&] {
    const double x = Self(v::xpos).Real(), y = Self(v::ypos).Real();
    boxes.push_back({x, y, x + Self(v::w).Real(), y + Self(v::h).Real()});
  });
  return boxes;
}

// The factor on the alphas of a part of the HUD covering `box`: kFaint while
// a player or an objective is behind it, else 1.
double FadeOver(const Box& box) {
  for (const Box& behind : InTheWay()) {
    if (Overlap(behind, box)) return kFaint;
  }
  return 1;
}

CInstance* LocalPlayer() { return InstanceOf(Self(v::player)); }

// ---- arrows, minimap and dots ----

// Whether the arrows' sprite, drawn at (x, y) turned by `degrees`, covers
// part of the box: the two overlap unless one of the box's axes or one of
// the turned sprite's separates them.
bool TurnedSpriteCrosses(const Value& sprite, double x, double y, double degrees, const Box& box) {
  const double left = -Call(bi::sprite_get_xoffset, sprite).Real();
  const double top = -Call(bi::sprite_get_yoffset, sprite).Real();
  const double right = left + Call(bi::sprite_get_width, sprite).Real();
  const double bottom = top + Call(bi::sprite_get_height, sprite).Real();
  // A turn counter-clockwise on the screen, whose y grows downwards.
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const auto turned = [&](double lx, double ly) { return std::array{x + lx * c + ly * s, y - lx * s + ly * c}; };
  const std::array corners = {turned(left, top), turned(right, top), turned(right, bottom), turned(left, bottom)};
  const std::array boxCorners = {std::array{box.left, box.top}, std::array{box.right, box.top},
                                 std::array{box.right, box.bottom}, std::array{box.left, box.bottom}};
  const std::array<std::array<double, 2>, 4> axes = {{{1, 0}, {0, 1}, {c, -s}, {s, c}}};
  for (const auto& axis : axes) {
    const auto span = [&](const auto& points) {
      double lo = INFINITY, hi = -INFINITY;
      for (const auto& p : points) {
        const double d = p[0] * axis[0] + p[1] * axis[1];
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
      return std::array{lo, hi};
    };
    const auto a1 = span(corners), b1 = span(boxCorners);
    if (a1[1] <= b1[0] || b1[1] <= a1[0]) return false;
  }
  return true;
}

// The arrows point from the local player to what it hunts; while the centre
// text is shown they are left out where they would cross its plate, so the
// text reads (they turn on unseen meanwhile).
void DrawArrows() {
  if (!IsSet(Self(v::arrows_on))) {
    Self(v::arrows_img) = 0;
    return;
  }
  const CentrePlate plate = CentreTextPlate();
  if (!plate.shown ||
      !TurnedSpriteCrosses(spr::spr_arrows, Self(v::arrows_x).Real(), Self(v::arrows_y).Real(),
                           Self(v::arrows_angle).Real(), {plate.left, plate.top, plate.right, plate.bottom})) {
    Call(bi::draw_sprite_ext, spr::spr_arrows, Self(v::arrows_img), Self(v::arrows_x), Self(v::arrows_y), 1, 1,
         Self(v::arrows_angle), kWhite, 1);
  }
  Self(v::arrows_img) = Self(v::arrows_img) + 1;
  if (Self(v::arrows_img) > kArrowFrames - 1) Self(v::arrows_img) = 0;
}

// The minimap's box in the room: its image and dots start one pixel in from
// the corner the radar stands at.
Box MinimapBox() {
  const double x = Builtin(bv::x).Real() + 1, y = Builtin(bv::y).Real() + 1;
  return {x, y, x + Self(v::width).Real(), y + Self(v::height).Real()};
}

// The minimap lies on a pane of its own, framed: the map's own backdrop
// picture (its sky, sand or desert) shrunk to the pane under a light frost,
// so each map's minimap carries that map's colours and its blue shapes read
// as the ground of the level, and only a trace of the scene behind comes
// through, so neither the sky's bands nor a signpost or the snow's edge show
// among the map's shapes. The pane is a tab in the view's corner framed as
// the clock corner is, in its gold-brown, on the two sides that meet the
// scene. The map's shapes carry a dark outline, and every dot is a mark
// edged in the same dark on a light core, so the players, the drops and the
// ball read at a glance on the sky, the sand and the shapes alike. Where a
// player or an objective stands behind any of it the minimap steps aside,
// or, with no room for that, is drawn faint, pane, shapes and dots, so that
// what stands there shows through it.

// The pane's cover: the backdrop's, or a white one's on a map without a
// backdrop; and the frost laid over the backdrop.
constexpr double kPaneAlpha = 0.85;
constexpr double kPaneFrostAlpha = 0.6;
constexpr double kPaneFrameAlpha = 1;
constexpr double kPaneMargin = 3;
constexpr int kPaneFrameColour = 0x1D82B7;  // gold-brown, #b7821d, the clock corner's edge
constexpr int kMapEdgeColour = 0x5A3A1E;    // #1e3a5a
constexpr double kMapAlpha = 0.7;
// A mark: the dark edge round the dot, a light core under it, the dot.
constexpr double kMarkEdgeScale = 1.5;
constexpr double kMarkEdgeAlpha = 0.9;

// The backdrop picture of the map being played, or -1 when there is none.
Value MapBackdrop() {
  Value backdrop = -1;
  With(obj::obj_init_level, [&] {
    const Value map = Self(v::game_maps).Get();
    if (!map.IsNumber()) return;
    const Value picture = Self(v::list_array_backdrop)[map.Int()];
    if (picture.IsNumber() && picture >= 0 && IsSet(Call(bi::background_exists, picture))) backdrop = picture;
  });
  return backdrop;
}

// The pane's box: the map with a margin round it, out to the view's right
// edge; in the view's corner its right and bottom edges lie past the view's,
// out of sight.
Box PaneBox(const View& view) {
  const Box map = MinimapBox();
  return {map.left - kPaneMargin, map.top - kPaneMargin, view.x + view.w,
          std::min(view.y + view.h, map.bottom + kPaneMargin)};
}

// The minimap steps aside: where a player or an objective stands behind its
// pane in the view's corner, it rises along the view's right edge until its
// pane stands this far above the highest of them, under the clock corner's
// plate (64 high with its edge) by the same gap. Where it would cover another
// of them there, or finds no room under the clock, it stays in the corner
// and is drawn faint, so that what stands there shows through it.
constexpr double kStepGap = 6;
constexpr double kClockPlateFoot = 65;

// Places the minimap (its instance's x and y, the top-left corner of the
// map less one pixel) for this frame and gives the factor on its alphas.
double PlaceMinimap(const View& view) {
  SetBuiltin(bv::x, view.x + view.w - Self(v::width).Real());
  const double cornerY = view.y + view.h - Self(v::height).Real();
  SetBuiltin(bv::y, cornerY);
  const std::vector<Box> behind = InTheWay();
  const Box corner = PaneBox(view);
  double highest = INFINITY;
  for (const Box& box : behind) {
    if (Overlap(box, corner)) highest = std::min(highest, box.top);
  }
  if (highest == INFINITY) return 1;
  // The pane reaches the margin and a pixel past the map above and below.
  const double paneHeight = Self(v::height).Real() + 2 * kPaneMargin;
  const double raisedY = highest - kStepGap - paneHeight + kPaneMargin - 1;
  SetBuiltin(bv::y, raisedY);
  const Box raised = PaneBox(view);
  const bool clear = raised.top >= view.y + kClockPlateFoot + kStepGap &&
                     std::none_of(behind.begin(), behind.end(), [&](const Box& box) { return Overlap(box, raised); });
  if (clear) return 1;
  SetBuiltin(bv::y, cornerY);
  return kFaint;
}

void DrawMinimapPane(const View& view, double fade) {
  const auto [left, top, right, bottom] = PaneBox(view);
  const Value backdrop = MapBackdrop();
  double frost = kPaneAlpha;
  if (backdrop >= 0) {
    Call(bi::draw_background_stretched_ext, backdrop, left, top, right - left, bottom - top, kWhite, kPaneAlpha * fade);
    frost = kPaneFrostAlpha;
  }
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_alpha, frost * fade);
  Call(bi::draw_rectangle, left, top, right, bottom, 0);
  Call(bi::draw_set_colour, kPaneFrameColour);
  Call(bi::draw_set_alpha, kPaneFrameAlpha * fade);
  Call(bi::draw_rectangle, left, top, right, bottom, 1);
  // Risen from the corner, its foot is in sight and framed as well.
  const bool risen = bottom < view.y + view.h;
  Call(bi::draw_rectangle, left + 1, top + 1, right, risen ? bottom - 1 : bottom, 1);
  Call(bi::draw_set_alpha, 1);
}

// Places and draws the minimap; gives the factor on its alphas, for its dots.
double DrawMinimap(const View& view) {
  const double fade = PlaceMinimap(view);
  const Value layout = Self(v::layout);
  if (layout + 1 > 0 && IsSet(Call(bi::background_exists, layout))) {
    DrawMinimapPane(view, fade);
    const double x = Builtin(bv::x).Real() + 1, y = Builtin(bv::y).Real() + 1;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      Call(bi::draw_background_stretched_ext, layout, x + dx, y + dy, Self(v::width), Self(v::height), kMapEdgeColour,
           kMapAlpha * fade);
    }
    Call(bi::draw_background_stretched_ext, layout, x, y, Self(v::width), Self(v::height), kBlue, kMapAlpha * fade);
  }
  return fade;
}

// Where the dots go: the minimap's corner and scale, and the fade of the
// minimap they stand on.
struct DotOrigin {
  double x, y, divider, fade;
};

DotOrigin MinimapOrigin(double fade) {
  return {Builtin(bv::x).Real() + 1, Builtin(bv::y).Real() + 1, Self(v::divider).Real(), fade};
}

void DrawDot(const DotOrigin& at, const Value& px, const Value& py, const Value& colour) {
  const double x = at.x + px.Real() / at.divider, y = at.y + py.Real() / at.divider;
  Call(bi::draw_sprite_ext, spr::spr_circle, 0, x, y, kMarkEdgeScale, kMarkEdgeScale, 0, kMapEdgeColour,
       kMarkEdgeAlpha * at.fade);
  Call(bi::draw_sprite_ext, spr::spr_circle, 0, x, y, 1, 1, 0, kWhite, at.fade);
  Call(bi::draw_sprite_ext, spr::spr_circle, 0, x, y, 1, 1, 0, colour, kMapAlpha * at.fade);
}

// The dots of every instance of an object, in one colour; the minimap keeps
// the position of the last one drawn in (xVar, yVar).
void DrawDotsOf(const DotOrigin& at, int32_t object, v::Instance xVar, v::Instance yVar, int colour) {
  With(object, [&] {
    Other(xVar) = Builtin(bv::x);
    Other(yVar) = Builtin(bv::y);
    DrawDot(at, Builtin(bv::x), Builtin(bv::y), colour);
  });
}

// Sets the draw colour of the running player's dot. In team games the player
// takes its team from its own team lists.
void ChoosePlayerColour(bool teamGame, const Value& yellow) {
  if (!teamGame) {
    Call(bi::draw_set_colour, yellow);
    return;
  }
  Value k = ListFind(Self(v::cl_comp_name_list), Self(v::my_id));
  if (k + 1 > 0) k = ListGet(Self(v::cl_team_list), k);
  Self(v::team) = k;
  Call(bi::draw_set_colour, Self(v::team) == 0 ? Self(v::icolgreen) : Self(v::icolred));
}

void DrawPlayerDots(const DotOrigin& at) {
  const bool teamGame = IsSet(Self(v::is_team_game));
  const Value yellow = Self(v::yellow);
  With(obj::obj_player, [&] {
    if (IsSet(Self(v::iamdead))) return;
    Other(v::player_x) = Builtin(bv::x);
    Other(v::player_y) = Builtin(bv::y);
    ChoosePlayerColour(teamGame, yellow);
    DrawDot(at, Builtin(bv::x), Builtin(bv::y), Call(bi::draw_get_colour));
  });
}

// ---- the weapon, parcel and mine panel ----

// While a player or an objective stands behind the panel its shade is
// drawn faint, so what stands there shows through; each of its texts then
// keeps a plate of the shade's whole dark close round its letters (the
// outline's pixel and this margin), so the white name and counts read over
// the snow as on the whole shade.
constexpr double kShadeAlpha = 0.6;
constexpr double kTextPlateMargin = 3;

// The plate of a text drawn at (x, y) in the current font, centred on x or
// starting at it: its box with the margin, down to `bottom` at most.
Box TextPlate(double x, double y, const Value& text, bool centred, double bottom = INFINITY) {
  const Value shown = Call(bi::string, text);  // a count is drawn as its text
  const double w = Call(bi::string_width, shown).Real(), h = Call(bi::string_height, shown).Real();
  const double left = centred ? x - w * 0.5 : x;
  return {left - kTextPlateMargin, y - kTextPlateMargin, left + w + kTextPlateMargin,
          std::min(bottom, y + h + kTextPlateMargin)};
}

// A number or text in white over four black copies at the diagonal offsets
// (dx, dy) from (x, y), on `plate` when one is given.
void DrawShadowed(double x, double y, const Value& text, const double (&offsets)[4][2], const Box* plate = nullptr) {
  if (plate) {
    Call(bi::draw_set_colour, kBlack);
    Call(bi::draw_set_alpha, kShadeAlpha);
    Call(bi::draw_rectangle, plate->left, plate->top, plate->right, plate->bottom, 0);
    Call(bi::draw_set_alpha, 1);
  }
  Call(bi::draw_set_colour, kBlack);
  for (const auto& o : offsets) Call(bi::draw_text, x + o[0], y + o[1], text);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_text, x, y, text);
}

constexpr double kNameShadow[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr double kCountShadow[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// The weapon picture is drawn at one and a half times its size, faint where
// a player stands behind it.
constexpr double kWeaponScale = 1.5;

double WeaponAlpha(const Value& sprite, double sx, double sy) {
  return FadeOver(SpriteBox(sprite, sx, sy, kWeaponScale));
}

// The current weapon's picture: its sprite and where it is drawn, at the
// panel's name (its own offset to the right), for the weapon number w.
struct WeaponPicture {
  Value sprite;
  double x, y;
};

WeaponPicture PictureOf(CInstance* p, int32_t w, const View& view) {
  return {Of(p, v::weapon_sprite)[w], view.x + 40 + 70 + Of(p, v::weapon_gui_offset)[w].Real(),
          view.y + view.h - 215 + 135};
}

int32_t CurrentWeapon(CInstance* p) { return Of(p, v::player_weapon)[Of(p, v::player_weapon_on).Int()].Int(); }

void DrawWeapon(CInstance* p, const View& view, double fade) {
  Self(v::pweap) = CurrentWeapon(p);
  const int32_t w = Self(v::pweap).Int();
  Self(v::wx) = view.x + 40;
  Self(v::wy) = view.y + view.h - 215;
  const double wx = Self(v::wx).Real(), wy = Self(v::wy).Real();
  const WeaponPicture picture = PictureOf(p, w, view);
  const double sx = picture.x, sy = picture.y;
  const Value& sprite = picture.sprite;
  const double alpha = WeaponAlpha(sprite, sx, sy);
  Call(bi::draw_sprite_ext, sprite, 0, sx, sy, kWeaponScale, kWeaponScale, 0, kWhite, alpha);
  const Value overlay = Of(p, v::weapon_animation)[w];
  if (overlay != spr::spr_empty) {
    Call(bi::draw_sprite_ext, overlay, Of(p, v::weapon_animation_on)[w], sx, sy, kWeaponScale, kWeaponScale, 0, kWhite,
         alpha);
  }
  Self(v::weptext) = Of(p, v::weapon_name)[w];
  Self(v::weprounds) = Of(p, v::weapon_available_rounds)[w];
  Call(bi::draw_set_halign, 1);
  Call(bi::draw_set_font, font::fnt_weapon);
  // The name's plate ends above the counts' plates, one line lower: no seam
  // of both darks where they would overlap.
  const bool plated = fade < 1;
  Box plate{};
  if (plated) plate = TextPlate(wx + 70, wy + 135, Self(v::weptext), true, wy + 158 - kTextPlateMargin - 1);
  DrawShadowed(wx + 70, wy + 135, Self(v::weptext), kNameShadow, plated ? &plate : nullptr);
  Call(bi::draw_set_halign, 0);
  Self(v::wx) = view.x + 60 + 100;
  Call(bi::draw_set_font, font::fnt_ammo);
  if (plated) plate = TextPlate(Self(v::wx).Real(), wy + 158, Self(v::weprounds), false);
  DrawShadowed(Self(v::wx).Real(), wy + 158, Self(v::weprounds), kCountShadow, plated ? &plate : nullptr);
}

// The dark shade behind the weapon panel's squares, name and counts, so they
// read over snow and sky alike. Above them it fades out over the weapon's
// picture, as high as the picture reaches, so the picture has no hard edge
// across it; and it reaches as far right as the picture does.
constexpr double kShadeWidth = 222;
constexpr double kShadeHeight = 88;
constexpr double kShadePictureMargin = 4;
constexpr int kShadeFadeBands = 12;

struct Shade {
  Box whole;       // where it is drawn at kShadeAlpha
  double fadeTop;  // the top of its fading part (whole.top when none)
};

Shade ShadeOf(const View& view, const Box* picture) {
  const double x1 = view.x + 2, y2 = view.y + view.h - 1;
  Shade shade{{x1, y2 - kShadeHeight, x1 + kShadeWidth, y2}, y2 - kShadeHeight};
  if (picture) {
    shade.fadeTop = std::min(shade.whole.top, picture->top - kShadePictureMargin);
    shade.whole.right = std::max(shade.whole.right, picture->right + kShadePictureMargin);
  }
  return shade;
}

// The room box of the whole panel: its shade with the fading part, and the
// two squares.
constexpr double kSquareFoot = 55, kWeaponSquareX = 105, kMineSquareX = 5;

Box PanelBox(const View& view, const Box* picture) {
  const Shade shade = ShadeOf(view, picture);
  Box box{shade.whole.left, shade.fadeTop, shade.whole.right, shade.whole.bottom};
  for (int frame = 0; frame < 2; ++frame) {
    const Box square = SpriteBox(spr::spr_ammo_display, view.x + (frame ? kMineSquareX : kWeaponSquareX),
                                 view.y + view.h - kSquareFoot, 1);
    box = {std::min(box.left, square.left), std::min(box.top, square.top), std::max(box.right, square.right),
           std::max(box.bottom, square.bottom)};
  }
  return box;
}

// The shade, at `fade` of its alphas.
void DrawPanelShade(const View& view, const Box* picture, double fade) {
  const Shade shade = ShadeOf(view, picture);
  const Box& b = shade.whole;
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_set_alpha, kShadeAlpha * fade);
  Call(bi::draw_rectangle, b.left, b.top, b.right, b.bottom, 0);
  // The bands are whole rows apart, so no row is shaded twice.
  const double band = (b.top - shade.fadeTop) / kShadeFadeBands;
  double below = std::floor(b.top);  // the first row under the band
  for (int i = 0; band > 0 && i < kShadeFadeBands; ++i) {
    const double top = std::floor(b.top - band * (i + 1));
    if (top >= below) continue;
    Call(bi::draw_set_alpha, kShadeAlpha * fade * (kShadeFadeBands - i) / (kShadeFadeBands + 1));
    Call(bi::draw_rectangle, b.left, top, b.right, below - 1, 0);
    below = top;
  }
  Call(bi::draw_set_alpha, 1);
}

// The parcel column: one parcel per weapon from 1 up, 30 pixels apart,
// growing upwards from 150 pixels above the view's foot.
constexpr double kParcelStep = 30;
constexpr double kParcelFoot = 150;

Box ParcelColumnBox(const View& view, int32_t parcels) {
  const double x = view.x + 10, foot = view.y + view.h - kParcelFoot;
  const Box lowest = SpriteBox(spr::spr_mini_parcels, x, foot, 1);
  return {lowest.left, lowest.top - kParcelStep * std::max(parcels - 1, 0), lowest.right, lowest.bottom};
}

void DrawParcels(CInstance* p, const View& view) {
  const int32_t count = Self(v::mini_count).Int();
  const double fade = FadeOver(ParcelColumnBox(view, count - 1));
  double py = view.y + view.h - kParcelFoot;
  for (int32_t i = 1; i < count; ++i) {
    if (!IsSet(Of(p, v::weapon_available_rounds)[i])) {
      Call(bi::draw_sprite_ext, spr::spr_mini_parcels, 0, view.x + 10, py, 1, 1, 0, kWhite, 0.8 * fade);
    } else if (fade < 1) {
      Call(bi::draw_sprite_ext, spr::spr_mini_parcels, i, view.x + 10, py, 1, 1, 0, kWhite, fade);
    } else {
      Call(bi::draw_sprite, spr::spr_mini_parcels, i, view.x + 10, py);
    }
    py -= kParcelStep;
  }
}

// The panel's shade draws faint, as its weapon picture does, where the
// a player or an objective stands behind any of the panel, so they show
// through it; its texts keep their plates. Its two squares stay whole: they
// are small, at the view's foot, and the icons the counts belong to.
void DrawPanel(const View& view) {
  CInstance* p = LocalPlayer();
  if (!p) return;
  const bool armed = Of(p, v::player_weapons) > 0;
  Box pictureBox{};
  const Box* picture = nullptr;
  if (armed) {
    const WeaponPicture weapon = PictureOf(p, CurrentWeapon(p), view);
    pictureBox = SpriteBox(weapon.sprite, weapon.x, weapon.y, kWeaponScale);
    picture = &pictureBox;
  }
  const double fade = FadeOver(PanelBox(view, picture));
  DrawPanelShade(view, picture, fade);
  DrawParcels(p, view);
  const double squareY = view.y + view.h - kSquareFoot;
  Call(bi::draw_sprite, spr::spr_ammo_display, 0, view.x + kWeaponSquareX, squareY);
  if (armed) DrawWeapon(p, view, fade);
  Call(bi::draw_sprite, spr::spr_ammo_display, 1, view.x + kMineSquareX, squareY);
  // Before the player first carries a weapon the texts have no base yet.
  if (Self(v::wy).Get().IsUndefined()) Self(v::wy) = view.y + view.h - 215;
  Self(v::wx) = view.x + 60;
  Call(bi::draw_set_font, font::fnt_ammo);
  Box plate{};
  if (fade < 1) plate = TextPlate(Self(v::wx).Real(), Self(v::wy).Real() + 158, Self(v::mine_display), false);
  DrawShadowed(Self(v::wx).Real(), Self(v::wy).Real() + 158, Self(v::mine_display), kCountShadow,
               fade < 1 ? &plate : nullptr);
}

// ---- the information feed ----

void ScrollFeed() {
  const Value n = ListSize(Self(v::info_list));
  Self(v::info_scroll_step) = n - 2 > 0 ? n * 0.1 + 0.1 : Value(0.2);
  Self(v::info_scroll_on) = Self(v::info_scroll_on) + Self(v::info_scroll_step);
  Self(v::info_fade) = Self(v::info_scroll_on) / Self(v::info_scroll_max);
  if (Self(v::info_scroll_on) >= Self(v::info_scroll_max)) {
    for (v::Instance list : {v::info_list, v::info_img, v::info_img_x}) ListDelete(Self(list), 0);
    Self(v::info_scroll_on) = 0;
    Self(v::info_fade) = 0;
  }
}

// The alpha of feed line i: the oldest fades out, lines 1 and 2 are whole,
// line 3 fades in, the rest wait unseen. The oldest stays whole until the last
// quarter of its scroll and fades over that: a line alone in the feed (the
// match's "Welcome!") is the oldest from its first frame, and a red line
// fading over its whole scroll would never be whole enough to read.
constexpr double kFadeOutShare = 0.25;

Value FeedAlpha(int32_t i) {
  if (i == 0) return std::min(1.0, (1 - Self(v::info_fade).Real()) / kFadeOutShare);
  if (i < 3) return 1;
  if (i == 3) return Self(v::info_fade);
  return 0;
}

void DrawAvatar(int32_t i, double lx, double ly, const Value& alpha) {
  const Value computer = ListGet(Self(v::info_img), i);
  if (!(computer + 1 > 0)) return;
  const Value row = Get_Client_Position_From_Name({computer});
  if (!(row + 1 > 0) || !IsSet(ListGet(Global(g::cl_avatar_loaded), row))) return;
  const Value image = ListGet(Global(g::cl_avatar_img), row);
  if (!(image + 1 > 0) || !IsSet(Call(bi::background_exists, image))) return;
  Call(bi::draw_background_stretched_ext, image, std::floor(lx - ListGet(Self(v::info_img_x), i).Real() - 35), ly - 2,
       32, 32, kWhite, alpha);
}

// A black plate behind one feed line (centred on lx), fading with it: the
// feed's red reads on it at 5.3:1 over any scene, the sky or the sand, since
// nothing of the scene shows through it. The line keeps the dark grey
// outline of the HUD's other outlined texts: on the black plate it is the
// lighter of the two, so the edges of the thin red glyphs blend into grey
// rather than into black, and the line reads brighter and bolder.
constexpr double kFeedPlate = 0x000000;
constexpr double kFeedPlateAlpha = 1;

void DrawFeedPlate(double lx, double ly, const Value& line, const Value& alpha) {
  const double half = Call(bi::string_width, line).Real() * 0.5 + 8;
  const double h = Self(v::info_line_height).Real();
  Call(bi::draw_set_alpha, alpha.Real() * kFeedPlateAlpha);
  Call(bi::draw_set_colour, kFeedPlate);
  Call(bi::draw_rectangle, lx - half, ly - 2, lx + half, ly + h - 3, 0);
  Call(bi::draw_set_alpha, 1);
}

void DrawFeed(const View& view) {
  if (!(ListSize(Self(v::info_list)) > 0)) return;
  ScrollFeed();
  Call(bi::draw_set_font, font::fnt_player_info);
  Self(v::ix) = view.w * 0.5 + view.x;
  Self(v::iy) = view.y + view.h - 50;
  Call(bi::draw_set_halign, 1);
  Self(v::y_pos) = 0;
  for (int32_t i = 0; i < ListSize(Self(v::info_list)).Int(); ++i) {
    Self(v::alpha) = FeedAlpha(i);
    if (Self(v::alpha) > 0) {
      const double lx = std::floor(Self(v::ix).Real());
      const double ly = std::floor((Self(v::iy) - Self(v::y_pos) + Self(v::info_scroll_on)).Real());
      DrawFeedPlate(lx, ly, ListGet(Self(v::info_list), i), Self(v::alpha));
      draw_text_outline(
          {lx, ly, ListGet(Self(v::info_list), i), font::fnt_player_info, Self(v::info_col), kOutline, Self(v::alpha)});
      DrawAvatar(i, lx, ly, Self(v::alpha));
    }
    Self(v::y_pos) = Self(v::y_pos) + Self(v::info_line_height);
  }
  Call(bi::draw_set_halign, 0);
}

}  // namespace

GAME_EVENT(obj_radar_Create_0) {
  Self(v::mini_count) = Call(bi::sprite_get_number, spr::spr_mini_parcels);
  Self(v::mine_display) = 2;
  Self(v::divider) = 18;
  Self(v::width) = Builtin(bv::room_width) / Self(v::divider);
  Self(v::height) = Builtin(bv::room_height) / Self(v::divider);
  Self(v::virgin) = 1;
  Self(v::info_col) = Global(g::col_red1);
  Call(bi::draw_set_font, font::fnt_player_info);
  Self(v::info_line_height) = std::floor(Call(bi::string_height, "H").Real() + 4);
  for (v::Instance list : {v::info_list, v::info_img, v::info_img_x}) Self(list) = ListCreate();
  Self(v::info_scroll_on) = 0;
  Self(v::info_scroll_step) = 0.2;
  Self(v::info_scroll_max) = Self(v::info_line_height);
  Self(v::is_team_game) = Target(obj::obj_init_level, v::is_team_game);
  Self(v::yellow) = Global(g::col_yellow1);
  Add_Info_Text({"Welcome!", -1});
  for (v::Instance arrows : {v::arrows_on, v::arrows_x, v::arrows_y, v::arrows_angle, v::arrows_img}) Self(arrows) = 0;
  Self(v::layout) = -1;
}

GAME_EVENT(obj_radar_Draw_0) {
  if (IsSet(Self(v::virgin))) BuildLayout();
  const View view = ViewZero();
  DrawArrows();
  const DotOrigin dots = MinimapOrigin(DrawMinimap(view));
  DrawDotsOf(dots, obj::obj_parachute, v::parax, v::paray, kBlack);
  DrawDotsOf(dots, obj::obj_beachball, v::beachx, v::beachy, 0x00FFFF);
  if (!InstanceExists(obj::obj_player)) return;
  DrawPlayerDots(dots);
  DrawPanel(view);
  DrawFeed(view);
}

GAME_EVENT(obj_radar_Destroy_0) {
  if (Self(v::layout) >= 0 && IsSet(Call(bi::background_exists, Self(v::layout)))) {
    Call(bi::background_delete, Self(v::layout));
  }
  for (v::Instance list : {v::info_list, v::info_img, v::info_img_x}) ListDestroy(Self(list));
}

}  // namespace game
