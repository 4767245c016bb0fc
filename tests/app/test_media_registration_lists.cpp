// The built-in groups of the device, drawing, data, networking, audio and
// physics libraries register exactly the names, argument counts and order of
// their registration lists. Each list below is written as the group's design
// gives it (not taken from the code); each test registers the group alone and
// compares the table with its list entry by entry.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runner/audio/audio_builtins.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds_builtins.h"
#include "runner/draw/d3d_group.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/particles.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "runner/net/net_builtins.h"
#include "runner/physics/physics_builtins.h"
#include "tests/support/registration_list.h"

namespace {

using registration::ExpectFlags;
using registration::ExpectTableHolds;
using registration::Parse;

// A list written as rows "name count flag": the names and counts, and in
// `flagged` the names whose flag is 1.
std::vector<registration::Listed> ParseRows(const std::string& rows, std::vector<std::string>* flagged) {
  // Rows are appended in the order they are written and nothing is sorted or merged, so a position
  // in the result is the position of the row in the text. PhysicsFunctions relies on this when it
  // picks an entry by index. An empty text gives an empty list and leaves flagged untouched.
  std::vector<registration::Listed> list;
  // The adjacent string literals of a list are joined before this point, so the text is one long
  // line. A row may therefore be split across two literals, provided that the space between its
  // fields stays inside one of them: "audio_create_play_queue 3 " followed by "0, " reads as count
  // 3 and flag 0, while without that space it would read as count 30 with no flag.
  std::stringstream items(rows);
  // Splitting on the comma alone leaves a leading space on each item after the first, which the
  // formatted reads below skip. A comma as the very last character adds no item, because getline
  // then finds nothing to extract; a comma followed by a space would give a blank item, which is
  // reported as a bad row.
  for (std::string item; std::getline(items, item, ',');) {
    // Each row gets its own stream, so a failed read in one row cannot leave an error state behind
    // that would also break the rows after it.
    std::stringstream words(item);
    registration::Listed l;
    int flag = 0;
    // The three reads are chained, so the condition fails as soon as one field is missing or does
    // not convert. For "cd_play 2 1" it yields the name cd_play, count 2 and flag 1. Text after
    // the third field is not looked at: if a comma were forgotten, "cd_stop 0 1 cd_pause 0 1"
    // would pass as cd_stop alone. The size checks in the callers are what catch such a lost row.
    if (!(words >> l.name >> l.count >> flag)) {
      // ADD_FAILURE marks the test as failed but lets it run on. The ASSERT macros return without
      // a value, so they cannot be used in a function that returns a vector. The raw string lets
      // the message contain double quotes without escapes, and the item is printed with any
      // leading space it has.
      ADD_FAILURE() << "row \"" << item << R"(" is not "name count flag")";
      // The bad row is left out rather than stored half filled. The list then comes out shorter
      // than expected, so the size assertion in the calling test stops it before anything is
      // registered.
      continue;
    }
    // The entry is copied into the list, so l.name is still intact for the flag step that follows.
    list.push_back(l);
    // Any flag other than 0 counts as set. Names are added to whatever the caller's vector already
    // holds, so callers pass a fresh one. The pointer is used only for flagged rows, and it must
    // not be null when there is one.
    if (flag) flagged->push_back(l.name);
  }
  return list;
}

// Fixture for the tests that look at the function table. The table outlives a single test, so it
// is freed on both sides of each one: what a test compares is then only what its own Init call
// registered. A test for a further group should use this fixture too, or entries of an earlier
// group could be counted as its own.
class MediaRegistrationList : public ::testing::Test {
 protected:
  // Freeing before the test matters as well as freeing after it, since other code in the same test
  // program may have filled the table without clearing it.
  void SetUp() override { Function_Free(); }
  // GoogleTest runs TearDown even when an ASSERT has ended the test body early, so a failed
  // comparison does not leave its entries for the next test.
  void TearDown() override { Function_Free(); }
};

// The shader built-ins: 15 names.
TEST_F(MediaRegistrationList, ShaderFunctions) {
  // The word "any" takes the place of a number for a built-in that accepts a varying number of
  // arguments. Here it stands for the two plain uniform setters, while their _array forms have a
  // fixed count of 2. The last three names start with texture_ yet belong to this group, so they
  // must be listed here and not under the Graphic group.
  const auto list = Parse(
      "shader_set 1, shader_reset 1, shader_get_uniform 2, shader_get_sampler_index 2, shader_set_uniform_i any, "
      "shader_set_uniform_i_array 2, shader_set_uniform_f any, shader_set_uniform_f_array 2, "
      "shader_set_uniform_matrix 1, shader_set_uniform_matrix_array 2, shader_is_compiled 1, "
      "shaders_are_supported 0, texture_set_stage 2, texture_get_texel_width 1, texture_get_texel_height 1");
  // This checks the list itself, not the code under test: a name dropped or added while editing
  // the text is noticed before the table is compared. The u suffix keeps the comparison unsigned
  // on both sides, as size() returns an unsigned type.
  ASSERT_EQ(list.size(), 15u);
  // Registration has to come after SetUp has emptied the table and before the comparison, which
  // reads what this call left there.
  InitShaderFunctions();
  ExpectTableHolds(list);
}

// The vertex-format built-ins: 9 names, flag 0.
TEST_F(MediaRegistrationList, VertexFormatFunctions) {
  // Only two of these built-ins take arguments: vertex_format_delete with 1 and
  // vertex_format_add_custom with 2. The group has only the "colour" spelling, unlike the 3D and
  // Graphic groups, where "color" and "colour" are separate entries that must both be listed.
  const auto list = Parse(
      "vertex_format_begin 0, vertex_format_delete 1, vertex_format_end 0, vertex_format_add_position 0, "
      "vertex_format_add_position_3d 0, vertex_format_add_colour 0, vertex_format_add_normal 0, "
      "vertex_format_add_textcoord 0, vertex_format_add_custom 2");
  // Stops the test here if the text lost or gained an entry, so that a mistake in the list is not
  // reported as a wrong registration.
  ASSERT_EQ(list.size(), 9u);
  InitVertexFormatFunctions();
  ExpectTableHolds(list);
  // An empty list is a real expectation: no name of this group may carry the flag. If one of these
  // built-ins is given the flag on purpose, its name has to be added here.
  ExpectFlags({});
}

