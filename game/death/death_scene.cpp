// The death scene (obj_player_death): one per death on every copy. On the
// copy that controls the dead player it builds the ragdoll, and at the end of
// its fade shows the score board and respawns the player; on every copy it
// makes the ragdoll copy and shows the head effects. Also the skull break and
// the respawn flash.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/common/weapons.h"
#include "game/death/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ragdoll_effects/ragdoll.h"
#include "game/ragdoll_effects/scripts.h"

namespace game {

namespace {

// The amount taken from `alpha` on each step of the death scene, and on each draw of the skull
// break. A scene that starts at 1 therefore lasts about 100 steps.
constexpr double kFadeStep = 0.01;
// Starting `alpha` of a scene whose death scene is skipped: the board comes after about 20 steps
// instead of about 50.
constexpr double kSkipAlpha = 0.7;
constexpr double kBoardAlpha = 0.5;
constexpr double kRaise = 60;
constexpr double kHatRise = 68;
constexpr double kHatSide = 4;
constexpr double kHatMaxSpeed = 20;
constexpr int kSkullFragments = 3;

// The first step of a scene: an older death object of the same player goes
// (one per step); true when one went.
bool RemoveOlderDeath() {
  // These are read before the `With` below, because inside it `Self` and `Builtin` refer to the
  // death object being visited.
  const Value me = Builtin(bv::id), player = Self(v::player);
  const float created = static_cast<float>(Self(v::created).Real());
  bool removed = false;
  With(obj::obj_player_death, [&] {
    if (removed || Builtin(bv::id) == me || !(Self(v::player) == player)) return;
    // Both times are narrowed to float before the strict comparison, so two deaths whose times
    // come out equal both stay.
    if (created > static_cast<float>(Self(v::created).Real())) {
      InstanceDestroy();
      removed = true;
    }
  });
  return removed;
}

// Takes the ids `BuildRagdoll` returned, indexed by `RagdollPart`, with -1 for a part that was not
// built. It records them on this scene, then links them from the body, which also receives the
// weapon, throw angle and death id of the kill.
void HandPartsOver(const std::array<Value, kRagdollParts>& ids) {
  const auto id = [&](RagdollPart p) { return ids[static_cast<size_t>(p)]; };
  constexpr std::pair<v::Instance, RagdollPart> kNames[] = {
      {v::head1, RagdollPart::kHead},  {v::hat, RagdollPart::kHat},       {v::body, RagdollPart::kBody},
      {v::legs1, RagdollPart::kLegs1}, {v::legs1b, RagdollPart::kLegs1b}, {v::legs2, RagdollPart::kLegs2},
      {v::legs3, RagdollPart::kLegs3}, {v::arm1, RagdollPart::kArm1},     {v::arm2, RagdollPart::kArm2},
      {v::arm3, RagdollPart::kArm3},   {v::arm4, RagdollPart::kArm4}};
  for (const auto& [name, part] : kNames) {
    // A missing part leaves the scene's own field as it was, which is why `SetUpScene` puts -1 in
    // `body` beforehand.
    if (id(part) != -1) Self(name) = id(part);
  }
  const Value head = Self(v::head), facing = Self(v::facing), col = Self(v::col);
  With(id(RagdollPart::kHead), [&] { SetBuiltin(bv::image_index, head); });
  // Only head type 0 still wears its hat, so only then is there a hat part to tie to the head. For
  // the other types the Draw event moves a loose hat instead.
  if (head == 0) Target(id(RagdollPart::kHat), v::head) = id(RagdollPart::kHead);
  for (const Value& part : ids) {
    if (part == -1) continue;
    Target(part, v::facing) = facing;
    Target(part, v::col) = col;
    // The parts are created visible or not by their own objects; here each is hidden, and this
    // scene's Draw event does not draw them either.
    With(part, [] { SetBuiltin(bv::visible, 0); });
  }
  const Value body = id(RagdollPart::kBody);
  Target(body, v::weapon_on) = Self(v::weapon_on);
  Target(body, v::throw_angle) = Self(v::throw_angle);
  Target(body, v::my_id) = Self(v::my_id);
  Target(body, v::head) = id(RagdollPart::kHead);
  Target(body, v::hat) = head == 0 ? id(RagdollPart::kHat) : Value(-1);
  constexpr std::pair<v::Instance, RagdollPart> kLimbs[] = {
      {v::legs1, RagdollPart::kLegs1}, {v::legs1b, RagdollPart::kLegs1b}, {v::legs2, RagdollPart::kLegs2},
      {v::legs3, RagdollPart::kLegs3}, {v::arm1, RagdollPart::kArm1},     {v::arm2, RagdollPart::kArm2},
      {v::arm3, RagdollPart::kArm3},   {v::arm4, RagdollPart::kArm4}};
  // Unlike the scene's own fields above, the body's links are written even when the id is -1.
  for (const auto& [name, part] : kLimbs) Target(body, name) = id(part);
  Target(body, v::death_id) = Self(v::death_id);
}

// Needs `skull_x` and `skull_y`, so it runs after `SetUpScene` has set them. Creating the object
// runs its Create event first; the colour, speeds and spins that its Draw event reads are filled
// in afterwards.
void MakeSkullBreak() {
  const Value inst = InstanceCreate(Self(v::skull_x).Real(), Self(v::skull_y).Real(), obj::obj_skull_break);
  Self(v::inst) = inst;
  CInstance* skull = InstanceOf(inst);
  if (!skull) return;
  Of(skull, v::colour) = Self(v::col);
  for (int s = 0; s < 6; ++s) {
    // Negative values move left and, for `v_speed`, up, so each fragment starts out up and to the
    // left.
    Of(skull, v::h_speed).Set(s, Call(bi::choose, -8, -6, -4, -2));
    Of(skull, v::v_speed).Set(s, Call(bi::choose, -10, -8, -6));
    const double n = std::floor(Random(20));
    Of(skull, v::spin).Set(s, Call(bi::choose, n, -n));
  }
}

// Prepares the flight of the head from the body to the middle of view 0. The target is worked out
// once, so a view that moves later does not change the path.
void StartHeadAtScreen() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  Self(v::from_x) = x - 6;
  Self(v::from_y) = y - 44;
  Self(v::to_x) = BuiltinAt(bv::view_xview, 0).Real() + BuiltinAt(bv::view_wview, 0).Real() * 0.5;
  Self(v::to_y) = BuiltinAt(bv::view_yview, 0).Real() + BuiltinAt(bv::view_hview, 0).Real() * 0.5;
  Self(v::to_screen) = 1;
  Self(v::size_max) = 16;
  Self(v::size_step) = 2;
  Self(v::size_current) = 1;
  Self(v::v_speed) = 0;
  Self(v::v_speed_step) = 20;
  Self(v::v_speed_max) = 60;
  Self(v::head_rot) = 0;
  Self(v::head_rot_step) = Call(bi::choose, 5, 10, 15, 20, 25);
  // 16 / 2 gives 8 steps. The size goes 1, 3, 5 and so on up to 17, also 8 increases, so the head
  // reaches the target just as its growth stops. Changing `size_max`, `size_step` or the starting
  // size breaks that match.
  const double steps = Self(v::size_max).Real() / Self(v::size_step).Real();
  Self(v::to_x_step) = (Self(v::to_x).Real() - Self(v::from_x).Real()) / steps;
  Self(v::to_y_step) = (Self(v::to_y).Real() - Self(v::from_y).Real()) / steps;
  Self(v::hor_dir) = Call(bi::choose, -1, 1);
  Self(v::hor_step) = Call(bi::choose, 10, 15, 20, 25);
}

// Runs once per scene, on the first step that finds no older death to remove. The order matters:
// the parts must exist before `Mimic_Character` is given the body, and the skull position must be
// set before `MakeSkullBreak` uses it.
void SetUpScene() {
  Self(v::body) = -1;
  // The object is created at the player's body position and lifted here for everything that
  // follows. Created at y 500, it moves to 440, and the hat and skull start at 440 - 68 = 372.
  SetBuiltin(bv::y, Builtin(bv::y).Real() - kRaise);
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const bool own = Self(v::my_id) == Self(v::computr_name);
  const bool right = Self(v::facing) == 1;
  if (own) HandPartsOver(BuildRagdoll(x, y, right, Self(v::head) == 0));
  // On a copy that does not control the dead player no ragdoll was built, so `body` is still -1
  // here and the own flag is 0.
  Mimic_Character({Self(v::body), Self(v::facing), Self(v::death_id), own ? 1 : 0, Self(v::my_id), Self(v::body_x),
                   Self(v::body_y), Self(v::head), Self(v::col)});
  // From here on the Draw event may run, as the fields it reads are set within this same step. A
  // skipped scene never gets here, so it keeps `virgin` set and looks for an older death on every
  // step.
  Self(v::virgin) = 0;
  Self(v::alpha) = 1;
  Self(v::bobble_y) = 0;
  Self(v::bobble_speed) = 0;
  Self(v::bobble_plus) = 1;
  Self(v::skull_x) = x;
  Self(v::skull_y) = y - kHatRise;
  if (Self(v::head) > 0) {
    Self(v::bobble_x) = right ? x + kHatSide : x - kHatSide;
    Self(v::bobble_y) = y - kHatRise;
  }
  if (Self(v::head) == 1) MakeSkullBreak();
  if (Self(v::head) == 2 && IsSet(Self(v::screen_hit))) StartHeadAtScreen();
}

// Two phases, chosen by `to_screen`: the head flies in and grows until `size_max` is reached, then
// falls with a sideways drift while it shrinks back to 1. The step that switches phase only plays
// the hit sound and turns the head.
void MoveHeadAtScreen() {
  const auto grow = [](v::Instance var, double by) { Self(var) = Self(var).Real() + by; };
  if (IsSet(Self(v::to_screen))) {
    if (Self(v::size_current).Real() >= Self(v::size_max).Real()) {
      Self(v::to_screen) = 0;
      Call(bi::audio_play_sound_on, Global(g::global_emitter), snd::snd_screen_hit, 0, 1);
    } else {
      grow(v::size_current, Self(v::size_step).Real());
      grow(v::from_x, Self(v::to_x_step).Real());
      grow(v::from_y, Self(v::to_y_step).Real());
    }
  } else {
    if (Self(v::size_current).Real() > 1) grow(v::size_current, -Self(v::size_step).Real());
    // The fall speed rises before it is used: 20, 40, then 60 pixels per step, where it stays.
    if (Self(v::v_speed).Real() < Self(v::v_speed_max).Real()) grow(v::v_speed, Self(v::v_speed_step).Real());
    grow(v::from_y, Self(v::v_speed).Real());
    grow(v::from_x, Self(v::hor_dir).Real() * Self(v::hor_step).Real());
  }
  grow(v::head_rot, Self(v::head_rot_step).Real());
}

// The board of the controlling copy's own death; a board the user opened
// makes way for it.
void ShowScoreBoard() {
  if (!(Target(Self(v::player), v::my_id).Get() == Self(v::computr_name))) return;
  if (InstanceExists(obj::obj_score_board)) {
    // A board that the user did not open is already the one wanted, so it is left alone.
    if (!IsSet(Target(obj::obj_score_board, v::user_created).Get())) return;
    With(obj::obj_score_board, [] { InstanceDestroy(); });
  }
  InstanceCreate(0, 0, obj::obj_score_board);
}

// Moves the dead player back into play and tells the other side: the host sends to all, a client
// sends to the host. It reads several fields of this scene, so destroying the instance comes last.
void Respawn() {
  Respawn_Choose_Point({Self(v::computr_name)});
  // `Respawn_Choose_Point` returns nothing; it leaves its choice in these two fields of the
  // calling instance.
  const Value rx = Self(v::resp_x), ry = Self(v::resp_y);
  RespawnLog(Self(v::computr_name), rx, ry);
  const int32_t who = net::Whole(Self(v::computr_name)), x = net::Whole(rx), y = net::Whole(ry);
  if (IsSet(Self(v::iserver))) {
    net::ReliableToAll(net::from_host::Respawn{.player = who, .x = x, .y = y});
  } else {
    net::ReliableToHost(net::from_client::Respawn{.player = who, .x = x, .y = y});
  }
  InstanceCreate(rx.Real(), ry.Real(), obj::obj_respawn_effect);
  const Value player = Self(v::player);
  With(player, [] { Audio_Emitter_Play({snd::snd_spawn, 0}); });
  if (CInstance* p = InstanceOf(player)) {
    Of(p, v::life) = 100;
    With(player, [&] {
      SetBuiltin(bv::x, rx);
      SetBuiltin(bv::y, ry);
    });
    Of(p, v::pweap_on) = 0;
    Of(p, v::player_weapon_on) = 0;
    // A player keeps its weapon slots only when its pl[1] is set; a player
    // that never had a pl array has nothing set there.
    const Value pl = Of(p, v::pl).Get();
    if (!(pl.IsArray() && IsSet(pl[1]))) Of(p, v::player_weapons) = 1;
    Of(p, v::diesequence) = 0;
    // A cleared `iamdead` is also what makes `EndScene` drop a scene whose player is already back,
    // instead of respawning it a second time.
    Of(p, v::iamdead) = 0;
  }
  Ammo_Wipe({player});
  const bool rockets = IsSet(Target(obj::obj_init_level, v::game_rockets).Get());
  Add_Weapon_Or_Ammo({player, rockets ? weapon::kRocketLauncher : weapon::kSnowballGun});
  InstanceDestroy();
}

// Ends the scene once the fade is over; false while it waits for the board.
void EndScene() {
  // The Step event goes on subtracting while the scene waits for the board, so `alpha` is put back
  // to 0 on each pass.
  Self(v::alpha) = 0;
  const Value player = Self(v::player);
  if (IsSet(Target(obj::obj_game_state, v::end_of_game).Get())) return InstanceDestroy();
  if (InstanceExists(player) && !IsSet(Target(player, v::iamdead).Get())) return InstanceDestroy();
  // Only the copy whose `obj_player_control` holds this player goes on to respawn it; elsewhere
  // the scene simply ends.
  if (!(Target(obj::obj_player_control, v::player).Get() == player)) return InstanceDestroy();
  bool waiting = false;
  // A board the user opened does not hold up the respawn; one from `ShowScoreBoard` does until it
  // is gone. The test is repeated on each step.
  With(obj::obj_score_board, [&] { waiting = waiting || !IsSet(Self(v::user_created)); });
  if (waiting) return;
  Respawn();
}

}  // namespace

