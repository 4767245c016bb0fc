// The map controller's Draw: the map's backdrop picture behind the scene,
// scrolled with the view, and the radar's arrow aimed at the player the local
// player has to chase (the victim of the holder games, the thief of the own
// team's tree, the holder of the mince pie). It also keeps the camera on the
// local player while he lives.
#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

// The game types with something to chase.
constexpr int32_t kTrees = 3;
constexpr int32_t kBauble = 4;
constexpr int32_t kTurkey = 5;
constexpr int32_t kPie = 6;

// The arrow stays off while the target is this close (pixels).
constexpr double kArrowMinDistance = 600;

// The backdrop is drawn at twice its picture's size, opaque. Its scroll
// follows the view's position as a fraction of how far the view can scroll,
// so its left/top edge meets the view's at the room's left/top edge and its
// right/bottom edge at the room's right/bottom edge.
void DrawBackdrop() {
  const Value backdrop = Self(v::list_array_backdrop)[Self(v::game_maps).Int()];
  if (!backdrop.IsNumber() || !IsSet(Call(bi::background_exists, backdrop))) return;
  const Value viewW = Builtin(bv::view_wview), viewH = Builtin(bv::view_hview);
  if (IsSet(Self(v::calc_backdrop))) {
    Self(v::bg_width) = Call(bi::background_get_width, backdrop) * 2;
    Self(v::bg_height) = Call(bi::background_get_height, backdrop) * 2;
    Self(v::bg_max_x) = Self(v::bg_width) - viewW;
    Self(v::bg_max_y) = Self(v::bg_height) - viewH;
    Self(v::calc_backdrop) = 0;
    Self(v::rm_max_x) = Builtin(bv::room_width) - viewW;
    Self(v::rm_max_y) = Builtin(bv::room_height) - viewH;
  }
  // A room no larger than the view cannot scroll: the backdrop then stays at
  // its starting place instead of dividing by zero.
  const Value viewX = Builtin(bv::view_xview), viewY = Builtin(bv::view_yview);
  const Value roomX = Self(v::rm_max_x), roomY = Self(v::rm_max_y);
  Self(v::bg_perc_x) = roomX > 0 ? viewX / roomX : Value(0);
  Self(v::bg_perc_y) = roomY > 0 ? viewY / roomY : Value(0);
  Call(bi::draw_enable_alphablend, 0);
  Call(bi::draw_background_stretched, backdrop, viewX - Self(v::bg_max_x) * Self(v::bg_perc_x),
       viewY - Self(v::bg_max_y) * Self(v::bg_perc_y), Self(v::bg_width), Self(v::bg_height));
  Call(bi::draw_enable_alphablend, 1);
}

// Where a live instance stands and whether it is dead; found is false when
// no instance has that id.
struct Standing {
  double x = 0, y = 0;
  bool dead = false, found = false;
};
Standing StandingOf(const Value& id) {
  Standing at;
  if (InstanceOf(id) == nullptr) return at;
  With(id, [&] { at = {Builtin(bv::x).Real(), Builtin(bv::y).Real(), IsSet(Self(v::iamdead)), true}; });
  return at;
}

// The instance the arrow points at for this game type, or -1.
Value ChooseTarget() {
  switch (Self(v::game_type).Int()) {
    case kBauble:
    case kTurkey: return Target(obj::obj_game_type_handler, v::victim);
    case kTrees: {
      Value target = -1;
      const Value team = Get_Team_From_Comp_Name({Global(g::computer_name)});
      With(obj::obj_flag, [&] {
        if (Self(v::colour) == team) target = Self(v::claimed);
      });
      return target;
    }
    case kPie: return Target(obj::obj_mince_pie, v::claimed);
    default: return -1;
  }
}

// Aims the radar's arrow; true when it is shown.
bool AimArrow() {
  const Value player = Self(v::local_player);
  const Standing from = StandingOf(player);
  if (!from.found || from.dead) return false;
  Target(obj::obj_view_follower, v::obj) = player;
  const Value handle = ChooseTarget();
  Self(v::vict_handle) = handle.IsNumber() ? handle : Value(-1);
  if (Self(v::vict_handle) == -1) return false;
  const Standing to = StandingOf(Self(v::vict_handle));
  if (!to.found || to.dead) return false;
  const Value distance = Distance_Between_Points_Accurate({from.x, from.y, to.x, to.y});
  if (!(distance > kArrowMinDistance)) return false;
  Self(v::vict_angle) = Angle_Of_Line({from.x, from.y, to.x, to.y});
  Self(v::gplx) = from.x;
  Self(v::gply) = from.y;
  Target(obj::obj_radar, v::arrows_x) = from.x;
  Target(obj::obj_radar, v::arrows_y) = from.y;
  Target(obj::obj_radar, v::arrows_angle) = Value(0) - Self(v::vict_angle);
  Target(obj::obj_radar, v::arrows_on) = 1;
  return true;
}

}  // namespace

GAME_EVENT(obj_init_level_Draw_0) {
  DrawBackdrop();
  Self(v::vict_handle) = -1;
  if (!AimArrow()) Target(obj::obj_radar, v::arrows_on) = 0;
}

}  // namespace game