// The vertex-buffer built-ins: 22 names, flag 0.
TEST_F(MediaRegistrationList, VertexFunctions) {
  // The counts follow a pattern that helps when checking an edit: vertex_float1 to vertex_float4
  // take 2, 3, 4 and 5 arguments, which is one more than the number in the name, and vertex_ubyte4
  // takes 5 in the same way. vertex_position takes 3 and vertex_position_3d takes one more.
  const auto list = Parse(
      "vertex_create_buffer 0, vertex_create_buffer_ext 1, vertex_delete_buffer 1, vertex_begin 2, vertex_end 1, "
      "vertex_position 3, vertex_position_3d 4, vertex_colour 3, vertex_argb 2, vertex_texcoord 3, vertex_normal 4, "
      "vertex_float1 2, vertex_float2 3, vertex_float3 4, vertex_float4 5, vertex_ubyte4 5, vertex_submit 3, "
      "vertex_freeze 1, vertex_get_number 1, vertex_get_buffer_size 1, vertex_create_buffer_from_buffer 2, "
      "vertex_create_buffer_from_buffer_ext 4");
  // A fatal check, because with a wrong list every entry after the missing or extra one would be
  // compared with the wrong neighbour and bury the real cause.
  ASSERT_EQ(list.size(), 22u);
  // Vertex formats and vertex buffers have separate Init functions. Only the buffer one is called,
  // so a vertex_format_ name turning up in the table would be a failure here.
  InitVertexFunctions();
  ExpectTableHolds(list);
  // As for the vertex formats, the empty list demands that none of the 22 entries is flagged.
  ExpectFlags({});
}

// The 3D group: 95 names; every entry up to d3d_model_floor flagged.
TEST_F(MediaRegistrationList, D3DFunctions) {
  // Despite the d3d_ prefix of most entries, the group also holds four matrix_ names, two frustum_
  // names and the four at the end. Each d3d_model_vertex form takes one argument more than the
  // matching d3d_vertex form, for example 10 against 11 for normal_texture_color. The shapes take
  // the same number in both forms, such as 9 for d3d_draw_block and d3d_model_block. Both
  // spellings of color are separate entries and count towards the total.
  const auto list = Parse(
      "d3d_start 0, d3d_end 0, d3d_set_perspective 1, d3d_set_hidden 1, d3d_set_depth 1, d3d_set_lighting 1, "
      "d3d_set_shading 1, d3d_set_fog 4, d3d_set_culling 1, d3d_set_zwriteenable 1, d3d_primitive_begin 1, "
      "d3d_primitive_begin_texture 2, d3d_primitive_end 0, d3d_vertex 3, d3d_vertex_color 5, d3d_vertex_colour 5, "
      "d3d_vertex_texture 5, d3d_vertex_texture_color 7, d3d_vertex_texture_colour 7, d3d_vertex_normal 6, "
      "d3d_vertex_normal_color 8, d3d_vertex_normal_colour 8, d3d_vertex_normal_texture 8, "
      "d3d_vertex_normal_texture_color 10, d3d_vertex_normal_texture_colour 10, d3d_draw_block 9, "
      "d3d_draw_cylinder 11, d3d_draw_cone 11, d3d_draw_ellipsoid 10, d3d_draw_wall 9, d3d_draw_floor 9, "
      "d3d_set_projection 9, d3d_set_projection_ext 13, d3d_set_projection_ortho 5, "
      "d3d_set_projection_perspective 5, d3d_transform_set_identity 0, d3d_transform_set_translation 3, "
      "d3d_transform_set_scaling 3, d3d_transform_set_rotation_x 1, d3d_transform_set_rotation_y 1, "
      "d3d_transform_set_rotation_z 1, d3d_transform_set_rotation_axis 4, d3d_transform_add_translation 3, "
      "d3d_transform_add_scaling 3, d3d_transform_add_rotation_x 1, d3d_transform_add_rotation_y 1, "
      "d3d_transform_add_rotation_z 1, d3d_transform_add_rotation_axis 4, d3d_transform_stack_clear 0, "
      "d3d_transform_stack_empty 0, d3d_transform_stack_push 0, d3d_transform_stack_pop 0, "
      "d3d_transform_stack_top 0, d3d_transform_stack_discard 0, d3d_transform_vertex 3, matrix_get 1, "
      "matrix_set 2, matrix_build 9, matrix_multiply 2, frustum_build 0, frustum_test_sphere 4, "
      "d3d_light_define_ambient 1, d3d_light_define_direction 5, d3d_light_define_point 6, d3d_light_enable 2, "
      "d3d_model_create 0, d3d_model_destroy 1, d3d_model_clear 1, d3d_model_load 2, d3d_model_save 2, "
      "d3d_model_draw 5, d3d_model_primitive_begin 2, d3d_model_primitive_end 1, d3d_model_vertex 4, "
      "d3d_model_vertex_color 6, d3d_model_vertex_colour 6, d3d_model_vertex_texture 6, "
      "d3d_model_vertex_texture_color 8, d3d_model_vertex_texture_colour 8, d3d_model_vertex_normal 7, "
      "d3d_model_vertex_normal_color 9, d3d_model_vertex_normal_colour 9, d3d_model_vertex_normal_texture 9, "
      "d3d_model_vertex_normal_texture_color 11, d3d_model_vertex_normal_texture_colour 11, d3d_model_block 9, "
      "d3d_model_cylinder 11, d3d_model_cone 11, d3d_model_ellipsoid 10, d3d_model_wall 9, d3d_model_floor 9, "
      "Vexo_EnableAlphaBlend 1, draw_enable_alphablend 1, draw_texture_flush 0, draw_flush 0");
  // The size is also a precondition for the resize below, which subtracts 4 from it. On an empty
  // list that unsigned subtraction would wrap to a huge number; after this assertion it is known
  // to be 95 - 4 = 91.
  ASSERT_EQ(list.size(), 95u);
  InitD3DFunctions();
  ExpectTableHolds(list);
  // The flagged names are taken from the list itself instead of being written out again, since
  // they form one unbroken run from its start. This works only while the unflagged entries stay
  // together at the end.
  std::vector<std::string> flagged = registration::Names(list);
  // 95 names become 91, so the last one kept is d3d_model_floor at index 90, and
  // Vexo_EnableAlphaBlend at index 91 is the first one cut. An unflagged entry appended to the
  // group means raising the 4; a flagged one appended after these four would mean writing the
  // names out, as the Graphic test does.
  flagged.resize(flagged.size() - 4);  // the last four carry flag 0
  ExpectFlags(flagged);
}

