// The two trees of the tree capture: taken by an enemy player, returned by a
// player of its own team, carried tilted by its carrier, dropped where he
// dies, and captured by carrying it home to one's own tree standing there.
// Takes, returns, drops and captures are the host's decisions.
#include "game/common/upper_scripts.h"
#include "game/common/game_types.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/net_core/send.h"
#include "game/modes/props.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// Home is the position recorded at creation, and both coordinates must match it, so a tree dropped
// close by still counts as away and can be returned.
bool AtHome() { return Self(v::xpos) == Self(v::xpos_home) && Self(v::ypos) == Self(v::ypos_home); }

// Strictly inside a box of half size (hx, hy) around (cx, cy).
bool Inside(const Value& x, const Value& y, const Value& cx, const Value& cy, const Value& hx, const Value& hy) {
  return cx - hx < x && x < cx + hx && cy - hy < y && y < cy + hy;
}

// Host: players inside the box take the enemy tree or return their own.
void TakeOrReturn() {
  // With makes Self the player, so the tree's id is kept here to get back to the tree inside the
  // loop.
  const Value tree = Builtin(bv::id);
  With(obj::obj_player, [&] {
    if (IsSet(Self(v::iamdead)) || IsSet(Self(v::virgin))) return;
    const Value px = Builtin(bv::x), py = Builtin(bv::y), player = Builtin(bv::id), who = Self(v::my_id);
    const Value team = Self(v::team);
    With(tree, [&] {
      // Tested again for each player, because one earlier in this same loop may just have taken
      // the tree; the first one found gets it.
      if (!(Self(v::claimed) == -1)) return;
      if (!Inside(px, py, Self(v::xpos), Self(v::ypos), Self(v::boundary_x), Self(v::boundary_y))) return;
      const Value colour = Self(v::colour);
      if (colour != team) {
        // The team sent is the tree's colour, not the taker's. The message names the player by
        // my_id, while claimed keeps the instance id that Step follows.
        net::ReliableToAll(net::from_host::TreeClaimed{.player = net::Whole(who), .team = net::Flag(colour)});
        Self(v::claimed) = player;
        Set_Tree_Claimed_From_Comp_Name({who, colour});
        TreeLog(colour, "taken", who);
      } else if (!AtHome()) {
        net::ReliableToAll(net::from_host::TreeReturned{.player = net::Whole(who), .team = net::Flag(colour)});
        Set_Tree_Returned_From_Comp_Name({who, colour});
        TreeLog(colour, "returned", who);
        Reset_Tree({});
      }
    });
  });
}

// Host: the carried tree reaches the carrier's own tree standing at home.
void CaptureTest(const Value& carrier) {
  const Value other = Self(v::other_tree);
  if (!InstanceExists(other)) return;
  bool home = false;
  Value ox, oy;
  With(other, [&] {
    // A capture needs the carrier's own tree unclaimed and at home, so a team cannot score while
    // its tree is away.
    home = Self(v::claimed) == -1 && AtHome();
    ox = Self(v::xpos);
    oy = Self(v::ypos);
  });
  if (!home || !Inside(Self(v::xpos), Self(v::ypos), ox, oy, Self(v::boundary_x), Self(v::boundary_y))) return;
  const Value who = Target(carrier, v::my_id), colour = Self(v::colour);
  // The win is added before the total is read for the message, so the new count is what gets sent.
  Update_Wins_From_Comp_Name({who});
  net::PlainToAll(
      net::from_host::PlayerWins{.computer = net::Whole(who), .wins = net::Whole(Get_Wins_From_Comp_Name({who}))});
  // The point goes to the team opposite the carried tree's colour: colour 0 scores for team 1,
  // colour 1 for team 0.
  Update_Team_Score_From_Team({colour <= 0.5 ? 1 : 0});
  net::ReliableToAll(net::from_host::TreeScored{.player = net::Whole(who), .team = net::Flag(colour)});
  Set_Tree_Scored_From_Comp_Name({who, colour});
  TreeLog(colour, "captured", who);
  Reset_Trees({});
}

void Animate() {
  if (IsSet(Self(v::tree_animation)) && Self(v::tree_anim_frame) < Self(v::tree_anim_max)) {
    Self(v::tree_anim_frame) = Self(v::tree_anim_frame) + Value(1);
    // With a maximum of 30, frame 15 gives size 0.5 and frame 30 gives 1; the step after that
    // clears the flag and the counter.
    Self(v::tree_size) = Self(v::tree_anim_frame) / Self(v::tree_anim_max);
  } else {
    Self(v::tree_animation) = 0;
    Self(v::tree_anim_frame) = 0;
    Self(v::tree_size) = 1;
  }
  if (IsSet(Self(v::ring_animation)) && Self(v::ring_anim_frame) < Self(v::ring_anim_max)) {
    const Value frame = Self(v::ring_anim_frame) + Value(1);
    Self(v::ring_anim_frame) = frame;
    Self(v::ring_size) = Self(v::ring_size_max) / Self(v::ring_anim_max) * frame;
    // Opacity falls in a line from just under 1.2 to 0.2, passing 0.7 halfway, and the branch
    // below then sets it to 0.
    Self(v::ring_alpha) = Value(-1) / Self(v::ring_anim_max) * frame + Value(1.2);
  } else {
    // The size is cleared only on the step that ends an animation; at other times it is left as it
    // was.
    if (IsSet(Self(v::ring_animation))) Self(v::ring_size) = 0;
    Self(v::ring_animation) = 0;
    Self(v::ring_alpha) = 0;
    Self(v::ring_anim_frame) = 0;
  }
}

}  // namespace

