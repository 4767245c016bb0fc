// The physics ragdoll of a death: the part objects built and jointed around
// the death object, the body's throw, camera, listener and ten-second life,
// the bleeding head, the parts' own drawing, and the static ground tiles made
// from the map's collision tiles near a body (and swept when nothing needs
// them any more).
#include <cmath>
#include <iterator>
#include <utility>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/ragdoll_effects/ragdoll.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr double kRagdollLifeMs = 10000;
constexpr int kThrowSteps = 5;
constexpr int kForcesPerStep = 4;
constexpr double kThrowScale = 4000;
constexpr double kTileScanArea = 140;
constexpr double kTileKeepDistance = 200;
constexpr double kSweepMs = 2000;
constexpr double kSkullBleedMs = 300;
constexpr int kSkullSpurtSteps = 5;
constexpr double kHalfTile = 64;

// One part of the build: the variable that takes its id, its object, its
// offsets for the right- and left-facing builds.
struct PartPlace {
  RagdollPart part;
  int32_t object;
  double rx, ry, lx, ly;
};
constexpr PartPlace kParts[] = {
    {RagdollPart::kHead, obj::obj_head, -6, -19, -6, -19},    {RagdollPart::kHat, obj::obj_hat, 4, -68, -4, -68},
    {RagdollPart::kBody, obj::obj_body, -4, 42, -6, 42},      {RagdollPart::kLegs1, obj::obj_legs1, -4, 40, -6, 40},
    {RagdollPart::kLegs1b, obj::obj_legs1b, 12, 42, -24, 42}, {RagdollPart::kLegs2, obj::obj_legs2, -14, 88, 4, 88},
    {RagdollPart::kLegs3, obj::obj_legs3, 18, 88, -30, 88},   {RagdollPart::kArm1, obj::obj_arm1, -14, -14, 3, -14},
    {RagdollPart::kArm2, obj::obj_arm2, -12, 16, 2, 16},      {RagdollPart::kArm3, obj::obj_arm1, 0, -20, -11, -20},
    {RagdollPart::kArm4, obj::obj_arm2, 2, 16, -13, 16},
};

// A revolute joint: the two parts, its anchor in each build, the angle range
// of the right-facing build (the left one mirrors it) and whether it is
// limited.
struct JointPlace {
  RagdollPart first, second;
  double rx, ry, lx, ly;
  double min, max;
  bool limit;
};
constexpr JointPlace kJoints[] = {
    {RagdollPart::kBody, RagdollPart::kHead, -6, -19, -6, -19, -60, 60, true},
    {RagdollPart::kHat, RagdollPart::kHead, 4, -68, -4, -68, -40, 45, true},
    {RagdollPart::kLegs1, RagdollPart::kBody, -4, 40, -6, 40, -15, 130, true},
    {RagdollPart::kLegs1b, RagdollPart::kBody, 12, 42, -24, 42, -15, 130, true},
    {RagdollPart::kLegs2, RagdollPart::kLegs1, -14, 88, 4, 88, -180, 0, true},
    {RagdollPart::kLegs3, RagdollPart::kLegs1b, 18, 88, -30, 88, -180, 0, true},
    {RagdollPart::kArm1, RagdollPart::kBody, -14, -14, 3, -14, -180, 180, false},
    {RagdollPart::kArm2, RagdollPart::kArm1, -12, 16, 2, 16, 0, 30, true},
    {RagdollPart::kArm3, RagdollPart::kBody, 0, -20, -11, -20, -180, 180, false},
    {RagdollPart::kArm4, RagdollPart::kArm3, 2, 16, -13, 16, 0, 30, true},
};

// Depths that put the far arm behind the body.
constexpr double kFarUpperArmDepth = 2, kFarLowerArmDepth = 1;

// A value as a number; anything that is not one (a field never set) is 0.
double Number(const Value& value) { return value.IsNumber() ? value.Real() : 0; }