// The Graphic group: 286 names in the order its list gives, 128 of them
// flagged.
TEST_F(MediaRegistrationList, GraphicGroup) {
  // Some families can be checked against each other. Each draw_background form takes one argument
  // less than the draw_sprite form of the same name, such as 3 against 4 for the plain call and 15
  // against 16 for _general, and the draw_surface forms take the same counts as the
  // draw_background ones. The "color" and "colour" spellings are separate entries with equal
  // counts, so a change to one has to be made to both.
  const auto list = Parse(
      "display_get_width 0, display_get_height 0, display_get_colordepth 0, display_get_frequency 0, "
      "display_get_orientation 0, display_set_size 2, display_set_colordepth 1, display_set_frequency 1, "
      "display_set_all 4, display_test_all 4, display_reset 1, display_mouse_get_x 0, display_mouse_get_y 0, "
      "display_mouse_set 2, draw_enable_drawevent 1, display_get_windows_vertex_buffer_method 0, "
      "display_get_windows_alternate_sync 0, display_set_windows_vertex_buffer_method 1, "
      "display_set_windows_alternate_sync 1, window_set_visible 1, window_get_visible 0, window_set_fullscreen 1, "
      "window_get_fullscreen 0, window_set_showborder 1, window_get_showborder 0, window_set_showicons 1, "
      "window_get_showicons 0, window_set_stayontop 1, window_get_stayontop 0, window_set_sizeable 1, "
      "window_get_sizeable 0, window_set_caption 1, window_get_caption 0, window_set_cursor 1, "
      "window_get_cursor 0, window_set_color 1, window_set_colour 1, window_get_color 0, window_get_colour 0, "
      "window_set_min_width 1, window_set_max_width 1, window_set_min_height 1, window_set_max_height 1, "
      "window_set_position 2, window_set_size 2, window_set_rectangle 4, window_center 0, window_default 0, "
      "window_get_x 0, window_get_y 0, window_get_width 0, window_get_height 0, window_get_visible_rects 4, "
      "window_mouse_get_x 0, window_mouse_get_y 0, window_mouse_set 2, window_view_mouse_get_x 1, "
      "window_view_mouse_get_y 1, window_view_mouse_set 3, window_views_mouse_get_x 0, window_views_mouse_get_y 0, "
      "window_views_mouse_set 2, screen_save 1, screen_save_part 5, draw_getpixel 2, draw_getpixel_ext 2, "
      "draw_set_color 1, draw_set_colour 1, draw_set_alpha 1, draw_get_color 0, draw_get_colour 0, "
      "draw_get_alpha 0, make_color 3, make_colour 3, make_color_rgb 3, make_colour_rgb 3, make_color_hsv 3, "
      "make_colour_hsv 3, color_get_red 1, colour_get_red 1, color_get_green 1, colour_get_green 1, "
      "color_get_blue 1, colour_get_blue 1, color_get_hue 1, colour_get_hue 1, color_get_saturation 1, "
      "colour_get_saturation 1, color_get_value 1, colour_get_value 1, merge_color 3, merge_colour 3, "
      "draw_set_blend_mode 1, draw_set_blend_mode_ext 2, draw_set_color_write_enable 4, "
      "draw_set_colour_write_enable 4, draw_set_alpha_test 1, draw_set_alpha_test_ref_value 1, "
      "draw_get_alpha_test 0, draw_get_alpha_test_ref_value 0, draw_clear 1, draw_clear_alpha 2, draw_point 2, "
      "draw_line 4, draw_line_width 5, draw_rectangle 5, draw_roundrect 5, draw_roundrect_ext 7, draw_triangle 7, "
      "draw_circle 4, draw_ellipse 5, draw_arrow 5, draw_button 5, draw_healthbar 11, draw_path 4, "
      "draw_point_color 3, draw_point_colour 3, draw_line_color 6, draw_line_colour 6, draw_line_width_color 7, "
      "draw_line_width_colour 7, draw_rectangle_color 9, draw_rectangle_colour 9, draw_roundrect_color 7, "
      "draw_roundrect_colour 7, draw_roundrect_color_ext 9, draw_roundrect_colour_ext 9, draw_triangle_color 10, "
      "draw_triangle_colour 10, draw_circle_color 6, draw_circle_colour 6, draw_ellipse_color 7, "
      "draw_ellipse_colour 7, draw_set_circle_precision 1, draw_primitive_begin 1, draw_primitive_begin_texture 2, "
      "draw_primitive_end 0, draw_vertex 2, draw_vertex_color 4, draw_vertex_colour 4, draw_vertex_texture 4, "
      "draw_vertex_texture_color 6, draw_vertex_texture_colour 6, sprite_get_uvs 2, background_get_uvs 2, "
      "font_get_uvs 2, sprite_get_texture 2, background_get_texture 1, font_get_texture 1, texture_exists 1, "
      "texture_set_interpolation 1, texture_set_interpolation_ext 2, texture_set_blending 1, texture_set_repeat 1, "
      "texture_set_repeat_ext 2, texture_get_width 1, texture_get_height 1, texture_preload 1, "
      "texture_set_priority 2, draw_set_font 1, draw_set_halign 1, draw_set_valign 1, string_width 1, "
      "string_height 1, string_width_ext 3, string_height_ext 3, draw_text 3, draw_text_ext 5, "
      "draw_text_transformed 6, draw_text_ext_transformed 8, draw_text_color 8, draw_text_colour 8, "
      "draw_text_transformed_color 11, draw_text_transformed_colour 11, draw_text_ext_color 10, "
      "draw_text_ext_colour 10, draw_text_ext_transformed_color 13, draw_text_ext_transformed_colour 13, "
      "draw_self 0, draw_sprite 4, draw_sprite_ext 9, draw_sprite_pos 11, draw_sprite_stretched 6, "
      "draw_sprite_stretched_ext 8, draw_sprite_part 8, draw_sprite_part_ext 12, draw_sprite_general 16, "
      "draw_sprite_tiled 4, draw_sprite_tiled_ext 8, draw_background 3, draw_background_ext 8, "
      "draw_background_stretched 5, draw_background_stretched_ext 7, draw_background_part 7, "
      "draw_background_part_ext 11, draw_background_general 15, draw_background_tiled 3, "
      "draw_background_tiled_ext 7, shader_enable_corner_id 1, tile_get_x 1, tile_get_y 1, tile_get_left 1, "
      "tile_get_top 1, tile_get_width 1, tile_get_height 1, tile_get_depth 1, tile_get_visible 1, "
      "tile_get_xscale 1, tile_get_yscale 1, tile_get_blend 1, tile_get_alpha 1, tile_get_background 1, "
      "tile_set_visible 2, tile_set_background 2, tile_set_region 5, tile_set_position 3, tile_set_depth 2, "
      "tile_set_scale 3, tile_set_blend 2, tile_set_alpha 2, tile_get_count 0, tile_get_id 1, tile_get_ids 0, "
      "tile_get_ids_at_depth 1, tile_add 8, tile_exists 1, tile_delete 1, tile_layer_hide 1, tile_layer_show 1, "
      "tile_layer_delete 1, tile_layer_shift 3, tile_layer_find 3, tile_layer_delete_at 3, tile_layer_depth 2, "
      "surface_create 2, surface_create_ext 3, surface_resize 3, surface_free 1, surface_exists 1, "
      "surface_get_width 1, surface_get_height 1, surface_get_texture 1, surface_set_target 1, "
      "surface_set_target_ext 2, surface_reset_target 0, draw_surface 3, draw_surface_ext 8, "
      "draw_surface_stretched 5, draw_surface_stretched_ext 7, draw_surface_part 7, draw_surface_part_ext 11, "
      "draw_surface_general 15, draw_surface_tiled 3, draw_surface_tiled_ext 7, surface_save 2, "
      "surface_save_part 6, surface_getpixel 3, surface_getpixel_ext 3, surface_copy 4, surface_copy_part 8, "
      "skeleton_animation_set 1, skeleton_animation_get 0, skeleton_animation_mix 3, skeleton_animation_set_ext 2, "
      "skeleton_animation_get_ext 1, skeleton_animation_get_duration 1, skeleton_animation_clear 1, "
      "skeleton_skin_set 2, skeleton_skin_get 2, skeleton_attachment_set 2, skeleton_attachment_get 2, "
      "skeleton_attachment_create 1, skeleton_collision_draw_set 1, skeleton_bone_data_get 2, "
      "skeleton_bone_data_set 2, skeleton_bone_state_get 2, skeleton_bone_state_set 2, draw_skeleton 11, "
      "draw_skeleton_time 11, draw_skeleton_collision 9, skeleton_animation_list 2, skeleton_skin_list 2, "
      "skeleton_slot_data 2, draw_enable_swf_aa 1, draw_set_swf_aa_level 1, draw_get_swf_aa_level 0");
  // With a list this long, a slip in the text is more likely than in the short groups, and this
  // check tells it apart from a wrong registration. A built-in added to the group changes this
  // number, and the 128 below as well if it is flagged.
  ASSERT_EQ(list.size(), 286u);
  // This one call is expected to fill in everything from the display_ names to the swf ones,
  // although the names cover windows, tiles, surfaces and skeletons. Nothing else is registered in
  // this test, so an entry supplied by another group would show up as missing.
  InitGraphicFunctions();
  ExpectTableHolds(list);
  // The flagged names are scattered, so they cannot be cut out of the list as in the 3D test and
  // are written out in list order. Neighbours often differ: draw_sprite_ext is flagged but
  // draw_sprite is not, draw_text_transformed is but draw_text_ext is not, and tile_set_blend is
  // the only tile_ name here. From surface_create to the end of the group the run is unbroken, 52
  // names, and 76 come before it, which makes 128.
  const std::vector<std::string> flagged = {"display_set_size",
                                            "display_set_colordepth",
                                            "display_set_frequency",
                                            "display_set_all",
                                            "display_test_all",
                                            "display_reset",
                                            "draw_set_blend_mode",
                                            "draw_set_blend_mode_ext",
                                            "draw_set_color_write_enable",
                                            "draw_set_colour_write_enable",
                                            "draw_point_color",
                                            "draw_point_colour",
                                            "draw_line_color",
                                            "draw_line_colour",
                                            "draw_line_width_color",
                                            "draw_line_width_colour",
                                            "draw_rectangle_color",
                                            "draw_rectangle_colour",
                                            "draw_roundrect_color",
                                            "draw_roundrect_colour",
                                            "draw_roundrect_color_ext",
                                            "draw_roundrect_colour_ext",
                                            "draw_triangle_color",
                                            "draw_triangle_colour",
                                            "draw_circle_color",
                                            "draw_circle_colour",
                                            "draw_ellipse_color",
                                            "draw_ellipse_colour",
                                            "draw_set_circle_precision",
                                            "draw_primitive_begin",
                                            "draw_primitive_begin_texture",
                                            "draw_primitive_end",
                                            "draw_vertex",
                                            "draw_vertex_color",
                                            "draw_vertex_colour",
                                            "draw_vertex_texture",
                                            "draw_vertex_texture_color",
                                            "draw_vertex_texture_colour",
                                            "sprite_get_uvs",
                                            "background_get_uvs",
                                            "font_get_uvs",
                                            "sprite_get_texture",
                                            "background_get_texture",
                                            "font_get_texture",
                                            "texture_exists",
                                            "texture_set_interpolation",
                                            "texture_set_interpolation_ext",
                                            "texture_set_blending",
                                            "texture_set_repeat",
                                            "texture_set_repeat_ext",
                                            "texture_get_width",
                                            "texture_get_height",
                                            "texture_preload",
                                            "texture_set_priority",
                                            "draw_text_transformed",
                                            "draw_text_ext_transformed",
                                            "draw_text_color",
                                            "draw_text_colour",
                                            "draw_text_transformed_color",
                                            "draw_text_transformed_colour",
                                            "draw_text_ext_color",
                                            "draw_text_ext_colour",
                                            "draw_text_ext_transformed_color",
                                            "draw_text_ext_transformed_colour",
                                            "draw_sprite_ext",
                                            "draw_sprite_stretched_ext",
                                            "draw_sprite_part_ext",
                                            "draw_sprite_general",
                                            "draw_sprite_tiled_ext",
                                            "draw_background_ext",
                                            "draw_background_stretched_ext",
                                            "draw_background_part_ext",
                                            "draw_background_general",
                                            "draw_background_tiled_ext",
                                            "shader_enable_corner_id",
                                            "tile_set_blend",
                                            "surface_create",
                                            "surface_create_ext",
                                            "surface_resize",
                                            "surface_free",
                                            "surface_exists",
                                            "surface_get_width",
                                            "surface_get_height",
                                            "surface_get_texture",
                                            "surface_set_target",
                                            "surface_set_target_ext",
                                            "surface_reset_target",
                                            "draw_surface",
                                            "draw_surface_ext",
                                            "draw_surface_stretched",
                                            "draw_surface_stretched_ext",
                                            "draw_surface_part",
                                            "draw_surface_part_ext",
                                            "draw_surface_general",
                                            "draw_surface_tiled",
                                            "draw_surface_tiled_ext",
                                            "surface_save",
                                            "surface_save_part",
                                            "surface_getpixel",
                                            "surface_getpixel_ext",
                                            "surface_copy",
                                            "surface_copy_part",
                                            "skeleton_animation_set",
                                            "skeleton_animation_get",
                                            "skeleton_animation_mix",
                                            "skeleton_animation_set_ext",
                                            "skeleton_animation_get_ext",
                                            "skeleton_animation_get_duration",
                                            "skeleton_animation_clear",
                                            "skeleton_skin_set",
                                            "skeleton_skin_get",
                                            "skeleton_attachment_set",
                                            "skeleton_attachment_get",
                                            "skeleton_attachment_create",
                                            "skeleton_collision_draw_set",
                                            "skeleton_bone_data_get",
                                            "skeleton_bone_data_set",
                                            "skeleton_bone_state_get",
                                            "skeleton_bone_state_set",
                                            "draw_skeleton",
                                            "draw_skeleton_time",
                                            "draw_skeleton_collision",
                                            "skeleton_animation_list",
                                            "skeleton_skin_list",
                                            "skeleton_slot_data",
                                            "draw_enable_swf_aa",
                                            "draw_set_swf_aa_level",
                                            "draw_get_swf_aa_level"};
  // Guards the second hand-written list in the same way as the first. A name forgotten here would
  // otherwise look as if the code had flagged one built-in too many.
  ASSERT_EQ(flagged.size(), 128u);
  // Names absent from the vector are expected to be unflagged, so this covers the other 286 - 128
  // = 158 entries too.
  ExpectFlags(flagged);
}