// Sets defaults only: this runs inside `InstanceCreate`, before the death script writes the kill's
// details or sets `skip_death_scene`, so those values replace the ones here.
GAME_EVENT(obj_player_death_Create_0) {
  Self(v::death_id) = -1;
  Self(v::alpha) = 1;
  Self(v::screen_hit) = 0;
  Self(v::virgin) = 1;
  Self(v::do_once) = 1;
  Self(v::kill) = 0;
  Self(v::kill_once) = 1;
  Self(v::skip_this) = 0;
  Self(v::skip_death_scene) = 0;
  Self(v::skip_death_do_once) = 1;
  Self(v::created) = CurrentTime();
  Self(v::computr_name) = Global(g::computer_name);
  Self(v::iserver) = Global(g::iamserver);
}

GAME_EVENT(obj_player_death_Step_0) {
  // Leaves `virgin` set, so the next step looks again and setup waits until no older death of this
  // player remains.
  if (IsSet(Self(v::virgin)) && RemoveOlderDeath()) return;
  if (IsSet(Self(v::skip_death_scene))) {
    if (IsSet(Self(v::skip_death_do_once))) {
      Self(v::skip_death_do_once) = 0;
      Self(v::alpha) = kSkipAlpha;
    }
  } else {
    if (IsSet(Self(v::virgin))) SetUpScene();
    if (Self(v::head) == 2 && IsSet(Self(v::screen_hit))) MoveHeadAtScreen();
  }
  Self(v::alpha) = Self(v::alpha).Real() - kFadeStep;
  // Starting from 1, this is reached on about the 51st step. `do_once` is cleared even when
  // `ShowScoreBoard` decides against a board, so it is asked only once.
  if (IsSet(Self(v::do_once)) && Self(v::alpha).Real() < kBoardAlpha - kTolerance) {
    ShowScoreBoard();
    Self(v::do_once) = 0;
  }
  if (IsSet(Self(v::kill_once)) && (Self(v::kill).Real() >= 1 || Self(v::alpha).Real() <= kTolerance)) {
    Self(v::alpha) = 0;
    Self(v::kill_once) = 0;
    // A scene that was told to end goes away here without reaching `EndScene`, so it causes no
    // respawn.
    if (IsSet(Self(v::kill))) {
      InstanceDestroy();
      return;
    }
  }
  if (Self(v::alpha).Real() >= kTolerance || IsSet(Self(v::skip_this))) return;
  EndScene();
}

