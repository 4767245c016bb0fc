// The engine maker's service built-ins: every name game code written for
// several platforms may call, registered here whether or not this platform
// offers the service. Most are stubs with a fixed result; the working
// families live in digests.cpp, system_queries.cpp and device_builtins.cpp.
#include "runner/core/function_table.h"
#include "runner/services/service_group.h"

#include <string_view>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/net/async_requests.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/iap.h"
#include "runner/services/service_routines.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/package/current_package.h"
#include "runner/shell/timing.h"

namespace {

bool g_achievementsAvailable = false;

// ---- fixed results ----
enum class Out { Zero, MinusOne, Undefined, EmptyText, NoText };

template <Out O>
void Give(RValue* result) {
  if constexpr (O == Out::Zero) *result = MakeReal(0);
  else if constexpr (O == Out::MinusOne) *result = MakeReal(-1);
  else if constexpr (O == Out::EmptyText) RValue_SetString(result, "");
  else if constexpr (O == Out::NoText) RValue_SetString(result, nullptr);
}

// Reads the arguments that are present with the reader of each kind
// ('s' string, 'i' integer, 'r' real), so a wrong kind reports as usual.
template <char K>
void ReadOne(RValue* args, int i) {
  if constexpr (K == 's') (void)VXGetString(args, i);
  else if constexpr (K == 'i') (void)VXGetInt32(args, i);
  else (void)VXGetReal(args, i);
}
template <char... K>
void ReadArgs([[maybe_unused]] int argc, [[maybe_unused]] RValue* args) {
  int i = 0;
  ((i < argc ? ReadOne<K>(args, i) : void(), ++i), ...);
}

// A stub: reads its arguments, gives its fixed result.
template <Out O, char... K>
BUILTIN_ROUTINE(Stub) {
  ReadArgs<K...>(argc, args);
  Give<O>(result);
}

bool KindFits(char k, const RValue& v) {
  if (k == 's') return v.Kind() == KIND_STRING;
  if (k == 'r') return v.Kind() == KIND_REAL;
  return true;
}

// A stub that demands its exact count (and, for 's' and 'r', the kinds).
template <Out O, char... K>
BUILTIN_ROUTINE(Enforced) {
  Give<O>(result);
  if (argc != static_cast<int>(sizeof...(K))) return Error_Show_Action("Illegal argument count", false);
  const char kinds[] = {K..., 0};
  for (int i = 0; i < argc; ++i) {
    if (!KindFits(kinds[i], args[i])) return Error_Show_Action("Illegal argument type", false);
  }
}

BUILTIN_ROUTINE(F_AchievementAvailable) {
  *result = MakeReal(0);
  if (argc != 0) return Error_Show_Action("Illegal argument count", false);
  *result = MakeReal(g_achievementsAvailable ? 1 : 0);
}
BUILTIN_ROUTINE(F_AchievementEvent) {
  (void)VXGetString(args, 0);
  g_Console.output->Output("Calling F_Vexo_AchievementEvent\n");
  *result = MakeReal(0);
}
BUILTIN_ROUTINE(F_AchievementMapLeaderboard) {
  ReadArgs<'s', 's'>(argc, args);
  if (argc == 3) (void)VXGetInt32(args, 2);
}

// ---- advertising ----
constexpr int32_t kAdSlots = 5;
bool AdSlotOk(RValue* args, int i) {
  const int32_t slot = VXGetInt32(args, i);
  if (slot >= 0 && slot < kAdSlots) return true;
  Error_Show_Action("Illegal advertising slot number", false);
  return false;
}
template <int SlotArg>
BUILTIN_ROUTINE(F_AdsSlot) {
  if (argc > SlotArg) (void)AdSlotOk(args, SlotArg);
}
BUILTIN_ROUTINE(F_AdsMove) {
  ReadArgs<'i', 'i'>(argc, args);
  if (argc > 2) (void)AdSlotOk(args, 2);
}
BUILTIN_ROUTINE(F_AdsDisplaySize) {
  if (argc > 0 && AdSlotOk(args, 0)) *result = MakeReal(0);
}

// ---- cloud saves ----
BUILTIN_ROUTINE(F_CloudFileSave) {
  *result = MakeReal(0);
  if (argc != 2) return Error_Show_Action("Illegal argument count", false);
  if (args[0].Kind() != KIND_STRING && args[1].Kind() != KIND_STRING) {
    return Error_Show_Action("Illegal argument type", false);
  }
  const char* name = VXGetString(args, 0);
  std::string path;
  if (name && LoadSave_SaveFileExists(name)) path = LoadSave_SavePath(name);
  else if (name && LoadSave_BundleFileExists(name)) path = LoadSave_BundlePath(name);
  if (path.empty()) return g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadWholeFile(path, bytes)) {
    return g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
  }
  (void)VXGetString(args, 1);  // the description; this platform keeps no cloud copy
  *result = MakeReal(Async_NextId());
}
BUILTIN_ROUTINE(F_CloudStringSave) {
  *result = MakeReal(0);
  if (argc != 2) return Error_Show_Action("Illegal argument count", false);
  if (args[0].Kind() != KIND_STRING && args[1].Kind() != KIND_STRING) {
    return Error_Show_Action("Illegal argument type", false);
  }
  ReadArgs<'s', 's'>(argc, args);
  *result = MakeReal(Async_NextId());
}
BUILTIN_ROUTINE(F_CloudSynchronise) { *result = MakeReal(Async_NextId()); }