// The Particle group: 61 names.
TEST_F(MediaRegistrationList, ParticleFunctions) {
  // The total can be checked by family: 34 part_type_, 11 part_system_, 5 part_particles_, 8
  // part_emitter_ and 3 effect_ names make 61. The numbered forms color1, color2 and color3 take
  // 2, 3 and 4 arguments, one more than their number, and the form without a number takes 4 like
  // color3; the colour and alpha forms follow the same pattern.
  const auto list = Parse(
      "part_type_create 0, part_type_destroy 1, part_type_exists 1, part_type_clear 1, part_type_shape 2, "
      "part_type_sprite 5, part_type_size 5, part_type_scale 3, part_type_life 3, part_type_step 3, "
      "part_type_death 3, part_type_speed 5, part_type_direction 5, part_type_orientation 6, part_type_gravity 3, "
      "part_type_color_mix 3, part_type_color_rgb 7, part_type_color_hsv 7, part_type_color1 2, "
      "part_type_color2 3, part_type_color3 4, part_type_color 4, part_type_colour_mix 3, part_type_colour_rgb 7, "
      "part_type_colour_hsv 7, part_type_colour1 2, part_type_colour2 3, part_type_colour3 4, part_type_colour 4, "
      "part_type_alpha1 2, part_type_alpha2 3, part_type_alpha3 4, part_type_alpha 4, part_type_blend 2, "
      "part_system_create 0, part_system_destroy 1, part_system_exists 1, part_system_clear 1, "
      "part_system_draw_order 2, part_system_depth 2, part_system_position 3, part_system_automatic_update 2, "
      "part_system_automatic_draw 2, part_system_update 1, part_system_drawit 1, part_particles_create 5, "
      "part_particles_create_color 6, part_particles_create_colour 6, part_particles_clear 1, "
      "part_particles_count 1, part_emitter_create 1, part_emitter_destroy 2, part_emitter_destroy_all 1, "
      "part_emitter_exists 2, part_emitter_clear 2, part_emitter_region 8, part_emitter_burst 4, "
      "part_emitter_stream 4, effect_create_below 5, effect_create_above 5, effect_clear 0");
  // Checked before registration, like the other lists, so that a wrong total points at the text
  // above and not at the particle code.
  ASSERT_EQ(list.size(), 61u);
  // Registers only the functions. The constants that go with them live in a separate table with
  // its own Init call, which the next test covers.
  InitParticleFunctions();
  ExpectTableHolds(list);
}