GAME_EVENT(obj_player_death_Draw_0) {
  if (IsSet(Self(v::virgin)) || !(Self(v::alpha).Real() >= kTolerance) || IsSet(Self(v::skip_death_scene))) return;
  const Value facing = Self(v::facing);
  const double col = std::floor(Self(v::col).Real());
  if (Self(v::head) > 0) {
    // The loose hat is moved here, once per draw: its speed grows by 1 up to 20, giving drops of
    // 1, 2, 3 pixels. It stops moving once it is 100 pixels or more below the room's bottom edge.
    if (Self(v::bobble_y).Real() < Builtin(bv::room_height).Real() + 100) {
      if (Self(v::bobble_speed).Real() < kHatMaxSpeed) {
        Self(v::bobble_speed) = Self(v::bobble_speed).Real() + Self(v::bobble_plus).Real();
      }
      Self(v::bobble_y) = Self(v::bobble_y).Real() + Self(v::bobble_speed).Real();
    }
    const Value bx = Self(v::bobble_x), by = Self(v::bobble_y);
    Call(bi::draw_sprite_ext, spr::spr_santa_hat, 0, bx, by, facing, 1, 0, kWhite, 1);
    Call(bi::draw_sprite_ext, spr::spr_santa_hat_alpha, 0, bx, by, facing, 1, 0, col, 1);
  }
  if (IsSet(Self(v::screen_hit))) {
    const double size = Self(v::size_current).Real();
    const Value fx = Self(v::from_x), fy = Self(v::from_y), rot = Self(v::head_rot);
    // Multiplying the horizontal scale by `facing` mirrors the head for a player who faced left.
    // The second sprite, drawn in the player's colour, must use the same position, scale and
    // rotation to stay aligned.
    Call(bi::draw_sprite_ext, spr::spr_santa_head_screen, 0, fx, fy, facing.Real() * size, size, rot, kWhite, 1);
    Call(bi::draw_sprite_ext, spr::spr_santa_head_screen_alpha, 0, fx, fy, facing.Real() * size, size, rot, col, 1);
  }
}

