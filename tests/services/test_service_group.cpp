// The engine maker's service group: its names in order, the stubs' fixed
// results and argument checks, URL opening, the GUI, virtual key,
// application surface and player built-ins, constants and variables.
#include <fstream>
#include <sstream>

#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/variables.h"
#include "runner/data/ds.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/device.h"
#include "runner/net/async_requests.h"
#include "runner/services/service_group.h"
#include "runner/services/system_queries.h"
#include "runner/input/io.h"
#include "runner/shell/startup.h"
#include "tests/services/services_fixture.h"

namespace {

const char kGolden[] =
    "iap_activate iap_status iap_acquire iap_consume iap_is_purchased iap_enumerate_products iap_restore_all "
    "iap_product_details iap_purchase_details iap_store_status iap_event_queue iap_product_status "
    "iap_is_downloaded iap_product_files iap_files_purchased "
    "Vexo_AddVirtualKey Vexo_DeleteVirtualKey Vexo_ShowVirtualKey Vexo_HideVirtualKey virtual_key_add "
    "virtual_key_delete virtual_key_show virtual_key_hide achievement_login Vexo_LoginAchievements "
    "achievement_logout Vexo_LogoutAchievements achievement_available Vexo_AchievementsAvailable achievement_post "
    "Vexo_PostAchievement achievement_increment achievement_post_score Vexo_PostScore achievement_event "
    "achievement_reset achievement_show_achievements achievement_show_leaderboards achievement_load_friends "
    "achievement_load_progress achievement_get_challenges achievement_show achievement_load_leaderboard "
    "achievement_get_pic achievement_get_info achievement_send_challenge achievement_show_challenge_notifications "
    "achievement_login_status Vexo_OF_IsOnline cloud_file_save cloud_string_save cloud_synchronise Vexo_OpenURL "
    "Vexo_OpenURL_ext Vexo_OpenURL_full url_open url_open_ext url_open_full url_get_domain Vexo_EnableAds ads_enable "
    "ads_disable Vexo_DisableAds ads_move ads_event ads_event_preload ads_get_display_width ads_get_display_height "
    "ads_interstitial_available ads_interstitial_display ads_engagement_available ads_engagement_active "
    "ads_engagement_launch ads_setup ads_set_reward_callback playhaven_add_notification_badge "
    "playhaven_position_notification_badge playhaven_hide_notification_badge playhaven_update_notification_badge "
    "pocketchange_display_shop pocketchange_display_reward clickable_add clickable_add_ext clickable_change "
    "clickable_change_ext clickable_delete clickable_exists clickable_set_style shop_leave_rating Vexo_LeaveRating "
    "Vexo_GetTimer Vexo_GetPlatform Vexo_GetDevice Vexo_GetCPUDetails Vexo_GetConfig get_timer os_get_config "
    "os_get_info os_get_language os_get_region code_is_compiled display_get_dpi_x display_get_dpi_y "
    "display_set_gui_size display_get_gui_width display_get_gui_height display_set_gui_maximise "
    "device_mouse_x_to_gui device_mouse_y_to_gui Vexo_SelectPicture Vexo_GetPictureSprite device_ios_get_imagename "
    "device_ios_get_image achievement_map_achievement Vexo_OF_AddAchievement achievement_map_leaderboard "
    "Vexo_OF_AddLeaderboard openfeint_start Vexo_OF_StartDashboard openfeint_send_challenge Vexo_OF_SendChallenge "
    "openfeint_send_social Vexo_OF_SendSocial openfeint_send_invite Vexo_OF_SendInvite openfeint_set_url "
    "Vexo_OF_SetURL openfeint_accept_challenge Vexo_OF_AcceptChallenge openfeint_send_result "
    "Vexo_OF_SendChallengeResult Vexo_MouseCheckButton Vexo_MouseCheckButtonPressed Vexo_MouseCheckButtonReleased "
    "Vexo_MouseX Vexo_MouseY Vexo_MouseXRaw Vexo_MouseYRaw Vexo_GetTiltX Vexo_GetTiltY Vexo_GetTiltZ "
    "Vexo_IsKeypadOpen device_mouse_check_button device_mouse_check_button_pressed "
    "device_mouse_check_button_released device_mouse_x device_mouse_y device_mouse_raw_x device_mouse_raw_y "
    "device_mouse_x_to_gui device_mouse_y_to_gui device_get_tilt_x device_get_tilt_y device_get_tilt_z "
    "device_is_keypad_open facebook_init facebook_logout facebook_login facebook_status facebook_graph_request "
    "facebook_dialog facebook_user_id facebook_accesstoken facebook_launch_offerwall facebook_post_message "
    "facebook_send_invite facebook_check_permission facebook_request_read_permissions "
    "facebook_request_publish_permissions Vexo_OSPauseEvent os_is_paused window_has_focus base64_encode "
    "base64_decode md5_string_unicode md5_string_utf8 md5_file sha1_string_unicode sha1_string_utf8 sha1_file "
    "os_is_network_connected os_powersave_enable os_lock_orientation analytics_event analytics_event_ext "
    "winphone_tile_title winphone_tile_count winphone_tile_back_title winphone_tile_back_content "
    "winphone_tile_back_content_wide winphone_tile_front_image winphone_tile_front_image_small "
    "winphone_tile_front_image_wide winphone_tile_back_image winphone_tile_back_image_wide "
    "winphone_tile_background_color winphone_tile_background_colour winphone_tile_icon_image "
    "winphone_tile_small_icon_image winphone_tile_wide_content winphone_tile_cycle_images "
    "winphone_tile_small_background_image corvaneLogin corvaneSave corvaneLoad corvaneIsLoggedIn corvaneIsLoaded "
    "immersion_play_effect immersion_stop ksc_release_mode application_surface_draw_enable application_get_position "
    "application_surface_enable application_surface_is_enabled vxg_player_run vxg_player_restarted "
    "vxg_player_launch_args extension_stubfunc_real extension_stubfunc_string ps4_share_screenshot_enable "
    "ps4_share_video_enable xboxone_get_user_count xboxone_get_user xboxone_get_activating_user "
    "xboxone_user_is_active xboxone_user_is_guest xboxone_user_is_signed_in xboxone_user_is_remote "
    "xboxone_gamedisplayname_for_user xboxone_appdisplayname_for_user xboxone_user_id_for_user "
    "xboxone_agegroup_for_user xboxone_gamerscore_for_user xboxone_reputation_for_user xboxone_user_for_pad "
    "xboxone_pad_count_for_user xboxone_pad_for_user xboxone_sponsor_for_user xboxone_show_account_picker "
    "xboxone_sprite_add_from_gamerpicture xboxone_show_profile_card_for_user xboxone_set_savedata_user "
    "xboxone_get_savedata_user xboxone_get_file_error xboxone_was_terminated xboxone_is_suspending "
    "xboxone_is_constrained xboxone_suspend xboxone_show_help xboxone_check_privilege xboxone_fire_event "
    "xboxone_get_stats_for_user xboxone_stats_setup xboxone_set_rich_presence xboxone_matchmaking_create "
    "xboxone_matchmaking_find xboxone_matchmaking_start xboxone_matchmaking_stop "
    "xboxone_matchmaking_session_get_users xboxone_matchmaking_session_leave xboxone_matchmaking_send_invites "
    "xboxone_matchmaking_set_joinable_session xboxone_matchmaking_join_invite xboxone_chat_add_user_to_channel "
    "xboxone_chat_remove_user_from_channel xboxone_chat_set_muted xboxone_set_service_configuration_id "
    "xboxlive_get_user_count xboxlive_get_user xboxlive_get_activating_user xboxlive_user_is_active "
    "xboxlive_user_is_guest xboxlive_user_is_signed_in xboxlive_user_is_remote xboxlive_gamedisplayname_for_user "
    "xboxlive_appdisplayname_for_user xboxlive_user_id_for_user xboxlive_agegroup_for_user "
    "xboxlive_gamerscore_for_user xboxlive_reputation_for_user xboxlive_user_for_pad xboxlive_pad_count_for_user "
    "xboxlive_pad_for_user xboxlive_sponsor_for_user xboxlive_show_account_picker "
    "xboxlive_sprite_add_from_gamerpicture xboxlive_show_profile_card_for_user xboxlive_generate_player_session_id "
    "xboxlive_set_savedata_user xboxlive_get_savedata_user xboxlive_get_file_error uwp_was_terminated "
    "uwp_is_suspending uwp_is_constrained uwp_suspend uwp_show_help uwp_check_privilege xboxlive_fire_event "
    "xboxlive_get_stats_for_user xboxlive_stats_setup xboxlive_set_rich_presence xboxlive_matchmaking_create "
    "xboxlive_matchmaking_find xboxlive_matchmaking_start xboxlive_matchmaking_stop "
    "xboxlive_matchmaking_session_get_users xboxlive_matchmaking_session_leave xboxlive_matchmaking_send_invites "
    "xboxlive_matchmaking_set_joinable_session xboxlive_matchmaking_join_invite xboxlive_chat_add_user_to_channel "
    "xboxlive_chat_remove_user_from_channel xboxlive_chat_set_muted xboxlive_set_service_configuration_id "
    "psn_get_leaderboard_score_range psn_default_user_name psn_name_for_pad psn_unlock_trophy psn_init_np_libs "
    "psn_exit_np_libs psn_get_leaderboard_score psn_post_leaderboard_score psn_check_np_availability "
    "psn_tick_error_dialog psn_get_friends_scores psn_name_for_user psn_default_user psn_user_for_pad "
    "matchmaking_reset_create_params matchmaking_add_create_param matchmaking_session_create "
    "matchmaking_session_get_users matchmaking_session_get_owner matchmaking_session_set_closed "
    "matchmaking_session_set_open matchmaking_reset_find_params matchmaking_add_find_param matchmaking_session_find "
    "matchmaking_session_join matchmaking_session_leave matchmaking_session_update matchmaking_start "
    "matchmaking_stop matchmaking_send_invites matchmaking_tick_invites matchmaking_join_invite "
    "psn_np_commerce_dialog_open psn_np_commerce_dialog_tick psn_set_content_restriction psn_load_modules "
    "psn_content_restriction_add psn_net_check psn_setup_trophies psn_tick psn_init_trophy psn_np_status";

class ServiceGroup : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Function_Free();
    InitVexoFunctions();
    Services_SetUrlLauncher(Launch);
    g_launched.clear();
    g_launchResult = true;
  }
  void TearDown() override {
    Services_SetUrlLauncher(nullptr);
    ServicesTest::TearDown();
  }
  static bool Launch(const std::string& address) {
    g_launched.push_back(address);
    return g_launchResult;
  }
  // The error text reported by the last call, empty when none.
  static std::string ErrorOf(const char* builtin, std::vector<RValue> args, double* result = nullptr) {
    Error_ClearAborting();
    g_ErrorState.reported = false;
    Call c(builtin, std::move(args));
    if (result) *result = c.IsUndefined() ? -12345 : c.Real();
    return g_ErrorState.reported ? Error_LastText() : std::string();
  }
  static inline std::vector<std::string> g_launched;
  static inline bool g_launchResult = true;
};