// ---- small queries ----
BUILTIN_ROUTINE(F_GetTimer) { *result = MakeReal(static_cast<double>(Timing_Time())); }
BUILTIN_ROUTINE(F_OsGetConfig) {
  const package::Package* p = CurrentPackage();
  RValue_SetString(result, p ? p->game().header.configName.c_str() : "");
}
BUILTIN_ROUTINE(F_CodeIsCompiled) { *result = MakeReal(1); }
// Nothing on this platform stores a tilt or opens an on-screen keypad.
BUILTIN_ROUTINE(F_DeviceTilt) { *result = MakeReal(0); }
BUILTIN_ROUTINE(F_PowersaveEnable) {
  if (argc == 1 && args[0].Kind() == KIND_REAL) (void)VXGetReal(args, 0);
  *result = MakeReal(0);
}
BUILTIN_ROUTINE(F_AnalyticsEventExt) {
  if (!Builtin_ArgCountIn(argc, 1, kArgCountUnbounded)) return;
  (void)VXGetString(args, 0);
  const int pairs = (argc - 1) / 2;
  for (int k = 0; k < pairs; ++k) {
    if (args[1 + 2 * k].Kind() != KIND_STRING || args[2 + 2 * k].Kind() != KIND_REAL) {
      return Error_Show("malformed analytics parameter must be string, number pair", false);
    }
  }
}

// ---- Windows Phone live tiles ----
void TileLine(bool fits, const char* usage) {
  if (fits) g_Console.debug->Output("Windows Phone functionality not supported on this platform\n");
  else g_Console.debug->Output("incorrect arguments to %s\n", usage);
}
template <const char* Usage, char Kind>
BUILTIN_ROUTINE(F_Tile) {
  TileLine(argc == 1 && KindFits(Kind, args[0]), Usage);
  *result = MakeReal(0);
}
BUILTIN_ROUTINE(F_TileWideContent) {
  TileLine(true, nullptr);
  *result = MakeReal(0);
}
BUILTIN_ROUTINE(F_TileCycleImages) {
  *result = MakeReal(0);
  if (argc >= 1 && argc <= 9 && args[0].Kind() == KIND_STRING) return TileLine(true, nullptr);
  TileLine(false, "winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )");
  Error_Show_Action("Illegal argument count", false);
}