// ---- skull break ----

GAME_EVENT(obj_skull_break_Create_0) {
  Self(v::alpha) = 1;
  for (int k = 0; k < kSkullFragments; ++k) {
    Self(v::angle).Set(k, 0);
    Self(v::xpos).Set(k, Builtin(bv::x));
    Self(v::ypos).Set(k, Builtin(bv::y));
  }
}

GAME_EVENT(obj_skull_break_Draw_0) {
  SetBuiltin(bv::image_blend, Self(v::colour));
  for (int i = 0; i < kSkullFragments; ++i) {
    Self(v::angle).Set(i, Self(v::angle)[i] + Self(v::spin)[i]);
    // The speed gains 1 per draw before it is applied. A fragment starting at -10 moves by -9, -8
    // and so on to 0, rising 45 pixels before it falls.
    if (Self(v::v_speed)[i] < 25) Self(v::v_speed).Set(i, Self(v::v_speed)[i] + 1);
    Self(v::xpos).Set(i, Self(v::xpos)[i] + Self(v::h_speed)[i]);
    Self(v::ypos).Set(i, Self(v::ypos)[i] + Self(v::v_speed)[i]);
    Call(bi::draw_sprite_ext, Builtin(bv::sprite_index), i, Self(v::xpos)[i], Self(v::ypos)[i], 1, 1, Self(v::angle)[i],
         Builtin(bv::image_blend), Self(v::alpha));
  }
  Self(v::alpha) = Self(v::alpha).Real() - kFadeStep;
  if (Self(v::alpha).Real() <= kTolerance) InstanceDestroy();
}

