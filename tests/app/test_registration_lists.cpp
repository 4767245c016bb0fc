// The built-in groups register exactly the names, argument counts and order
// of their registration lists. Each list below is written as the group's
// design gives it (not taken from the code); each test registers the group
// alone, as start-up does, and compares the table with its list entry by
// entry. Compiled game code binds built-ins by table position and name, so a
// name that moves, goes missing or changes its count is a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/app/action_group.h"
#include "runner/app/interaction_group.h"
#include "runner/app/misc_group.h"
#include "runner/app/modules.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/constants.h"
#include "runner/core/variables.h"
#include "runner/shell/window.h"
#include "runner/app/resource_group.h"
#include "runner/core/function_table.h"
#include "runner/core/math_group.h"
#include "runner/data/json.h"
#include "runner/files/file_group.h"
#include "runner/input/gamepad.h"
#include "runner/world/game_group.h"
#include "runner/net/http_builtins.h"
#include "tests/support/registration_list.h"

namespace {

using registration::ExpectBlockHolds;
using registration::ExpectFlags;
using registration::ExpectTableHolds;
using registration::Parse;
using registration::ParseCells;

// "name set, name -, ..." as a list of "name set" and "name -" entries.
std::vector<std::string> Words(const std::string& text) {
  // The entries are rebuilt as one name, one blank and one mark, which is the shape the variable
  // test gives to the entries it reads from the real table. Both sides can then be compared as
  // plain strings, and uneven spacing in the literals makes no difference.
  std::vector<std::string> out;
  std::stringstream items(text);
  // getline cuts at the commas and leaves the blank that follows a comma at the head of the next
  // item, as in " yprevious set". The word stream made from the item skips that blank, so the name
  // comes out without it.
  for (std::string item; std::getline(items, item, ',');) {
    std::stringstream words(item);
    std::string name, set;
    // Both words must be present for an item to count. A blank tail after a last comma yields no
    // name and is dropped, and so is a name written without its mark. Such a dropped name is not
    // reported here; it appears later as a shift of the expected entries against the table.
    if (words >> name >> set) out.push_back(name + " " + set);
  }
  return out;
}

// A built-in's position counts from the start of a function table that outlives a single test.
// Emptying it around each test lets a list begin at position 0 whatever ran before. SetUp runs
// once per test, so a test that registers twice has to call Function_Free itself between its
// rounds, as the Windows 8 and Misc tests do.
class RegistrationList : public ::testing::Test {
 protected:
  // Clearing in TearDown alone would not be enough: the first test of this fixture can meet names
  // that other code in the same process registered earlier, and every expected position would then
  // be off by their number.
  void SetUp() override { Function_Free(); }
  // Google Test runs TearDown even when an ASSERT has left the test body early, so a failed size
  // check does not carry one group's names into the next test.
  void TearDown() override { Function_Free(); }
};

// The Interaction group: the window caption, then 103 names, the 19 splash and
// show built-ins flagged.
TEST_F(RegistrationList, InteractionGroup) {
  // The compiler joins these adjacent literals into one string, so the comma and blank that end
  // each line are part of the data and must stay when a line is added or split. An entry's place
  // in the text is its expected table position: splash_set_caption is 0 and browser_input_capture
  // is 102.
  const auto list = Parse(
      "splash_set_caption 1, splash_set_fullscreen 1, splash_set_border 1, splash_set_size 2, splash_set_adapt 1, "
      "splash_set_top 1, splash_set_color 1, splash_set_main 1, splash_set_scale 1, splash_set_cursor 1, "
      "splash_set_interrupt 1, splash_set_stop_key 1, splash_set_stop_mouse 1, splash_show_video 2, "
      "splash_show_image 2, splash_show_text 2, show_image 3, show_video 3, show_text 4, show_message 1, "
      "show_question 1, show_message_async 1, show_question_async 1, show_error 2, show_info 0, load_info 1, "
      "highscore_show 1, highscore_set_background 1, highscore_set_border 1, highscore_set_font 3, "
      "highscore_set_strings 3, highscore_set_colors 3, highscore_show_ext 7, highscore_clear 0, highscore_add 2, "
      "highscore_add_current 0, highscore_value 1, highscore_name 1, draw_highscore 4, show_message_ext 4, "
      "message_background 1, message_button 1, message_alpha 1, message_text_font 4, message_button_font 4, "
      "message_input_font 4, message_mouse_color 1, message_input_color 1, message_position 2, message_size 2, "
      "message_caption 2, show_menu 2, show_menu_pos 4, get_integer 2, get_integer_async 2, get_string 2, "
      "get_string_async 2, get_login_async 2, get_color 1, get_open_filename 2, get_save_filename 2, "
      "get_open_filename_ext 4, get_save_filename_ext 4, get_directory 1, get_directory_alt 2, "
      "keyboard_get_numlock 0, keyboard_set_numlock 1, keyboard_key_press 1, keyboard_key_release 1, "
      "keyboard_set_map 2, keyboard_get_map 1, keyboard_unset_map 0, keyboard_check 1, keyboard_check_pressed 1, "
      "keyboard_check_released 1, keyboard_check_direct 1, mouse_check_button 1, mouse_check_button_pressed 1, "
      "mouse_check_button_released 1, mouse_wheel_up 0, mouse_wheel_down 0, joystick_exists 1, "
      "joystick_direction 1, joystick_name 1, joystick_axes 1, joystick_buttons 1, joystick_has_pov 1, "
      "joystick_check_button 2, joystick_xpos 1, joystick_ypos 1, joystick_zpos 1, joystick_rpos 1, "
      "joystick_upos 1, joystick_vpos 1, joystick_pov 1, keyboard_clear 1, mouse_clear 1, io_clear 0, io_handle 0, "
      "device_mouse_dbclick_enable 0, keyboard_wait 0, mouse_wait 0, browser_input_capture 1");
  // This checks the list text before any code under test runs. If the ", " after "splash_set_adapt
  // 1" were lost, that count and splash_set_top would fuse and two entries would become one,
  // giving 102. ASSERT stops the test there, so a slip in the text is not mistaken for a long run
  // of wrong table positions.
  ASSERT_EQ(list.size(), 103u);
  // Registration first gives the window the runner's own caption.
  Window_SetCaption("caption of an earlier run");
  // The caption has to differ from the default before this call. On a window that already carried
  // kDefaultWindowCaption, the comparison that follows would hold even if the registration never
  // touched the caption.
  Function_Interaction_Init();
  EXPECT_EQ(Window_GetCaption(), kDefaultWindowCaption);
  ExpectTableHolds(list);
  // The flagged names are spelled out because no prefix describes them: show_image, show_video and
  // show_text belong to the set, while show_message, show_question, show_error, show_info and
  // show_menu share the prefix and are expected without the flag.
  ExpectFlags({"splash_set_caption", "splash_set_fullscreen", "splash_set_border", "splash_set_size",
               "splash_set_adapt", "splash_set_top", "splash_set_color", "splash_set_main", "splash_set_scale",
               "splash_set_cursor", "splash_set_interrupt", "splash_set_stop_key", "splash_set_stop_mouse",
               "splash_show_video", "splash_show_image", "splash_show_text", "show_image", "show_video", "show_text"});
}

// The resource group: 189 names, kind by kind (sprites, backgrounds, sounds,
// fonts, scripts, paths, timelines, objects, rooms, then the two asset
// lookups), each kind's names with the counts of their tables. Getters,
// sprite_collision_mask, sound_discard, sound_restore, the cache-size names,
// sprite_get_tpe and script_execute carry flag 0, every other name flag 1.
TEST_F(RegistrationList, ResourceGroup) {
  // Each block uses a table-cell notation: a count in brackets applies to the names listed before
  // it since the previous count, so "sprite_get_width, sprite_get_height (1)" gives both names one
  // argument. One row can hold several such runs, as "sprite_create_from_screen (8),
  // sprite_create_from_surface (9)" does. The stars in the sound block play no part in the flags
  // this test expects; those are worked out from the names further down.
  const char* kinds[] = {
      R"(sprite_exists (1)
sprite_get_name, sprite_name (1)
sprite_get_number (1)
sprite_get_width, sprite_get_height (1)
sprite_get_xoffset, sprite_get_yoffset (1)
sprite_get_transparent, sprite_get_smooth, sprite_get_preload, sprite_get_precise (1)
sprite_get_bbox_mode, sprite_get_bbox_left, sprite_get_bbox_top, sprite_get_bbox_right, sprite_get_bbox_bottom (1)
sprite_set_offset (3)
sprite_set_bbox_mode (2)
sprite_set_bbox (5)
sprite_set_precise (2)
sprite_collision_mask (9)
sprite_set_alpha_from_sprite (2)
sprite_add (6)
sprite_replace (7)
sprite_create_from_screen (8), sprite_create_from_surface (9)
sprite_add_from_screen (7), sprite_add_from_surface (8)
sprite_add_sprite (1), sprite_replace_sprite (2)
sprite_delete (1)
sprite_duplicate (1)
sprite_assign (2)
sprite_merge (2)
sprite_save (3)
sprite_save_strip (2)
sprite_prefetch (1), sprite_prefetch_multi (1)
sprite_set_cache_size (2), sprite_set_cache_size_ext (3), sprite_get_tpe (2), font_set_cache_size (2))",
      R"(background_exists (1)
background_get_name, background_name (1)
background_get_width, background_get_height (1)
background_get_transparent, background_get_smooth, background_get_preload (1)
background_set_alpha_from_background (2)
background_create_colour, background_create_color (3)
background_create_gradient (5)
background_create_from_screen (6), background_create_from_surface (7)
background_add (3)
background_replace (4)
background_add_background (1), background_replace_background (2)
background_delete (1)
background_duplicate (1)
background_assign (2)
background_save (2)
background_prefetch (1), background_prefetch_multi (1))",
      R"(sound_exists (1) *
sound_get_name, sound_name (1) *
sound_get_kind (1)
sound_get_preload (1)
sound_discard (1), sound_restore (1)
sound_add (3)
sound_replace (4)
sound_delete (1))",
      R"(font_exists (1)