#define TILE_USAGE(id, text) constexpr char id[] = text;
TILE_USAGE(kTileTitle, "winphone_tile_title( title )")
TILE_USAGE(kTileCount, "winphone_tile_count( count )")
TILE_USAGE(kTileBackTitle, "winphone_tile_back_title( title )")
TILE_USAGE(kTileBackContent, "winphone_tile_back_content( content )")
TILE_USAGE(kTileBackContentWide, "winphone_tile_back_content_wide( content )")
TILE_USAGE(kTileFrontImage, "winphone_tile_front_image( filename )")
TILE_USAGE(kTileFrontImageSmall, "winphone_tile_front_image_small( filename )")
TILE_USAGE(kTileFrontImageWide, "winphone_tile_front_image_wide( filename )")
TILE_USAGE(kTileBackImage, "winphone_tile_back_image( filename )")
TILE_USAGE(kTileBackImageWide, "winphone_tile_back_image_wide( filename )")
TILE_USAGE(kTileBackground, "winphone_tile_background_color( color )")
TILE_USAGE(kTileIcon, "winphone_tile_icon_image( filename )")
TILE_USAGE(kTileSmallIcon, "winphone_tile_small_icon_image( filename )")
TILE_USAGE(kTileSmallBackground, "winphone_tile_small_background_image( filename )")
#undef TILE_USAGE

BUILTIN_ROUTINE(F_ConsoleOnly) { *result = MakeReal(-1); }

// ---- the table ----
struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t argc;
};