TEST_F(ServiceGroup, NamesInRegistrationOrder) {
  std::vector<std::string> expected;
  std::istringstream in(kGolden);
  for (std::string name; in >> name;) expected.push_back(name);
  std::vector<std::string> names;
  for (int32_t k = 0; k < Function_Count(); ++k) names.push_back(Function_Entry(k)->name);
  EXPECT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < names.size() && i < expected.size(); ++i) {
    ASSERT_EQ(names[i], expected[i]) << "at " << i;
  }

  // A name registered twice keeps its first registration for lookups.
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("device_mouse_x_to_gui", &id));
  EXPECT_EQ(Function_Entry(id)->argCount, 0);
  ASSERT_TRUE(Function_Find("Vexo_DisableAds", &id));
  EXPECT_EQ(Function_Entry(id)->argCount, 0);
  ASSERT_TRUE(Function_Find("ads_disable", &id));
  EXPECT_EQ(Function_Entry(id)->argCount, 1);
  for (const char* flagged : {"cloud_file_save", "ksc_release_mode", "application_surface_is_enabled", "psn_tick"}) {
    ASSERT_TRUE(Function_Find(flagged, &id));
    EXPECT_EQ(Function_Entry(id)->flag, 1) << flagged;
  }
  ASSERT_TRUE(Function_Find("url_open", &id));
  EXPECT_EQ(Function_Entry(id)->flag, 0);
}