// Removes a part by its id; an id never set or already gone does nothing.
void DestroyPart(const Value& id) {
  if (id.IsNumber()) With(id, [] { InstanceDestroy(); });
}

void SetBuiltinOf(const Value& instance, bv::BuiltinVar var, const Value& value) {
  With(instance, [&] { SetBuiltin(var, value); });
}

// Draws a part: its sprite in white, then the colour overlay in `col`.
void DrawPart(int32_t sprite, int32_t overlay, double angle) {
  const Value frame = Builtin(bv::image_index), x = Builtin(bv::x), y = Builtin(bv::y);
  const Value xscale = Builtin(bv::image_xscale);
  Call(bi::draw_sprite_ext, sprite, frame, x, y, xscale, 1, angle, kWhite, 1);
  Call(bi::draw_sprite_ext, overlay, frame, x, y, xscale, 1, angle, std::floor(Self(v::col).Real()), 1);
}

void DrawOwnPart(int32_t overlay) {
  DrawPart(Builtin(bv::sprite_index).Int(), overlay, Builtin(bv::image_angle).Real());
}

// Makes the static tile of `object` at (tx, ty) unless one already stands there.
bool MakeTileIfMissing(int32_t object, double tx, double ty) {
  if (IsSet(Check_Object_Exists_At({object, tx, ty}))) return false;
  InstanceCreate(tx, ty, object);
  return true;
}

constexpr int32_t kTileObjects[] = {obj::obj_big_tile, obj::obj_small_tile, obj::obj_angle_tile1, obj::obj_angle_tile2};

}  // namespace

int32_t RagdollPartObject(RagdollPart part) {
  for (const PartPlace& p : kParts) {
    if (p.part == part) return p.object;
  }
  return -1;
}

std::array<Value, kRagdollParts> BuildRagdoll(double x, double y, bool right, bool withHat) {
  std::array<Value, kRagdollParts> ids;
  ids.fill(Value(-1));
  for (const PartPlace& p : kParts) {
    if (p.part == RagdollPart::kHat && !withHat) continue;
    const Value id = InstanceCreate(x + (right ? p.rx : p.lx), y + (right ? p.ry : p.ly), p.object);
    ids[static_cast<size_t>(p.part)] = id;
    if (p.part == RagdollPart::kArm3) SetBuiltinOf(id, bv::depth, kFarUpperArmDepth);
    if (p.part == RagdollPart::kArm4) SetBuiltinOf(id, bv::depth, kFarLowerArmDepth);
  }
  if (!right) {
    for (const Value& id : ids) {
      if (id != -1) SetBuiltinOf(id, bv::image_xscale, -1);
    }
  }
  for (const JointPlace& j : kJoints) {
    const Value first = ids[static_cast<size_t>(j.first)], second = ids[static_cast<size_t>(j.second)];
    if (first == -1 || second == -1) continue;
    const double min = right ? j.min : -j.max, max = right ? j.max : -j.min;
    Call(bi::physics_joint_revolute_create, first, second, x + (right ? j.rx : j.lx), y + (right ? j.ry : j.ly), min,
         max, j.limit ? 1 : 0, 0, 0, 0, 1);
  }
  return ids;
}

// ---- ground tiles ----

void RagdollTileScan() {
  Get_Map_Position_Within_Area({Builtin(bv::x), Builtin(bv::y), kTileScanArea});
  const Value tiles = Self(v::glob_col_arr);
  if (IsSet(Call(bi::is_array, tiles))) {
    const int32_t n = Call(bi::array_length_1d, tiles).Int();
    for (int32_t i = 0; i < n; ++i) {
      const Value tile = tiles[i];
      const int32_t background = static_cast<int32_t>(std::floor(Call(bi::tile_get_background, tile).Real()));
      const double tx = Call(bi::tile_get_x, tile).Real(), ty = Call(bi::tile_get_y, tile).Real();
      switch (background) {
        case bg::tile_ice1: MakeTileIfMissing(obj::obj_big_tile, tx, ty); break;
        case bg::tile_angle1:
          if (MakeTileIfMissing(obj::obj_angle_tile1, tx, ty)) InstanceCreate(tx, ty + kHalfTile, obj::obj_small_tile);
          break;
        case bg::tile_smaller1: MakeTileIfMissing(obj::obj_small_tile, tx, ty); break;
        case bg::tile_angle2:
          if (MakeTileIfMissing(obj::obj_angle_tile2, tx, ty)) InstanceCreate(tx, ty + kHalfTile, obj::obj_small_tile);
          break;
        default: break;
      }
    }
  }
  Self(v::glob_col_arr) = 0;
}