font_get_name, font_name (1)
font_get_fontname (1)
font_get_size (1)
font_get_bold, font_get_italic (1)
font_get_first, font_get_last (1)
font_add (6)
font_add_sprite (4)
font_add_sprite_ext (4)
font_replace (7)
font_replace_sprite (5), font_replace_sprite_ext (5)
font_delete (1))",
      R"(script_exists (1)
script_get_name, script_name (1)
script_get_text (1)
script_execute (any count))",
      R"(path_exists (1)
path_get_name, path_name (1)
path_get_length (1)
path_get_time (2)
path_get_kind (1), path_get_precision (1), path_get_number (1)
path_get_closed (1)
path_get_point_x, path_get_point_y, path_get_point_speed (2)
path_get_x, path_get_y, path_get_speed (2)
path_set_kind (2), path_set_closed (2), path_set_precision (2)
path_add (0)
path_duplicate (1)
path_assign (2)
path_append (2)
path_delete (1)
path_add_point (4)
path_insert_point (5)
path_change_point (5)
path_delete_point (2)
path_clear_points (1), path_reverse (1), path_mirror (1), path_flip (1)
path_rotate (2)
path_rescale (3)
path_shift (3))",
      R"(timeline_exists (1), timeline_get_name, timeline_name (1)
timeline_add (0)
timeline_delete (1)
timeline_moment_clear (2)
timeline_clear (1)
timeline_size (1)
timeline_max_moment (1)
timeline_moment_add (3)
timeline_moment_add_script (3))",
      R"(object_exists (1), object_get_name, object_name (1)
object_get_sprite, object_get_depth, object_get_mask, object_get_parent (1)
object_get_solid, object_get_visible, object_get_persistent (1)
object_get_physics (1)
object_is_ancestor (2)
object_set_sprite, object_set_depth, object_set_mask (2)
object_set_solid, object_set_visible, object_set_persistent (2)
object_set_parent (2)
object_add (0)
object_delete (1)
object_event_clear (3)
object_event_add (4))",
      R"(room_exists (1), room_get_name, room_name (1)
room_set_width, room_set_height (2)
room_set_caption (2)
room_set_persistent (2)
room_set_code (2)
room_set_background_colour, room_set_background_color (3)
room_set_background (12)
room_set_view (16)
room_set_view_enabled (2)
room_add (0)
room_duplicate (1)
room_assign (2)
room_instance_add (4)
room_instance_clear (1)
room_tile_add (9)
room_tile_add_ext (12)
room_tile_clear (1))",
      R"(asset_get_index (1)
asset_get_type (1))",
  };
  // The whole group is registered in one call, and the blocks are then checked against successive
  // ranges of the finished table. The order of the blocks in the array is therefore the order in
  // which the kinds must have been registered.
  InitResourceFunctions();
  // This is the table position at which the next kind has to start. It runs 0 for sprites, 43 for
  // backgrounds, 67 for sounds, 77 for fonts, 93 for scripts, 98 for paths, 132 for timelines, 143
  // for objects, 166 for rooms and 187 for the asset lookups, ending at 189.
  int32_t first = 0;
  // The names expected to carry flag 1 are gathered across all the blocks and compared once after
  // the loop, because the flag check looks at the table as a whole and not at one kind.
  std::vector<std::string> flagged;
  for (const char* cells : kinds) {
    const auto block = ParseCells(cells);
    // The block is checked at the running position, so a name added to one kind without a change
    // to its list disturbs not just that block but the start of each kind after it. When several
    // blocks fail together, the first one reported is the place to look.
    ExpectBlockHolds(block, first);
    first += static_cast<int32_t>(block.size());
    for (const auto& l : block) {
      const std::string& n = l.name;
      // Getters are recognised by spelling: the endings _exists and _name, or _get_ anywhere,
      // which also covers asset_get_index. object_is_ancestor fits none of these and is named
      // outright. timeline_size and timeline_max_moment also return a value but match no pattern,
      // so they are expected with flag 1. A new built-in gets its expected flag from its name
      // alone, so check it against these patterns.
      const bool getter = n.ends_with("_exists") || n.find("_get_") != std::string::npos || n.ends_with("_name") ||
                          n == "object_is_ancestor";
      // These are the exceptions among names that do not read as getters. The _cache_size pattern
      // takes in sprite_set_cache_size, sprite_set_cache_size_ext and font_set_cache_size; without
      // it the _set_ names would be expected with flag 1. sprite_get_tpe already counts as a
      // getter through _get_, so naming it here changes nothing.
      const bool unflagged = getter || n == "sprite_collision_mask" || n == "sound_discard" || n == "sound_restore" ||
                             n.find("_cache_size") != std::string::npos || n == "sprite_get_tpe" ||
                             n == "script_execute";
      // Only the names left over after both rules are collected. For example, sprite_add matches
      // neither rule and is expected with flag 1, while sound_discard is stopped by the second and
      // is expected with flag 0.
      if (!unflagged) flagged.push_back(n);
    }
  }
  // The two counts guard different sides. This one adds up the blocks written above, so it fails
  // when a name is lost from the text or typed twice.
  EXPECT_EQ(first, 189);
  // This one asks the table itself. The block checks look only at the ranges the lists cover, so a
  // further name registered after the last block would pass them and is caught here.
  EXPECT_EQ(Function_Count(), 189);
  ExpectFlags(flagged);
}

