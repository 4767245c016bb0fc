// The built-in groups of the device, drawing, data, networking, audio and
// physics libraries register exactly the names, argument counts and order of
// their registration lists. Each list below is written as the group's design
// gives it (not taken from the code); each test registers the group alone and
// compares the table with its list entry by entry.
#include <gtest/gtest.h>

#include "runner/core/function_table.h"
#include "runner/gfx/shader.h"
#include "tests/support/registration_list.h"

namespace {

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

}  // namespace