GAME_EVENT(obj_keep_tile_tabs_Create_0) {
  Self(v::time) = CurrentTime();
  Self(v::time_max) = kSweepMs;
}

GAME_EVENT(obj_keep_tile_tabs_Step_0) {
  if (!(CurrentTime() > Self(v::time).Real() + Self(v::time_max).Real())) return;
  Self(v::time) = CurrentTime();
  bool anyTile = false;
  for (int32_t object : kTileObjects) anyTile = anyTile || InstanceExists(object);
  if (!anyTile) return;
  const bool bodies = InstanceExists(obj::obj_body), balls = InstanceExists(obj::obj_beachball);
  for (int32_t object : kTileObjects) {
    With(object, [&] {
      const auto far = [](bool exists, int32_t from) {
        return !exists || Call(bi::distance_to_object, from).Real() > kTileKeepDistance;
      };
      if (!(bodies || balls) || (far(bodies, obj::obj_body) && far(balls, obj::obj_beachball))) InstanceDestroy();
    });
  }
}

// ---- the parts ----

// The head and the body rest on the ground tiles: naming the tiles in
// collision events is what lets their fixtures touch. Nothing else happens.
GAME_EVENT(obj_character_parent_Collision_obj_big_tile) {}
GAME_EVENT(obj_character_parent_Collision_obj_angle_tile1) {}
GAME_EVENT(obj_character_parent_Collision_obj_angle_tile2) {}
GAME_EVENT(obj_character_parent_Collision_obj_small_tile) {}

GAME_EVENT(obj_head_Create_0) {
  SetBuiltin(bv::image_speed, 0);
  Self(v::spray_for) = CurrentTime() + kSkullBleedMs;
  Self(v::spray_step) = 0;
  Self(v::spray_step_max) = kSkullSpurtSteps;
}

// A broken skull bleeds from its wound point for a moment.
GAME_EVENT(obj_head_Step_0) {
  if (!(Builtin(bv::image_index) == 1)) return;
  Self(v::minus) = Self(v::facing) == 1 ? 87 : 93;
  const double d = -Builtin(bv::image_angle).Real() - Self(v::minus).Real();
  const double radians = d * kPi / 180;
  Self(v::head_x) = Builtin(bv::x).Real() + Call(bi::cos, radians).Real() * 35;
  Self(v::head_y) = Builtin(bv::y).Real() + Call(bi::sin, radians).Real() * 35;
  if (!(CurrentTime() < Self(v::spray_for).Real())) return;
  Self(v::spray_step) = Self(v::spray_step).Real() + 1;
  if (Self(v::spray_step).Real() >= Self(v::spray_step_max).Real()) {
    Self(v::spray_step) = 0;
    Create_Blood_Spurt({35, d, 6, d, Builtin(bv::id), 3});
  }
}

GAME_EVENT(obj_head_Draw_0) { DrawOwnPart(spr::spr_santa_head_alpha); }

GAME_EVENT(obj_body_Create_0) {
  Self(v::virgin) = 0;
  Self(v::time_max) = CurrentTime() + kRagdollLifeMs;
  Self(v::kill) = 0;
  Self(v::do_once) = 1;
  Self(v::computr_name) = Global(g::computer_name);
}