// The built-in variable table: the per-instance variables first (84, in the
// order of their tables), then the global ones from argument_relative to
// application_surface, then the six operating-system variables; "set" where a
// set routine is given, "-" for a read-only variable.
TEST_F(RegistrationList, BuiltInVariableTable) {
  // The text order is the expected variable id order, starting with x at id 0. The mark after each
  // name is the expected canSet, so making a variable writable or read-only in the code needs its
  // mark changed here as well.
  const std::vector<std::string> instance = Words(
      "x set, y set, xprevious set, yprevious set, xstart set, ystart set, hspeed set, vspeed set, "
      "direction set, speed set, friction set, gravity set, gravity_direction set, object_index -, id -, "
      "alarm set, solid set, visible set, persistent set, depth set, bbox_left -, bbox_right -, bbox_top -, "
      "bbox_bottom -, sprite_index set, image_index set, image_single set, image_number -, sprite_width -, "
      "sprite_height -, sprite_xoffset -, sprite_yoffset -, image_xscale set, image_yscale set, "
      "image_angle set, image_alpha set, image_blend set, image_speed set, mask_index set, path_index -, "
      "path_position set, path_positionprevious set, path_speed set, path_scale set, path_orientation set, "
      "path_endaction set, timeline_index set, timeline_position set, timeline_speed set, "
      "timeline_running set, timeline_loop set, async_load -, iap_data -, phy_rotation set, "
      "phy_position_x set, phy_position_y set, phy_angular_velocity set, phy_linear_velocity_x set, "
      "phy_linear_velocity_y set, phy_speed_x set, phy_speed_y set, phy_angular_damping set, "
      "phy_linear_damping set, phy_bullet set, phy_fixed_rotation set, phy_active set, phy_mass -, "
      "phy_inertia -, phy_com_x -, phy_com_y -, phy_speed -, phy_dynamic -, phy_kinematic -, phy_sleeping -, "
      "phy_position_xprevious -, phy_position_yprevious -, phy_collision_points -, phy_collision_x -, "
      "phy_collision_y -, phy_col_normal_x -, phy_col_normal_y -, display_aa -, delta_time -, webgl_enabled -");
  // These ids continue straight after the instance variables, so with 84 of those
  // argument_relative is expected at id 84. The American and British spellings of the background
  // colour names are separate variables, each with an id of its own.
  const std::vector<std::string> global = Words(
      "argument_relative -, argument set, argument0 set, argument1 set, argument2 set, argument3 set, "
      "argument4 set, argument5 set, argument6 set, argument7 set, argument8 set, argument9 set, "
      "argument10 set, argument11 set, argument12 set, argument13 set, argument14 set, argument15 set, "
      "argument_count -, debug_mode -, pointer_invalid -, pointer_null -, undefined -, null -, room set, "
      "room_first -, room_last -, transition_kind set, transition_steps set, score set, lives set, "
      "health set, game_id -, game_guid -, game_display_name -, game_project_name -, game_save_id -, "
      "working_directory -, temp_directory -, program_directory -, instance_count -, instance_id -, "
      "room_width set, room_height set, room_caption set, room_speed set, room_persistent set, "
      "background_color set, background_showcolor set, background_colour set, background_showcolour set, "
      "background_visible set, background_foreground set, background_index set, background_x set, "
      "background_y set, background_width -, background_height -, background_htiled set, "
      "background_vtiled set, background_xscale set, background_yscale set, background_hspeed set, "
      "background_vspeed set, background_blend set, background_alpha set, view_enabled set, view_current -, "
      "view_visible set, view_xview set, view_yview set, view_wview set, view_hview set, view_xport set, "
      "view_yport set, view_wport set, view_hport set, view_angle set, view_hborder set, view_vborder set, "
      "view_hspeed set, view_vspeed set, view_object set, view_surface_id set, mouse_x -, mouse_y -, "
      "mouse_button set, mouse_lastbutton set, keyboard_key set, keyboard_lastkey set, "
      "keyboard_lastchar set, keyboard_string set, cursor_sprite set, show_score set, show_lives set, "
      "show_health set, caption_score set, caption_lives set, caption_health set, fps -, fps_real -, "
      "current_time -, current_year -, current_month -, current_day -, current_weekday -, current_hour -, "
      "current_minute -, current_second -, event_type -, event_number -, event_object -, event_action -, "
      "secure_mode -, error_occurred set, error_last set, application_surface -");
  // These six come last, behind application_surface. A global variable added to the table before
  // them moves their ids up by one.
  const std::vector<std::string> os = Words(
      "os_type -, os_device -, os_version -, os_browser -, browser_width -, browser_height -");
  // This fixes where the global variables begin. A name missing from the instance text would shift
  // every later expectation, so the test stops here instead of printing a difference for each
  // variable behind it.
  ASSERT_EQ(instance.size(), 84u);
  // The expected table is one sequence put together from the three parts. The split into parts is
  // only for reading; the comparison does not know the borders, and a variable registered in the
  // wrong part shows up as a wrong id.
  std::vector<std::string> expected = instance;
  expected.insert(expected.end(), global.begin(), global.end());
  expected.insert(expected.end(), os.begin(), os.end());
  // The program's own start-up wiring runs first, and the variable table is then freed and built
  // again. What gets compared is thus the table that Variable_BuiltIn_Init makes with the wiring
  // in place, not one left by an earlier user.
  Runner_InstallModules();
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Init();
  std::vector<std::string> table;
  // The ids run from 0 without gaps up to the count, so the loop index is the variable's id.
  // Whether an entry can be set becomes the same " set" or " -" mark that the lists use.
  for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id) {
    const RBuiltinVar* e = Variable_BuiltIn_Entry(id);
    table.push_back(std::string(e->name) + (e->canSet ? " set" : " -"));
  }
  // The entries have been copied into strings by now, so the comparison below does not read the
  // freed table. The fixture's TearDown clears the function table and not this one, which is why
  // the test frees it itself.
  Variable_BuiltIn_Free();
  for (size_t k = 0; k < std::max(expected.size(), table.size()); ++k) {
    EXPECT_EQ(k < table.size() ? table[k] : "<none>", k < expected.size() ? expected[k] : "<none>") << "variable " << k;
  }
}

