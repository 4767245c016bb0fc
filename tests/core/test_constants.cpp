#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/core_host.h"

namespace {

class ConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_Console.settings;
    g_Console.settings.headless = true;
    logPath = ::testing::TempDir() + "constants_debug_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::remove(logPath.c_str());
    g_Console.settings.debugOutputFile = logPath.c_str();
    Code_Constant_Free();
    Core_InstallHost({});
  }
  void TearDown() override {
    Code_Constant_Free();
    Core_InstallHost({});
    g_Console.settings = saved;
  }
  std::string Log() const {
    std::ifstream in(logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static double RealOf(const char* name) {
    const RValue* v = Code_Constant_Find(name);
    EXPECT_NE(v, nullptr) << name;
    if (!v) return -12345;
    EXPECT_EQ(v->Kind(), KIND_REAL) << name;
    return v->real;
  }
  ConsoleSettings saved;
  std::string logPath;
};

TEST_F(ConstantsTest, BuiltinTableValuesAndOrder) {
  Code_Constant_Init();
  EXPECT_EQ(Code_Constant_Count(), 414);
  EXPECT_STREQ(Code_Constant_NameAt(0), "self");
  EXPECT_STREQ(Code_Constant_NameAt(413), "timezone_utc");
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"self", -1},
      {"noone", -4},
      {"local", -7},
      {"pi", 3.1415927410125732},
      {"pr_trianglefan", 6},
      {"c_orange", 4235519},
      {"c_silver", 12632256},
      {"bm_inv_dest_colour", 10},
      {"bm_src_alpha_sat", 11},
      {"se_equalizer", 64},
      {"vk_backspace", 8},
      {"vk_f12", 123},
      {"vk_numpad9", 105},
      {"vk_ralt", 165},
      {"gp_face1", 32769},
      {"gp_axisrv", 32788},
      {"ev_joystick1_button8", 28},
      {"ev_joystick2_button1", 36},
      {"ev_mouse_wheel_down", 61},
      {"ev_user15", 25},
      {"ev_gui", 64},
      {"dll_stdcall", 1},
      {"fa_archive", 32},
      {"cr_beam", -4},
      {"cr_size_nesw", -6},
      {"cr_size_all", -22},
      {"pt_shape_snow", 13},
      {"ps_change_motion", 2},
      {"ef_snow", 11},
      {"phy_joint_angle", 8},
      {"phy_joint_motor_speed", 7},
      {"phy_debug_render_collision_pairs", 64},
      {"audio_3d", 2},
      {"lb_disp_time_ms", 3},
      {"ugc_result_success", 1},
      {"ugc_query_RankedByTextSearch", 11},
      {"ugc_match_ControllerBindings", 11},
      {"timezone_utc", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RealOf(c.name), c.value) << c.name;
  EXPECT_EQ(Code_Constant_Find("bm_inv_dest_color"), nullptr);  // only the "colour" spelling exists
}

TEST_F(ConstantsTest, SteamSwitchLeavesOutTheDllCallTypes) {
  Code_Constant_Init(true);
  EXPECT_EQ(Code_Constant_Count(), 412);
  EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
  EXPECT_EQ(Code_Constant_Find("dll_stdcall"), nullptr);
  EXPECT_NE(Code_Constant_Find("ty_string"), nullptr);
}

TEST_F(ConstantsTest, OperatingSystemConstantsComeLast) {
  Core_InstallHost({.constants = {.registerOsConstants = [] { Code_Constant_AddReal("os_win32", 0); }}});
  Code_Constant_Init();
  ASSERT_EQ(Code_Constant_Count(), 415);
  EXPECT_STREQ(Code_Constant_NameAt(414), "os_win32");
}

TEST_F(ConstantsTest, FindIgnoresCaseLookupNameDoesNot) {
  Code_Constant_Init();
  EXPECT_EQ(RealOf("C_RED"), 255);
  RValue out = MakeUndefined();
  EXPECT_FALSE(Code_Constant_LookupName("C_RED", &out));
  EXPECT_EQ(out.Kind(), KIND_REAL);
  EXPECT_EQ(out.real, -1);
  EXPECT_TRUE(Code_Constant_LookupName("c_red", &out));
  EXPECT_EQ(out.real, 255);
  EXPECT_EQ(Code_Constant_Find("no_such_constant"), nullptr);
}

TEST_F(ConstantsTest, LaterDefinitionsHideEarlierOnes) {
  Code_Constant_AddReal("speed", 1);
  Code_Constant_AddReal("speed", 2);
  EXPECT_EQ(RealOf("speed"), 2);
  RValue out = MakeUndefined();
  EXPECT_TRUE(Code_Constant_LookupName("speed", &out));
  EXPECT_EQ(out.real, 2);
}

TEST_F(ConstantsTest, ResourceNamesComeBeforeConstants) {
  Code_Constant_Init();
  Core_InstallHost(
      {.constants = {.findResource = [](const char* name) { return std::strcmp(name, "c_red") == 0 ? 7 : -1; }}});
  RValue out = MakeUndefined();
  EXPECT_TRUE(Code_Constant_LookupName("c_red", &out));
  EXPECT_EQ(out.real, 7);
  EXPECT_TRUE(Code_Constant_LookupName("c_blue", &out));
  EXPECT_EQ(out.real, 16711680);
}

TEST_F(ConstantsTest, StringConstantsShareTheirRecord) {
  RValue s = MakeUndefined();
  RValue_SetString(&s, "hello");
  Code_Constant_Add("greeting", &s);
  EXPECT_EQ(s.str->references, 2);
  RValue out = MakeUndefined();
  ASSERT_TRUE(Code_Constant_LookupName("greeting", &out));
  EXPECT_STREQ(RValue_GetText(&out), "hello");
  EXPECT_EQ(s.str->references, 3);
  RValue_Release(&out);
  Code_Constant_Free();
  EXPECT_EQ(s.str->references, 1);
  RValue_Release(&s);
}

TEST_F(ConstantsTest, NameRulesAndDefinitions) {
  struct Case {
    const char* name;
    bool valid;
  } names[] = {{"speed", true},  {"_x2", true},  {"A_b_9", true},        {"", false},
               {"2fast", false}, {"a-b", false}, {"caf\xC3\xA9", false}, {"a b", false}};
  for (const Case& c : names) EXPECT_EQ(Code_Constant_IsValidName(c.name), c.valid) << c.name;

  EXPECT_TRUE(Code_Constant_Define("  speed  "));
  EXPECT_EQ(RealOf("speed"), 0);
  // Bytes of 128 and above are trimmed at the ends like blanks; inside the
  // name they stay and make it invalid.
  EXPECT_TRUE(Code_Constant_Define(" caf\xC3\xA9 "));
  EXPECT_NE(Code_Constant_Find("caf"), nullptr);
  EXPECT_FALSE(Code_Constant_Define(" ca\xC3\xA9t "));

  const char* options[] = {"alpha", "2fast", "omega"};
  EXPECT_FALSE(Code_Constant_Prepare(options, 3));
  EXPECT_NE(Code_Constant_Find("alpha"), nullptr);
  EXPECT_EQ(Code_Constant_Find("omega"), nullptr);  // not defined after the failure
  EXPECT_NE(Log().find("Constant name 2fast  is not valid."), std::string::npos);
  EXPECT_TRUE(Code_Constant_Prepare(nullptr, 0));
}

}  // namespace