// The named constants the particle built-ins take, and the force, deflect and
// change constants registered beside them: the latest entry of each name.
TEST(MediaConstants, ParticleConstants) {
  // This local type pairs a constant with its value. The name is a plain C string because the rows
  // are literals that last for the whole program.
  struct Row {
    const char* name;
    double value;
  };
  // Numbering starts again at 0 in each family, so the same value appears under several names: 3
  // is pt_shape_line, ps_shape_line and ef_firework. The row order has no meaning here, unlike in
  // the function lists, because each constant is looked up by name.
  const Row rows[] = {
      {"pt_shape_pixel", 0},
      {"pt_shape_disk", 1},
      {"pt_shape_square", 2},
      {"pt_shape_line", 3},
      {"pt_shape_star", 4},
      {"pt_shape_circle", 5},
      {"pt_shape_ring", 6},
      {"pt_shape_sphere", 7},
      {"pt_shape_flare", 8},
      {"pt_shape_spark", 9},
      {"pt_shape_explosion", 10},
      {"pt_shape_cloud", 11},
      {"pt_shape_smoke", 12},
      {"pt_shape_snow", 13},
      {"ps_shape_rectangle", 0},
      {"ps_shape_ellipse", 1},
      {"ps_shape_diamond", 2},
      {"ps_shape_line", 3},
      {"ps_distr_linear", 0},
      {"ps_distr_gaussian", 1},
      {"ps_distr_invgaussian", 2},
      {"ef_explosion", 0},
      {"ef_ring", 1},
      {"ef_ellipse", 2},
      {"ef_firework", 3},
      {"ef_smoke", 4},
      {"ef_smokeup", 5},
      {"ef_star", 6},
      {"ef_spark", 7},
      {"ef_flare", 8},
      {"ef_cloud", 9},
      {"ef_rain", 10},
      {"ef_snow", 11},
      {"ps_force_constant", 0},
      {"ps_force_linear", 1},
      {"ps_force_quadratic", 2},
      {"ps_deflect_vertical", 0},
      {"ps_deflect_horizontal", 1},
      {"ps_change_all", 0},
      {"ps_change_shape", 1},
      {"ps_change_motion", 2},
  };
  // This test uses no fixture, as it works on the constant table and not on the function table. It
  // therefore has to fill that table itself before the first lookup.
  Code_Constant_Init();
  // Only the names in the rows are checked. The table may hold other constants without failing the
  // test, which is a looser check than the exact comparison made for the functions.
  for (const Row& r : rows) {
    const RValue* v = Code_Constant_Find(r.name);
    // Has to be fatal: the next two lines read through the pointer, so going on with a null result
    // would crash the test program instead of reporting the constant. The name is added to the
    // message because the loop would otherwise not show which row failed.
    ASSERT_NE(v, nullptr) << r.name;
    // Checked before the value, since the real member holds the constant only when the kind is
    // real. The check is not fatal, so a wrong kind and a wrong value are both reported for the
    // row, and the loop carries on with the rest.
    EXPECT_EQ(v->Kind(), KIND_REAL) << r.name;
    // Exact comparison of doubles is fine here, as the values are small whole numbers from 0 to
    // 13, which a double represents without rounding.
    EXPECT_EQ(v->real, r.value) << r.name;
  }
  // Undoes the Init call by hand, since there is no TearDown to do it. It comes after the loop
  // because the loop still looks names up in the table.
  Code_Constant_Free();
}