TEST_F(ServiceGroup, StubsGiveTheirFixedResults) {
  const struct {
    const char* name;
    std::vector<double> args;
    double result;  // -12345: left undefined
  } cases[] = {
      {"achievement_available", {}, 0},   {"ads_get_display_width", {0}, 0}, {"ads_disable", {4}, -12345},
      {"Vexo_GetDevice", {}, -1},          {"code_is_compiled", {}, 1},        {"device_get_tilt_x", {}, 0},
      {"device_ios_get_image", {}, -1},    {"xboxone_fire_event", {1, 2, 3}, -1}, {"psn_tick", {}, -1},
      {"immersion_stop", {}, -12345},      {"facebook_init", {}, 0},           {"extension_stubfunc_real", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(N(a));
    double result = 0;
    EXPECT_EQ(ErrorOf(c.name, args, &result), "") << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  double posted = -1;
  EXPECT_EQ(ErrorOf("achievement_post", {S("first_blood"), N(50)}, &posted), "");
  EXPECT_EQ(posted, 0);
  Call status("facebook_status");
  EXPECT_EQ(status.Text(), "IDLE");
  Call corvane("corvaneLoad", {S("x")});
  EXPECT_EQ(corvane.Text(), "<not a string>");  // a string with no text
}

TEST_F(ServiceGroup, ArgumentChecksReport) {
  const struct {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {"achievement_login", {N(1)}, "Illegal argument count"},
      {"achievement_post", {N(1), N(50)}, "Illegal argument type"},
      {"ads_disable", {N(5)}, "Illegal advertising slot number"},
      {"ads_move", {N(0), N(0), N(-1)}, "Illegal advertising slot number"},
      {"Vexo_EnableAds", {N(0), N(0), N(0), N(0), S("x")}, "Illegal argument type"},
      {"winphone_tile_cycle_images", {S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("9"), S("10")},
       "Illegal argument count"},
      {"cloud_string_save", {N(1), N(2)}, "Illegal argument type"},
      {"analytics_event_ext", {S("ev"), N(1), N(2)}, "malformed analytics parameter must be string, number pair"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(c.name, c.args).find(c.error), std::string::npos) << c.name;
  }
  EXPECT_EQ(ErrorOf("analytics_event_ext", {S("ev"), S("score"), N(2)}), "");
}

TEST_F(ServiceGroup, CloudSavesAnswerWithTheNextRequestId) {
  const double next = Async_NextId();
  Call save("cloud_string_save", {S("data"), S("description")});
  EXPECT_EQ(save.Real(), next);
  EXPECT_EQ(Async_NextId(), next);  // read, not taken
  Call missing("cloud_file_save", {S("nowhere.sav"), S("d")});
  EXPECT_EQ(missing.Real(), 0);
  std::ofstream(area.root / "save" / "slot.sav") << "progress";
  Call file("cloud_file_save", {S("slot.sav"), S("d")});
  EXPECT_EQ(file.Real(), next);
}

TEST_F(ServiceGroup, UrlOpeningHandsOnlyWebAddressesToTheBrowser) {
  EXPECT_EQ(OS_NormaliseUrl("x:\\\\b//c///d"), "x://b/c/d");
  EXPECT_EQ(OS_NormaliseUrl("//server/x"), "/server/x");

  Call web("url_open", {S("https:\\\\example.org//a///b")});
  EXPECT_EQ(web.Real(), 0);
  Call full("url_open_full", {S("http://example.org/"), S("_blank"), S("")});
  EXPECT_EQ(full.Real(), 0);
  EXPECT_EQ(g_launched, (std::vector<std::string>{"https://example.org/a/b", "http://example.org/"}));

  std::ofstream(area.root / "save" / "page.html") << "<p>sent by a peer</p>";
  const struct {
    const char* url;
    double result;
    const char* error;
  } refused[] = {
      {"page.html", 0, "file URI protocol not support."},
      {"C:page.html", 0, "Protocol missing from URL."},  // a drive letter: a file name
      {"missing.html", 0, "Protocol missing from URL."},
      {"FILE:/etc/passwd", 0, "file URI protocol not support."},
      {"mailto:someone@example.org", 1, "Could not launch openUrl"},
      {"javascript:alert(1)", 1, "Could not launch openUrl"},
  };
  for (const auto& r : refused) {
    double result = -1;
    EXPECT_NE(ErrorOf("url_open", {S(r.url)}, &result).find(r.error), std::string::npos) << r.url;
    EXPECT_EQ(result, r.result) << r.url;
  }
  EXPECT_EQ(g_launched.size(), 2u);
  // A desktop without a browser launcher: the script sees 1, and no error
  // form interrupts the game.
  g_launchResult = false;
  double failed = 0;
  EXPECT_EQ(ErrorOf("url_open", {S("https://example.org")}, &failed), "");
  EXPECT_EQ(failed, 1);
  EXPECT_NE(ErrorOf("url_open", {N(3)}).find("Illegal argument type"), std::string::npos);
}

TEST_F(ServiceGroup, UrlOpenWithoutTheDesktopLauncherReturnsOne) {
  // The real launcher on a PATH that holds no xdg-open.
  Services_SetUrlLauncher(nullptr);
  const char* saved = std::getenv("PATH");
  const std::string path = saved ? saved : "";
  setenv("PATH", (area.root / "save").c_str(), 1);
  double result = -1;
  const std::string error = ErrorOf("url_open", {S("https://example.org/help")}, &result);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(result, 1);
}

TEST_F(ServiceGroup, VirtualKeys) {
  IO_Init({});
  for (int i = 1; i <= 5; ++i) {
    Call add("virtual_key_add", {N(10.9), N(20), N(30), N(40), N(65)});
    EXPECT_EQ(add.Real(), i);
  }
  const IOVirtualButton* first = IO_VirtualButton(0);
  EXPECT_EQ(first->x1, 10);
  EXPECT_EQ(first->x2, 40);
  EXPECT_EQ(first->y2, 60);
  EXPECT_EQ(first->key, 65);
  EXPECT_EQ(first->flags, 1);
  Call show("virtual_key_show", {N(1)});
  EXPECT_EQ(first->flags, 3);
  Call hide("virtual_key_hide", {N(1)});
  EXPECT_EQ(first->flags, 1);
  Call del("virtual_key_delete", {N(3)});
  Call again("virtual_key_add", {N(0), N(0), N(1), N(1), N(66)});
  EXPECT_EQ(again.Real(), 3);

  EXPECT_NE(ErrorOf("virtual_key_show", {N(0)}).find("Illegal virtual key handle"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_show", {N(129)}).find("Illegal virtual key handle"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_add", {N(0), N(0), N(1), N(1)}).find("Illegal argument count"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_add", {N(0), S("0"), N(1), N(1), N(1)}).find("Illegal argument type"),
            std::string::npos);
  IO_End();
  IO_Reset();
}

TEST_F(ServiceGroup, MouseDevicesAndGuiSize) {
  IO_Reset();
  IO_Init({});
  IO_Update();  // the first update adopts the frame copy as the message copy
  IO_OnMouseMove(101, 50);
  IO_OnMouseButtonDown(2, 101, 50);
  IO_Update();
  Call held("device_mouse_check_button", {N(0), N(-1)});
  EXPECT_EQ(held.Real(), 1);
  Call none("device_mouse_check_button", {N(0), N(0)});
  EXPECT_EQ(none.Real(), 0);
  Call right("device_mouse_check_button_pressed", {N(0), N(2)});
  EXPECT_EQ(right.Real(), 1);
  Call other("device_mouse_check_button", {N(0), N(4)});
  EXPECT_EQ(other.Real(), 0);
  for (double device : {10.0, -1.0}) {
    Call raw("device_mouse_raw_x", {N(device)});
    EXPECT_EQ(raw.Real(), 0);
    Call gui("device_mouse_x_to_gui", {N(device)});
    EXPECT_TRUE(gui.IsUndefined());
  }
  Call raw("device_mouse_raw_x", {N(0)});
  EXPECT_EQ(raw.Real(), 101);

  // No window: the client size is the one the device layer keeps.
  g_GfxProcess.clientWidth = 202;
  g_GfxProcess.clientHeight = 100;
  g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
  Call plain("device_mouse_x_to_gui", {N(0)});
  EXPECT_EQ(plain.Real(), 101);  // no GUI size: the raw position
  Call width("display_get_gui_width");
  EXPECT_EQ(width.Real(), 202);
  Call set("display_set_gui_size", {N(101), N(100)});
  EXPECT_EQ(set.Real(), 0);
  EXPECT_EQ(g_DrawProcess.guiOffsetX, 2147483648.0f);
  Call half("device_mouse_x_to_gui", {N(0)});
  EXPECT_EQ(half.Real(), 50);  // 101 x 0.5, rounded down
  Call maximise("display_set_gui_maximise");
  EXPECT_TRUE(g_DrawProcess.guiMaximise);
  Call back("display_get_gui_width");
  EXPECT_EQ(back.Real(), 202);
  g_GfxProcess.clientWidth = g_GfxProcess.clientHeight = 0;
  IO_End();
  IO_Reset();
}

TEST_F(ServiceGroup, ReleaseModeSurfaceAndPlayer) {
  Call off("ksc_release_mode", {N(1)});
  EXPECT_FALSE(Runner_ArgumentChecking());
  Call on("ksc_release_mode", {N(0)});
  EXPECT_TRUE(Runner_ArgumentChecking());

  g_DrawGame.appSurface.enabled = true;
  g_DrawGame.appSurface.width = 320;
  g_DrawGame.appSurface.height = 200;
  Call disable("application_surface_enable", {N(0)});
  EXPECT_FALSE(g_DrawGame.appSurface.enabled);
  EXPECT_EQ(g_DrawGame.appSurface.restoreWidth, 320);
  EXPECT_EQ(g_DrawGame.appSurface.restoreHeight, 200);
  Call is("application_surface_is_enabled");
  EXPECT_EQ(is.Real(), 0);
  Call enable("application_surface_enable", {N(1)});
  EXPECT_TRUE(g_DrawGame.appSurface.enabled);
  g_DrawGame.appSurface = ApplicationSurfaceState{};

  Call restarted("vxg_player_restarted");
  EXPECT_EQ(restarted.Real(), 0);
  Call args("vxg_player_launch_args");
  EXPECT_EQ(args.Text(), "<not a string>");

  // The launch is a request the main loop acts on after the frame (it ends
  // this game); the next run gets the game found in the game's folder and
  // returns to the first game.
  const RunnerOptions saved = g_Options;
  g_Options.gamePath = "/games/first.win";
  std::ofstream(area.root / "game" / "next.win") << "FORM";
  Call run("vxg_player_run", {S("next.win"), S("slot1")});
  EXPECT_TRUE(run.IsUndefined());
  EXPECT_TRUE(Runner_GameRequested());
  ASSERT_TRUE(Runner_PrepareRestart());
  EXPECT_FALSE(Runner_GameRequested());
  EXPECT_EQ(Runner_CommandLine(),
            (std::vector<std::string>{"-game", GamePath("next.win"), "-exit", "/games/first.win"}));
  EXPECT_EQ(SavePrePend_Cached(), SavePath("slot1"));
  SavePrePend_Set(std::string());
  Runner_SetCommandLine({});
  g_Options = saved;
}

TEST_F(ServiceGroup, SystemQueriesWithoutADisplay) {
  Call info("os_get_info");
  CDS_Map* map = DsGetMap(static_cast<int32_t>(info.Real()));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 0);  // no graphics adapter was listed
  Ds_DestroyAll();
  Call dpi("display_get_dpi_x");
  EXPECT_EQ(dpi.Real(), 96);
  Call domain("url_get_domain", {N(0)});
  EXPECT_EQ(domain.Text(), "localhost");
  Call compiled("code_is_compiled");
  EXPECT_EQ(compiled.Real(), 1);
}

TEST_F(ServiceGroup, ConstantsAndVariables) {
  Code_Constant_Free();
  InitVexoConstants();
  const struct {
    const char* name;
    double value;
  } constants[] = {{"os_windows", 0}, {"os_linux", 6},         {"os_llvm_winphone", 65543}, {"device_emulator", 256},
                   {"browser_not_a_browser", -1}, {"asset_timeline", 8}, {"ds_type_priority", 6},
                   {"fb_login_forcing_safari", 5}};
  for (const auto& c : constants) {
    const RValue* v = Code_Constant_Find(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->real, c.value) << c.name;
  }
  Code_Constant_Free();

  Variable_BuiltIn_Free();
  InitVexoVariables();
  const char* names[] = {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"};
  for (const char* name : names) ASSERT_GE(Variable_BuiltIn_Find(name), 0) << name;
  auto read = [](const char* name) {
    const RBuiltinVar* entry = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(name));
    EXPECT_EQ(entry->set, nullptr) << name;  // read-only
    RValue v = MakeUndefined();
    EXPECT_TRUE(entry->get(nullptr, 0, &v));
    return v.real;
  };
  EXPECT_EQ(read("os_type"), 0);
  EXPECT_EQ(read("os_browser"), -1);
  EXPECT_GT(read("os_version"), 65536);  // a kernel release of at least 1.x
  EXPECT_GT(read("browser_width"), 0);
  Variable_BuiltIn_Free();
}

TEST_F(ServiceGroup, LanguageFromTheLocale) {
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  const struct {
    const char* locale;
    const char* language;
    const char* region;
  } cases[] = {{"da_DK.UTF-8", "da", "DK"}, {"C", "--", ""}, {"km_KH.UTF-8", "--", "KH"}, {"de_AT@euro", "de", "AT"}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(OS_GetLanguage(), c.language) << c.locale;
    EXPECT_EQ(OS_GetRegion(), c.region) << c.locale;
  }
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace
