// The built-in groups of the device, drawing, data, networking, audio and
// physics libraries register exactly the names, argument counts and order of
// their registration lists. Each list below is written as the group's design
// gives it (not taken from the code); each test registers the group alone and
// compares the table with its list entry by entry.
#include <gtest/gtest.h>

#include "runner/core/function_table.h"
#include "runner/draw/d3d_group.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/vertex_format.h"
#include "tests/support/registration_list.h"

namespace {

using registration::ExpectFlags;
using registration::ExpectTableHolds;
using registration::Parse;

class MediaRegistrationList : public ::testing::Test {
 protected:
  void SetUp() override { Function_Free(); }
  void TearDown() override { Function_Free(); }
};

// The shader built-ins: 15 names.
TEST_F(MediaRegistrationList, ShaderFunctions) {
  const auto list = Parse(
      "shader_set 1, shader_reset 1, shader_get_uniform 2, shader_get_sampler_index 2, shader_set_uniform_i any, "
      "shader_set_uniform_i_array 2, shader_set_uniform_f any, shader_set_uniform_f_array 2, "
      "shader_set_uniform_matrix 1, shader_set_uniform_matrix_array 2, shader_is_compiled 1, "
      "shaders_are_supported 0, texture_set_stage 2, texture_get_texel_width 1, texture_get_texel_height 1");
  ASSERT_EQ(list.size(), 15u);
  InitShaderFunctions();
  ExpectTableHolds(list);
}

// The vertex-format built-ins: 9 names, flag 0.
TEST_F(MediaRegistrationList, VertexFormatFunctions) {
  const auto list = Parse(
      "vertex_format_begin 0, vertex_format_delete 1, vertex_format_end 0, vertex_format_add_position 0, "
      "vertex_format_add_position_3d 0, vertex_format_add_colour 0, vertex_format_add_normal 0, "
      "vertex_format_add_textcoord 0, vertex_format_add_custom 2");
  ASSERT_EQ(list.size(), 9u);
  InitVertexFormatFunctions();
  ExpectTableHolds(list);
  ExpectFlags({});
}

// The vertex-buffer built-ins: 22 names, flag 0.
TEST_F(MediaRegistrationList, VertexFunctions) {
  const auto list = Parse(
      "vertex_create_buffer 0, vertex_create_buffer_ext 1, vertex_delete_buffer 1, vertex_begin 2, vertex_end 1, "
      "vertex_position 3, vertex_position_3d 4, vertex_colour 3, vertex_argb 2, vertex_texcoord 3, vertex_normal 4, "
      "vertex_float1 2, vertex_float2 3, vertex_float3 4, vertex_float4 5, vertex_ubyte4 5, vertex_submit 3, "
      "vertex_freeze 1, vertex_get_number 1, vertex_get_buffer_size 1, vertex_create_buffer_from_buffer 2, "
      "vertex_create_buffer_from_buffer_ext 4");
  ASSERT_EQ(list.size(), 22u);
  InitVertexFunctions();
  ExpectTableHolds(list);
  ExpectFlags({});
}

// The 3D group: 95 names; every entry up to d3d_model_floor flagged.
TEST_F(MediaRegistrationList, D3DFunctions) {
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
  ASSERT_EQ(list.size(), 95u);
  InitD3DFunctions();
  ExpectTableHolds(list);
  std::vector<std::string> flagged = registration::Names(list);
  flagged.resize(flagged.size() - 4);  // the last four carry flag 0
  ExpectFlags(flagged);
}

}  // namespace
