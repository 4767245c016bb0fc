// The obj_mines manager: every mine of the map room is one row of its lists.
// Each drawn frame a mine falls until it rests on the map, blinks and beeps
// every half second and draws its fading ring; on the host a mine goes off
// when a living player comes near, a ragdoll copy lies on it or a blast
// reaches it (once armed), or when a queued shot point falls in it (at once).
#include "game/collision/scripts.h"
#include "game/combat/emitters.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/explosions/scripts.h"
#include "game/net_core/send.h"
#include "game/mines/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"
#include "game/common/rows.h"

namespace game {

namespace {

constexpr v::Instance kMineLists[] = {v::mine_comp_name, v::mine_x,          v::mine_y,      v::mine_speed,
                                      v::mine_color,     v::mine_color_time, v::mine_static, v::mine_created,
                                      v::mine_unique_id, v::mine_audio,      v::mine_ring};
constexpr v::Instance kQueueLists[] = {v::queue_x, v::queue_y, v::queue_tested, v::queue_own_explosion};

constexpr double kBlinkMs = 500;
constexpr double kQueuePurgeMs = 1000;
constexpr double kDropAcceleration = 0.4;
constexpr double kRingFrames = 45;
constexpr int32_t kRingColour = 219;  // red 219, green 0, blue 0
constexpr double kWidth = 25, kHeight = 33;
constexpr double kArmingMs = 2000;
constexpr double kCheckMs = 100;
constexpr double kShotBoxWidth = 25, kShotBoxHeight = 70;

bool Free(double x, double y) { return Get_Map_Position_Collision({x, y}) == -1; }

// Falls one frame: onto the first free spot of this step, or lands for good.
void Fall(int32_t i, double& y, double& speed) {
  const double x = Field(v::mine_x, i).Real();
  if (Free(x, y + kHeight + speed) && Free(x + kWidth, y + kHeight + speed)) {
    y += speed;
    speed += kDropAcceleration;
  } else {
    // The fall steps down from the speed by whole pixels, as the script does.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): the real speed less whole steps, as written
    for (double d = speed; d >= 0; d -= 1) {
      if (Free(x, y + kHeight + d) && Free(x + kWidth, y + kHeight + d)) {
        y += d;
        break;
      }
    }
    SetField(v::mine_static, i, 1);
  }
  SetField(v::mine_y, i, y);
  SetField(v::mine_speed, i, speed);
}

void Blink(int32_t i, double x, double y) {
  if (!(CurrentTime() > Field(v::mine_color_time, i).Real() + kBlinkMs)) return;
  SetField(v::mine_color_time, i, CurrentTime());
  const double colour = IsSet(Field(v::mine_color, i)) ? 0 : 1;
  SetField(v::mine_color, i, colour);
  const Value emitter = Field(v::mine_audio, i);
  Call(bi::audio_emitter_position, emitter, x, y, 0);
  Call(bi::audio_play_sound_on, emitter, colour == 1 ? snd::snd_mine1 : snd::snd_mine2, 0, 1);
}

bool InPart(double mx, double my, v::Instance cx, v::Instance cy, v::Instance radius, const v::Instance (&corners)[8]) {
  if (!IsSet(In_Circle({Self(cx), Self(cy), mx, my, Self(radius)}))) return false;
  return IsSet(
      Check_Point_In_Rotated_Rectangle({mx, my, Self(corners[0]), Self(corners[1]), Self(corners[2]), Self(corners[3]),
                                        Self(corners[4]), Self(corners[5]), Self(corners[6]), Self(corners[7])}));
}

// What sets an armed mine off: a living player near it, a ragdoll copy on
// its corner, a blast reaching its corner. -1 when nothing does.
double Trigger(double mx, double my) {
  double found = -1;
  With(obj::obj_player, [&] {
    if (found > -1 || IsSet(Self(v::iamdead))) return;
    if (IsSet(Within_Axis({Builtin(bv::x), Builtin(bv::y), mx - 25, my - 80, mx + 50, my + 90 + kHeight}))) {
      found = Builtin(bv::id).Real();
    }
  });
  if (found > -1) return found;
  static constexpr v::Instance kHead[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
  static constexpr v::Instance kBody[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
  With(obj::obj_physics_mimic, [&] {
    if (found > -1) return;
    if (InPart(mx, my, v::head_center_x, v::head_center_y, v::head_rad, kHead) ||
        InPart(mx, my, v::body_center_x, v::body_center_y, v::body_rad, kBody)) {
      found = Get_Instance_From_Comp_Name({Self(v::my_id)}).Real();
    }
  });
  if (found > -1) return found;
  With(obj::obj_explosion, [&] {
    for (int32_t j = 0; found <= -1 && j < ListSize(Self(v::ex_x)).Int(); ++j) {
      const double r = Field(v::ex_on_rad, j).Real();
      if (!(r > 0)) continue;
      const Value ex = Field(v::ex_x, j), ey = Field(v::ex_y, j);
      if (IsSet(Within_Axis({mx, my, ex - r, ey - r, ex + r, ey + r})) && IsSet(In_Circle({ex, ey, mx, my, r}))) {
        found = -0.5;
      }
    }
  });
  return found;
}

// Tells the clients, explodes at the middle of the mine's top edge and
// removes it.
void GoOff(const Value& id, const Value& owner, double mx, double my, const Value& ownExplosion) {
  net::ReliableToAll(net::from_host::MineDestroy{.id = net::Whole(id)});
  Explosion_Create({mx + kWidth * 0.5, my, id, owner, weapon::kMine, ownExplosion});
  Mine_Destroy({id});
}

// Queued shot points in the mine's shot box set it off; the others are
// marked tested. A mine goes off once, whatever else lies in its box.
void QueuedShots(const Value& id, const Value& owner, double mx, double my) {
  bool gone = false;
  for (int32_t k = 0; k < ListSize(Self(v::queue_x)).Int(); ++k) {
    const Value qx = Field(v::queue_x, k), qy = Field(v::queue_y, k);
    if (!gone && IsSet(Within_Axis({qx, qy, mx, my, mx + kShotBoxWidth, my + kShotBoxHeight}))) {
      GoOff(id, owner, mx, my, Field(v::queue_own_explosion, k));
      for (v::Instance list : kQueueLists) ListDelete(Self(list), k);
      --k;
      gone = true;
    } else {
      SetField(v::queue_tested, k, 1);
    }
  }
}

void ClearQueue() {
  for (v::Instance list : kQueueLists) ListClear(Self(list));
}

}  // namespace

GAME_EVENT(obj_mines_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  Self(v::queue_test) = CurrentTime() + kQueuePurgeMs;
  Self(v::collision_check) = 0;
  for (v::Instance list : kMineLists) Self(list) = ListCreate();
  for (v::Instance list : kQueueLists) Self(list) = ListCreate();
}

GAME_EVENT(obj_mines_Destroy_0) {
  for (int32_t i = 0; i < ListSize(Self(v::mine_audio)).Int(); ++i) {
    Call(bi::audio_emitter_free, Field(v::mine_audio, i));
  }
  for (v::Instance list : kMineLists) ListDestroy(Self(list));
  for (v::Instance list : kQueueLists) ListDestroy(Self(list));
}

GAME_EVENT(obj_mines_Draw_0) {
  const bool host = IsSet(Self(v::iserver));
  if (ListSize(Self(v::mine_comp_name)).Int() == 0) {
    if (host && ListSize(Self(v::queue_x)).Int() > 0) ClearQueue();
    return;
  }
  const bool checkDue = CurrentTime() > Self(v::collision_check).Real() + kCheckMs;
  for (int32_t i = 0; i < ListSize(Self(v::mine_comp_name)).Int(); ++i) {
    const Value owner = Field(v::mine_comp_name, i), id = Field(v::mine_unique_id, i);
    const double mx = Field(v::mine_x, i).Real();
    double my = Field(v::mine_y, i).Real(), speed = Field(v::mine_speed, i).Real();
    const double phase = Field(v::mine_ring, i).Real(), s = phase / kRingFrames;
    SetField(v::mine_ring, i, phase + 1 > kRingFrames ? 1 : phase + 1);
    if (!IsSet(Field(v::mine_static, i))) Fall(i, my, speed);
    Blink(i, mx, my);
    const double drawnColour = Field(v::mine_color, i).Real();
    if (host) {
      double trigger = -1;
      if (CurrentTime() > Field(v::mine_created, i).Real() + kArmingMs && checkDue) trigger = Trigger(mx, my);
      if (trigger > -1) {
        GoOff(id, owner, mx, my, -1);
      } else {
        QueuedShots(id, owner, mx, my);
      }
    }
    Call(bi::draw_sprite_ext, spr::spr_ring2, 0, mx + 12, my + 18, s * 3, s * 3, 0, kRingColour, 1 - s);
    Call(bi::draw_sprite, spr::spr_mine, drawnColour, mx, my);
  }
  if (!host) return;
  if (checkDue) Self(v::collision_check) = CurrentTime();
  if (CurrentTime() >= Self(v::queue_test).Real()) {
    Self(v::queue_test) = CurrentTime() + kQueuePurgeMs;
    for (int32_t k = 0; k < ListSize(Self(v::queue_x)).Int(); ++k) {
      if (IsSet(Field(v::queue_tested, k))) {
        for (v::Instance list : kQueueLists) ListDelete(Self(list), k);
        --k;
      }
    }
  }
}

}  // namespace game