const Entry kVirtualKeys[] = {
    {"Vexo_AddVirtualKey", F_VirtualKeyAdd, 5},       {"Vexo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Vexo_ShowVirtualKey", F_VirtualKeyShow, 1},     {"Vexo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},          {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},        {"virtual_key_hide", F_VirtualKeyHide, 1},
};

const Entry kAchievements[] = {
    {"achievement_login", Enforced<Out::Zero>, 0},
    {"Vexo_LoginAchievements", Enforced<Out::Zero>, 0},
    {"achievement_logout", Enforced<Out::Zero>, 0},
    {"Vexo_LogoutAchievements", Enforced<Out::Zero>, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"Vexo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_post", Enforced<Out::Zero, 's', 'r'>, 2},
    {"Vexo_PostAchievement", Enforced<Out::Zero, 's', 'r'>, 2},
    {"achievement_increment", Enforced<Out::Zero, 's', 'r'>, 2},
    {"achievement_post_score", Enforced<Out::Zero, 's', 'r'>, 2},
    {"Vexo_PostScore", Enforced<Out::Zero, 's', 'r'>, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_reset", Stub<Out::Zero>, 0},
    {"achievement_show_achievements", Stub<Out::Zero>, 0},
    {"achievement_show_leaderboards", Stub<Out::Zero>, 0},
    {"achievement_load_friends", Stub<Out::Zero>, 0},
    {"achievement_load_progress", Stub<Out::Zero>, 0},
    {"achievement_get_challenges", Stub<Out::Zero>, 0},
    {"achievement_show", Stub<Out::Zero, 'i', 's'>, 2},
    {"achievement_load_leaderboard", Stub<Out::Zero, 's', 'i', 'i', 'i'>, 4},
    {"achievement_get_pic", Stub<Out::Zero, 's'>, 1},
    {"achievement_get_info", Stub<Out::Zero, 's'>, 1},
    {"achievement_send_challenge", Stub<Out::Zero, 's', 's', 'i', 'i', 's'>, 5},
    {"achievement_show_challenge_notifications", Stub<Out::Zero, 'i', 'i', 'i'>, 3},
    {"achievement_login_status", Stub<Out::Zero>, 0},
    {"Vexo_OF_IsOnline", Stub<Out::Zero>, 0},
};

const Entry kCloud[] = {
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
};

const Entry kUrl[] = {
    {"Vexo_OpenURL", F_UrlOpen, 1},   {"Vexo_OpenURL_ext", F_UrlOpenExt, 2},   {"Vexo_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},       {"url_open_ext", F_UrlOpenExt, 2},       {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
};

const Entry kAds[] = {
    {"Vexo_EnableAds", Enforced<Out::Zero, 'r', 'r', 'r', 'r', 'r'>, 5},
    {"ads_enable", Stub<Out::Undefined, 'i', 'i', 'i'>, 3},
    {"ads_disable", F_AdsSlot<0>, 1},
    {"Vexo_DisableAds", F_AdsSlot<0>, 0},
    {"ads_move", F_AdsMove, 3},
    {"ads_event", Stub<Out::Undefined, 's'>, 1},
    {"ads_event_preload", Stub<Out::Undefined, 's'>, 1},
    {"ads_get_display_width", F_AdsDisplaySize, 1},
    {"ads_get_display_height", F_AdsDisplaySize, 1},
    {"ads_interstitial_available", Stub<Out::Zero>, 0},
    {"ads_interstitial_display", Stub<Out::Zero>, 0},
    {"ads_engagement_available", Stub<Out::Zero>, 1},
    {"ads_engagement_active", Stub<Out::Zero>, 1},
    {"ads_engagement_launch", Stub<Out::Undefined>, 1},
    {"ads_setup", Stub<Out::Undefined, 's'>, 2},
    {"ads_set_reward_callback", Stub<Out::Undefined, 'i'>, 1},
    {"playhaven_add_notification_badge", Stub<Out::Zero, 'i', 'i', 'i', 'i', 's'>, 5},
    {"playhaven_position_notification_badge", Stub<Out::Zero, 'i', 'i', 'i', 'i'>, 4},
    {"playhaven_hide_notification_badge", Stub<Out::Zero>, 0},
    {"playhaven_update_notification_badge", Stub<Out::Zero>, 0},
    {"pocketchange_display_shop", Stub<Out::Undefined>, 0},
    {"pocketchange_display_reward", Stub<Out::Undefined>, 0},
    {"clickable_add", Stub<Out::Zero>, 6},
    {"clickable_add_ext", Stub<Out::Zero>, 8},
    {"clickable_change", Stub<Out::Zero>, 4},
    {"clickable_change_ext", Stub<Out::Zero>, 5},
    {"clickable_delete", Stub<Out::Zero>, 1},
    {"clickable_exists", Stub<Out::Zero>, 1},
    {"clickable_set_style", Stub<Out::Zero>, 2},
    {"shop_leave_rating", Stub<Out::Undefined, 's', 's', 's', 's'>, 4},
    {"Vexo_LeaveRating", Stub<Out::Undefined, 's', 's', 's', 's'>, 4},
};

const Entry kQueries[] = {
    {"Vexo_GetTimer", F_GetTimer, 0},
    {"Vexo_GetPlatform", Stub<Out::Zero>, 0},
    {"Vexo_GetDevice", Stub<Out::MinusOne>, 0},
    {"Vexo_GetCPUDetails", Stub<Out::Zero>, 0},
    {"Vexo_GetConfig", F_OsGetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 0},
};

const Entry kPictures[] = {
    {"Vexo_SelectPicture", Stub<Out::MinusOne>, 0},
    {"Vexo_GetPictureSprite", Stub<Out::MinusOne>, 0},
    {"device_ios_get_imagename", Stub<Out::MinusOne>, 0},
    {"device_ios_get_image", Stub<Out::MinusOne>, 0},
};

const Entry kAchievementMapping[] = {
    {"achievement_map_achievement", Stub<Out::Undefined, 's', 's'>, 2},
    {"Vexo_OF_AddAchievement", Stub<Out::Undefined, 's', 's'>, 2},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, 3},
    {"Vexo_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3},
    {"openfeint_start", Stub<Out::Undefined>, 0},
    {"Vexo_OF_StartDashboard", Stub<Out::Undefined>, 0},
    {"openfeint_send_challenge", Stub<Out::Undefined, 's', 's', 's'>, 3},
    {"Vexo_OF_SendChallenge", Stub<Out::Undefined, 's', 's', 's'>, 3},
    {"openfeint_send_social", Stub<Out::Undefined, 's', 's', 's'>, 3},
    {"Vexo_OF_SendSocial", Stub<Out::Undefined, 's', 's', 's'>, 3},
    {"openfeint_send_invite", Stub<Out::Undefined, 's'>, 1},
    {"Vexo_OF_SendInvite", Stub<Out::Undefined, 's'>, 1},
    {"openfeint_set_url", Stub<Out::Undefined, 's'>, 1},
    {"Vexo_OF_SetURL", Stub<Out::Undefined, 's'>, 1},
    {"openfeint_accept_challenge", Stub<Out::EmptyText>, 0},
    {"Vexo_OF_AcceptChallenge", Stub<Out::EmptyText>, 0},
    {"openfeint_send_result", Stub<Out::Undefined, 'i', 's'>, 2},
    {"Vexo_OF_SendChallengeResult", Stub<Out::Undefined, 'i', 's'>, 2},
};

const Entry kMouseDevices[] = {
    {"Vexo_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Vexo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Vexo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Vexo_MouseX", F_DeviceMouseX, 1},
    {"Vexo_MouseY", F_DeviceMouseY, 1},
    {"Vexo_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Vexo_MouseYRaw", F_DeviceMouseRawY, 1},
    {"Vexo_GetTiltX", F_DeviceTilt, 0},
    {"Vexo_GetTiltY", F_DeviceTilt, 0},
    {"Vexo_GetTiltZ", F_DeviceTilt, 0},
    {"Vexo_IsKeypadOpen", Stub<Out::Zero>, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"device_get_tilt_x", F_DeviceTilt, 0},
    {"device_get_tilt_y", F_DeviceTilt, 0},
    {"device_get_tilt_z", F_DeviceTilt, 0},
    {"device_is_keypad_open", Stub<Out::Zero>, 0},
};

BUILTIN_ROUTINE(F_FacebookStatus) { RValue_SetString(result, "IDLE"); }

const Entry kSocial[] = {
    {"facebook_init", Stub<Out::Zero>, 0},
    {"facebook_logout", Stub<Out::Zero>, 0},
    {"facebook_login", Stub<Out::Zero, 'i', 'i'>, 2},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", Stub<Out::Zero, 's', 's', 'i', 'i'>, 4},
    {"facebook_dialog", Stub<Out::Zero, 's', 'i', 'i'>, 3},
    {"facebook_user_id", Stub<Out::EmptyText>, 0},
    {"facebook_accesstoken", Stub<Out::EmptyText>, 0},
    {"facebook_launch_offerwall", Stub<Out::Zero>, 1},
    {"facebook_post_message", Stub<Out::Zero, 's', 's', 's', 's', 's', 's', 's'>, 7},
    {"facebook_send_invite", Stub<Out::Zero, 's', 's', 's', 's', 'i'>, 5},
    {"facebook_check_permission", Stub<Out::Zero>, 1},
    {"facebook_request_read_permissions", Stub<Out::Zero>, 1},
    {"facebook_request_publish_permissions", Stub<Out::Zero>, 1},
};

const Entry kPause[] = {
    {"Vexo_OSPauseEvent", F_OsIsPaused, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
};

const Entry kDigestsAndTiles[] = {
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_powersave_enable", F_PowersaveEnable, 1},
    {"os_lock_orientation", Stub<Out::Zero, 'i'>, 1},
    {"analytics_event", Stub<Out::Undefined, 's'>, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"winphone_tile_title", F_Tile<kTileTitle, 's'>, 1},
    {"winphone_tile_count", F_Tile<kTileCount, 'r'>, 1},
    {"winphone_tile_back_title", F_Tile<kTileBackTitle, 's'>, 1},
    {"winphone_tile_back_content", F_Tile<kTileBackContent, 's'>, 1},
    {"winphone_tile_back_content_wide", F_Tile<kTileBackContentWide, 's'>, 1},
    {"winphone_tile_front_image", F_Tile<kTileFrontImage, 's'>, 1},
    {"winphone_tile_front_image_small", F_Tile<kTileFrontImageSmall, 's'>, 1},
    {"winphone_tile_front_image_wide", F_Tile<kTileFrontImageWide, 's'>, 1},
    {"winphone_tile_back_image", F_Tile<kTileBackImage, 's'>, 1},
    {"winphone_tile_back_image_wide", F_Tile<kTileBackImageWide, 's'>, 1},
    {"winphone_tile_background_color", F_Tile<kTileBackground, 'r'>, 1},
    {"winphone_tile_background_colour", F_Tile<kTileBackground, 'r'>, 1},
    {"winphone_tile_icon_image", F_Tile<kTileIcon, 's'>, 1},
    {"winphone_tile_small_icon_image", F_Tile<kTileSmallIcon, 's'>, 1},
    {"winphone_tile_wide_content", F_TileWideContent, 2},
    {"winphone_tile_cycle_images", F_TileCycleImages, -1},
    {"winphone_tile_small_background_image", F_Tile<kTileSmallBackground, 's'>, 1},
};

const Entry kOnlineSaves[] = {
    {"corvaneLogin", Stub<Out::NoText>, 2},   {"corvaneSave", Stub<Out::NoText>, 2},
    {"corvaneLoad", Stub<Out::NoText>, 1},    {"corvaneIsLoggedIn", Stub<Out::NoText>, 0},
    {"corvaneIsLoaded", Stub<Out::NoText>, 0},
};

const Entry kHaptics[] = {
    {"immersion_play_effect", Stub<Out::Undefined, 'i'>, 1},
    {"immersion_stop", Stub<Out::Undefined>, 0},
};

const Entry kSurface[] = {
    {"ksc_release_mode", F_ReleaseMode, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
};

const Entry kPlayer[] = {
    {"vxg_player_run", F_PlayerRun, 2},
    {"vxg_player_restarted", F_PlayerRestarted, 0},
    {"vxg_player_launch_args", F_PlayerLaunchArgs, 0},
};

const Entry kExtensionStubs[] = {
    {"extension_stubfunc_real", Stub<Out::Zero>, 0},
    {"extension_stubfunc_string", Stub<Out::NoText>, 0},
};

struct ConsoleName {
  const char* name;
  int32_t argc;
};
const ConsoleName kConsoleNames[] = {
    {"ps4_share_screenshot_enable", 1}, {"ps4_share_video_enable", 1}, {"xboxone_get_user_count", 0},
    {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1}, {"xboxone_user_is_active", 1},
    {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1}, {"xboxone_user_is_remote", 1},
    {"xboxone_gamedisplayname_for_user", 1}, {"xboxone_appdisplayname_for_user", 1}, {"xboxone_user_id_for_user", 1},
    {"xboxone_agegroup_for_user", 1}, {"xboxone_gamerscore_for_user", 1}, {"xboxone_reputation_for_user", 1},
    {"xboxone_user_for_pad", 1}, {"xboxone_pad_count_for_user", 1}, {"xboxone_pad_for_user", 2},
    {"xboxone_sponsor_for_user", 2}, {"xboxone_show_account_picker", 2}, {"xboxone_sprite_add_from_gamerpicture", 4},
    {"xboxone_show_profile_card_for_user", 2}, {"xboxone_set_savedata_user", 1}, {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0}, {"xboxone_was_terminated", 0}, {"xboxone_is_suspending", 0},
    {"xboxone_is_constrained", 0}, {"xboxone_suspend", 0}, {"xboxone_show_help", 1},
    {"xboxone_check_privilege", 3}, {"xboxone_fire_event", -1}, {"xboxone_get_stats_for_user", -1},
    {"xboxone_stats_setup", 2}, {"xboxone_set_rich_presence", 3}, {"xboxone_matchmaking_create", 4},
    {"xboxone_matchmaking_find", 3}, {"xboxone_matchmaking_start", 1}, {"xboxone_matchmaking_stop", 1},
    {"xboxone_matchmaking_session_get_users", 1}, {"xboxone_matchmaking_session_leave", 1},
    {"xboxone_matchmaking_send_invites", 3}, {"xboxone_matchmaking_set_joinable_session", 2},
    {"xboxone_matchmaking_join_invite", 4}, {"xboxone_chat_add_user_to_channel", 2},
    {"xboxone_chat_remove_user_from_channel", 2}, {"xboxone_chat_set_muted", 1},
    {"xboxone_set_service_configuration_id", 1}, {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1},
    {"xboxlive_get_activating_user", 1}, {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1},
    {"xboxlive_user_is_signed_in", 1}, {"xboxlive_user_is_remote", 1}, {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1}, {"xboxlive_user_id_for_user", 1}, {"xboxlive_agegroup_for_user", 1},
    {"xboxlive_gamerscore_for_user", 1}, {"xboxlive_reputation_for_user", 1}, {"xboxlive_user_for_pad", 1},
    {"xboxlive_pad_count_for_user", 1}, {"xboxlive_pad_for_user", 2}, {"xboxlive_sponsor_for_user", 2},
    {"xboxlive_show_account_picker", 2}, {"xboxlive_sprite_add_from_gamerpicture", 4},
    {"xboxlive_show_profile_card_for_user", 2}, {"xboxlive_generate_player_session_id", 0},
    {"xboxlive_set_savedata_user", 1}, {"xboxlive_get_savedata_user", 0}, {"xboxlive_get_file_error", 0},
    {"uwp_was_terminated", 0}, {"uwp_is_suspending", 0}, {"uwp_is_constrained", 0}, {"uwp_suspend", 0},
    {"uwp_show_help", 1}, {"uwp_check_privilege", 3}, {"xboxlive_fire_event", -1},
    {"xboxlive_get_stats_for_user", -1}, {"xboxlive_stats_setup", 2}, {"xboxlive_set_rich_presence", 3},
    {"xboxlive_matchmaking_create", 4}, {"xboxlive_matchmaking_find", 3}, {"xboxlive_matchmaking_start", 1},
    {"xboxlive_matchmaking_stop", 1}, {"xboxlive_matchmaking_session_get_users", 1},
    {"xboxlive_matchmaking_session_leave", 1}, {"xboxlive_matchmaking_send_invites", 3},
    {"xboxlive_matchmaking_set_joinable_session", 2}, {"xboxlive_matchmaking_join_invite", 4},
    {"xboxlive_chat_add_user_to_channel", 2}, {"xboxlive_chat_remove_user_from_channel", 2},
    {"xboxlive_chat_set_muted", 2}, {"xboxlive_set_service_configuration_id", 1},
    {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0}, {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2}, {"psn_init_np_libs", 3}, {"psn_exit_np_libs", 0}, {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3}, {"psn_check_np_availability", 2}, {"psn_tick_error_dialog", 0},
    {"psn_get_friends_scores", 4}, {"psn_name_for_user", 1}, {"psn_default_user", 0}, {"psn_user_for_pad", 1},
    {"matchmaking_reset_create_params", 0}, {"matchmaking_add_create_param", 2}, {"matchmaking_session_create", 2},
    {"matchmaking_session_get_users", 1}, {"matchmaking_session_get_owner", 1},
    {"matchmaking_session_set_closed", 1}, {"matchmaking_session_set_open", 1},
    {"matchmaking_reset_find_params", 0}, {"matchmaking_add_find_param", 3}, {"matchmaking_session_find", 0},
    {"matchmaking_session_join", 1}, {"matchmaking_session_leave", 1}, {"matchmaking_session_update", 1},
    {"matchmaking_start", 2}, {"matchmaking_stop", 0}, {"matchmaking_send_invites", 3},
    {"matchmaking_tick_invites", 0}, {"matchmaking_join_invite", 1}, {"psn_np_commerce_dialog_open", 3},
    {"psn_np_commerce_dialog_tick", 0}, {"psn_set_content_restriction", 1}, {"psn_load_modules", 0},
    {"psn_content_restriction_add", 2}, {"psn_net_check", 1}, {"psn_setup_trophies", 0}, {"psn_tick", 0},
    {"psn_init_trophy", 1}, {"psn_np_status", 1},
};

// Names registered with flag 1.
bool FlagOf(const char* name) {
  static const char* const kFlagged[] = {"cloud_file_save",
                                         "cloud_string_save",
                                         "cloud_synchronise",
                                         "ksc_release_mode",
                                         "application_surface_draw_enable",
                                         "application_surface_enable",
                                         "application_surface_is_enabled"};
  for (const char* f : kFlagged) {
    if (std::string_view(f) == name) return true;
  }
  return false;
}

template <size_t N>
void Register(const Entry (&entries)[N]) {
  for (const Entry& e : entries) Function_Add(e.name, e.routine, e.argc, FlagOf(e.name));
}

struct NamedReal {
  const char* name;
  double value;
};
const NamedReal kConstants[] = {
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2}, {"os_ios", 3},
    {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7}, {"os_tizen", 8},
    {"os_win8native", 9}, {"os_wiiu", 10}, {"os_3ds", 11}, {"os_psvita", 12}, {"os_bb10", 13}, {"os_ps4", 14},
    {"os_xboxone", 15}, {"os_ps3", 16}, {"os_xbox360", 17}, {"os_uwp", 18}, {"os_amazon", 19},
    {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537}, {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4}, {"device_emulator", 256}, {"device_tablet", 2},
    {"browser_not_a_browser", -1}, {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2},
    {"browser_chrome", 3}, {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6},
    {"browser_android_default", 7}, {"browser_windows_store", 8}, {"browser_tizen", 9}, {"browser_ie_mobile", 10},
    {"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002}, {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004}, {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006}, {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008}, {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010}, {"achievement_challenge_launched", 1011},
    {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2}, {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1}, {"asset_unknown", -1}, {"asset_object", 0}, {"asset_sprite", 1},
    {"asset_sound", 2}, {"asset_room", 3}, {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6},
    {"asset_font", 7}, {"asset_timeline", 8}, {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3},
    {"ds_type_queue", 4}, {"ds_type_grid", 5}, {"ds_type_priority", 6}, {"fb_login_default", 0},
    {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2}, {"fb_login_forcing_webview", 3},
    {"fb_login_use_system_account", 4}, {"fb_login_forcing_safari", 5},
};

}  // namespace

void InitVexoFunctions() {
  ServiceLocks_Create();
  AchievementCache_Clear();
  AchievementCache_Load();
  InitIAPFunctions();
  g_achievementsAvailable = false;  // the maker's achievement service never runs here
  Achievements_SetAvailable(false);
  Register(kVirtualKeys);
  Register(kAchievements);
  Register(kCloud);
  Register(kUrl);
  Register(kAds);
  Register(kQueries);
  Register(kPictures);
  Register(kAchievementMapping);
  Register(kMouseDevices);
  Register(kSocial);
  Register(kPause);
  Register(kDigestsAndTiles);
  Register(kOnlineSaves);
  Register(kHaptics);
  Register(kSurface);
  Register(kPlayer);
  Register(kExtensionStubs);
  for (const ConsoleName& c : kConsoleNames) Function_Add(c.name, F_ConsoleOnly, c.argc, true);
}

void InitVexoConstants() {
  for (const NamedReal& c : kConstants) Code_Constant_AddReal(c.name, c.value);
}

void InitVexoVariables() { Services_RegisterOsVariables(); }

bool Vexo_AchievementsAvailable() { return g_achievementsAvailable; }
