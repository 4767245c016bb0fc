// The engine maker's service group: the stubs' fixed results and argument
// checks, URL opening, the GUI, virtual key, application surface and player
// built-ins, constants and variables.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
#include "runner/app/lifecycle.h"
#include "runner/shell/run_state.h"
#include "tests/services/services_fixture.h"

namespace {

// Adds the service group's functions and a recording URL launcher to ServicesTest. Tests call
// built-ins by name through CallResult, or through ErrorOf when the reported error matters too.
class ServiceGroup : public ServicesTest {
 protected:
  // The base class sets up first. The function table is then emptied and refilled by
  // InitVexoFunctions, so that lookups and the registration test see this group's entries.
  void SetUp() override {
    ServicesTest::SetUp();
    Function_Free();
    InitVexoFunctions();
    Services_SetUrlLauncher(Launch);
    // The launcher's record and result are static and outlive a test, so both go back to their
    // starting values here.
    g_launched.clear();
    g_launchResult = true;
  }
  void TearDown() override {
    // A null launcher selects the real one again, so the stub doesn't stay installed after the
    // test.
    Services_SetUrlLauncher(nullptr);
    ServicesTest::TearDown();
  }
  // Takes the place of the desktop's browser start: it notes the address it was given and answers
  // with whatever result the test has chosen.
  static bool Launch(const std::string& address) {
    g_launched.push_back(address);
    return g_launchResult;
  }
  // The error text reported by the last call, empty when none.
  static std::string ErrorOf(const char* builtin, std::vector<RValue> args, double* result = nullptr) {
    // Both marks must be cleared before the call. Otherwise an error left by an earlier call would
    // be taken for this one's, or the aborting state would still be set when the built-in runs.
    Error_ClearAborting();
    g_ErrorState.reported = false;
    CallResult c(builtin, std::move(args));
    if (result) *result = c.IsUndefined() ? -12345 : c.Real();
    // The last text is read only if this call reported something, since the text alone doesn't
    // tell which call it came from.
    return g_ErrorState.reported ? Error_LastText() : std::string();
  }
  static inline std::vector<std::string> g_launched;
  static inline bool g_launchResult = true;
};

// Stubs must answer quietly: the loop checks the value and also that no error was reported.
TEST_F(ServiceGroup, StubsGiveTheirFixedResults) {
  const struct {
    const char* name;
    // Plain numbers are enough here, as none of these stubs is given text; the loop turns them
    // into script values.
    std::vector<double> args;
    double result;  // -12345: left undefined
  } cases[] = {
      {"achievement_available", {}, 0},
      {"ads_get_display_width", {0}, 0},
      {"ads_disable", {4}, -12345},
      {"Vexo_GetDevice", {}, -1},
      {"code_is_compiled", {}, 1},
      {"device_get_tilt_x", {}, 0},
      {"device_ios_get_image", {}, -1},
      {"xboxone_fire_event", {1, 2, 3}, -1},
      {"psn_tick", {}, -1},
      {"immersion_stop", {}, -12345},
      {"facebook_init", {}, 0},
      {"extension_stubfunc_real", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(N(a));
    double result = 0;
    EXPECT_EQ(ErrorOf(c.name, args, &result), "") << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  // Starts at -1 so that the expected 0 can come only from the call.
  double posted = -1;
  EXPECT_EQ(ErrorOf("achievement_post", {S("first_blood"), N(50)}, &posted), "");
  EXPECT_EQ(posted, 0);
  CallResult status("facebook_status");
  EXPECT_EQ(status.Text(), "IDLE");
  CallResult corvane("corvaneLoad", {S("x")});
  EXPECT_EQ(corvane.Text(), "<not a string>");  // a string with no text
}

// A row names a call that must be refused and a part of its error text. The search is for a part
// because the report may hold more than the message itself.
TEST_F(ServiceGroup, ArgumentChecksReport) {
  const struct {
    const char* name;
    std::vector<RValue> args;
    // Limits worth knowing: ads_disable refuses slot 5 while slot 4 passes in the test above, and
    // the slot of ads_move is its third argument. winphone_tile_cycle_images is registered with
    // the count -1, so the refusal of ten texts is its own check.
    const char* error;
  } cases[] = {
      {"achievement_login", {N(1)}, "Illegal argument count"},
      {"achievement_post", {N(1), N(50)}, "Illegal argument type"},
      {"ads_disable", {N(5)}, "Illegal advertising slot number"},
      {"ads_move", {N(0), N(0), N(-1)}, "Illegal advertising slot number"},
      {"Vexo_EnableAds", {N(0), N(0), N(0), N(0), S("x")}, "Illegal argument type"},
      {"winphone_tile_cycle_images",
       {S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("9"), S("10")},
       "Illegal argument count"},
      {"cloud_string_save", {N(1), N(2)}, "Illegal argument type"},
      {"analytics_event_ext", {S("ev"), N(1), N(2)}, "malformed analytics parameter must be string, number pair"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(c.name, c.args).find(c.error), std::string::npos) << c.name;
  }
  // After the event name the arguments come in pairs of text and number. The refused row above has
  // a number where the pair's text belongs.
  EXPECT_EQ(ErrorOf("analytics_event_ext", {S("ev"), S("score"), N(2)}), "");
  // The leaderboard mapping reads its number only from a call of exactly
  // three arguments: with a fourth, a third that is no number raises nothing.
  for (const char* name : {"achievement_map_leaderboard", "Vexo_OF_AddLeaderboard"}) {
    EXPECT_EQ(ErrorOf(name, {S("a"), S("b"), MakeUndefined(), N(1)}), "") << name;
  }
}

// The expected number is read before the calls, and the saves must report that same id.
TEST_F(ServiceGroup, CloudSavesAnswerWithTheNextRequestId) {
  const double next = Async_NextId();
  CallResult save("cloud_string_save", {S("data"), S("description")});
  EXPECT_EQ(save.Real(), next);
  EXPECT_EQ(Async_NextId(), next);  // read, not taken
  // A file that can't be found gives 0 instead of a request id.
  CallResult missing("cloud_file_save", {S("nowhere.sav"), S("d")});
  EXPECT_EQ(missing.Real(), 0);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // built-in looks for the file in the save folder.
  std::ofstream(area.root / "save" / "slot.sav") << "progress";
  CallResult file("cloud_file_save", {S("slot.sav"), S("d")});
  // Still the same id: neither the string save nor the failed file save used it up.
  EXPECT_EQ(file.Real(), next);
}

TEST_F(ServiceGroup, UrlOpeningHandsOnlyWebAddressesToTheBrowser) {
  // The argument is x:\\b//c///d once the escapes are read. Backslashes become slashes, two
  // slashes stay after the colon, and later runs shrink to one.
  EXPECT_EQ(OS_NormaliseUrl("x:\\\\b//c///d"), "x://b/c/d");
  // Without a protocol in front, the leading pair shrinks as well.
  EXPECT_EQ(OS_NormaliseUrl("//server/x"), "/server/x");

  CallResult web("url_open", {S("https:\\\\example.org//a///b")});
  EXPECT_EQ(web.Real(), 0);
  CallResult full("url_open_full", {S("http://example.org/"), S("_blank"), S("")});
  EXPECT_EQ(full.Real(), 0);
  // The launcher receives the normalised address, not the text the script passed.
  EXPECT_EQ(g_launched, (std::vector<std::string>{"https://example.org/a/b", "http://example.org/"}));

  // The file must exist for the first refused row: page.html is found in the save folder and
  // refused as a file, while missing.html is not found and counts as an address without a
  // protocol.
  std::ofstream(area.root / "save" / "page.html") << "<p>sent by a peer</p>";
  // Two kinds of refusal differ in their result. Files and addresses without a protocol give 0,
  // whereas a protocol other than the web ones gives 1 with a launch error.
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
    // Starts at -1, a value no row expects, so a result that was never written would show up.
    double result = -1;
    EXPECT_NE(ErrorOf("url_open", {S(r.url)}, &result).find(r.error), std::string::npos) << r.url;
    EXPECT_EQ(result, r.result) << r.url;
  }
  // Still the two addresses from above: none of the refused rows reached the launcher.
  EXPECT_EQ(g_launched.size(), 2u);
  // A desktop without a browser launcher: the script sees 1, and no error
  // form interrupts the game.
  g_launchResult = false;
  // Starts at 0, the value for success, so the 1 below must come from the failed launch.
  double failed = 0;
  EXPECT_EQ(ErrorOf("url_open", {S("https://example.org")}, &failed), "");
  EXPECT_EQ(failed, 1);
  EXPECT_NE(ErrorOf("url_open", {N(3)}).find("Illegal argument type"), std::string::npos);
}

TEST_F(ServiceGroup, UrlOpenWithoutTheDesktopLauncherReturnsOne) {
  // The real launcher on a PATH that holds no xdg-open.
  Services_SetUrlLauncher(nullptr);
  const char* saved = std::getenv("PATH");
  // The text is copied because setenv may change or free what the pointer from getenv refers to.
  const std::string path = saved ? saved : "";
  // The test's own save folder becomes the whole search path, so the result doesn't depend on what
  // is installed on the machine.
  setenv("PATH", (area.root / "save").c_str(), 1);
  double result = -1;
  const std::string error = ErrorOf("url_open", {S("https://example.org/help")}, &result);
  // The path is put back before the checks, so a failed expectation can't leave the changed one
  // behind.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(result, 1);
}

// Handles given to scripts count from 1, while IO_VirtualButton counts from 0, so handle 1 is
// button 0.
TEST_F(ServiceGroup, VirtualKeys) {
  IO_Init({});
  for (int i = 1; i <= 5; ++i) {
    // The arguments are left, top, width, height and key code. The left edge 10.9 is cut to 10,
    // which puts the right edge at 10 + 30 = 40 and the bottom at 20 + 40 = 60.
    CallResult add("virtual_key_add", {N(10.9), N(20), N(30), N(40), N(65)});
    EXPECT_EQ(add.Real(), i);
  }
  const IOVirtualButton* first = IO_VirtualButton(0);
  EXPECT_EQ(first->x1, 10);
  EXPECT_EQ(first->x2, 40);
  EXPECT_EQ(first->y2, 60);
  EXPECT_EQ(first->key, 65);
  EXPECT_EQ(first->flags, 1);
  CallResult show("virtual_key_show", {N(1)});
  // Showing adds the value 2 to the flags, 1 + 2 = 3, and hiding takes it away again. The 1 stays
  // set in both cases.
  EXPECT_EQ(first->flags, 3);
  CallResult hide("virtual_key_hide", {N(1)});
  EXPECT_EQ(first->flags, 1);
  CallResult del("virtual_key_delete", {N(3)});
  CallResult again("virtual_key_add", {N(0), N(0), N(1), N(1), N(66)});
  // A new key takes the slot freed by the deletion, so the answer is 3 and not 6. A script that
  // keeps a deleted handle may therefore be holding another key's.
  EXPECT_EQ(again.Real(), 3);

  // Zero lies below the first handle and 129 above the accepted range; both are reported instead
  // of being used as an index.
  EXPECT_NE(ErrorOf("virtual_key_show", {N(0)}).find("Illegal virtual key handle"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_show", {N(129)}).find("Illegal virtual key handle"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_add", {N(0), N(0), N(1), N(1)}).find("Illegal argument count"), std::string::npos);
  EXPECT_NE(ErrorOf("virtual_key_add", {N(0), S("0"), N(1), N(1), N(1)}).find("Illegal argument type"),
            std::string::npos);
  // The keys live in global input state, so they are removed before another test starts.
  IO_End();
  IO_Reset();
}

TEST_F(ServiceGroup, MouseDevicesAndGuiSize) {
  // The reset comes first because the buttons and positions checked below are global and could be
  // left over from another test.
  IO_Reset();
  IO_Init({});
  IO_Update();  // the first update adopts the frame copy as the message copy
  // Moves and presses go into the message copy, and the built-ins see them after the next
  // IO_Update. Without that second update the checks below would still read the old frame.
  IO_OnMouseMove(101, 50);
  IO_OnMouseButtonDown(2, 101, 50);
  IO_Update();
  // Button -1 asks whether any button is down, and 0 whether none is. With the right button, 2,
  // held down the answers are 1 and 0.
  CallResult held("device_mouse_check_button", {N(0), N(-1)});
  EXPECT_EQ(held.Real(), 1);
  CallResult none("device_mouse_check_button", {N(0), N(0)});
  EXPECT_EQ(none.Real(), 0);
  CallResult right("device_mouse_check_button_pressed", {N(0), N(2)});
  EXPECT_EQ(right.Real(), 1);
  // Button number 4 isn't down, so the answer is a plain 0.
  CallResult other("device_mouse_check_button", {N(0), N(4)});
  EXPECT_EQ(other.Real(), 0);
  // Both device numbers are outside the range. The raw position then answers 0, whereas the GUI
  // conversion leaves its result undefined.
  for (double device : {10.0, -1.0}) {
    CallResult raw("device_mouse_raw_x", {N(device)});
    EXPECT_EQ(raw.Real(), 0);
    CallResult gui("device_mouse_x_to_gui", {N(device)});
    EXPECT_TRUE(gui.IsUndefined());
  }
  CallResult raw("device_mouse_raw_x", {N(0)});
  EXPECT_EQ(raw.Real(), 101);

  // No window: the client size is the one the device layer keeps.
  g_GfxProcess.clientWidth = 202;
  g_GfxProcess.clientHeight = 100;
  // A size of -1 means that none was set; the GUI width then follows the client width, as the next
  // two checks show.
  g_DrawProcess.guiWidth = g_DrawProcess.guiHeight = -1;
  CallResult plain("device_mouse_x_to_gui", {N(0)});
  EXPECT_EQ(plain.Real(), 101);  // no GUI size: the raw position
  CallResult width("display_get_gui_width");
  EXPECT_EQ(width.Real(), 202);
  CallResult set("display_set_gui_size", {N(101), N(100)});
  EXPECT_EQ(set.Real(), 0);
  EXPECT_EQ(g_DrawProcess.guiOffsetX, 2147483648.0f);
  CallResult half("device_mouse_x_to_gui", {N(0)});
  EXPECT_EQ(half.Real(), 50);  // 101 x 0.5, rounded down
  // Called without arguments although it is registered with two. It also drops the size set above,
  // so the GUI width is the client's 202 again.
  CallResult maximise("display_set_gui_maximise");
  EXPECT_TRUE(g_DrawProcess.guiMaximise);
  CallResult back("display_get_gui_width");
  EXPECT_EQ(back.Real(), 202);
  // The client size belongs to the global device state and would otherwise be seen by later tests.
  g_GfxProcess.clientWidth = g_GfxProcess.clientHeight = 0;
  IO_End();
  IO_Reset();
}

TEST_F(ServiceGroup, ReleaseModeSurfaceAndPlayer) {
  // The sense is reversed: 1 turns the argument checks off and 0 turns them on. The second call
  // also matters for other tests, which rely on the checks being active.
  CallResult off("ksc_release_mode", {N(1)});
  EXPECT_FALSE(Runner_ArgumentChecking());
  CallResult on("ksc_release_mode", {N(0)});
  EXPECT_TRUE(Runner_ArgumentChecking());

  // The size is set by hand, since no room is drawn here; disabling must carry it over into the
  // restore fields.
  g_DrawGame.room.appSurface.enabled = true;
  g_DrawGame.room.appSurface.width = 320;
  g_DrawGame.room.appSurface.height = 200;
  CallResult disable("application_surface_enable", {N(0)});
  EXPECT_FALSE(g_DrawGame.room.appSurface.enabled);
  EXPECT_EQ(g_DrawGame.room.appSurface.restoreWidth, 320);
  EXPECT_EQ(g_DrawGame.room.appSurface.restoreHeight, 200);
  CallResult is("application_surface_is_enabled");
  EXPECT_EQ(is.Real(), 0);
  CallResult enable("application_surface_enable", {N(1)});
  EXPECT_TRUE(g_DrawGame.room.appSurface.enabled);
  // Returns the surface to its default state, so the 320 by 200 size doesn't reach other tests.
  g_DrawGame.room.appSurface = ApplicationSurfaceState{};

  CallResult restarted("vxg_player_restarted");
  EXPECT_EQ(restarted.Real(), 0);
  CallResult args("vxg_player_launch_args");
  // A start without launch arguments gives a string with no text.
  EXPECT_EQ(args.Text(), "<not a string>");

  // The launch is a request the main loop acts on after the frame (it ends
  // this game); the next run gets the game found in the game's folder and
  // returns to the first game.
  const RunnerOptions saved = g_Options;
  // This is the game to return to; it comes out as the value after "-exit" in the command line
  // below.
  g_Options.gamePath = "/games/first.win";
  // The file has to exist in the game folder, because that is where the name passed to
  // vxg_player_run is looked up.
  std::ofstream(area.root / "game" / "next.win") << "FORM";
  CallResult run("vxg_player_run", {S("next.win"), S("slot1")});
  EXPECT_TRUE(run.IsUndefined());
  EXPECT_TRUE(Runner_GameRequested());
  // Turns the waiting request into a command line and a save prefix. It also uses the request up,
  // which is why Runner_GameRequested is false afterwards.
  ASSERT_TRUE(Runner_PrepareRestart());
  EXPECT_FALSE(Runner_GameRequested());
  EXPECT_EQ(Runner_CommandLine(),
            (std::vector<std::string>{"-game", GamePath("next.win"), "-exit", "/games/first.win"}));
  // The second argument of vxg_player_run names the save folder for the next game: "slot1" becomes
  // that folder below the save path.
  EXPECT_EQ(SavePrePend_Cached(), SavePath("slot1"));
  // The prefix, command line and options are global, and later tests that write to the save folder
  // would be affected by a prefix left set.
  SavePrePend_Set(std::string());
  Runner_SetCommandLine({});
  g_Options = saved;
}

TEST_F(ServiceGroup, SystemQueriesWithoutADisplay) {
  CallResult info("os_get_info");
  // The built-in returns a map handle as a number, which must be turned back into an integer
  // before the lookup.
  CDS_Map* map = DsGetMap(static_cast<int32_t>(info.Real()));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 0);  // no graphics adapter was listed
  // The script would own this map; here the test removes it, and `map` must not be used after this
  // line.
  Ds_DestroyAll();
  CallResult dpi("display_get_dpi_x");
  // With no display to ask, the answer is the fallback of 96.
  EXPECT_EQ(dpi.Real(), 96);
  CallResult domain("url_get_domain", {N(0)});
  // The argument is a number here and still the call answers, since the domain doesn't depend on
  // it.
  EXPECT_EQ(domain.Text(), "localhost");
  CallResult compiled("code_is_compiled");
  EXPECT_EQ(compiled.Real(), 1);
}

// The group's registration, family by family as the service group's list
// gives it, each name with its argument count (and flag 1 where marked): the
// entries from the first virtual key to the last console name are exactly
// these, in this order. device_mouse_x_to_gui and _y_to_gui come twice,
// first with no arguments among the display queries: a lookup by name finds
// that one, and a call with the device still fits.
TEST_F(ServiceGroup, RegistrationFollowsTheFamilyList) {
  // Entries are separated by commas and hold a name, an argument count and, where needed, the word
  // "flag". The count -1 stands for a varying number of arguments: analytics_event_ext is called
  // with three in a test above.
  const char* const kFamilies = R"(
    Vexo_AddVirtualKey 5, Vexo_DeleteVirtualKey 1, Vexo_ShowVirtualKey 1, Vexo_HideVirtualKey 1,
    virtual_key_add 5, virtual_key_delete 1, virtual_key_show 1, virtual_key_hide 1,
    achievement_login 0, Vexo_LoginAchievements 0, achievement_logout 0, Vexo_LogoutAchievements 0,
    achievement_available 0, Vexo_AchievementsAvailable 0, achievement_post 2, Vexo_PostAchievement 2,
    achievement_increment 2, achievement_post_score 2, Vexo_PostScore 2, achievement_event 1,
    achievement_reset 0, achievement_show_achievements 0, achievement_show_leaderboards 0,
    achievement_load_friends 0, achievement_load_progress 0, achievement_get_challenges 0, achievement_show 2,
    achievement_load_leaderboard 4, achievement_get_pic 1, achievement_get_info 1, achievement_send_challenge 5,
    achievement_show_challenge_notifications 3, achievement_login_status 0, Vexo_OF_IsOnline 0,
    cloud_file_save 2 flag, cloud_string_save 2 flag, cloud_synchronise 0 flag,
    Vexo_OpenURL 1, Vexo_OpenURL_ext 2, Vexo_OpenURL_full 3, url_open 1, url_open_ext 2, url_open_full 3,
    url_get_domain 1,
    Vexo_EnableAds 5, ads_enable 3, ads_disable 1, Vexo_DisableAds 0, ads_move 3, ads_event 1,
    ads_event_preload 1, ads_get_display_width 1, ads_get_display_height 1, ads_interstitial_available 0,
    ads_interstitial_display 0, ads_engagement_available 1, ads_engagement_active 1, ads_engagement_launch 1,
    ads_setup 2, ads_set_reward_callback 1, playhaven_add_notification_badge 5,
    playhaven_position_notification_badge 4, playhaven_hide_notification_badge 0,
    playhaven_update_notification_badge 0, pocketchange_display_shop 0, pocketchange_display_reward 0,
    clickable_add 6, clickable_add_ext 8, clickable_change 4, clickable_change_ext 5, clickable_delete 1,
    clickable_exists 1, clickable_set_style 2, shop_leave_rating 4, Vexo_LeaveRating 4,
    Vexo_GetTimer 0, Vexo_GetPlatform 0, Vexo_GetDevice 0, Vexo_GetCPUDetails 0, Vexo_GetConfig 0, get_timer 0,
    os_get_config 0, os_get_info 0, os_get_language 0, os_get_region 0, code_is_compiled 0, display_get_dpi_x 0,
    display_get_dpi_y 0, display_set_gui_size 2, display_get_gui_width 0, display_get_gui_height 0,
    display_set_gui_maximise 2, device_mouse_x_to_gui 0, device_mouse_y_to_gui 0,
    Vexo_SelectPicture 0, Vexo_GetPictureSprite 0, device_ios_get_imagename 0, device_ios_get_image 0,
    achievement_map_achievement 2, Vexo_OF_AddAchievement 2, achievement_map_leaderboard 3,
    Vexo_OF_AddLeaderboard 3, openfeint_start 0, Vexo_OF_StartDashboard 0, openfeint_send_challenge 3,
    Vexo_OF_SendChallenge 3, openfeint_send_social 3, Vexo_OF_SendSocial 3, openfeint_send_invite 1,
    Vexo_OF_SendInvite 1, openfeint_set_url 1, Vexo_OF_SetURL 1, openfeint_accept_challenge 0,
    Vexo_OF_AcceptChallenge 0, openfeint_send_result 2, Vexo_OF_SendChallengeResult 2,
    Vexo_MouseCheckButton 2, Vexo_MouseCheckButtonPressed 2, Vexo_MouseCheckButtonReleased 2, Vexo_MouseX 1,
    Vexo_MouseY 1, Vexo_MouseXRaw 1, Vexo_MouseYRaw 1, Vexo_GetTiltX 0, Vexo_GetTiltY 0, Vexo_GetTiltZ 0,
    Vexo_IsKeypadOpen 0, device_mouse_check_button 2, device_mouse_check_button_pressed 2,
    device_mouse_check_button_released 2, device_mouse_x 1, device_mouse_y 1, device_mouse_raw_x 1,
    device_mouse_raw_y 1, device_mouse_x_to_gui 1, device_mouse_y_to_gui 1, device_get_tilt_x 0,
    device_get_tilt_y 0, device_get_tilt_z 0, device_is_keypad_open 0,
    facebook_init 0, facebook_logout 0, facebook_login 2, facebook_status 0, facebook_graph_request 4,
    facebook_dialog 3, facebook_user_id 0, facebook_accesstoken 0, facebook_launch_offerwall 1,
    facebook_post_message 7, facebook_send_invite 5, facebook_check_permission 1,
    facebook_request_read_permissions 1, facebook_request_publish_permissions 1,
    Vexo_OSPauseEvent 0, os_is_paused 0, window_has_focus 0,
    base64_encode 1, base64_decode 1, md5_string_unicode 1, md5_string_utf8 1, md5_file 1, sha1_string_unicode 1,
    sha1_string_utf8 1, sha1_file 1, os_is_network_connected 0, os_powersave_enable 1, os_lock_orientation 1,
    analytics_event 1, analytics_event_ext -1,
    winphone_tile_title 1, winphone_tile_count 1, winphone_tile_back_title 1, winphone_tile_back_content 1,
    winphone_tile_back_content_wide 1, winphone_tile_front_image 1, winphone_tile_front_image_small 1,
    winphone_tile_front_image_wide 1, winphone_tile_back_image 1, winphone_tile_back_image_wide 1,
    winphone_tile_background_color 1, winphone_tile_background_colour 1, winphone_tile_icon_image 1,
    winphone_tile_small_icon_image 1, winphone_tile_wide_content 2, winphone_tile_cycle_images -1,
    winphone_tile_small_background_image 1,
    corvaneLogin 2, corvaneSave 2, corvaneLoad 1, corvaneIsLoggedIn 0, corvaneIsLoaded 0,
    immersion_play_effect 1, immersion_stop 0,
    ksc_release_mode 1 flag, application_surface_draw_enable 1 flag, application_get_position 0,
    application_surface_enable 1 flag, application_surface_is_enabled 0 flag,
    vxg_player_run 2, vxg_player_restarted 0, vxg_player_launch_args 0,
    extension_stubfunc_real 0, extension_stubfunc_string 0,)";
  // Every console name with flag 1, one shared routine returning -1.
  const char* const kConsoleNames =
      R"(ps4_share_screenshot_enable (1), ps4_share_video_enable (1), xboxone_get_user_count (0), xboxone_get_user (1), xboxone_get_activating_user (1), xboxone_user_is_active (1), xboxone_user_is_guest (1), xboxone_user_is_signed_in (1), xboxone_user_is_remote (1), xboxone_gamedisplayname_for_user (1), xboxone_appdisplayname_for_user (1), xboxone_user_id_for_user (1), xboxone_agegroup_for_user (1), xboxone_gamerscore_for_user (1), xboxone_reputation_for_user (1), xboxone_user_for_pad (1), xboxone_pad_count_for_user (1), xboxone_pad_for_user (2), xboxone_sponsor_for_user (2), xboxone_show_account_picker (2), xboxone_sprite_add_from_gamerpicture (4), xboxone_show_profile_card_for_user (2), xboxone_set_savedata_user (1), xboxone_get_savedata_user (0), xboxone_get_file_error (0), xboxone_was_terminated (0), xboxone_is_suspending (0), xboxone_is_constrained (0), xboxone_suspend (0), xboxone_show_help (1), xboxone_check_privilege (3), xboxone_fire_event (-1), xboxone_get_stats_for_user (-1), xboxone_stats_setup (2), xboxone_set_rich_presence (3), xboxone_matchmaking_create (4), xboxone_matchmaking_find (3), xboxone_matchmaking_start (1), xboxone_matchmaking_stop (1), xboxone_matchmaking_session_get_users (1), xboxone_matchmaking_session_leave (1), xboxone_matchmaking_send_invites (3), xboxone_matchmaking_set_joinable_session (2), xboxone_matchmaking_join_invite (4), xboxone_chat_add_user_to_channel (2), xboxone_chat_remove_user_from_channel (2), xboxone_chat_set_muted (1), xboxone_set_service_configuration_id (1), xboxlive_get_user_count (0), xboxlive_get_user (1), xboxlive_get_activating_user (1), xboxlive_user_is_active (1), xboxlive_user_is_guest (1), xboxlive_user_is_signed_in (1), xboxlive_user_is_remote (1), xboxlive_gamedisplayname_for_user (1), xboxlive_appdisplayname_for_user (1), xboxlive_user_id_for_user (1), xboxlive_agegroup_for_user (1), xboxlive_gamerscore_for_user (1), xboxlive_reputation_for_user (1), xboxlive_user_for_pad (1), xboxlive_pad_count_for_user (1), xboxlive_pad_for_user (2), xboxlive_sponsor_for_user (2), xboxlive_show_account_picker (2), xboxlive_sprite_add_from_gamerpicture (4), xboxlive_show_profile_card_for_user (2), xboxlive_generate_player_session_id (0), xboxlive_set_savedata_user (1), xboxlive_get_savedata_user (0), xboxlive_get_file_error (0), uwp_was_terminated (0), uwp_is_suspending (0), uwp_is_constrained (0), uwp_suspend (0), uwp_show_help (1), uwp_check_privilege (3), xboxlive_fire_event (-1), xboxlive_get_stats_for_user (-1), xboxlive_stats_setup (2), xboxlive_set_rich_presence (3), xboxlive_matchmaking_create (4), xboxlive_matchmaking_find (3), xboxlive_matchmaking_start (1), xboxlive_matchmaking_stop (1), xboxlive_matchmaking_session_get_users (1), xboxlive_matchmaking_session_leave (1), xboxlive_matchmaking_send_invites (3), xboxlive_matchmaking_set_joinable_session (2), xboxlive_matchmaking_join_invite (4), xboxlive_chat_add_user_to_channel (2), xboxlive_chat_remove_user_from_channel (2), xboxlive_chat_set_muted (2), xboxlive_set_service_configuration_id (1), psn_get_leaderboard_score_range (4), psn_default_user_name (0), psn_name_for_pad (1), psn_unlock_trophy (2), psn_init_np_libs (3), psn_exit_np_libs (0), psn_get_leaderboard_score (2), psn_post_leaderboard_score (3), psn_check_np_availability (2), psn_tick_error_dialog (0), psn_get_friends_scores (4), psn_name_for_user (1), psn_default_user (0), psn_user_for_pad (1), matchmaking_reset_create_params (0), matchmaking_add_create_param (2), matchmaking_session_create (2), matchmaking_session_get_users (1), matchmaking_session_get_owner (1), matchmaking_session_set_closed (1), matchmaking_session_set_open (1), matchmaking_reset_find_params (0), matchmaking_add_find_param (3), matchmaking_session_find (0), matchmaking_session_join (1), matchmaking_session_leave (1), matchmaking_session_update (1), matchmaking_start (2), matchmaking_stop (0), matchmaking_send_invites (3), matchmaking_tick_invites (0), matchmaking_join_invite (1), psn_np_commerce_dialog_open (3), psn_np_commerce_dialog_tick (0), psn_set_content_restriction (1), psn_load_modules (0), psn_content_restriction_add (2), psn_net_check (1), psn_setup_trophies (0), psn_tick (0), psn_init_trophy (1), psn_np_status (1).)";
  // Both lists are brought to one form, "name count flag", so that a single comparison covers
  // names, counts, flags and order. For example "cloud_file_save 2 flag" becomes "cloud_file_save
  // 2 1".
  std::vector<std::string> expected;
  std::istringstream families(kFamilies);
  for (std::string item; std::getline(families, item, ',');) {
    // Reading by words skips the line breaks and indentation that an entry at the start of a line
    // carries along.
    std::istringstream words(item);
    std::string name, count, flag;
    if (!(words >> name >> count)) continue;
    // This read fails for entries without the mark and leaves the text empty, which becomes flag 0
    // below.
    words >> flag;
    expected.push_back(name + " " + count + " " + (flag == "flag" ? "1" : "0"));
  }
  const std::string consoles = kConsoleNames;
  for (size_t at = 0; at < consoles.size();) {
    // Finds the bracket pair of the next entry. From "psn_tick (0)" the name is the part before
    // the blank and the count is what stands between the brackets, giving "psn_tick 0 1".
    const size_t open = consoles.find(" (", at), close = consoles.find(')', open);
    // Must come before the substrings are taken, as they are cut at positions that exist only if a
    // bracket was found.
    if (open == std::string::npos) break;
    expected.push_back(consoles.substr(at, open - at) + " " + consoles.substr(open + 2, close - open - 2) + " 1");
    // After the last entry only a full stop follows, so this step goes past the end of the text
    // and the loop stops.
    at = close + 3;  // past "), "
  }
  // Checks the parsing itself first. An entry lost while reading the lists would otherwise look
  // like a fault in the registration.
  ASSERT_EQ(expected.size(), 341u);  // 204 in the families, 137 console names

  std::vector<std::string> registered;
  // Becomes true at the first virtual key and stays so; entries registered before it are not
  // compared.
  bool inside = false;
  for (int32_t k = 0; k < Function_Count(); ++k) {
    const RFunction* f = Function_Entry(k);
    inside = inside || std::string(f->name) == "Vexo_AddVirtualKey";
    if (!inside) continue;
    registered.push_back(std::string(f->name) + " " + std::to_string(f->argCount) + " " + std::to_string(f->flag));
    // The last name is added before the loop ends, so it is part of the comparison, and functions
    // registered after it are left out.
    if (std::string(f->name) == "psn_np_status") break;
  }
  // Compares the vectors as a whole, so a missing entry, an extra one or two that changed places
  // all fail.
  EXPECT_EQ(registered, expected);

  int32_t id = -1;
  ASSERT_TRUE(Function_Find("device_mouse_x_to_gui", &id));
  // A count of 0 shows that the lookup stopped at the first of the two entries, not at the one
  // with a device argument.
  EXPECT_EQ(Function_Entry(id)->argCount, 0);
  // An entry registered with no arguments also accepts one or two. Without this rule, a call with
  // a device would be refused because of the entry that the lookup finds.
  EXPECT_TRUE(Function_ArgCountFits(*Function_Entry(id), 1));
  EXPECT_TRUE(Function_ArgCountFits(*Function_Entry(id), 2));
  CallResult none("device_mouse_x_to_gui");
  // With no device given, the routine leaves its result undefined instead of assuming device 0.
  EXPECT_TRUE(none.IsUndefined());
}

