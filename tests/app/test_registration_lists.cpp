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
#include <vector>

#include "runner/app/interaction_group.h"
#include "runner/app/modules.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/variables.h"
#include "runner/app/resource_group.h"
#include "runner/core/function_table.h"
#include "tests/support/registration_list.h"

namespace {

using registration::ExpectBlockHolds;
using registration::ExpectFlags;
using registration::ExpectTableHolds;
using registration::Parse;
using registration::ParseCells;

// "name set, name -, ..." as a list of "name set" and "name -" entries.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    std::stringstream words(item);
    std::string name, set;
    if (words >> name >> set) out.push_back(name + " " + set);
  }
  return out;
}

class RegistrationList : public ::testing::Test {
 protected:
  void SetUp() override { Function_Free(); }
  void TearDown() override { Function_Free(); }
};

// The Interaction group: 103 names, the 19 splash and show built-ins flagged.
TEST_F(RegistrationList, InteractionGroup) {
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
  ASSERT_EQ(list.size(), 103u);
  Function_Interaction_Init();
  ExpectTableHolds(list);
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
  InitResourceFunctions();
  int32_t first = 0;
  std::vector<std::string> flagged;
  for (const char* cells : kinds) {
    const auto block = ParseCells(cells);
    ExpectBlockHolds(block, first);
    first += static_cast<int32_t>(block.size());
    for (const auto& l : block) {
      const std::string& n = l.name;
      const bool getter = n.ends_with("_exists") || n.find("_get_") != std::string::npos || n.ends_with("_name") ||
                          n == "object_is_ancestor";
      const bool unflagged = getter || n == "sprite_collision_mask" || n == "sound_discard" || n == "sound_restore" ||
                             n.find("_cache_size") != std::string::npos || n == "sprite_get_tpe" ||
                             n == "script_execute";
      if (!unflagged) flagged.push_back(n);
    }
  }
  EXPECT_EQ(first, 189);
  EXPECT_EQ(Function_Count(), 189);
  ExpectFlags(flagged);
}

// The built-in variable table: the per-instance variables first (84, in the
// order of their tables), then the global ones from argument_relative to
// application_surface, then the six operating-system variables; "set" where a
// set routine is given, "-" for a read-only variable.
TEST_F(RegistrationList, BuiltInVariableTable) {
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
  const std::vector<std::string> os = Words(
      "os_type -, os_device -, os_version -, os_browser -, browser_width -, browser_height -");
  ASSERT_EQ(instance.size(), 84u);
  std::vector<std::string> expected = instance;
  expected.insert(expected.end(), global.begin(), global.end());
  expected.insert(expected.end(), os.begin(), os.end());
  Runner_InstallModules();
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Init();
  std::vector<std::string> table;
  for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id) {
    const RBuiltinVar* e = Variable_BuiltIn_Entry(id);
    table.push_back(std::string(e->name) + (e->canSet ? " set" : " -"));
  }
  Variable_BuiltIn_Free();
  for (size_t k = 0; k < std::max(expected.size(), table.size()); ++k) {
    EXPECT_EQ(k < table.size() ? table[k] : "<none>", k < expected.size() ? expected[k] : "<none>") << "variable " << k;
  }
}

}  // namespace