// The built-in constants: 414 in the order of addition, each with its value,
// group by group as their design lists them (the groups' counting rules
// written out); with -steam dll_cdecl and dll_stdcall are left out (412).
TEST_F(RegistrationList, BuiltInConstants) {
  // Each item is a name and its value in order of addition, which is not value order: ev_step 3
  // stands before ev_alarm 2. Equal values under different names are normal, as with vk_enter and
  // vk_return, both 13. Colours put red in the low byte: c_orange 4235519 is 0x40A0FF, so red 255,
  // green 160, blue 64. pi is the single-precision value widened to double, and its 17 digits are
  // enough to read back exactly that double.
  const std::string text =
      // Instance keywords and truth
      "self -1, other -2, all -3, noone -4, global -5, local -7, true 1, false 0, pi 3.1415927410125732, "
      // Primitive types, 1 to 6 in order
      "pr_pointlist 1, pr_linelist 2, pr_linestrip 3, pr_trianglelist 4, pr_trianglestrip 5, pr_trianglefan 6, "
      // Colours, as 0xBBGGRR numbers
      "c_aqua 16776960, c_black 0, c_blue 16711680, c_dkgray 4210752, c_fuchsia 16711935, c_gray 8421504, "
      "c_green 32768, c_lime 65280, c_ltgray 12632256, c_maroon 128, c_navy 8388608, c_olive 32896, "
      "c_purple 8388736, c_red 255, c_silver 12632256, c_teal 8421376, c_white 16777215, c_yellow 65535, "
      "c_orange 4235519, "
      // Blend modes
      "bm_normal 0, bm_add 1, bm_max 2, bm_subtract 3, bm_zero 1, bm_one 2, bm_src_color 3, bm_src_colour 3, "
      "bm_inv_src_color 4, bm_inv_src_colour 4, bm_src_alpha 5, bm_inv_src_alpha 6, bm_dest_alpha 7, "
      "bm_inv_dest_alpha 8, bm_dest_color 9, bm_dest_colour 9, bm_inv_dest_colour 10, bm_src_alpha_sat 11, "
      // Sound effects
      "se_none 0, se_chorus 1, se_echo 2, se_flanger 4, se_gargle 8, se_reverb 16, se_compressor 32, "
      "se_equalizer 64, "
      // Text alignment
      "fa_left 0, fa_center 1, fa_right 2, fa_top 0, fa_middle 1, fa_bottom 2, "
      // Mouse buttons
      "mb_any -1, mb_none 0, mb_left 1, mb_right 2, mb_middle 3, "
      // Keys
      "vk_nokey 0, vk_anykey 1, vk_enter 13, vk_return 13, vk_shift 16, vk_control 17, vk_alt 18, vk_escape 27, "
      "vk_space 32, vk_backspace 8, vk_tab 9, vk_pause 19, vk_printscreen 44, vk_left 37, vk_right 39, "
      "vk_up 38, vk_down 40, vk_home 36, vk_end 35, vk_delete 46, vk_insert 45, vk_pageup 33, vk_pagedown 34, "
      "vk_f1 112, vk_f2 113, vk_f3 114, vk_f4 115, vk_f5 116, vk_f6 117, vk_f7 118, vk_f8 119, vk_f9 120, "
      "vk_f10 121, vk_f11 122, vk_f12 123, vk_numpad0 96, vk_numpad1 97, vk_numpad2 98, vk_numpad3 99, "
      "vk_numpad4 100, vk_numpad5 101, vk_numpad6 102, vk_numpad7 103, vk_numpad8 104, vk_numpad9 105, "
      "vk_divide 111, vk_multiply 106, vk_subtract 109, vk_add 107, vk_decimal 110, vk_lshift 160, "
      "vk_lcontrol 162, vk_lalt 164, vk_rshift 161, vk_rcontrol 163, vk_ralt 165, "
      // Gamepad inputs, 32769 (0x8001) upwards in order
      "gp_face1 32769, gp_face2 32770, gp_face3 32771, gp_face4 32772, gp_shoulderl 32773, gp_shoulderr 32774, "
      "gp_shoulderlb 32775, gp_shoulderrb 32776, gp_select 32777, gp_start 32778, gp_stickl 32779, "
      "gp_stickr 32780, gp_padu 32781, gp_padd 32782, gp_padl 32783, gp_padr 32784, gp_axislh 32785, "
      "gp_axislv 32786, gp_axisrh 32787, gp_axisrv 32788, "
      // Event types, numbered as the event lists number them
      "ev_create 0, ev_destroy 1, ev_step 3, ev_alarm 2, ev_keyboard 5, ev_mouse 6, ev_collision 4, ev_other 7, "
      "ev_draw 8, ev_keypress 9, ev_keyrelease 10, "
      // Mouse event numbers
      "ev_left_button 0, ev_right_button 1, ev_middle_button 2, ev_no_button 3, ev_left_press 4, "
      "ev_right_press 5, ev_middle_press 6, ev_left_release 7, ev_right_release 8, ev_middle_release 9, "
      "ev_mouse_enter 10, ev_mouse_leave 11, ev_global_press 12, ev_global_release 13, ev_joystick1_left 16, "
      "ev_joystick1_right 17, ev_joystick1_up 18, ev_joystick1_down 19, ev_joystick1_button1 21, "
      "ev_joystick1_button2 22, ev_joystick1_button3 23, ev_joystick1_button4 24, ev_joystick1_button5 25, "
      "ev_joystick1_button6 26, ev_joystick1_button7 27, ev_joystick1_button8 28, ev_joystick2_left 31, "
      "ev_joystick2_right 32, ev_joystick2_up 33, ev_joystick2_down 34, ev_joystick2_button1 36, "
      "ev_joystick2_button2 37, ev_joystick2_button3 38, ev_joystick2_button4 39, ev_joystick2_button5 40, "
      "ev_joystick2_button6 41, ev_joystick2_button7 42, ev_joystick2_button8 43, ev_global_left_button 50, "
      "ev_global_right_button 51, ev_global_middle_button 52, ev_global_left_press 53, "
      "ev_global_right_press 54, ev_global_middle_press 55, ev_global_left_release 56, "
      "ev_global_right_release 57, ev_global_middle_release 58, ev_mouse_wheel_up 60, ev_mouse_wheel_down 61, "
      // Other event numbers
      "ev_outside 0, ev_boundary 1, ev_game_start 2, ev_game_end 3, ev_room_start 4, ev_room_end 5, "
      "ev_no_more_lives 6, ev_animation_end 7, ev_end_of_path 8, ev_no_more_health 9, ev_user0 10, ev_user1 11, "
      "ev_user2 12, ev_user3 13, ev_user4 14, ev_user5 15, ev_user6 16, ev_user7 17, ev_user8 18, ev_user9 19, "
      "ev_user10 20, ev_user11 21, ev_user12 22, ev_user13 23, ev_user14 24, ev_user15 25, ev_close_button 30, "
      "ev_step_normal 0, ev_step_begin 1, ev_step_end 2, ev_gui 64, "
      // External-call types
      "ty_real 0, ty_string 1, dll_cdecl 0, dll_stdcall 1, "
      // File attributes, powers of two from 1 to 32 in order
      "fa_readonly 1, fa_hidden 2, fa_sysfile 4, fa_volumeid 8, fa_directory 16, fa_archive 32, "
      // Cursors
      "cr_default 0, cr_none -1, cr_arrow -2, cr_cross -3, cr_beam -4, cr_size_nesw -6, cr_size_ns -7, "
      "cr_size_nwse -8, cr_size_we -9, cr_uparrow -10, cr_hourglass -11, cr_drag -12, cr_nodrop -13, "
      "cr_hsplit -14, cr_vsplit -15, cr_multidrag -16, cr_sqlwait -17, cr_no -18, cr_appstart -19, cr_help -20, "
      "cr_handpoint -21, cr_size_all -22, "
      // Particle shapes, 0 to 13 in order
      "pt_shape_pixel 0, pt_shape_disk 1, pt_shape_square 2, pt_shape_line 3, pt_shape_star 4, "
      "pt_shape_circle 5, pt_shape_ring 6, pt_shape_sphere 7, pt_shape_flare 8, pt_shape_spark 9, "
      "pt_shape_explosion 10, pt_shape_cloud 11, pt_shape_smoke 12, pt_shape_snow 13, "
      // Particle systems, each list from 0 in order
      "ps_distr_linear 0, ps_distr_gaussian 1, ps_distr_invgaussian 2, ps_shape_rectangle 0, "
      "ps_shape_ellipse 1, ps_shape_diamond 2, ps_shape_line 3, ps_force_constant 0, ps_force_linear 1, "
      "ps_force_quadratic 2, ps_deflect_vertical 0, ps_deflect_horizontal 1, ps_change_all 0, "
      "ps_change_shape 1, ps_change_motion 2, "
      // Effects, 0 to 11 in order
      "ef_explosion 0, ef_ring 1, ef_ellipse 2, ef_firework 3, ef_smoke 4, ef_smokeup 5, ef_star 6, ef_spark 7, "
      "ef_flare 8, ef_cloud 9, ef_rain 10, ef_snow 11, "
      // Display orientation, 0 to 3 in order
      "display_landscape 0, display_portrait 1, display_landscape_flipped 2, display_portrait_flipped 3, "
      // Physics joint values
      "phy_joint_anchor_1_x 0, phy_joint_anchor_1_y 1, phy_joint_anchor_2_x 2, phy_joint_anchor_2_y 3, "
      "phy_joint_reaction_force_x 4, phy_joint_reaction_force_y 5, phy_joint_reaction_torque 6, "
      "phy_joint_angle 8, phy_joint_motor_speed 7, phy_joint_motor_torque 9, phy_joint_max_motor_torque 10, "
      "phy_joint_translation 11, phy_joint_speed 12, phy_joint_motor_force 13, phy_joint_max_motor_force 14, "
      "phy_joint_length_1 15, phy_joint_length_2 16, phy_joint_damping_ratio 17, phy_joint_frequency 18, "
      "phy_debug_render_shapes 1, phy_debug_render_joints 2, phy_debug_render_coms 4, phy_debug_render_aabb 8, "
      "phy_debug_render_obb 16, phy_debug_render_core_shapes 32, phy_debug_render_collision_pairs 64, "
      // Audio, each list from 0 in order
      "audio_falloff_none 0, audio_falloff_inverse_distance 1, audio_falloff_inverse_distance_clamped 2, "
      "audio_falloff_linear_distance 3, audio_falloff_linear_distance_clamped 4, "
      "audio_falloff_exponent_distance 5, audio_falloff_exponent_distance_clamped 6, audio_old_system 0, "
      "audio_new_system 1, audio_mono 0, audio_stereo 1, audio_3d 2, "
      // Steam overlay and leaderboards, each list from 0 in order
      "ov_friends 0, ov_community 1, ov_players 2, ov_settings 3, ov_gamegroup 4, ov_achievements 5, "
      "lb_sort_none 0, lb_sort_ascending 1, lb_sort_descending 2, lb_disp_none 0, lb_disp_numeric 1, "
      "lb_disp_time_sec 2, lb_disp_time_ms 3, "
      // Steam workshop
      "ugc_result_success 1, ugc_filetype_community 0, ugc_filetype_microtrans 1, ugc_visibility_public 0, "
      "ugc_visibility_friends_only 1, ugc_visibility_private 2, ugc_query_RankedByVote 0, "
      "ugc_query_RankedByPublicationDate 1, ugc_query_AcceptedForGameRankedByAcceptanceDate 2, "
      "ugc_query_RankedByTrend 3, ugc_query_FavoritedByFriendsRankedByPublicationDate 4, "
      "ugc_query_CreatedByFriendsRankedByPublicationDate 5, ugc_query_RankedByNumTimesReported 6, "
      "ugc_query_CreatedByFollowedUsersRankedByPublicationDate 7, ugc_query_NotYetRated 8, "
      "ugc_query_RankedByTotalVotesAsc 9, ugc_query_RankedByVotesUp 10, ugc_query_RankedByTextSearch 11, "
      "ugc_sortorder_CreationOrderDesc 0, ugc_sortorder_CreationOrderAsc 1, ugc_sortorder_TitleAsc 2, "
      "ugc_sortorder_LastUpdatedDesc 3, ugc_sortorder_SubscriptionDateDesc 4, ugc_sortorder_VoteScoreDesc 5, "
      "ugc_sortorder_ForModeration 6, ugc_list_Published 0, ugc_list_VotedOn 1, ugc_list_VotedUp 2, "
      "ugc_list_VotedDown 3, ugc_list_WillVoteLater 4, ugc_list_Favorited 5, ugc_list_Subscribed 6, "
      "ugc_list_UsedOrPlayed 7, ugc_list_Followed 8, ugc_match_Items 0, ugc_match_Items_Mtx 1, "
      "ugc_match_Items_ReadyToUse 2, ugc_match_Collections 3, ugc_match_Artwork 4, ugc_match_Videos 5, "
      "ugc_match_Screenshots 6, ugc_match_AllGuides 7, ugc_match_WebGuides 8, ugc_match_IntegratedGuides 9, "
      "ugc_match_UsableInGame 10, ugc_match_ControllerBindings 11, "
      // Time zones
      "timezone_local 0, timezone_utc 1, ";
  // A vector of pairs and not a map is used because order is part of what is tested, and a map
  // would sort the names and lose their positions.
  std::vector<std::pair<std::string, double>> expected;
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::stringstream words(item);
    std::string name;
    double value = 0;
    // The text ends in a comma and a blank, so the last item holds no name and is skipped here
    // instead of becoming an empty constant. An item whose value is not a number is skipped too,
    // which the count check after the loop then notices.
    if (words >> name >> value) expected.emplace_back(name, value);
  }
  // Skipped or fused items make the list shorter without any message from the parsing loop, so the
  // count is what proves that the text was read in full.
  ASSERT_EQ(expected.size(), 414u);
  // Both modes are tested in one body against one list, so a constant added to the text is
  // expected with and without -steam unless the filter below names it.
  for (const bool steam : {false, true}) {
    SCOPED_TRACE(steam ? "-steam" : "without -steam");
    std::vector<std::pair<std::string, double>> wanted;
    for (const auto& e : expected) {
      // Leaving out the pair closes the gap it leaves: with -steam, fa_readonly is expected
      // directly after ty_string, and everything behind it moves two places forward. Without
      // -steam the first half of the condition is already true and each entry is kept.
      if (!steam || (e.first != "dll_cdecl" && e.first != "dll_stdcall")) wanted.push_back(e);
    }
    // The constants are freed before they are built, because something that ran earlier in the
    // process may have left them initialised. The Free at the end of a round is not reached when
    // the ASSERT in the loop leaves the test early.
    Code_Constant_Free();
    Code_Constant_Init(steam);
    for (size_t k = 0; k < wanted.size(); ++k) {
      const char* name = Code_Constant_NameAt(static_cast<int32_t>(k));
      const RValue* value = Code_Constant_ValueAt(static_cast<int32_t>(k));
      // This has to be an ASSERT. The lines below compare the name with a std::string and read
      // through the value pointer, and a null in either would be undefined behaviour where a plain
      // test failure is wanted.
      ASSERT_TRUE(name && value) << "constant " << k << " (" << wanted[k].first << ") is missing";
      EXPECT_EQ(name, wanted[k].first) << "constant " << k;
      // The kind is checked beside the number, since the real field says something only when the
      // value is of kind real. A constant stored as another kind fails here even if its number
      // looks right.
      EXPECT_EQ(value->Kind(), KIND_REAL) << name;
      // The comparison is exact, with no tolerance. That works because the values other than pi
      // are whole numbers, which a double holds exactly, and pi is written with enough digits to
      // give the same double.
      EXPECT_EQ(value->real, wanted[k].second) << name;
    }
    Code_Constant_Free();
  }
}