// The data-structure group: 128 names, every one flagged.
TEST_F(MediaRegistrationList, DataStructureFunctions) {
  // The total can be checked by family: 2 general names, 11 ds_stack_, 12 ds_queue_, 21 ds_list_,
  // 26 ds_map_, 16 ds_priority_ and 40 ds_grid_ make 128. The three built-ins that append values,
  // ds_stack_push, ds_queue_enqueue and ds_list_add, are marked "any" because they accept a
  // varying number of arguments; the rest have a fixed count.
  const auto list = Parse(
      "ds_set_precision 1, ds_exists 2, ds_stack_create 0, ds_stack_destroy 1, ds_stack_clear 1, ds_stack_copy 2, "
      "ds_stack_size 1, ds_stack_empty 1, ds_stack_push any, ds_stack_pop 1, ds_stack_top 1, ds_stack_write 1, "
      "ds_stack_read 2, ds_queue_create 0, ds_queue_destroy 1, ds_queue_clear 1, ds_queue_copy 2, ds_queue_size 1, "
      "ds_queue_empty 1, ds_queue_enqueue any, ds_queue_dequeue 1, ds_queue_head 1, ds_queue_tail 1, "
      "ds_queue_write 1, ds_queue_read 2, ds_list_create 0, ds_list_destroy 1, ds_list_clear 1, ds_list_copy 2, "
      "ds_list_size 1, ds_list_empty 1, ds_list_add any, ds_list_insert 3, ds_list_replace 3, ds_list_delete 2, "
      "ds_list_find_index 2, ds_list_find_value 2, ds_list_mark_as_list 2, ds_list_mark_as_map 2, ds_list_sort 2, "
      "ds_list_shuffle 1, ds_list_write 1, ds_list_read 2, ds_list_set 3, ds_list_set_post 3, ds_list_set_pre 3, "
      "ds_map_create 0, ds_map_destroy 1, ds_map_clear 1, ds_map_copy 2, ds_map_size 1, ds_map_empty 1, "
      "ds_map_add 3, ds_map_set 3, ds_map_set_pre 3, ds_map_set_post 3, ds_map_add_list 3, ds_map_add_map 3, "
      "ds_map_replace 3, ds_map_replace_list 3, ds_map_replace_map 3, ds_map_delete 2, ds_map_exists 2, "
      "ds_map_find_value 2, ds_map_find_previous 2, ds_map_find_next 2, ds_map_find_first 1, ds_map_find_last 1, "
      "ds_map_write 1, ds_map_read 2, ds_map_secure_save 2, ds_map_secure_load 1, ds_priority_create 0, "
      "ds_priority_destroy 1, ds_priority_clear 1, ds_priority_copy 2, ds_priority_size 1, ds_priority_empty 1, "
      "ds_priority_add 3, ds_priority_change_priority 3, ds_priority_find_priority 2, ds_priority_delete_value 2, "
      "ds_priority_delete_min 1, ds_priority_find_min 1, ds_priority_delete_max 1, ds_priority_find_max 1, "
      "ds_priority_write 1, ds_priority_read 2, ds_grid_create 2, ds_grid_destroy 1, ds_grid_copy 2, "
      "ds_grid_resize 3, ds_grid_width 1, ds_grid_height 1, ds_grid_clear 2, ds_grid_set 4, ds_grid_set_pre 4, "
      "ds_grid_set_post 4, ds_grid_add 4, ds_grid_multiply 4, ds_grid_set_region 6, ds_grid_add_region 6, "
      "ds_grid_multiply_region 6, ds_grid_set_disk 5, ds_grid_add_disk 5, ds_grid_multiply_disk 5, "
      "ds_grid_set_grid_region 8, ds_grid_add_grid_region 8, ds_grid_multiply_grid_region 8, ds_grid_get 3, "
      "ds_grid_get_sum 5, ds_grid_get_max 5, ds_grid_get_min 5, ds_grid_get_mean 5, ds_grid_get_disk_sum 4, "
      "ds_grid_get_disk_max 4, ds_grid_get_disk_min 4, ds_grid_get_disk_mean 4, ds_grid_value_exists 6, "
      "ds_grid_value_x 6, ds_grid_value_y 6, ds_grid_value_disk_exists 5, ds_grid_value_disk_x 5, "
      "ds_grid_value_disk_y 5, ds_grid_shuffle 1, ds_grid_write 1, ds_grid_read 2, ds_grid_sort 3");
  // The expected flags below are derived from this same list, so a name missing from the text
  // would be missing from both checks; the size has to be right first.
  ASSERT_EQ(list.size(), 128u);
  InitDSFunctions();
  ExpectTableHolds(list);
  // The whole list doubles as the list of flagged names. Should one unflagged built-in join the
  // group, this line would need a separate list, as in the Graphic test.
  ExpectFlags(registration::Names(list));
}

// The Buffers group: 34 names, flag 0.
TEST_F(MediaRegistrationList, BufferFunctions) {
  // The _ext forms take two arguments more than their plain forms: buffer_save 2 and 4,
  // buffer_load 1 and 3, buffer_base64_decode 1 and 3, buffer_create_from_vertex_buffer 3 and 5.
  // Likewise buffer_poke and buffer_peek take one more than buffer_write and buffer_read. A count
  // that breaks these patterns after an edit deserves a second look.
  const auto list = Parse(
      "buffer_create 3, buffer_delete 1, buffer_write 3, buffer_read 2, buffer_poke 4, buffer_peek 3, "
      "buffer_seek 3, buffer_save 2, buffer_save_ext 4, buffer_load 1, buffer_load_ext 3, buffer_load_partial 5, "
      "buffer_save_async 4, buffer_load_async 4, buffer_async_group_begin 1, buffer_async_group_end 0, "
      "buffer_async_group_option 2, buffer_copy 5, buffer_fill 5, buffer_get_size 1, buffer_tell 1, "
      "buffer_resize 2, buffer_md5 3, buffer_sha1 3, buffer_base64_encode 3, buffer_base64_decode 1, "
      "buffer_base64_decode_ext 3, buffer_sizeof 1, buffer_get_address 1, buffer_get_surface 5, "
      "buffer_set_surface 5, buffer_create_from_vertex_buffer 3, buffer_create_from_vertex_buffer_ext 5, "
      "buffer_copy_from_vertex_buffer 5");
  // Confirms the length of the text before the table is filled, so the comparison below starts
  // from a complete list.
  ASSERT_EQ(list.size(), 34u);
  InitBufferFunctions();
  ExpectTableHolds(list);
  // None of the 34 names may be flagged, although the neighbouring data-structure group has the
  // flag on all of its names. The two groups must not be given a common flag setting.
  ExpectFlags({});
}