GAME_EVENT(obj_body_Step_0) {
  const bool own = Self(v::my_id) == Self(v::computr_name);
  if (Self(v::virgin).Real() < kThrowSteps) {
    if (IsSet(Self(v::do_once)) && own) {
      const Value me = Builtin(bv::id);
      With(obj::obj_view_follower, [&] { Self(v::vict_handle) = me; });
    }
    const Value weapon = Self(v::weapon_on);
    const Value table = Target(obj::obj_player, v::weapon_hit_throw).Get();
    const double force = weapon.IsNumber() && IsSet(Call(bi::is_array, table))
                             ? Number(table[weapon.Int()]) * kThrowScale
                             : 0;
    const double r = Call(bi::degtorad, Number(Self(v::throw_angle))).Real();
    Self(v::xspeed) = Call(bi::cos, r).Real() * force;
    Self(v::yspeed) = Call(bi::sin, r).Real() * force;
    for (int i = 0; i < kForcesPerStep; ++i) {
      Call(bi::physics_apply_force, Builtin(bv::x), Builtin(bv::y), Self(v::xspeed), Self(v::yspeed));
    }
    Self(v::virgin) = Self(v::virgin).Real() + 1;
  } else {
    Self(v::do_once) = 0;
  }
  RagdollTileScan();
  if (own) {
    Self(v::get_inst) = Get_Instance_From_Comp_Name({Self(v::computr_name)});
    const Value player = Self(v::get_inst);
    if (player > 0 && IsSet(Target(player, v::iamdead).Get())) {
      Call(bi::audio_listener_position, Builtin(bv::x), Builtin(bv::y), 0);
    }
  }
  if (CurrentTime() > Self(v::time_max).Real()) {
    Self(v::kill) = 1;
    InstanceDestroy();
  }
}

// The body takes every other part with it (the hat only while the head is whole).
GAME_EVENT(obj_body_Destroy_0) {
  Self(v::kill) = 1;
  const Value head = Self(v::head);
  bool headWhole = false;
  if (head.IsNumber()) With(head, [&] { headWhole = Builtin(bv::image_index) == 0; });
  if (headWhole) DestroyPart(Self(v::hat));
  for (v::Instance part : {v::head, v::legs1, v::legs1b, v::legs2, v::legs3, v::arm1, v::arm2, v::arm3, v::arm4}) {
    DestroyPart(Self(part));
  }
}

GAME_EVENT(obj_body_Draw_0) { DrawOwnPart(spr::spr_santa_body_alpha); }

GAME_EVENT(obj_hat_Draw_0) {
  const double angle = Builtin(bv::image_angle).Real() - (Self(v::facing) == 1 ? 0 : 30);
  DrawPart(spr::spr_santa_hat, spr::spr_santa_hat_alpha, angle);
}

GAME_EVENT(obj_arm1_Draw_0) { DrawOwnPart(spr::spr_santa_arm1_alpha); }
GAME_EVENT(obj_arm2_Draw_0) { DrawOwnPart(spr::spr_santa_arm2_alpha); }
GAME_EVENT(obj_arm1b_Draw_0) { DrawOwnPart(spr::spr_santa_arm1_alpha); }
GAME_EVENT(obj_arm2b_Draw_0) { DrawOwnPart(spr::spr_santa_arm2_alpha); }
GAME_EVENT(obj_legs1_Draw_0) { DrawOwnPart(spr::spr_santa_legs_a_alpha); }
GAME_EVENT(obj_legs1b_Draw_0) { DrawOwnPart(spr::spr_santa_legs_b_alpha); }
GAME_EVENT(obj_legs2_Draw_0) { DrawOwnPart(spr::spr_santa_legs2_alpha); }
GAME_EVENT(obj_legs3_Draw_0) { DrawOwnPart(spr::spr_santa_legs3_alpha); }

// ---- the stand-alone builder and the test pieces ----