// ---- respawn flash ----

GAME_EVENT(obj_respawn_effect_Create_0) {
  Self(v::num_images) = Call(bi::sprite_get_number, Builtin(bv::sprite_index));
  Self(v::num_on) = 0;
  Self(v::spin) = 0;
  Self(v::spin_step) = 5;
  // The flash is silent unless its creator clears `spawn` before the first step; `Respawn` leaves
  // it set and plays its own sound at the player.
  Self(v::spawn) = 1;
  Self(v::virgin) = 1;
}

GAME_EVENT(obj_respawn_effect_Step_0) {
  const bool silent = IsSet(Self(v::spawn));
  if (IsSet(Self(v::virgin))) {
    if (!silent) {
      Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
      Audio_Emitter_Play({snd::snd_spawn_reverse, 0});
    }
    Self(v::virgin) = 0;
  }
  if (Self(v::num_on) == Self(v::num_images) || Self(v::num_on).Real() > Self(v::num_images).Real()) {
    if (!silent) {
      // The emitter was made for this sound, so the finished flash stays until the sound ends
      // before destroying both.
      if (IsSet(Call(bi::audio_is_playing, snd::snd_spawn_reverse))) return;
      Audio_Emitter_Destroy({});
    }
    InstanceDestroy();
    return;
  }
  Self(v::num_on) = Self(v::num_on).Real() + 1;
  SetBuiltin(bv::image_xscale, 3);
  SetBuiltin(bv::image_yscale, 3);
  SetBuiltin(bv::image_angle, Self(v::spin));
  Self(v::spin) = Self(v::spin).Real() + Self(v::spin_step).Real();
  // With 5 degrees per step the angle returns to 0 after 72 steps.
  if (Self(v::spin).Real() >= 360) Self(v::spin) = Self(v::spin).Real() - 360;
}

}  // namespace game