// The network built-ins: 16 names.
TEST_F(MediaRegistrationList, NetworkFunctions) {
  // A raw variant has the same count as its counterpart: 3 for both servers, both connects,
  // network_send_packet and network_send_raw, and 5 for both udp sends. Swapping two such names
  // would leave the counts right, so it is the comparison by position that reveals it.
  const auto list = Parse(
      "network_create_socket 1, network_create_socket_ext 2, network_create_server 3, "
      "network_create_server_raw 3, network_connect 3, network_connect_raw 3, network_send_packet 3, "
      "network_send_raw 3, network_send_broadcast 4, network_send_udp 5, network_send_udp_raw 5, "
      "network_resolve 1, network_receive_packet 3, network_destroy 1, network_set_timeout 3, "
      "network_set_config 2");
  // Any built-in added to the network group has to be entered in the text and in this number
  // together.
  ASSERT_EQ(list.size(), 16u);
  // Called on its own, so the test needs no socket set-up: it looks at what is registered and
  // calls none of the built-ins.
  InitNetworkFunctions();
  ExpectTableHolds(list);
}

// The sound group: 23 sound_*, 18 cd_*, MCI_command and 93 audio_* built-ins,
// 135 in all, each as "name count flag".
TEST_F(MediaRegistrationList, SoundFunctions) {
  // The flag is written beside each count here because it changes back and forth along the list.
  // 94 rows carry 1 and 41 carry 0: the first 11 sound_ names and 30 audio_ names. Single rows can
  // differ from their family, as audio_play_music does with 0 while the other music built-ins have
  // 1. All cd_ names and MCI_command have 1.
  const std::string rows =
      "sound_play 1 0, sound_loop 1 0, sound_stop 1 0, sound_stop_all 0 0, "
      "sound_isplaying 1 0, sound_volume 2 0, sound_fade 3 0, sound_pan 2 0, "
      "sound_background_tempo 1 0, sound_global_volume 1 0, sound_set_search_directory 1 0, sound_effect_set 2 1, "
      "sound_effect_chorus 8 1, sound_effect_compressor 7 1, sound_effect_echo 6 1, sound_effect_flanger 8 1, "
      "sound_effect_gargle 3 1, sound_effect_equalizer 4 1, sound_effect_reverb 5 1, sound_3d_set_sound_position 4 1, "
      "sound_3d_set_sound_velocity 4 1, sound_3d_set_sound_distance 3 1, sound_3d_set_sound_cone 7 1, cd_init 0 1, "
      "cd_present 0 1, cd_number 0 1, cd_playing 0 1, cd_paused 0 1, "
      "cd_track 0 1, cd_length 0 1, cd_track_length 1 1, cd_position 0 1, "
      "cd_track_position 0 1, cd_play 2 1, cd_stop 0 1, cd_pause 0 1, "
      "cd_resume 0 1, cd_set_position 1 1, cd_set_track_position 1 1, cd_open_door 0 1, "
      "cd_close_door 0 1, MCI_command 1 1, audio_listener_position 3 1, audio_listener_velocity 3 1, "
      "audio_listener_orientation 6 1, audio_emitter_position 4 1, audio_emitter_velocity 4 1, audio_system 0 1, "
      "audio_emitter_create 0 1, audio_emitter_free 1 1, audio_play_sound 3 1, audio_play_sound_on 4 1, "
      "audio_play_sound_at 9 1, audio_falloff_set_model 1 1, audio_stop_sound 1 1, audio_pause_sound 1 1, "
      "audio_resume_sound 1 1, audio_pause_all 0 1, audio_resume_all 0 1, audio_is_playing 1 1, "
      "audio_is_paused 1 1, audio_exists 1 1, audio_master_gain 1 1, audio_emitter_exists 1 1, "
      "audio_get_type 1 1, audio_emitter_gain 2 1, audio_emitter_pitch 2 1, audio_emitter_falloff 4 1, "
      "audio_channel_num 1 1, audio_play_music 2 0, audio_stop_music 0 1, audio_pause_music 0 1, "
      "audio_resume_music 0 1, audio_music_is_playing 0 1, audio_music_gain 2 1, audio_sound_gain 3 1, "
      "audio_sound_pitch 2 1, audio_stop_all 0 1, audio_sound_length 1 1, audio_emitter_get_gain 1 1, "
      "audio_emitter_get_pitch 1 1, audio_emitter_get_x 1 1, audio_emitter_get_y 1 1, audio_emitter_get_z 1 1, "
      "audio_emitter_get_vx 1 1, audio_emitter_get_vy 1 1, audio_emitter_get_vz 1 1, audio_listener_set_position 4 1, "
      "audio_listener_set_velocity 4 1, audio_listener_set_orientation 7 1, audio_listener_get_data 1 1, "
      "audio_set_master_gain 2 1, "
      "audio_get_master_gain 1 1, audio_sound_get_gain 1 1, audio_sound_get_pitch 1 1, audio_get_name 1 1, "
      "audio_sound_set_track_position 2 1, audio_sound_get_track_position 1 1, audio_group_load 1 0, "
      "audio_group_unload 1 0, "
      "audio_group_is_loaded 1 0, audio_group_load_progress 1 0, audio_group_name 1 0, audio_group_stop_all 1 0, "
      "audio_group_set_gain 3 0, audio_create_buffer_sound 6 0, audio_free_buffer_sound 1 0, audio_create_play_queue 3 "
      "0, "
      "audio_free_play_queue 1 0, audio_queue_sound 4 0, audio_start_recording 1 0, audio_stop_recording 1 0, "
      "audio_get_recorder_count 0 0, audio_get_recorder_info 1 0, audio_sound_get_listener_mask 1 1, "
      "audio_sound_set_listener_mask 2 1, "
      "audio_emitter_get_listener_mask 1 1, audio_emitter_set_listener_mask 2 1, audio_get_listener_mask 0 1, "
      "audio_set_listener_mask 1 1, "
      "audio_get_listener_info 1 1, audio_get_listener_count 0 1, audio_create_sync_group 1 0, "
      "audio_destroy_sync_group 1 0, "
      "audio_play_in_sync_group 2 0, audio_start_sync_group 1 0, audio_pause_sync_group 1 0, audio_resume_sync_group 1 "
      "0, "
      "audio_stop_sync_group 1 0, audio_sync_group_get_track_pos 1 0, audio_sync_group_debug 1 0, "
      "audio_sync_group_is_playing 1 0, "
      "audio_create_stream 1 0, audio_destroy_stream 1 0, audio_debug 1 0";
  // Starts empty and is filled by ParseRows as it reads the rows, so names and flags come from the
  // same text and cannot drift apart.
  std::vector<std::string> flagged;
  // The shared Parse reads "name count" pairs, so lists with a third field go through the local
  // ParseRows instead. After this call flagged holds the names in row order.
  const auto list = ParseRows(rows, &flagged);
  // 23 + 18 + 1 + 93 = 135. Because ParseRows ignores anything after the third field, this is also
  // the check that notices a forgotten comma between two rows.
  ASSERT_EQ(list.size(), 135u);
  InitSoundFunctions();
  ExpectTableHolds(list);
  // No separate size check is needed for flagged as in the Graphic test, because each name in it
  // was taken from a row that is already counted.
  ExpectFlags(flagged);
}

