// The mince pie: taken by the first player to touch it (decided by the
// host), held above its holder while every whole second held counts as a
// win, dropped where the holder dies, and falling onto the map's tiles.
#include <cmath>

#include "game/common/game_types.h"
#include "game/common/rule_log.h"
#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/send.h"
#include "game/modes/props.h"
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr double kArrivalGraceMs = 3000;
constexpr double kAboveHolder = 190;

bool Solid(const Value& x, const Value& y) { return Get_Map_Position_Collision({x, y}) >= 1; }

// Before a drop: down in 8-pixel steps until the points just above the top
// corners are free, never into the last 32 pixels of the room.
void PushDown() {
  const Value bottom = Builtin(bv::room_height).Real() - 32;
  bool pos = true, pos2 = true;
  while (Self(v::ypos) < bottom && (pos || pos2)) {
    const Value top = Self(v::ypos) - Self(v::boundary_y) - Value(1);
    pos = Solid(Self(v::xpos) - Self(v::boundary_x), top);
    pos2 = Solid(Self(v::xpos) + Self(v::boundary_x), top);
    if (Self(v::ypos) < bottom && (pos || pos2)) Self(v::ypos) = Self(v::ypos) + Value(8);
  }
}

void Drop() {
  PushDown();
  net::ReliableToAll(net::from_host::PieDropped{.x = net::Whole(Self(v::xpos)), .y = net::Whole(Self(v::ypos))});
}

// Host: the first living player past his arrival grace who touches the pie takes it.
void Take() {
  const Value pie = Builtin(bv::id);
  const Value left = Self(v::xpos) - Self(v::boundary_x), right = Self(v::xpos) + Self(v::boundary_x);
  const Value top = Self(v::ypos) - Self(v::boundary_y), bottom = Self(v::ypos) + Self(v::boundary_y);
  bool taken = false;
  With(obj::obj_player, [&] {
    if (taken || IsSet(Self(v::iamdead)) || !Self(v::time_arrived).Get().IsNumber()) return;
    if (!(Value(CurrentTime()) - (Self(v::time_arrived) + Value(kArrivalGraceMs)) > 0)) return;
    const Value px = Builtin(bv::x), py = Builtin(bv::y);
    if (!IsSet(Rectangles_Intersect({px - Self(v::player_side), py - Self(v::player_ceil), px + Self(v::player_side),
                                     py + Self(v::player_floor), left, top, right, bottom})))
      return;
    taken = true;
    const Value holder = Self(v::my_id), player = Builtin(bv::id);
    net::ReliableToAll(net::from_host::PieClaimed{.holder = net::Whole(holder)});
    With(pie, [&] {
      Self(v::claimed) = player;
      Pie_Time_New_Player({});
    });
    Set_Pie_Claimed_From_Comp_Name({holder});
    RuleLog("mince pie taken by player " + RuleNumber(holder));
  });
}

// Every copy: whole seconds held are credited; the pie rides above the holder.
void Hold(const Value& holder) {
  const double held = std::floor((CurrentTime() - Self(v::time_base).Real()) / 1000);
  if (Self(v::time_with_pie) + Value(held) > Self(v::time_with_pie_last)) {
    Self(v::time_with_pie) = Self(v::time_with_pie).Real() + held;
    Self(v::time_with_pie_last) = Self(v::time_with_pie);
    Target(holder, v::pie_time) = Self(v::time_with_pie);
    Self(v::time_base) = CurrentTime();
    Set_Wins_From_Client_Name({Target(holder, v::my_id), Self(v::time_with_pie)});
  }
  Self(v::xpos) = Target(holder, v::body_x);
  Self(v::ypos) = Value(Target(holder, v::body_y)) - Value(kAboveHolder);
}

}  // namespace

namespace props {

void FallAndLand() {
  const Value x = Self(v::xpos), bx = Self(v::boundary_x);
  const Value feet = Self(v::ypos) + Self(v::boundary_y);
  if (Solid(x - bx, feet + Value(1)) || Solid(x + bx, feet + Value(1))) {
    Self(v::grav) = 0;
    return;
  }
  Self(v::grav) = std::min(Self(v::grav).Real() + Self(v::grav_increase).Real(), Self(v::grav_max).Real());
  const Value grav = Self(v::grav);
  if (!Solid(x - bx, feet + grav) && !Solid(x + bx, feet + grav)) {
    Self(v::ypos) = Self(v::ypos) + grav;
    return;
  }
  // The largest drop short of the ground; the speed is lost on landing.
  Self(v::move_pos) = -1;
  // The drop shrinks from the fall speed by whole pixels, as the script does.
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): the real speed less whole steps, as written
  for (double g = grav.Real() - 1; g > 0; g -= 1) {
    if (Self(v::move_pos) != -1) {
      Self(v::grav) = 0;
    } else if (!Solid(x - bx, feet + Value(g)) && !Solid(x + bx, feet + Value(g))) {
      Self(v::grav) = 0;
      Self(v::move_pos) = g;
      Self(v::ypos) = Self(v::ypos) + Value(g);
    }
  }
}

void RingAtRest() {
  Self(v::ring_animation) = 0;
  Self(v::ring_anim_frame) = 0;
  Self(v::ring_anim_max) = 30;
  Self(v::ring_alpha) = 0;
  Self(v::ring_size) = 0;
  Self(v::ring_size_max) = 5;
}

bool RemovedOutsideItsGameType(int type) {
  if (!IsSet(Self(v::do_once))) return false;
  if (!InstanceExists(obj::obj_init_level)) return true;
  Self(v::do_once) = 0;
  if (Value(Target(obj::obj_init_level, v::game_type)) != type) InstanceDestroy();
  return true;
}

}  // namespace props

GAME_EVENT(obj_mince_pie_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::claimed) = -1;
  Self(v::x_start) = Builtin(bv::x);
  Self(v::y_start) = Builtin(bv::y);
  Self(v::xpos) = Builtin(bv::x);
  Self(v::ypos) = Builtin(bv::y);
  Self(v::grav) = 0;
  Self(v::grav_max) = 65;
  Self(v::grav_increase) = 2;
  Self(v::boundary_x) = 26;
  Self(v::boundary_y) = 31;
  Self(v::do_once) = 1;
  Self(v::time_with_pie) = 0;
}

GAME_EVENT(obj_mince_pie_Step_0) {
  const bool host = IsSet(Self(v::iserver));
  if (host && Self(v::claimed) == -1) Take();
  const Value holder = Self(v::claimed);
  if (holder > -1) {
    if (!InstanceExists(holder)) {
      if (host) {
        Drop();
        Self(v::claimed) = -1;
      }
    } else if (IsSet(Target(holder, v::iamdead))) {
      if (host) {
        Drop();
        const Value id = Target(holder, v::my_id), time = Self(v::time_with_pie);
        net::ReliableToAll(net::from_host::PieTime{.holder = net::Whole(id), .time = net::Whole(time)});
        Set_Wins_From_Client_Name({id, time});
        Target(holder, v::pie_time) = time;
        Target(holder, v::has_pie) = 0;
        Self(v::claimed) = -1;
      }
    } else {
      Hold(holder);
    }
  }
  if (Self(v::claimed) == -1) props::FallAndLand();
}

GAME_EVENT(obj_mince_pie_Draw_0) {
  if (props::RemovedOutsideItsGameType(game_type::kMincePie)) return;
  if (Self(v::claimed) == -1)
    Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), Builtin(bv::image_index), Self(v::xpos), Self(v::ypos), 1.2,
         1.2, 0, kWhite, 1);
}

}  // namespace game