GAME_EVENT(obj_flag_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::colour) = 0;
  const Value me = Builtin(bv::id), myX = Builtin(bv::x);
  With(obj::obj_flag, [&] {
    // Other is the tree being created. With trees at x 200 and 1800, the right one gets colour 1
    // and the left one keeps 0.
    if (myX > Builtin(bv::x)) Other(v::colour) = 1;
    if (Builtin(bv::id) != me) Other(v::other_tree) = Builtin(bv::id);
  });
  Self(v::col).Set(0, props::kPropGreen);
  Self(v::col).Set(1, props::kPropRed);
  Self(v::xpos) = Builtin(bv::x);
  Self(v::ypos) = Builtin(bv::y).Real() - 80;
  Self(v::xpos_home) = Self(v::xpos);
  Self(v::ypos_home) = Self(v::ypos);
  Self(v::do_once) = 1;
  Self(v::claimed) = -1;
  Self(v::boundary_x) = 72;
  Self(v::boundary_y) = 112;
  Self(v::facing) = 1;
  Self(v::angle) = 0;
  Self(v::body_angle) = 0;
  Self(v::grav) = 0;
  Self(v::grav_max) = 64;
  Self(v::grav_increase) = 2;
  Self(v::reset_timer) = 0;
  Self(v::reset_timer_max) = 15;
  Self(v::tree_animation) = 0;
  Self(v::tree_anim_frame) = 0;
  Self(v::tree_anim_max) = 30;
  Self(v::tree_size) = 1;
  props::RingAtRest();
}

GAME_EVENT(obj_flag_Destroy_0) { Self(v::col) = 0; }

GAME_EVENT(obj_flag_Step_0) {
  const bool host = IsSet(Self(v::iserver));
  // Nobody can take or return the tree until this timer has counted 15 steps.
  if (Self(v::reset_timer) < Self(v::reset_timer_max)) {
    Self(v::reset_timer) = Self(v::reset_timer) + Value(1);
  } else if (host && Self(v::claimed) == -1) {
    TakeOrReturn();
  }
  // Read after TakeOrReturn, so a tree taken in this step already moves to its carrier in the same
  // step.
  const Value carrier = Self(v::claimed);
  if (carrier > -1) {
    // Existence is tested first, since Target reads from the instance. Only the host clears the
    // claim here, and the tree stays at its last carried position.
    if (!InstanceExists(carrier) || IsSet(Target(carrier, v::iamdead))) {
      if (host) {
        net::ReliableToAll(net::from_host::TreeDropped{
            .x = net::Whole(Self(v::xpos)), .y = net::Whole(Self(v::ypos)), .team = net::Flag(Self(v::colour))});
        Self(v::claimed) = -1;
      }
    } else {
      Value cx, cy, facing, bodyAngle;
      With(carrier, [&] {
        cx = Builtin(bv::x);
        cy = Builtin(bv::y);
        facing = Self(v::player_sprite_facing);
        bodyAngle = Self(v::body_angle);
      });
      Self(v::xpos) = cx;
      Self(v::ypos) = cy - Value(20);
      Self(v::facing) = facing;
      Self(v::body_angle) = bodyAngle;
      // The body's angle is subtracted from the tilt: with a body angle of 10, facing 1 gives -55
      // and the other way gives 35.
      Self(v::angle) = (facing == 1 ? Value(-45) : Value(45)) - bodyAngle;
      if (host) CaptureTest(carrier);
    }
  }
  // The claim is read afresh, so on the host a dropped tree starts to fall in the step of the
  // drop.
  if (Self(v::claimed) == -1 && !AtHome()) props::FallAndLand();
  Animate();
}

GAME_EVENT(obj_flag_Draw_0) {
  if (props::RemovedOutsideItsGameType(game_type::kTrees)) return;
  const Value x = Self(v::xpos), y = Self(v::ypos), size = Self(v::tree_size);
  const Value xscale = Self(v::facing) * size;
  const Value colour = Self(v::col)[Self(v::colour).Int()];
  // Frames 0 and 1 are tinted in the team's colour; frame 2 is drawn in white, which leaves its
  // own colours unchanged.
  for (int frame = 0; frame < 3; ++frame)
    Call(bi::draw_sprite_ext, spr::spr_christmas_tree, frame, x, y, xscale, size, Self(v::angle),
         frame < 2 ? colour : Value(kWhite), 1);
  if (IsSet(Self(v::ring_animation)))
    Call(bi::draw_sprite_ext, spr::spr_ring, 0, x, y, Self(v::ring_size), Self(v::ring_size), 0, colour,
         Self(v::ring_alpha));
}

}  // namespace game