// The Math group: 108 names in order with their argument counts (-1: any
// number); clamp and lerp carry flag 1.
TEST_F(RegistrationList, MathGroup) {
  // The text is not const because it is rewritten before it is parsed. In it min, max, mean,
  // median and choose carry the count -1, while min3 and max3 are separate names with a fixed
  // count of 3.
  std::string text =
      "is_bool 1, is_real 1, is_string 1, is_array 1, is_undefined 1, is_int32 1, is_int64 1, is_ptr 1, "
      "is_vec3 1, is_vec4 1, is_matrix 1, array_length_1d 1, array_length_2d 2, array_height_2d 1, array_get 2, "
      "array_set 3, array_set_pre 3, array_set_post 3, array_get_2D 3, array_set_2D 4, array_set_2D_pre 4, "
      "array_set_2D_post 4, random 1, random_range 2, irandom 1, irandom_range 2, random_use_old_version 1, "
      "random_set_seed 1, random_get_seed 0, randomize 0, abs 1, round 1, floor 1, ceil 1, sign 1, frac 1, "
      "sqrt 1, sqr 1, exp 1, ln 1, log2 1, log10 1, sin 1, cos 1, tan 1, arcsin 1, arccos 1, arctan 1, "
      "arctan2 2, dsin 1, dcos 1, dtan 1, darcsin 1, darccos 1, darctan 1, darctan2 2, degtorad 1, radtodeg 1, "
      "power 2, logn 2, min -1, max -1, min3 3, max3 3, mean -1, median -1, choose -1, clamp 3, lerp 3, real 1, "
      "string 1, int64 1, ptr 1, string_format 3, chr 1, ansi_char 1, ord 1, string_length 1, string_pos 2, "
      "string_copy 3, string_char_at 2, string_ord_at 2, string_byte_length 1, string_byte_at 2, "
      "string_set_byte_at 3, string_delete 3, string_insert 3, string_lower 1, string_upper 1, string_repeat 2, "
      "string_letters 1, string_digits 1, string_lettersdigits 1, string_replace 3, string_replace_all 3, "
      "string_count 2, point_distance 4, point_direction 4, lengthdir_x 2, lengthdir_y 2, point_distance_3d 6, "
      "dot_product 4, dot_product_normalised 4, dot_product_3d 6, dot_product_3d_normalised 6, "
      "math_set_epsilon 1, math_get_epsilon 0, angle_difference 2";
  // Each " -1" becomes " any", so "min -1" turns into "min any". The leading blank ties the match
  // to a count, and the search goes on from the place just replaced, which no longer contains the
  // pattern, so the loop moves forward and ends. The replacement is one character longer than the
  // match, which is harmless because positions are searched afresh each time.
  for (size_t at = text.find(" -1"); at != std::string::npos; at = text.find(" -1", at)) text.replace(at, 3, " any");
  const auto list = Parse(text);
  // The count is taken after the rewriting, so it also shows that turning the -1 counts into words
  // neither joined nor dropped an entry.
  ASSERT_EQ(list.size(), 108u);
  InitMathFunctions();
  ExpectTableHolds(list);
  // Naming just these two also states that the other 106 names are expected without the flag. A
  // maths built-in registered with flag 1 by mistake fails here even when its name, count and
  // position are right.
  ExpectFlags({"clamp", "lerp"});
}

