// The engine maker's service group: the stubs' fixed results and argument
// checks, URL opening, the GUI, virtual key, application surface and player
// built-ins, constants and variables.
#include <fstream>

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

TEST_F(ServiceGroup, StubsGiveTheirFixedResults) {
  const struct {
    const char* name;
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
      {"winphone_tile_cycle_images",
       {S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("9"), S("10")},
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

  g_DrawGame.room.appSurface.enabled = true;
  g_DrawGame.room.appSurface.width = 320;
  g_DrawGame.room.appSurface.height = 200;
  Call disable("application_surface_enable", {N(0)});
  EXPECT_FALSE(g_DrawGame.room.appSurface.enabled);
  EXPECT_EQ(g_DrawGame.room.appSurface.restoreWidth, 320);
  EXPECT_EQ(g_DrawGame.room.appSurface.restoreHeight, 200);
  Call is("application_surface_is_enabled");
  EXPECT_EQ(is.Real(), 0);
  Call enable("application_surface_enable", {N(1)});
  EXPECT_TRUE(g_DrawGame.room.appSurface.enabled);
  g_DrawGame.room.appSurface = ApplicationSurfaceState{};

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
