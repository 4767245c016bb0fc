// obj_player: the state every player carries (identity, life, the body
// layout, jump and gravity values and its own copy of the weapon table), its
// per-frame upkeep and the release of what it owns.
#include <initializer_list>

#include "game/combat/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/player/scripts.h"

namespace game {

namespace {


// GameMaker's growing buffer type: a write past the initial size enlarges the buffer instead of
// failing.
constexpr double kBufferGrow = 1;

// A row-0 array variable filled with the given values from index 0.
void Fill(v::Instance var, std::initializer_list<Value> values) {
  int32_t i = 0;
  for (const Value& value : values) Self(var).Set(i++, value);
}

// One row of a [weapon][column] table: columns 0 and 1.
void Pair(v::Instance var, int32_t weapon, double first, double second) {
  Self(var).Set(weapon, 0, first);
  Self(var).Set(weapon, 1, second);
}

// The number of frames, not the last index: a sprite of 4 frames gives 4, and its frames are 0 to
// 3.
double Frames(int32_t sprite) { return Call(bi::sprite_get_number, sprite).Real(); }

// The match options of the first level controller; absent options are off.
bool MatchOption(v::Instance option) { return IsSet(Target(obj::obj_init_level, option).Get()); }

// One row of the gun table's naming and supply columns. Colours are GameMaker integers with blue
// in the high byte, so 255 is pure red and 16711680 pure blue. The fields highStance and unlimited
// are 0 or 1 flags kept as doubles, like the other numeric columns.
struct Identity {
  const char* name;
  const char* bullet;
  double highStance, parcel, ribbon, unlimited, clip;
};

// How a gun fires. The delay is stored next to a last-fired stamp taken from CurrentTime, so both
// have to stay in the same unit.
struct Firing {
  double delay;
  int32_t object;
  double speed, gravity, gravityMax, kickback, shells;
};

// What a hit does. The four deductions become columns 0 to 3 of weapon_deductor, one per hit zone,
// and in each gun's row they fall from zone 0 to zone 3.
struct Impact {
  double deduct[4];
  double hitThrow, hitBlood;
};

// Where the gun sits and fires from. The two angles of a pair add up to -180, which makes them
// mirror images across the vertical axis: -172 and -8 point equally far to the left and to the
// right. Change both together, or the two sides no longer match.
struct Geometry {
  int32_t sprite;
  double guiOffset, fireRad, fireCirc[2], offsetCirc[2];
  int32_t animation;
};

// Rows 0-5, the six guns.
constexpr Identity kIdentity[6] = {
    {"Snowball Gun", "snowball", 0, 16776960, 65535, 1, 100},
    {"Submachine Gun", "bullet", 0, 32768, 255, 0, 20},
    {"Rocket Launcher", "rocket", 0, 255, 16711680, 0, 8},
    {"Zirodarerod", "Zirodarerod", 0, 4235519, 8388736, 0, 25},
    {"Crossbow", "arrow", 1, 16711935, 4235519, 0, 10},
    {"Zuvid Irav", "Zuvid Irav", 0, 16711680, 255, 0, 70},
};
// Rows are matched to kIdentity, kImpact and kGeometry by position alone, so a gun inserted or
// moved in one table has to move in all four. The shells flag is set only for row 1, the gun that
// SetGun also gives a shell object.
constexpr Firing kFiring[6] = {
    {160, obj::obj_snowball, 40, 2, 32, 2.5, 0}, {78, obj::obj_bullet_mp5, 0, 0, 0, 3.5, 1},
    {1000, obj::obj_rocket, 32, 0, 0, 10, 0},    {170, obj::obj_nebula, 24, 0, 0, 3, 0},
    {800, obj::obj_arrow, 40, 0.3, 35, 5, 0},    {0, obj::obj_electric, 0, 0, 0, 1.5, 0},
};
constexpr Impact kImpact[6] = {
    {{5, 4, 3, 2}, 2.5, 1}, {{10, 6, 5, 3}, 2.7, 1},  {{20, 15, 10, 5}, 5, 5},
    {{8, 7, 5, 3}, 3, 2},   {{40, 30, 25, 20}, 4, 3}, {{4, 3, 2, 1}, 2.5, 1.5},
};
// Row 3 is the only one with a real animation sprite; SetGun gives that row its animation counter
// and frame count as well.
constexpr Geometry kGeometry[6] = {
    {spr::spr_snowballza, -52, 85, {-172, -8}, {5, -185}, spr::spr_empty},
    {spr::spr_mp5, -8, 65, {-168, -12}, {5, -185}, spr::spr_empty},
    {spr::spr_rocket_launcher, 0, 75, {-167, -13}, {0, -180}, spr::spr_empty},
    {spr::spr_nebula, -4, 48, {-158, -22}, {0, -180}, spr::spr_plasma},
    {spr::spr_crossbow, -25, 75, {-167, -13}, {-8, -172}, spr::spr_empty},
    {spr::spr_electo_gun, -40, 72, {-165, -15}, {5, -185}, spr::spr_empty},
};

// Projectile look and sound of the guns that fire something visible.
struct Projectile {
  int32_t sprite;
  double cycle;
  // A value of -1 here means there is no second sprite; sound2 uses the same mark.
  int32_t sprite2;
  double cycle2;
  int32_t sound;
  double repeat;
  int32_t sound2;
  double repeat2;
  double timeMin, wobbleRange, spin, anglePlus;
};
// The digit in each constant's name is the weapon row it belongs to. Rows 1 and 5 have no such
// constant, and their projectile columns are left unset.
constexpr Projectile kProjectile0 = {spr::spr_snowball, 0, -1, 0, snd::snd_snow_fired, 0, -1, 0, 100, 0, 10, 0};
constexpr Projectile kProjectile2 = {
    spr::spr_rocket, 1, spr::spr_flames, 2, snd::snd_rocket_fired, 0, snd::snd_rocket_swoosh, 1, 200, 0, 0, 0};
constexpr Projectile kProjectile3 = {spr::spr_nebuli,         0, -1,  0, snd::snd_zap, 0,
                                     snd::snd_neb_continuous, 1, 100, 3, 20,           0};
constexpr Projectile kProjectile4 = {spr::spr_arrow, 0, -1, 0, snd::snd_arrow_fire, 0, -1, 0, 200, 0, 0, 1.2};

// Fills the projectile columns of row w. Only SetGun calls it, for rows 0, 2, 3 and 4, so code
// that reads these columns for row 1 or 5 cannot expect a value from here.
void SetProjectile(int32_t w, const Projectile& p) {
  Self(v::weapon_bullet_sprite).Set(w, p.sprite);
  Self(v::weapon_sprite1_cycle).Set(w, p.cycle);
  Self(v::weapon_bullet_frames).Set(w, Frames(p.sprite));
  Self(v::weapon_sprite2).Set(w, p.sprite2);
  Self(v::weapon_sprite2_cycle).Set(w, p.cycle2);
  // A missing second sprite gets 0 frames directly, which keeps -1 from being passed to
  // sprite_get_number.
  Self(v::weapon_sprite2_frames).Set(w, p.sprite2 < 0 ? 0.0 : Frames(p.sprite2));
  Self(v::weapon_script).Set(w, -1);
  Self(v::weapon_script_run).Set(w, -1);
  Self(v::weapon_sound).Set(w, p.sound);
  Self(v::weapon_sound_repeat).Set(w, p.repeat);
  Self(v::weapon_sound2).Set(w, p.sound2);
  Self(v::weapon_sound_repeat2).Set(w, p.repeat2);
  Self(v::weapon_time_min).Set(w, p.timeMin);
  Self(v::weapon_collision_inst).Set(w, obj::obj_snowball_collision);
  Self(v::weapon_wobble).Set(w, 0);
  Self(v::weapon_wobble_range).Set(w, p.wobbleRange);
  Self(v::weapon_spin).Set(w, p.spin);
  Self(v::weapon_angle_plus).Set(w, p.anglePlus);
}

// Every column of one gun row.
void SetGun(int32_t w) {
  const Identity& id = kIdentity[w];
  Self(v::weapon_name).Set(w, id.name);
  Self(v::weapon_bullet_text).Set(w, id.bullet);
  Self(v::weapon_high_stance).Set(w, id.highStance);
  Self(v::weapon_parcel_col).Set(w, id.parcel);
  Self(v::weapon_ribbon_col).Set(w, id.ribbon);
  Self(v::weapon_unlimited).Set(w, id.unlimited);
  Self(v::weapon_clip).Set(w, id.clip);
  // Both ammunition counts restart at zero, so this function has to run for a gun before any
  // ammunition is added to it. A later call would wipe what the player holds.
  Self(v::weapon_available_rounds).Set(w, 0);
  Self(v::weapon_rounds).Set(w, 0);

  const Firing& f = kFiring[w];
  Self(v::weapon_fire_delay).Set(w, f.delay);
  // The stamp is the moment of creation, so a gun's delay counts from the spawn at first: the
  // rocket launcher's 1000 has yet to run when the player appears.
  Self(v::weapon_last_fired).Set(w, CurrentTime());
  Self(v::weapon_bullet_object).Set(w, f.object);
  Self(v::weapon_bullet_speed).Set(w, f.speed);
  Self(v::weapon_bullet_gravity).Set(w, f.gravity);
  Self(v::weapon_bullet_gravity_max).Set(w, f.gravityMax);
  Self(v::weapon_kickback).Set(w, f.kickback);
  Self(v::weapon_shells).Set(w, f.shells);

  const Impact& hit = kImpact[w];
  for (int32_t zone = 0; zone < 4; ++zone) Self(v::weapon_deductor).Set(w, zone, hit.deduct[zone]);
  Self(v::weapon_hit_throw).Set(w, hit.hitThrow);
  Self(v::weapon_hit_blood).Set(w, hit.hitBlood);

  const Geometry& g = kGeometry[w];
  Self(v::weapon_sprite).Set(w, g.sprite);
  Self(v::weapon_gui_offset).Set(w, g.guiOffset);
  Self(v::weapon_fire_rad).Set(w, g.fireRad);
  Pair(v::weapon_fire_circ, w, g.fireCirc[0], g.fireCirc[1]);
  Pair(v::weapon_offset_circ, w, g.offsetCirc[0], g.offsetCirc[1]);
  Self(v::weapon_animation).Set(w, g.animation);

  // Columns that only some guns have. Row 5 falls through to the default and gets nothing beyond
  // the shared columns above.
  switch (w) {
    case 0: SetProjectile(0, kProjectile0); break;
    case 1:
      Self(v::weapon_shells_object).Set(1, obj::obj_mp5_shell);
      Self(v::weapon_shells_rad).Set(1, 30);
      Pair(v::weapon_shells_circ, 1, -135, -45);
      break;
    case 2:
      SetProjectile(2, kProjectile2);
      Self(v::weapon_explosion_throw).Set(2, 5);
      Self(v::weapon_explosion_deductor).Set(2, 4);
      break;
    case 3:
      SetProjectile(3, kProjectile3);
      Self(v::weapon_animation_on).Set(3, 0);
      Self(v::weapon_animation_max).Set(3, Frames(spr::spr_plasma));
      break;
    case 4:
      SetProjectile(4, kProjectile4);
      Self(v::weapon_image_on).Set(4, 0);
      Self(v::weapon_reload).Set(4, 1);
      // A plain instance variable, not a column of the weapon table, although it is set along with
      // the crossbow's row.
      Self(v::bag_img) = 0;
      break;
    default: break;
  }
}

// The rocket launcher of the crazy match option: fast, weak, more rockets.
void CrazyRockets() {
  // Overwrites parts of row 2, so it must follow SetGun(2), which would otherwise restore the
  // normal values. The delay drops from 1000 to 200, the zone 0 deduction from 20 to 8, and the
  // clip grows from 8 to 18.
  Self(v::weapon_fire_delay).Set(2, 200);
  const double deduct[4] = {8, 7, 6, 2};
  for (int32_t zone = 0; zone < 4; ++zone) Self(v::weapon_deductor).Set(2, zone, deduct[zone]);
  Self(v::weapon_explosion_deductor).Set(2, 2);
  Self(v::weapon_clip).Set(2, 18);
}


// Fills the rows that are not guns, each with only the columns listed here. Reading any other
// column of these rows finds nothing set by this function.
void SetMineHealthAndBauble() {
  Self(v::weapon_name).Set(weapon::kMine, "Mine");
  Self(v::weapon_bullet_text).Set(weapon::kMine, "mine");
  Self(v::weapon_clip).Set(weapon::kMine, 5);
  Self(v::weapon_available_rounds).Set(weapon::kMine, 5);
  Self(v::weapon_bullet_object).Set(weapon::kMine, obj::obj_mines);
  Self(v::weapon_deductor).Set(weapon::kMine, 0, 15);
  Self(v::weapon_hit_throw).Set(weapon::kMine, 20);
  Self(v::weapon_hit_blood).Set(weapon::kMine, 3);
  Self(v::weapon_explosion_throw).Set(weapon::kMine, 20);
  Self(v::weapon_explosion_deductor).Set(weapon::kMine, 15);
  Self(v::weapon_sprite).Set(weapon::kMine, spr::spr_mine);

  // The health parcel takes the row just past the six gun slots, row 6 here. Its index comes from
  // weapons_max, so that variable must be set before this function runs, and changing it moves the
  // health row.
  const int32_t health = Self(v::weapons_max).Int();
  Self(v::weapon_parcel_col).Set(health, kWhite);
  Self(v::weapon_ribbon_col).Set(health, 255);
  Self(v::weapon_clip).Set(health, 30);
  Self(v::weapon_name).Set(health, "Health");

  Self(v::weapon_name).Set(weapon::kBaubleBomb, "bauble bomb");
  Self(v::weapon_bullet_text).Set(weapon::kBaubleBomb, "bauble boomyness");
  Self(v::weapon_hit_throw).Set(weapon::kBaubleBomb, 14);
  Self(v::weapon_hit_blood).Set(weapon::kBaubleBomb, 8);
  Self(v::weapon_explosion_throw).Set(weapon::kBaubleBomb, 14);
  Self(v::weapon_explosion_deductor).Set(weapon::kBaubleBomb, 8);
}

// Sets the values that do not depend on the weapon table. Create runs it before filling col_point,
// which is computed from player_ceil and player_floor.
void SetBodyLayout() {
  Self(v::overall_offset_x) = 8;
  Self(v::array_ref) = 1;
  Self(v::hit) = 0;
  Self(v::hit_alpha) = 0;
  Self(v::hit_fade_amount) = 0.01;
  Self(v::life) = 100;
  // Gives these variables a number before anything is computed. Since body_x is numeric from here
  // on, Label() recognises an unmeasured name by display_name_width, which Create leaves unset
  // until the first draw.
  for (v::Instance point :
       {v::armX,          v::armY,          v::fireFromX,   v::fireFromY,   v::fireFromX2,      v::fireFromY2,
        v::weaponOriginX, v::weaponOriginY, v::shell_pos_x, v::shell_pos_y, v::weapon_offset_x, v::weapon_offset_y,
        v::fire_pos_x,    v::fire_pos_y,    v::body_x,      v::body_y,      v::body_angle,      v::angle_of_line,
        v::borderx1,      v::bordery1,      v::borderx2,    v::bordery2,    v::h_speed,         v::v_speed}) {
    Self(point) = 0;
  }
  Self(v::hat_swing_dir) = 1;
  Self(v::hat_swing_max) = 30;
  Self(v::hat_swing_start_speed) = 5;
  Self(v::hat_swing_speed) = Self(v::hat_swing_start_speed);
  Self(v::hat_swing_divider) = 1.5;
  Self(v::hat_swing_angle) = 0;
  Self(v::player_sprite_idle) = 0;
  // Frames 1 to 4 lead into the run and frames 5 to 14 repeat. The loop end must stay within
  // player_offset, whose 15 entries cover frames 0 to 14.
  Self(v::player_sprite_run_start) = 1;
  Self(v::player_sprite_run_loop_start) = 5;
  Self(v::player_sprite_run_loop_end) = 14;
  Self(v::player_sprite_on) = 0;
  Self(v::player_sprite_facing) = 1;
  Self(v::player_sprite_facing_index) = 1;

  // Distances from the origin down to the feet, up to the head and out to the side. Create turns
  // the first two into col_point as -110, 0 and 88, from top to bottom.
  Self(v::player_floor) = 88;
  Self(v::player_ceil) = 110;
  Self(v::player_side) = 30;
  Self(v::player_jumping) = 0;
  Self(v::player_jump_time) = 0;
  Self(v::player_jump_max_time) = 15;
  Self(v::player_jumps_allowed) = 2;
  Self(v::player_on_jump) = 0;
  Self(v::player_jump_max_speed) = 18;
  Self(v::player_jump_speed) = 0;
  Self(v::player_jump_reduce) = 1;

  Fill(v::player_body_x, {1, -2});
  Fill(v::player_head_x, {24, -2});
  Fill(v::player_hat_x, {-1, -9});
  Fill(v::player_arm_near, {16, -16});
  Fill(v::player_arm_far, {-8, 8});
  Fill(v::player_weapon_x, {0, 0});
  Fill(v::player_weapon_y, {0, 0});
  Fill(v::player_offset, {0, 0, 0, 1, 2, 2, 2, 1, 0, 0, 1, 1, 0, 0, 1});
}

}  // namespace

// Builds the whole state in an order that matters: role and preview flag first, then body layout,
// slot count and slots, gun rows, match option, starting ammunition, and last the rows and points
// derived from earlier values. The lists, buffer and emitter made here are released in Destroy.
GAME_EVENT(obj_player_Create_0) {
  // 1-2: flags and the floating bauble seconds text.
  Self(v::player_initialized) = 0;
  Self(v::crossbow_informed) = 0;
  Self(v::diddeathscene) = 0;
  Self(v::player_sound_play) = 0;
  Self(v::position_minimal) = 1;
  Self(v::position_updated) = 0;
  Self(v::bauble_plus_seconds) = 0;
  Self(v::bauble_plus_seconds_init) = 0;
  Self(v::bauble_plus_seconds_x) = 0;
  Self(v::bauble_plus_seconds_y) = 0;
  Self(v::bauble_plus_seconds_speed) = 1;
  Self(v::bauble_plus_seconds_speed_x) = 0.2;
  // BaubleSecondsText takes 0.02 off per draw, so the text fades out in about 50 draws. At speeds
  // 1 and 0.2 it rises about 50 pixels and drifts about 10 to the right in that time.
  Self(v::bauble_plus_seconds_alpha) = 1;
  Self(v::bauble_plus_seconds_alpha_reduce) = 0.02;
  Self(v::bauble_plus_seconds_show) = 0;
  Self(v::bauble_plus_seconds_text) = "";
  // 3-5: registry handles, the avatar look-up and the pending shot.
  Self(v::cl_comp_name_list) = Global(g::cl_comp_name);
  Self(v::cl_team_list) = Global(g::cl_team);
  // Stands for no picture: PictureExists adds 1 and wants a result above zero, so -1 fails before
  // any background is looked up.
  Self(v::local_image) = -1;
  Self(v::local_image_time) = CurrentTime();
  // Bounds the avatar look-up. AvatarLookup counts one try per 10000 elapsed and gives up at the
  // first expiry that finds 6 tries used, which is the seventh, after roughly 70000.
  Self(v::local_image_time_max) = 10000;
  Self(v::local_image_tries_max) = 6;
  Self(v::local_image_tries) = 0;
  Self(v::local_image_find) = 1;
  // The picture fades in from invisible; at 0.02 per draw it is opaque after about 50 draws.
  Self(v::local_image_alpha) = 0;
  Self(v::local_image_alpha_step) = 0.02;
  Self(v::local_image_loading_angle) = 0;
  Self(v::local_image_loading_angle_step) = 10;
  Self(v::bolt_on) = 0;
  Self(v::do_fire) = 0;
  Self(v::do_fire_weapon) = 0;
  Self(v::do_fire_ammo) = 0;
  Self(v::fire_handling) = 0;
  // 6-8: network role, identity and whether this is the menu's preview.
  Self(v::iserver) = Global(g::iamserver);
  if (IsSet(Self(v::iserver).Get())) {
    // Only the host owns a position buffer. It starts at 16 bytes with an alignment of 1 and grows
    // as needed.
    Self(v::position_buffer) = Call(bi::buffer_create, 16, kBufferGrow, 1);
    Self(v::position_updated) = 1;
  }
  Self(v::icomputername) = Global(g::computer_name);
  Self(v::icolgreen) = Global(g::col_light_green);
  Self(v::icolred) = Global(g::col_red2);
  // The preview is a player created while the main menu exists and no level controller does.
  // MatchOption is therefore off for it, since there is no controller to read.
  const bool testMode = InstanceExists(obj::obj_main_menu) && !InstanceExists(obj::obj_init_level);
  Self(v::test_mode) = testMode ? 1 : 0;
  // Outside the preview everyone starts dead; the host's copy is set alive further down, once the
  // role is known.
  Self(v::iamdead) = testMode ? 0 : 1;
  // 9-16: effects, emitter, name lists and the game-type items.
  Self(v::show_taunts) = 0;
  Self(v::hit_by_electric) = 0;
  Self(v::bones_count) = 0;
  Self(v::bones_max) = 15;
  Self(v::do_bones) = 0;
  Self(v::bones_decide) = 0;
  Self(v::electric_on) = 0;
  Self(v::electric_max) = Frames(spr::spr_bones_electric);
  Self(v::time_arrived) = CurrentTime();
  Audio_Emitter_Create({Builtin(bv::x), Builtin(bv::y)});
  Self(v::grunt_last_played) = 0;
  // Three parallel lists with one entry per run of the name: text, colour and width.
  // FirstDrawSetup copies into them, so they have to exist before the first draw.
  Self(v::display_name_list) = Call(bi::ds_list_create);
  Self(v::display_name_col) = Call(bi::ds_list_create);
  Self(v::display_name_space) = Call(bi::ds_list_create);
  Self(v::iamtalking) = 0;
  Self(v::talking_sprite_on) = 0;
  Self(v::talking_sprite_max) = Frames(spr::spr_speech_bubble);
  Self(v::has_tree) = 0;
  Self(v::has_turkey) = 0;
  Self(v::has_bauble) = 0;
  Self(v::has_pie) = 0;
  Self(v::arrow_reload_max) = Frames(spr::spr_santa_arrow_alpha);
  Self(v::arrow_reload_on) = 0;
  // Entries 0 to 16 are -1 and the eleven values below fill 17 to 27, so the table has 28 entries.
  // A changed count in the first loop needs the same change in the start index of the second.
  for (int32_t i = 0; i < 17; ++i) Self(v::arrow_arr).Set(i, -1);
  int32_t i = 17;
  for (double t : {0.3, 0.6, 0.85, 1.0, 1.0, 1.0, 0.1, 0.2, 0.4, 0.6, 0.8}) Self(v::arrow_arr).Set(i++, t);
  Self(v::arm_draw_infront) = 0;
  Self(v::do_angle) = 0;
  Self(v::arrow_angle_was) = 0;
  Self(v::arrow_angle_dif) = 0;
  Self(v::points_tree_scored) = 500;
  Self(v::points_tree_returned) = 100;
  Self(v::points_turkey_hit) = 500;
  Self(v::points_turkey_survive) = 250;
  Self(v::bauble_time) = -1;
  Self(v::fuse_spark_on) = 0;
  Self(v::fuse_spark_max) = Frames(spr::spr_fuse_spark) - 1;
  Self(v::flame_x) = -100;
  Self(v::flame_y) = -100;
  // Turkey() rolls a number from 0 to 19 on each draw while no blink runs and starts one on 0,
  // about one draw in twenty. The image then climbs to 5 and back to 0.
  Self(v::turkey_blinking) = 0;
  Self(v::turkey_image) = 0;
  Self(v::turkey_blink_dir) = 1;
  Self(v::blink) = 0;
  Self(v::pie_time) = 0;
  // 17: outside the menu a player starts alive only on the host.
  if (!testMode) {
    if (IsSet(Global(g::iamserver).Get())) Self(v::iamdead) = 0;
    Self(v::display_name) = "Unnamed Player";
  }
  // 18: colour, last position and the body layout.
  Self(v::display_colour) = 0;
  Self(v::last_x) = Builtin(bv::x);
  Self(v::last_y) = Builtin(bv::y);
  Self(v::virgin) = 1;
  Self(v::zoom) = 1;
  SetBodyLayout();
  // 19-21: the weapon slots, the starting weapon and the recoil state.
  Self(v::player_weapon_on) = 0;
  Self(v::weapons_max) = 6;
  // The slot fill counts in the instance variable i, which it leaves at weapons_max.
  for (Self(v::i) = 0; Self(v::i).Get() < Self(v::weapons_max).Get(); Self(v::i) = Self(v::i).Get() + 1) {
    Self(v::player_weapon).Set(Self(v::i).Int(), -1);
  }
  const bool rockets = MatchOption(v::game_rockets);
  // Slot 0 holds a weapon number, 2 for the rocket launcher or 0 for the snowball gun; -1 marks an
  // empty slot. The variable pweap_on below is that weapon number, while player_weapon_on is the
  // slot index.
  Self(v::player_weapon).Set(0, rockets ? 2 : 0);
  Self(v::player_weapons) = 1;
  Self(v::pweap_on) = Self(v::player_weapon)[Self(v::player_weapon_on).Int()];
  Self(v::backfire_max) = 3;
  Self(v::backfire_step) = 3;
  Self(v::backfire_back) = 1;
  Self(v::backfire_on) = 0;
  Self(v::backfire) = 0;
  Self(v::backfire_adjust) = 0;
  // 22-25: the weapon table, the crazy option and the starting ammunition.
  for (int32_t w = 0; w <= 2; ++w) SetGun(w);
  if (MatchOption(v::game_crazy)) CrazyRockets();
  const Value self = Builtin(bv::id);
  // With the rockets option on, this cannot be the preview, as that option needs a level
  // controller. The preview thus ends up with no starting ammunition.
  if (rockets) {
    Add_Weapon_Or_Ammo({self, 2});
  } else if (!testMode) {
    Add_Weapon_Or_Ammo({self, 0});
  }
  // These rows can wait until after the ammunition call, as none of them is a starting weapon.
  for (int32_t w = 3; w <= 5; ++w) SetGun(w);
  SetMineHealthAndBauble();
  // 26: collision points and gravity.
  Fill(v::col_point, {-Self(v::player_ceil).Real(), 0, Self(v::player_floor).Real()});
  Self(v::run) = 16;
  Self(v::grav) = 0;
  Self(v::grav_increase) = 3;
  Self(v::grav_max) = 64;
  Self(v::orig_y_pos) = Builtin(bv::y);
  Self(v::debug_show_bounding_box) = 1;
  Self(v::first_time_round) = 1;
}

GAME_EVENT(obj_player_Step_0) {
  // The hit flash is kept only for the player of this computer, the same one HitFlash draws it
  // for.
  if (Self(v::my_id).Get() == Self(v::icomputername).Get()) {
    if (IsSet(Self(v::hit).Get())) {
      const double life = Self(v::life).Real();
      // The flash is stronger the less life is left: 75 life gives 0.25, and no life gives 1. The
      // fade below already applies in the same step, so 0.25 is 0.24 when first drawn and is gone
      // after about 25 steps.
      Self(v::hit_alpha) = AboveEps(life) ? 1 - life / 100 : 1.0;
      Self(v::hit) = 0;
    }
    const double alpha = Self(v::hit_alpha).Real();
    if (AboveEps(alpha)) Self(v::hit_alpha) = alpha - Self(v::hit_fade_amount).Real();
    // The last subtraction can land just below zero; clamping keeps a negative alpha from
    // remaining.
    if (BelowNegEps(Self(v::hit_alpha).Real())) Self(v::hit_alpha) = 0;
  }
  Audio_Emitter_Update_Position({Builtin(bv::x), Builtin(bv::y)});
  Self(v::player_initialized) = 1;
  // A dead player's pending shot is dropped, so it does not go off after a respawn. While alive,
  // the death scene flag is cleared, ready for the next death.
  if (IsSet(Self(v::iamdead).Get())) {
    Self(v::do_fire) = 0;
    Self(v::fire_handling) = 0;
  } else {
    Self(v::diddeathscene) = 0;
  }
}

GAME_EVENT(obj_player_Destroy_0) {
  // Only the lists Create made are destroyed. The handles in cl_comp_name_list and cl_team_list
  // come from globals shared with other code and must be left alone.
  Call(bi::ds_list_destroy, Self(v::display_name_list));
  Call(bi::ds_list_destroy, Self(v::display_name_col));
  Call(bi::ds_list_destroy, Self(v::display_name_space));
  // Tests the instance's own copy of the role taken in Create, so the buffer is deleted exactly
  // when it was created, even if the global has changed since.
  if (IsSet(Self(v::iserver).Get())) Call(bi::buffer_delete, Self(v::position_buffer));
  Audio_Emitter_Destroy({});
  for (v::Instance array : {v::weapon_name,
                            v::weapon_high_stance,
                            v::weapon_parcel_col,
                            v::weapon_ribbon_col,
                            v::weapon_clip,
                            v::weapon_available_rounds,
                            v::weapon_rounds,
                            v::weapon_gui_offset,
                            v::weapon_deductor,
                            v::weapon_fire_delay,
                            v::weapon_sprite,
                            v::weapon_bullet_object,
                            v::weapon_bullet_text,
                            v::weapon_bullet_speed,
                            v::weapon_bullet_gravity,
                            v::weapon_bullet_gravity_max,
                            v::weapon_fire_rad,
                            v::weapon_fire_circ,
                            v::weapon_offset_circ,
                            v::weapon_last_fired,
                            v::weapon_shells,
                            v::weapon_shells_object,
                            v::weapon_shells_rad,
                            v::weapon_shells_circ,
                            v::weapon_animation,
                            v::weapon_kickback,
                            v::weapon_hit_throw,
                            v::weapon_hit_blood,
                            v::weapon_unlimited,
                            v::weapon_explosion_throw,
                            v::weapon_explosion_deductor,
                            v::weapon_bullet_sprite,
                            v::weapon_bullet_frames,
                            v::weapon_sprite2_frames,
                            v::weapon_sprite2,
                            v::weapon_script,
                            v::weapon_script_run,
                            v::weapon_sound,
                            v::weapon_sound_repeat,
                            v::weapon_sound2,
                            v::weapon_sound_repeat2,
                            v::weapon_collision_inst,
                            v::weapon_wobble,
                            v::weapon_wobble_range,
                            v::weapon_spin,
                            v::weapon_angle_plus,
                            v::weapon_time_min,
                            v::player_offset,
                            v::player_body_x,
                            v::player_head_x,
                            v::player_hat_x,
                            v::player_arm_near,
                            v::player_arm_far,
                            v::player_weapon_x,
                            v::player_weapon_y,
                            v::col_point,
                            v::arrow_arr,
                            v::point_x,
                            v::point_y}) {
    // Replacing the array with a number drops this instance's hold on its contents. Nothing may
    // index these variables afterwards.
    Self(array) = 0;
  }
}

}  // namespace game