// The stubs of platform features this platform does not have: the Windows 8
// names (each with its count) and the four push-notification names.
TEST_F(RegistrationList, Windows8AndPushStubs) {
  // The position of a stub matters as much as that of a working built-in, and so does its count:
  // win8_secondarytile_pin takes 8 arguments and win8_search_disable none.
  const auto win8 = Parse(
      "win8_livetile_tile_notification 4, win8_livetile_tile_clear 0, win8_livetile_badge_notification 1, "
      "win8_livetile_badge_clear 0, win8_livetile_queue_enable 1, win8_appbar_enable 1, "
      "win8_appbar_add_element 6, win8_appbar_remove_element 1, win8_share_image 3, win8_share_screenshot 2, "
      "win8_share_file 3, win8_share_url 3, win8_share_text 3, win8_settingscharm_add_entry 2, "
      "win8_settingscharm_add_html_entry 3, win8_settingscharm_add_xaml_entry 4, "
      "win8_settingscharm_set_xaml_property 4, win8_settingscharm_get_xaml_property 3, "
      "win8_settingscharm_remove_entry 1, win8_search_enable 1, win8_search_disable 0, "
      "win8_search_add_suggestions 1, win8_device_touchscreen_available 0, win8_secondarytile_pin 8, "
      "win8_secondarytile_delete 1, win8_secondarytile_badge_notification 2, "
      "win8_livetile_notification_begin 1, win8_livetile_notification_secondary_begin 2, "
      "win8_livetile_notification_expiry 1, win8_livetile_notification_tag 1, "
      "win8_livetile_notification_text_add 1, win8_livetile_notification_image_add 1, "
      "win8_livetile_notification_end 0");
  ASSERT_EQ(win8.size(), 33u);
  InitWin8Functions();
  ExpectTableHolds(win8);
  // The push names are a group of their own and their list starts at position 0. Without this call
  // they would stand behind the 33 Windows 8 names, and the whole-table comparison below would
  // fail from its first entry.
  Function_Free();
  InitPushFunctions();
  ExpectTableHolds(
      Parse("push_local_notification 4, push_get_first_local_notification 1, "
            "push_get_next_local_notification 1, push_cancel_local_notification 1"));
}

// The File group: 72 names in order with their counts, every one flag 0.
TEST_F(RegistrationList, FileGroup) {
  // The two families of text file names differ in their counts: file_text_close and
  // file_text_read_string take the file as an argument, while file_close and file_read_string take
  // none. The counts are therefore easy to mix up when one family is edited after the model of the
  // other.
  const auto list = Parse(
      "file_bin_open 2, file_bin_rewrite 1, file_bin_close 1, file_bin_position 1, file_bin_size 1, "
      "file_bin_seek 2, file_bin_read_byte 1, file_bin_write_byte 2, file_text_open_from_string 1, "
      "file_text_open_read 1, file_text_open_write 1, file_text_open_append 1, file_text_close 1, "
      "file_text_read_string 1, file_text_read_real 1, file_text_readln 1, file_text_eof 1, file_text_eoln 1, "
      "file_text_write_string 2, file_text_write_real 2, file_text_writeln 1, file_open_read 1, "
      "file_open_write 1, file_open_append 1, file_close 0, file_read_string 0, file_read_real 0, "
      "file_readln 0, file_eof 0, file_write_string 1, file_write_real 1, file_writeln 0, file_exists 1, "
      "file_delete 1, file_rename 2, file_copy 2, directory_exists 1, directory_create 1, directory_destroy 1, "
      "file_find_first 2, file_find_next 0, file_find_close 0, file_attributes 2, filename_name 1, "
      "filename_path 1, filename_dir 1, filename_drive 1, filename_ext 1, filename_change_ext 2, "
      "execute_program 3, execute_shell 2, parameter_count 0, parameter_string 1, environment_get_variable 1, "
      "ini_open_from_string 1, ini_open 1, ini_close 0, ini_read_string 3, ini_read_real 3, ini_write_string 3, "
      "ini_write_real 3, ini_key_exists 2, ini_section_exists 1, ini_key_delete 2, ini_section_delete 1, "
      "http_post_string 2, http_get 1, http_get_file 2, http_request 4, json_encode 1, json_decode 1, "
      "zip_unzip 2");
  ASSERT_EQ(list.size(), 72u);
  // The file group takes its four HTTP and two JSON routines from its caller instead of naming
  // them itself. They are handed over before registration because their names sit inside the
  // group's order, at positions 65 to 70, with zip_unzip behind them at 71.
  FileGroupExtras extras;
  extras.httpPostString = F_HttpPostString;
  extras.httpGet = F_HttpGet;
  extras.httpGetFile = F_HttpGetFile;
  extras.httpRequest = F_HttpRequest;
  extras.jsonEncode = F_JsonEncode;
  extras.jsonDecode = F_JsonDecode;
  // The routines go in with the call, so each field has to be filled before this line; setting one
  // afterwards would change only the local struct.
  Function_File_Init(extras);
  ExpectTableHolds(list);
  // An empty set is a real check here, not a missing one: it expects that none of the 72 names
  // carries the flag.
  ExpectFlags({});
}