namespace {

// The stand-alone builder's own numbers: the part offsets and the joint
// anchors, right-facing only, with the hat always.
constexpr std::pair<RagdollPart, std::pair<double, double>> kStandAloneParts[] = {
    {RagdollPart::kHead, {-6, -19}},  {RagdollPart::kHat, {4, -68}},    {RagdollPart::kBody, {-4, 42}},
    {RagdollPart::kLegs1, {-10, 40}}, {RagdollPart::kLegs1b, {12, 42}}, {RagdollPart::kLegs2, {-18, 86}},
    {RagdollPart::kLegs3, {18, 86}},  {RagdollPart::kArm1, {-18, -14}}, {RagdollPart::kArm2, {-16, 16}},
    {RagdollPart::kArm3, {0, -20}},   {RagdollPart::kArm4, {2, 16}}};
constexpr std::pair<double, double> kStandAloneAnchors[] = {{-6, -19}, {4, -68},   {-10, 38}, {12, 38}, {-18, 86},
                                                            {18, 86},  {-18, -14}, {-16, 16}, {0, -16}, {2, 16}};

// The variable of the builder that takes each part's id.
constexpr v::Instance kStandAloneVariables[] = {v::head,  v::hat,  v::body, v::legs1, v::legs1b, v::legs2,
                                                v::legs3, v::arm1, v::arm2, v::arm3,  v::arm4};

}  // namespace

// Builds a ragdoll at its own position into its own variables, hands it its
// speeds through the body and leaves.
GAME_EVENT(obj_ragdoll_create_Create_0) {
  Global(g::color) = Call(bi::make_colour_rgb, 183, 0, 0);
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  std::array<Value, kRagdollParts> ids;
  for (const auto& [part, offset] : kStandAloneParts) {
    const Value id = InstanceCreate(x + offset.first, y + offset.second, RagdollPartObject(part));
    ids[static_cast<size_t>(part)] = id;
    Self(kStandAloneVariables[static_cast<size_t>(part)]) = id;
    if (part == RagdollPart::kArm3) SetBuiltinOf(id, bv::depth, kFarUpperArmDepth);
    if (part == RagdollPart::kArm4) SetBuiltinOf(id, bv::depth, kFarLowerArmDepth);
  }
  for (size_t j = 0; j < std::size(kJoints); ++j) {
    const JointPlace& joint = kJoints[j];
    Call(bi::physics_joint_revolute_create, ids[static_cast<size_t>(joint.first)],
         ids[static_cast<size_t>(joint.second)], x + kStandAloneAnchors[j].first, y + kStandAloneAnchors[j].second,
         joint.min, joint.max, joint.limit ? 1 : 0, 0, 0, 0, 1);
  }
  const Value body = ids[static_cast<size_t>(RagdollPart::kBody)];
  Target(body, v::v_speed) = Self(v::v_speed);
  Target(body, v::h_speed) = Self(v::h_speed);
  InstanceDestroy();
}

// A body piece that only keeps the ground tiles around itself.
GAME_EVENT(obj_body_bk_Step_0) { RagdollTileScan(); }

GAME_EVENT(obj_head_bk_Create_0) { Self(v::stopped) = 0; }

GAME_EVENT(obj_head_bk_Step_0) {
  SetBuiltin(bv::image_speed, 0);
  SetBuiltin(bv::image_index, 0);
}

// A readout of the frame rate and of the piece's angle and bounce.
GAME_EVENT(obj_head_bk_Draw_64) {
  Self(v::fric) = Call(bi::physics_get_restitution, Builtin(bv::id));
  const Value line = "fps: " + Call(bi::string, Builtin(bv::fps)) +
                     " | real_fps: " + Call(bi::string, Builtin(bv::fps_real)) +
                     " | angle: " + Call(bi::string, Builtin(bv::image_angle)) +
                     " | speed: " + Call(bi::string, Self(v::fric)) + " | stopped? " +
                     Call(bi::string, Self(v::stopped));
  Call(bi::draw_text, 50, 50, line);
}

// The big ground tile's Step has nothing to do.
GAME_EVENT(obj_big_tile_Step_0) {}

}  // namespace game