// The physics group: 98 built-ins, each as "name count flag".
TEST_F(MediaRegistrationList, PhysicsFunctions) {
  // Of the 98 rows, 70 carry flag 1 and 28 carry 0. The zeros are physics_joint_friction_create,
  // alone among the joint built-ins, the five rows from physics_particle_delete_region_circle to
  // physics_particle_set_category_flags, and the 22 rows from physics_particle_group_get_mass to
  // the end. Several rows are split over two literals, with the flag at the start of the second
  // one.
  const std::string rows =
      "physics_world_create 1 1, physics_world_gravity 2 1, physics_world_update_speed 1 1, "
      "physics_world_update_iterations 1 1, physics_world_draw_debug 1 1, physics_pause_enable 1 1, "
      "physics_fixture_create 0 1, physics_fixture_set_kinematic 1 1, physics_fixture_set_awake 2 1, "
      "physics_fixture_set_density 2 1, physics_fixture_set_restitution 2 1, physics_fixture_set_friction 2 1, "
      "physics_fixture_set_collision_group 2 1, physics_fixture_set_sensor 2 1, physics_fixture_set_linear_damping 2 "
      "1, "
      "physics_fixture_set_angular_damping 2 1, physics_fixture_set_circle_shape 2 1, physics_fixture_set_box_shape 3 "
      "1, "
      "physics_fixture_set_edge_shape 5 1, physics_fixture_set_polygon_shape 1 1, physics_fixture_set_chain_shape 2 1, "
      "physics_fixture_add_point 3 1, physics_fixture_bind 2 1, physics_fixture_bind_ext 4 1, "
      "physics_fixture_delete 1 1, physics_apply_force 4 1, physics_apply_impulse 4 1, "
      "physics_apply_angular_impulse 1 1, physics_apply_local_force 4 1, physics_apply_local_impulse 4 1, "
      "physics_apply_torque 1 1, physics_mass_properties 4 1, physics_draw_debug 0 1, "
      "physics_test_overlap 4 1, physics_remove_fixture 2 1, physics_get_friction 1 1, "
      "physics_get_density 1 1, physics_get_restitution 1 1, physics_set_friction 2 1, "
      "physics_set_density 2 1, physics_set_restitution 2 1, physics_joint_distance_create 7 1, "
      "physics_joint_rope_create 8 1, physics_joint_revolute_create 11 1, physics_joint_prismatic_create 13 1, "
      "physics_joint_pulley_create 12 1, physics_joint_wheel_create 12 1, physics_joint_gear_create 5 1, "
      "physics_joint_weld_create 8 1, physics_joint_friction_create 7 0, physics_joint_enable_motor 2 1, "
      "physics_joint_get_value 2 1, physics_joint_set_value 3 1, physics_joint_delete 1 1, "
      "physics_particle_create 8 1, physics_particle_delete 1 1, physics_particle_delete_region_circle 3 0, "
      "physics_particle_delete_region_box 4 0, physics_particle_delete_region_poly 1 0, physics_particle_set_flags 2 "
      "0, "
      "physics_particle_set_category_flags 2 0, physics_particle_draw 4 1, physics_particle_draw_ext 9 1, "
      "physics_particle_count 0 1, physics_particle_get_data 2 1, physics_particle_get_data_particle 2 1, "
      "physics_particle_group_begin 12 1, physics_particle_group_circle 2 1, physics_particle_group_box 3 1, "
      "physics_particle_group_polygon 1 1, physics_particle_group_add_point 3 1, physics_particle_group_end 0 1, "
      "physics_particle_group_join 2 1, physics_particle_group_delete 1 1, physics_particle_group_count 1 1, "
      "physics_particle_group_get_data 3 1, physics_particle_group_get_mass 1 0, physics_particle_group_get_inertia 1 "
      "0, "
      "physics_particle_group_get_centre_x 1 0, physics_particle_group_get_centre_y 1 0, "
      "physics_particle_group_get_vel_x 1 0, "
      "physics_particle_group_get_vel_y 1 0, physics_particle_group_get_ang_vel 1 0, physics_particle_group_get_x 1 0, "
      "physics_particle_group_get_y 1 0, physics_particle_group_get_angle 1 0, physics_particle_set_group_flags 2 0, "
      "physics_particle_get_group_flags 1 0, physics_particle_get_max_count 0 0, physics_particle_get_radius 0 0, "
      "physics_particle_get_density 0 0, physics_particle_get_damping 0 0, physics_particle_get_gravity_scale 0 0, "
      "physics_particle_set_max_count 1 0, physics_particle_set_radius 1 0, physics_particle_set_density 1 0, "
      "physics_particle_set_damping 1 0, physics_particle_set_gravity_scale 1 0";
  std::vector<std::string> flagged;
  // Not const, unlike in the other tests, because one entry is corrected below before the
  // comparison.
  auto list = ParseRows(rows, &flagged);
  // Besides checking the text, this makes the fixed index used below valid, since 65 is then
  // within the 98 entries.
  ASSERT_EQ(list.size(), 98u);
  // The one known difference: physics_particle_get_data_particle is listed
  // with 2 arguments while its routine takes the three its calls give
  // (particle index, buffer, flags); with 2 registered no call could reach it.
  ASSERT_EQ(list[65].name, "physics_particle_get_data_particle");
  // The correction is made on the parsed entry, and the row above keeps its 2, so the text still
  // shows the design's list and the difference stays visible in one place. The table is then
  // expected to hold 3 for this name.
  list[65].count = 3;
  // Runs after the correction only for readability; what matters is that the list is corrected
  // before the comparison on the next line.
  InitPhysicsFunctions();
  ExpectTableHolds(list);
  // The correction changes only a count, so the names collected while parsing remain valid here,
  // including physics_particle_get_data_particle, whose flag is 1.
  ExpectFlags(flagged);
}

}  // namespace