// The names of a list whose counts carry a "*" for the flag 1.
std::vector<std::string> Starred(const std::string& text) {
  // The group texts are read twice, by Parse for names and counts and here for the flags. Keeping
  // the star beside the count means a name and its flag cannot drift apart as they could in two
  // separate lists.
  std::vector<std::string> out;
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::stringstream words(item);
    std::string name, count;
    // A successful read leaves count with at least one character, so back() is defined.
    // "mp_linear_path 5*" yields mp_linear_path, while "mp_linear_step 4" ends in a digit and is
    // passed over. The result keeps just the name, since the flag check needs no count.
    if (words >> name >> count && count.back() == '*') out.push_back(name);
  }
  return out;
}

// The Game group in its design's order (its text says 90 names; its lists
// hold 91), the asterisked names flag 1.
TEST_F(RegistrationList, GameGroup) {
  // Flags do not follow families of names: mp_linear_path is starred and mp_linear_step is not,
  // although both belong to motion planning. Give a new entry its star by what the registration
  // says and not by what its neighbours have.
  const std::string text =
      "move_random 2, place_free 2, place_empty 2, place_meeting 3, place_snapped 2, move_snap 2, "
      "move_towards_point 3, move_contact 1, move_contact_solid 2, move_contact_all 2, move_outside_solid 2, "
      "move_outside_all 2, move_bounce 1, move_bounce_solid 1, move_bounce_all 1, move_wrap 3, motion_set 2, "
      "motion_add 2, distance_to_point 2, distance_to_object 1, "
      "path_start 4, path_end 0, mp_linear_step 4, mp_linear_path 5*, mp_linear_step_object 4, "
      "mp_linear_path_object 5*, mp_potential_settings 4, mp_potential_step 4, mp_potential_path 6*, "
      "mp_potential_step_object 4, mp_potential_path_object 6*, "
      "mp_grid_create 6*, mp_grid_destroy 1*, mp_grid_clear_all 1*, mp_grid_clear_cell 3*, "
      "mp_grid_clear_rectangle 5*, mp_grid_add_cell 3*, mp_grid_get_cell 3*, mp_grid_add_rectangle 5*, "
      "mp_grid_add_instances 3*, mp_grid_path 7*, mp_grid_draw 1*, mp_grid_to_ds_grid 1*, "
      "collision_point 5, collision_rectangle 7, collision_circle 6, collision_ellipse 7, collision_line 7, "
      "instance_find 2, instance_exists 1, instance_number 1, instance_position 3, instance_nearest 3, "
      "instance_furthest 3, instance_place 3, instance_create 3, instance_copy 1, instance_change 2, "
      "instance_destroy 0, instance_sprite 1, position_empty 2, position_meeting 3, position_destroy 2, "
      "position_change 4, "
      "instance_deactivate_all 1, instance_deactivate_object 1, instance_deactivate_region 6, "
      "instance_activate_all 0, instance_activate_object 1, instance_activate_region 5, "
      "room_goto 1, room_goto_previous 0, room_goto_next 0, room_previous 1, room_next 1, room_restart 0, "
      "game_end 0, game_restart 0, game_load 1, game_save 1, game_save_buffer 1, game_load_buffer 1, "
      "transition_define 2*, transition_exists 1*, sleep 1, "
      "point_in_rectangle 6*, point_in_triangle 8*, point_in_circle 5*, rectangle_in_rectangle 8*, "
      "rectangle_in_triangle 10*, rectangle_in_circle 7*";
  const auto list = Parse(text);
  // The number refers to the entries written above and not to the figure in the design's text, so
  // it changes only together with the list.
  ASSERT_EQ(list.size(), 91u);
  InitGameFunctions();
  ExpectTableHolds(list);
  // The starred names are taken from the same text that was just compared by position, so a name
  // reaching this line is known to the list, and a flag failure concerns the flag alone.
  ExpectFlags(Starred(text));
}

// The Misc group: its 99 names in its design's order (the external calls left
// out in Steam mode), the asterisked ones flag 1; the 49 date built-ins, whose
// order the design does not give, close the group as a block, each with the
// count of its table's arguments.
TEST_F(RegistrationList, MiscGroup) {
  // The text is kept in separate pieces because Steam mode takes the middle one out. These four
  // names come first in both modes, so their positions 0 to 3 do not depend on the mode.
  const std::string events = "event_inherited 0, event_perform 2, event_user 1, event_perform_object 3";
  // These 21 names follow two count patterns. external_call0 to external_call8 take one argument
  // more than their number, from 1 to 9. external_define0 to external_define4 grow from 3 to 7,
  // but external_define5 to external_define8 go back to 3, so the define counts cannot be
  // continued by adding one.
  const std::string external =
      "external_define -1*, external_call -1*, external_free 1*, external_define0 3*, external_call0 1*, "
      "external_define1 4*, external_call1 2*, external_define2 5*, external_call2 3*, external_define3 6*, "
      "external_call3 4*, external_define4 7*, external_call4 5*, external_define5 3*, external_call5 6*, "
      "external_define6 3*, external_call6 7*, external_define7 3*, external_call7 8*, external_define8 3*, "
      "external_call8 9*";
  // These 25 names begin at position 25 normally and at position 4 in Steam mode, where the 21
  // external names before them are absent. They carry no stars, which the flag check at the end
  // relies on.
  const std::string rest =
      "window_handle 0, window_device 0, show_debug_message 1, show_debug_overlay 1, set_program_priority 1, "
      "set_application_title 1, alarm_set 2, alarm_get 1, "
      "variable_global_exists 1, variable_global_get 1, variable_global_array_get 2, "
      "variable_global_array2_get 3, variable_global_set 2, variable_global_array_set 3, "
      "variable_global_array2_set 4, variable_local_exists 1, variable_local_get 1, variable_local_array_get 2, "
      "variable_local_array2_get 3, variable_local_set 2, variable_local_array_set 3, variable_local_array2_set 4, "
      "clipboard_has_text 0, clipboard_set_text 1, clipboard_get_text 0";
  // These are cell blocks because names with equal counts share one bracket: the seven date_inc_
  // names have a single (2) between them. The split follows the table's rows and not the
  // registration order, so nothing about positions should be read from it.
  const auto dates = ParseCells(R"(date_current_datetime, date_current_date, date_current_time (0)
date_create_datetime (6)
date_create_date (3)
date_create_time (3)
date_valid_datetime (6)
date_valid_date (3)
date_valid_time (3)
date_inc_year, date_inc_month, date_inc_week, date_inc_day, date_inc_hour, date_inc_minute, date_inc_second (2)
date_get_year (1)
date_get_month (1)
date_get_week (1)
date_get_day (1)
date_get_hour, date_get_minute, date_get_second (1)
date_get_weekday (1)
date_get_day_of_year (1)
date_get_hour_of_year, date_get_minute_of_year, date_get_second_of_year (1)
date_year_span, date_month_span, date_week_span, date_hour_span, date_minute_span, date_second_span (2)
date_day_span (2)
date_compare_datetime (2)
date_compare_date (2)
date_compare_time (2)
date_date_of (1)
date_time_of (1)
date_datetime_string, date_date_string, date_time_string (1)
date_days_in_month (1)
date_days_in_year (1)
date_leap_year (1)
date_is_today (1)
date_set_timezone (1)
date_get_timezone (0))");
  // The dates are the same in both modes, so they are parsed and counted once, ahead of the loop.
  ASSERT_EQ(dates.size(), 49u);
  for (const bool steam : {false, true}) {
    SCOPED_TRACE(steam ? "Steam mode" : "normal");
    // The second round would otherwise register its names behind the 99 of the first, as the
    // fixture clears the table only around the whole test.
    Function_Free();
    auto list = Parse(events);
    // The external names are inserted between the events and the rest, not added at the end.
    // Leaving them out therefore changes the position of each later name, and code bound to
    // positions in one mode does not fit the other.
    if (!steam) {
      const auto calls = Parse(external);
      list.insert(list.end(), calls.begin(), calls.end());
    }
    const auto tail = Parse(rest);
    list.insert(list.end(), tail.begin(), tail.end());
    // The sum normally is 4 + 21 + 25 + 49 = 99, and in Steam mode 4 + 25 + 49 = 78. A change to
    // one of the pieces has to be carried into both numbers, except for an external name, which
    // counts only in the first.
    ASSERT_EQ(list.size() + dates.size(), steam ? 78u : 99u);
    InitMiscFunctions(steam);
    // The date names still follow in the table, so this compares its front part from position 0
    // without taking the list for the whole table, unlike the calls that pass just a list.
    ExpectTableHolds(list, 0, false);
    // The dates have to fill the stretch right behind the ordered list: it starts at position 50
    // normally and at 29 in Steam mode.
    ExpectBlockHolds(dates, static_cast<int32_t>(list.size()));
    // The two comparisons above cover ranges, and the total closes the end: with 99 or 78 entries
    // accounted for, no further name can stand behind the dates unnoticed.
    EXPECT_EQ(Function_Count(), static_cast<int32_t>(list.size() + dates.size()));
    // The starred names are all external calls, so without them no flag is left to expect. The
    // empty vector is written with its type because both branches of the conditional must have one
    // common type, which a bare {} does not provide.
    ExpectFlags(steam ? std::vector<std::string>{} : Starred(external));
  }
}