TEST_F(ServiceGroup, ConstantsAndVariables) {
  // Empties the table first, so that the constants found below were put there by
  // InitVexoConstants.
  Code_Constant_Free();
  InitVexoConstants();
  // Samples from different families of constants, one row for a name and the number a script sees.
  const struct {
    const char* name;
    double value;
  } constants[] = {{"os_windows", 0},
                   {"os_linux", 6},
                   {"os_llvm_winphone", 65543},
                   {"device_emulator", 256},
                   {"browser_not_a_browser", -1},
                   {"asset_timeline", 8},
                   {"ds_type_priority", 6},
                   {"fb_login_forcing_safari", 5}};
  for (const auto& c : constants) {
    const RValue* v = Code_Constant_Find(c.name);
    // Stops the test when a name is missing, since the next line reads through the pointer.
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->real, c.value) << c.name;
  }
  // The entries found above belong to this table, so it is freed after the last of them has been
  // read.
  Code_Constant_Free();

  // Uses the same pattern as the constants: clear, register, check, clear again.
  Variable_BuiltIn_Free();
  InitVexoVariables();
  const char* names[] = {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"};
  // A negative result means the name is unknown. The check must stop the test, because the lambda
  // below uses the index without looking at it.
  for (const char* name : names) ASSERT_GE(Variable_BuiltIn_Find(name), 0) << name;
  // Reads a variable through its getter, with no instance and index 0, as these values belong to
  // the whole game. It also checks on the way that there is no setter.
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
  // The exact width depends on the machine, so the test asks just for a positive number.
  EXPECT_GT(read("browser_width"), 0);
  Variable_BuiltIn_Free();
}

TEST_F(ServiceGroup, LanguageFromTheLocale) {
  const char* saved = std::getenv("LC_ALL");
  // The value is copied before the loop, because setenv may invalidate the pointer returned by
  // getenv.
  const std::string keep = saved ? saved : "";
  const struct {
    const char* locale;
    const char* language;
    const char* region;
  } cases[] = {{"da_DK.UTF-8", "da", "DK"}, {"C", "--", ""}, {"km_KH.UTF-8", "--", "KH"}, {"de_AT@euro", "de", "AT"}};
  for (const auto& c : cases) {
    // LC_ALL takes precedence over the other locale variables, so the rest of the environment
    // doesn't influence the result.
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(OS_GetLanguage(), c.language) << c.locale;
    EXPECT_EQ(OS_GetRegion(), c.region) << c.locale;
  }
  // An unset variable and an empty one aren't the same, so the pointer, used here just as a yes or
  // no, decides between restoring the text and removing the variable.
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

}  // namespace
