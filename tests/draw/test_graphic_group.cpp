// The Graphic group: its registration list, and the colour and setting
// built-ins that are its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runner/core/function_table.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/batch.h"
#include "tests/draw/draw_fixture.h"

namespace {

// name, argument count, flag: the whole group in registration order.
const char* const kGolden = R"(
display_get_width 0 0
display_get_height 0 0
display_get_colordepth 0 0
display_get_frequency 0 0
display_get_orientation 0 0
display_set_size 2 1
display_set_colordepth 1 1
display_set_frequency 1 1
display_set_all 4 1
display_test_all 4 1
display_reset 2 1
display_mouse_get_x 0 0
display_mouse_get_y 0 0
display_mouse_set 2 0
draw_enable_drawevent 1 0
display_get_windows_vertex_buffer_method 0 0
display_get_windows_alternate_sync 0 0
display_set_windows_vertex_buffer_method 1 0
display_set_windows_alternate_sync 1 0
window_set_visible 1 0
window_get_visible 0 0
window_set_fullscreen 1 0
window_get_fullscreen 0 0
window_set_showborder 1 0
window_get_showborder 0 0
window_set_showicons 1 0
window_get_showicons 0 0
window_set_stayontop 1 0
window_get_stayontop 0 0
window_set_sizeable 1 0
window_get_sizeable 0 0
window_set_caption 1 0
window_get_caption 0 0
window_set_cursor 1 0
window_get_cursor 0 0
window_set_color 1 0
window_set_colour 1 0
window_get_color 0 0
window_get_colour 0 0
window_set_min_width 1 0
window_set_max_width 1 0
window_set_min_height 1 0
window_set_max_height 1 0
window_set_position 2 0
window_set_size 2 0
window_set_rectangle 4 0
window_center 0 0
window_default 0 0
window_get_x 0 0
window_get_y 0 0
window_get_width 0 0
window_get_height 0 0
window_get_visible_rects 4 0
window_mouse_get_x 0 0
window_mouse_get_y 0 0
window_mouse_set 2 0
window_view_mouse_get_x 1 0
window_view_mouse_get_y 1 0
window_view_mouse_set 3 0
window_views_mouse_get_x 0 0
window_views_mouse_get_y 0 0
window_views_mouse_set 2 0
screen_save 1 0
screen_save_part 5 0
draw_getpixel 2 0
draw_getpixel_ext 2 0
draw_set_color 1 0
draw_set_colour 1 0
draw_set_alpha 1 0
draw_get_color 0 0
draw_get_colour 0 0
draw_get_alpha 0 0
make_color 3 0
make_colour 3 0
make_color_rgb 3 0
make_colour_rgb 3 0
make_color_hsv 3 0
make_colour_hsv 3 0
color_get_red 1 0
colour_get_red 1 0
color_get_green 1 0
colour_get_green 1 0
color_get_blue 1 0
colour_get_blue 1 0
color_get_hue 1 0
colour_get_hue 1 0
color_get_saturation 1 0
colour_get_saturation 1 0
color_get_value 1 0
colour_get_value 1 0
merge_color 3 0
merge_colour 3 0
draw_set_blend_mode 1 1
draw_set_blend_mode_ext 2 1
draw_set_color_write_enable 4 1
draw_set_colour_write_enable 4 1
draw_set_alpha_test 1 0
draw_set_alpha_test_ref_value 1 0
draw_get_alpha_test 0 0
draw_get_alpha_test_ref_value 0 0
draw_clear 1 0
draw_clear_alpha 2 0
draw_point 2 0
draw_line 4 0
draw_line_width 5 0
draw_rectangle 5 0
draw_roundrect 5 0
draw_roundrect_ext 7 0
draw_triangle 7 0
draw_circle 4 0
draw_ellipse 5 0
draw_arrow 5 0
draw_button 5 0
draw_healthbar 11 0
draw_path 4 0
draw_point_color 3 1
draw_point_colour 3 1
draw_line_color 6 1
draw_line_colour 6 1
draw_line_width_color 7 1
draw_line_width_colour 7 1
draw_rectangle_color 9 1
draw_rectangle_colour 9 1
draw_roundrect_color 7 1
draw_roundrect_colour 7 1
draw_roundrect_color_ext 9 1
draw_roundrect_colour_ext 9 1
draw_triangle_color 10 1
draw_triangle_colour 10 1
draw_circle_color 6 1
draw_circle_colour 6 1
draw_ellipse_color 7 1
draw_ellipse_colour 7 1
draw_set_circle_precision 1 1
draw_primitive_begin 1 1
draw_primitive_begin_texture 2 1
draw_primitive_end 0 1
draw_vertex 2 1
draw_vertex_color 4 1
draw_vertex_colour 4 1
draw_vertex_texture 4 1
draw_vertex_texture_color 6 1
draw_vertex_texture_colour 6 1
sprite_get_uvs 2 1
background_get_uvs 2 1
font_get_uvs 2 1
sprite_get_texture 2 1
background_get_texture 1 1
font_get_texture 1 1
texture_exists 1 1
texture_set_interpolation 1 1
texture_set_interpolation_ext 2 1
texture_set_blending 1 1
texture_set_repeat 1 1
texture_set_repeat_ext 2 1
texture_get_width 1 1
texture_get_height 1 1
texture_preload 1 1
texture_set_priority 2 1
draw_set_font 1 0
draw_set_halign 1 0
draw_set_valign 1 0
string_width 1 0
string_height 1 0
string_width_ext 3 0
string_height_ext 3 0
draw_text 3 0
draw_text_ext 5 0
draw_text_transformed 6 1
draw_text_ext_transformed 8 1
draw_text_color 8 1
draw_text_colour 8 1
draw_text_transformed_color 11 1
draw_text_transformed_colour 11 1
draw_text_ext_color 10 1
draw_text_ext_colour 10 1
draw_text_ext_transformed_color 13 1
draw_text_ext_transformed_colour 13 1
draw_self 0 0
draw_sprite 4 0
draw_sprite_ext 9 1
draw_sprite_pos 11 0
draw_sprite_stretched 6 0
draw_sprite_stretched_ext 8 1
draw_sprite_part 8 0
draw_sprite_part_ext 12 1
draw_sprite_general 16 1
draw_sprite_tiled 4 0
draw_sprite_tiled_ext 8 1
draw_background 3 0
draw_background_ext 8 1
draw_background_stretched 5 0
draw_background_stretched_ext 7 1
draw_background_part 7 0
draw_background_part_ext 11 1
draw_background_general 15 1
draw_background_tiled 3 0
draw_background_tiled_ext 7 1
shader_enable_corner_id 1 1
tile_get_x 1 0
tile_get_y 1 0
tile_get_left 1 0
tile_get_top 1 0
tile_get_width 1 0
tile_get_height 1 0
tile_get_depth 1 0
tile_get_visible 1 0
tile_get_xscale 1 0
tile_get_yscale 1 0
tile_get_blend 1 0
tile_get_alpha 1 0
tile_get_background 1 0
tile_set_visible 2 0
tile_set_background 2 0
tile_set_region 5 0
tile_set_position 3 0
tile_set_depth 2 0
tile_set_scale 3 0
tile_set_blend 2 1
tile_set_alpha 2 0
tile_get_count 0 0
tile_get_id 1 0
tile_get_ids 0 0
tile_get_ids_at_depth 1 0
tile_add 8 0
tile_exists 1 0
tile_delete 1 0
tile_layer_hide 1 0
tile_layer_show 1 0
tile_layer_delete 1 0
tile_layer_shift 3 0
tile_layer_find 3 0
tile_layer_delete_at 3 0
tile_layer_depth 2 0
surface_create 2 1
surface_create_ext 3 1
surface_resize 3 1
surface_free 1 1
surface_exists 1 1
surface_get_width 1 1
surface_get_height 1 1
surface_get_texture 1 1
surface_set_target 1 1
surface_set_target_ext 2 1
surface_reset_target 0 1
draw_surface 3 1
draw_surface_ext 8 1
draw_surface_stretched 5 1
draw_surface_stretched_ext 7 1
draw_surface_part 7 1
draw_surface_part_ext 11 1
draw_surface_general 15 1
draw_surface_tiled 3 1
draw_surface_tiled_ext 7 1
surface_save 2 1
surface_save_part 6 1
surface_getpixel 3 1
surface_getpixel_ext 3 1
surface_copy 4 1
surface_copy_part 8 1
skeleton_animation_set 1 1
skeleton_animation_get 0 1
skeleton_animation_mix 3 1
skeleton_animation_set_ext 2 1
skeleton_animation_get_ext 1 1
skeleton_animation_get_duration 1 1
skeleton_animation_clear 1 1
skeleton_skin_set 2 1
skeleton_skin_get 2 1
skeleton_attachment_set 2 1
skeleton_attachment_get 2 1
skeleton_attachment_create 1 1
skeleton_collision_draw_set 1 1
skeleton_bone_data_get 2 1
skeleton_bone_data_set 2 1
skeleton_bone_state_get 2 1
skeleton_bone_state_set 2 1
draw_skeleton 11 1
draw_skeleton_time 11 1
draw_skeleton_collision 9 1
skeleton_animation_list 2 1
skeleton_skin_list 2 1
skeleton_slot_data 2 1
draw_enable_swf_aa 1 1
draw_set_swf_aa_level 1 1
draw_get_swf_aa_level 0 1
)";

class GraphicGroupTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Function_Free();
    InitGraphicFunctions();
  }
  void TearDown() override {
    Function_Free();
    RecordingTest::TearDown();
  }
  double Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    if (id >= 0) Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return r.real;
  }
};

TEST_F(GraphicGroupTest, RegistersEveryNameInOrder) {
  const int32_t index = drawtest::ExpectRegisteredInOrder(kGolden);
  EXPECT_EQ(index, 286);
  EXPECT_EQ(Function_Count(), index);
}

TEST_F(GraphicGroupTest, SpellingsShareOneRoutine) {
  const char* pairs[][2] = {{"draw_set_colour", "draw_set_color"},
                            {"make_colour", "make_color_rgb"},
                            {"merge_colour", "merge_color"},
                            {"draw_text_ext_transformed_colour", "draw_text_ext_transformed_color"},
                            {"draw_vertex_texture_colour", "draw_vertex_texture_color"}};
  for (auto& p : pairs) {
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_Find(p[0], &a));
    ASSERT_TRUE(Function_Find(p[1], &b));
    EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine) << p[0];
  }
}

TEST_F(GraphicGroupTest, ColourArithmetic) {
  auto R = [](double v) { return MakeReal(v); };
  EXPECT_EQ(Call("make_colour_rgb", {R(255), R(0), R(0)}), 255);
  EXPECT_EQ(Call("make_colour_rgb", {R(256), R(0), R(0)}), 256);
  EXPECT_EQ(Call("colour_get_red", {R(-1)}), -1);
  EXPECT_EQ(Call("colour_get_green", {R(65280)}), 255);
  EXPECT_EQ(Call("colour_get_blue", {R(0x123456)}), 0x12);
  EXPECT_EQ(Call("make_colour_hsv", {R(256), R(255), R(255)}), Call("make_colour_hsv", {R(0), R(255), R(255)}));
  EXPECT_EQ(Call("make_colour_hsv", {R(0), R(255), R(255)}), 255);
  EXPECT_EQ(Call("merge_colour", {R(0), R(0xFFFFFF), R(0.5)}), 128 + 128 * 256 + 128 * 65536);
}

TEST_F(GraphicGroupTest, SettingsKeepTheirRules) {
  auto R = [](double v) { return MakeReal(v); };
  const int32_t method = VertexBufferMethod;
  EXPECT_EQ(Call("display_set_windows_vertex_buffer_method", {R(5)}), 0);
  EXPECT_EQ(Call("display_get_windows_vertex_buffer_method", {}), method);
  EXPECT_EQ(Call("window_get_sizeable", {}), 0);
  Call("window_set_visible", {R(0)});
  EXPECT_EQ(Call("window_get_visible", {}), 1);
  Call("draw_set_swf_aa_level", {R(3)});
  EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1);
  Call("draw_set_swf_aa_level", {R(-2)});
  EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 0);
  Call("draw_set_colour", {R(0x1234567)});
  EXPECT_EQ(Call("draw_get_colour", {}), 0x234567);
}

TEST_F(GraphicGroupTest, OutlineFlagsReadTheirOwnWay) {
  auto R = [](double v) { return MakeReal(v); };
  // draw_triangle tests its flag as a real above 0, draw_rectangle as a bool.
  Call("draw_triangle", {R(0), R(0), R(10), R(0), R(0), R(10), R(0.3)});
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_LINESTRIP));
  Call("draw_rectangle", {R(0), R(0), R(10), R(10), R(0.3)});
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_TRIANGLELIST));
}

TEST_F(GraphicGroupTest, MissingPathIsReported) {
  drawtest::g_errors.clear();
  Call("draw_path", {MakeReal(12345), MakeReal(0), MakeReal(0), MakeReal(1)});
  EXPECT_NE(drawtest::Errors().find("Trying to drawn non-existing path."), std::string::npos);
  EXPECT_TRUE(Drawn().empty());
}

TEST(PixelBlocks, SwapAndOpaque) {
  uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Bitmap_SwapRedBlue(px, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  Bitmap_SetOpaque(px, 2, 1);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 255);
  Bitmap_SetOpaque(px, 0, 1);  // nothing for an empty block
}

}  // namespace