// The Action group: the 136 names of its design's table in order, each with
// its count, the ones whose flag column says 1 marked "*".
TEST_F(RegistrationList, ActionGroup) {
  // Both spellings of a colour action are entries of their own with the same count and star, such
  // as action_sprite_color and action_sprite_colour, both 2*. Dropping one as a duplicate would
  // move the actions behind it by one position.
  const std::string text =
      "action_path_old 3, action_set_sprite 2, action_draw_font 1, action_draw_font_old 6, "
      "action_fill_color 1, action_fill_colour 1, action_line_color 1, action_line_colour 1, "
      "action_highscore 0, action_set_relative 1, action_move 2, action_set_motion 2, action_set_hspeed 1, "
      "action_set_vspeed 1, action_set_gravity 2, action_set_friction 1, action_move_point 3, "
      "action_move_to 2, action_move_start 0, action_move_random 2, action_snap 2, action_wrap 1, "
      "action_reverse_xdir 0, action_reverse_ydir 0, action_move_contact 3, action_bounce 2, "
      "action_path 4, action_path_end 0, action_path_position 1, action_path_speed 1, "
      "action_linear_step 4, action_potential_step 4, action_kill_object 0, action_create_object 3, "
      "action_create_object_motion 5, action_create_object_random 6, action_change_object 2, "
      "action_kill_position 2, action_sprite_set 3, action_sprite_transform 4*, action_sprite_color 2*, "
      "action_sprite_colour 2*, action_sound 2, action_end_sound 1, action_if_sound 1, "
      "action_another_room 1, action_current_room 0, action_previous_room 0, action_next_room 0, "
      "action_if_previous_room 0, action_if_next_room 0, action_set_alarm 2, action_sleep 2, "
      "action_set_timeline 2, action_set_timeline_position 1, action_set_timeline_speed 1, "
      "action_timeline_set 4, action_timeline_start 0, action_timeline_pause 0, action_timeline_stop 0, "
      "action_message 1, action_show_info 0, action_show_video 3*, action_end_game 0, "
      "action_restart_game 0, action_save_game 1, action_load_game 1, action_replace_sprite 3*, "
      "action_replace_sound 2*, action_replace_background 2*, action_if_empty 3, action_if_collision 3, "
      "action_if 1, action_if_number 3, action_if_object 3, action_if_question 1, action_if_dice 1, "
      "action_if_mouse 1, action_if_aligned 2, action_execute_script 6, action_inherited 0, "
      "action_if_variable 3, action_draw_variable 3, action_set_score 1, action_if_score 2, "
      "action_draw_score 3, action_highscore_show 11, action_highscore_clear 0, action_set_life 1, "
      "action_if_life 2, action_draw_life 3, action_draw_life_images 3, action_set_health 1, "
      "action_if_health 2, action_draw_health 6, action_set_caption 6, action_partsyst_create 1*, "
      "action_partsyst_destroy 0*, action_partsyst_clear 0*, action_parttype_create_old 6*, "
      "action_parttype_create 6*, action_parttype_color 6*, action_parttype_colour 6*, "
      "action_parttype_life 3*, action_parttype_speed 6*, action_parttype_gravity 3*, "
      "action_parttype_secondary 5*, action_partemit_create 6*, action_partemit_destroy 1*, "
      "action_partemit_burst 3*, action_partemit_stream 3*, action_cd_play 2*, action_cd_stop 0*, "
      "action_cd_pause 0*, action_cd_resume 0*, action_cd_present 0*, action_cd_playing 0*, "
      "action_set_cursor 2*, action_webpage 1*, action_draw_sprite 4, action_draw_background 4, "
      "action_draw_text 3, action_draw_text_transformed 6*, action_draw_rectangle 5, "
      "action_draw_gradient_hor 6*, action_draw_gradient_vert 6*, action_draw_ellipse 5, "
      "action_draw_ellipse_gradient 6*, action_draw_line 4, action_draw_arrow 5, action_color 1, "
      "action_colour 1, action_font 2, action_fullscreen 1, action_snapshot 1*, action_effect 6*";
  const auto list = Parse(text);
  // Positions run from 0 for action_path_old to 135 for action_effect. The check comes before the
  // registration, so a typing slip in this long text is reported as a wrong count and nothing
  // else.
  ASSERT_EQ(list.size(), 136u);
  InitActionFunctions();
  ExpectTableHolds(list);
  // Here stars and plain counts alternate within one family, as with action_draw_text 3 and
  // action_draw_text_transformed 6*, so the flag comparison is the only place where a misplaced
  // star becomes visible.
  ExpectFlags(Starred(text));
}

}  // namespace

// The gamepad group: its 18 names with their counts, in the order of its
// table, every one flag 0.
TEST_F(RegistrationList, GamepadGroup) {
  // This test stands outside the unnamed namespace but can still use the fixture and the Parse and
  // Expect helpers, because names in an unnamed namespace stay visible for the rest of the same
  // source file. Both spellings of gamepad_set_color take a position.
  const auto list = Parse(
      "gamepad_is_supported 0, gamepad_get_device_count 0, gamepad_is_connected 1, gamepad_get_description 1, "
      "gamepad_get_button_threshold 1, gamepad_set_button_threshold 2, gamepad_get_axis_deadzone 1, "
      "gamepad_set_axis_deadzone 2, gamepad_button_count 1, gamepad_button_check 2, "
      "gamepad_button_check_pressed 2, gamepad_button_check_released 2, gamepad_button_value 2, "
      "gamepad_axis_count 1, gamepad_axis_value 2, gamepad_set_vibration 3, gamepad_set_color 2, "
      "gamepad_set_colour 2");
  ASSERT_EQ(list.size(), 18u);
  Function_Gamepad_Init();
  ExpectTableHolds(list);
  ExpectFlags({});
  // The fixture's TearDown frees the function table only, so the pad layer is shut down here by
  // the test itself. The size check above is an ASSERT placed before the registration, so leaving
  // early there skips both calls together.
  XInput_Shutdown();
}
