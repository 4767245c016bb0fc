// The engine maker's service built-ins: every name game code written for
// several platforms may call, registered here whether or not this platform
// offers the service. Most are stubs with a fixed result; the working
// families live in digests.cpp, system_queries.cpp and device_builtins.cpp.
#include "runner/core/function_table.h"
#include "runner/services/service_group.h"

#include <memory>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/net/async_requests.h"
#include "platform/system_info.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/device_builtins.h"
#include "runner/services/iap.h"
#include "runner/services/service_routines.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam.h"
#include "runner/services/system_queries.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/package/current_package.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"

namespace {


using binder::Bind;
using binder::Raw;
using binder::Unread;
using binder::VarArgs;

// ---- fixed results ----
enum class Out { Zero, MinusOne, Undefined, EmptyText, NoText };

// A stub: reads its arguments (a wrong kind reports as usual) and gives its
// fixed result.
template <Out O, class... P>
auto Stub(P...) {
  // The return type is deduced from the one branch that survives for O, so the branches may differ
  // in type. That is why the numbers are written 0.0 and -1.0, which give double rather than int,
  // and why the null needs its cast to const char*. Out::Undefined matches no branch, which leaves
  // a function returning void: Stub<Out::Undefined, S> takes a text and returns nothing.
  if constexpr (O == Out::Zero) return 0.0;
  else if constexpr (O == Out::MinusOne) return -1.0;
  else if constexpr (O == Out::EmptyText) return "";
  else if constexpr (O == Out::NoText) return static_cast<const char*>(nullptr);
}
using S = const char*;
using I = int32_t;

// Compares the kind as it stands, so the string "5" doesn't fit 'r'. A letter other than 's' and
// 'r' accepts any value, which means a mistyped letter in a table row would switch the check off
// without a compile error.
bool KindFits(char k, const RValue& v) {
  if (k == 's') return v.Kind() == KIND_STRING;
  if (k == 'r') return v.Kind() == KIND_REAL;
  return true;
}

// A stub (result 0) that demands its exact count and, for 's' and 'r', the
// exact kinds (no conversion), so it reads the argument block itself.
template <char... K>
BUILTIN_ROUTINE(Enforced) {
  *result = MakeReal(0);
  // The expected count is the number of letters in the pack: Enforced<> accepts only an empty
  // call, Enforced<'s', 'r'> exactly two arguments. This test has to precede the loop, because
  // argc then equals the number of letters and bounds the index into kinds. The result was set to
  // 0 beforehand, so a refused call still leaves a real.
  if (argc != static_cast<int>(sizeof...(K))) return Error_Show_Action("Illegal argument count", false);
  // The closing 0 keeps the array from being empty for Enforced<>, since C++ has no arrays of
  // length zero. The loop doesn't reach it, because it stops at argc.
  const char kinds[] = {K..., 0};
  for (int i = 0; i < argc; ++i) {
    // The first misfit ends the call, so at most one error is reported. For achievement_post("a",
    // "5") the first argument fits 's', the second is a string where 'r' is wanted, and the call
    // leaves with the result still 0.
    if (!KindFits(kinds[i], args[i])) return Error_Show_Action("Illegal argument type", false);
  }
}

// Checks its count itself, before giving the answer.
BUILTIN_ROUTINE(F_AchievementAvailable) {
  *result = MakeReal(0);
  // A call with arguments is refused before the flag is looked at, so it answers 0 whatever the
  // flag says. Both registered names, achievement_available and Vexo_AchievementsAvailable, share
  // this routine.
  if (argc != 0) return Error_Show_Action("Illegal argument count", false);
  *result = MakeReal(g_ServicesProcess.achievementsAvailable ? 1 : 0);
}
// The parameter has no name because the event text goes unused, but it must stay in the signature:
// Bind works from the function's type, and dropping it would change what the built-in accepts.
double AchievementEvent(const char*) {
  // Goes to the output console, while the cloud and tile routines below write to the debug one.
  // The line is fixed and doesn't include the event's name.
  g_Console.output->Output("Calling F_Vexo_AchievementEvent\n");
  return 0;
}
// Reads the two names, and the number only from a call of exactly three
// arguments (any other count stands for 1); nothing is mapped.
BUILTIN_ROUTINE(F_AchievementMapLeaderboard) {
  (void)VXGetString(args, 0);
  (void)VXGetString(args, 1);
  // The count is tested before the third argument is touched, since a shorter call has no such
  // argument. Unlike the other raw routines here, this one doesn't write *result, so the value
  // stays what the caller had put there.
  if (argc == 3) (void)VXGetInt32(args, 2);
}

// ---- advertising ----
constexpr int32_t kAdSlots = 5;
// Shared check of the advertising built-ins that take a slot. Slots 0 to 4 pass; -1 and 5 are
// reported and give false. The report is made here, so callers only have to choose their own
// result and must not report again.
bool AdSlotOk(int32_t slot) {
  if (slot >= 0 && slot < kAdSlots) return true;
  Error_Show_Action("Illegal advertising slot number", false);
  return false;
}
// The slot check is the whole effect: a valid slot does nothing, a bad one raises the error. The
// cast to void marks the unused answer as intended.
void AdsDisable(int32_t slot) { (void)AdSlotOk(slot); }
// The slot is the third argument here, not the first. The two numbers before it are accepted and
// dropped.
void AdsMove(int32_t, int32_t, int32_t slot) { (void)AdSlotOk(slot); }
// Returns an RValue rather than a double because the kind depends on the slot: slot 2 gives the
// real 0, slot 5 gives undefined after the error report. The width and the height built-in both
// use it, so a change for one changes the other.
RValue AdsDisplaySize(int32_t slot) { return AdSlotOk(slot) ? MakeReal(0) : MakeUndefined(); }

// ---- cloud saves ----
// Both check their count and the kinds of the pair before reading anything.
BUILTIN_ROUTINE(F_CloudFileSave) {
  *result = MakeReal(0);
  // The result is already 0 at this point, and every early return below relies on that. Only the
  // last line replaces it with a request id, so a call that fails on the way takes no id from the
  // shared counter.
  if (argc != 2) return Error_Show_Action("Illegal argument count", false);
  if (args[0].Kind() != KIND_STRING && args[1].Kind() != KIND_STRING) {
    return Error_Show_Action("Illegal argument type", false);
  }
  const char* name = VXGetString(args, 0);
  std::string path;
  // The save area is asked first, so a file the game has written hides a bundled file of the same
  // name. The bundle is tried only when the save area has none. If neither has it, path stays
  // empty, and the next test depends on that.
  if (name && LoadSave_SaveFileExists(name)) path = LoadSave_SavePath(name);
  else if (name && LoadSave_BundleFileExists(name)) path = LoadSave_BundlePath(name);
  // An empty path covers two cases: a null name and a name found in neither area. The empty text
  // stands in for a null name because passing null to %s is undefined behaviour.
  if (path.empty()) return g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
  std::vector<uint8_t> bytes;
  // The file is read in full to establish that it can be read; the bytes are dropped when the
  // routine returns. Existence alone isn't enough to earn an id.
  if (!LoadSave_ReadWholeFile(path, bytes)) {
    // Prints the resolved path instead of the name the script gave, which shows whether the save
    // area or the bundle was chosen. The message above has no path to print and so uses the name.
    return g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
  }
  (void)VXGetString(args, 1);  // the description; this platform keeps no cloud copy
  *result = MakeReal(Async_NextId());
}
BUILTIN_ROUTINE(F_CloudStringSave) {
  *result = MakeReal(0);
  // Same count rule as the file variant, but no file is looked up: once the checks pass, both
  // texts are read and the call answers with a new id. As there, a refused call leaves 0 and takes
  // no id.
  if (argc != 2) return Error_Show_Action("Illegal argument count", false);
  if (args[0].Kind() != KIND_STRING && args[1].Kind() != KIND_STRING) {
    return Error_Show_Action("Illegal argument type", false);
  }
  (void)VXGetString(args, 0);
  (void)VXGetString(args, 1);
  *result = MakeReal(Async_NextId());
}
// Takes an id on each call, from the same source as the two cloud saves, but queues nothing here.
// The id is converted to double because script numbers are reals.
double CloudSynchronise() { return Async_NextId(); }

// ---- small queries ----
double GetTimer() { return static_cast<double>(Timing_Time()); }
const char* OsGetConfig() {
  // There may be no current package, so the pointer has to be tested before the header is read.
  // Without one the answer is an empty text rather than null.
  const package::Package* p = CurrentPackage();
  // c_str() copies nothing, so the returned text is usable only as long as the configuration name
  // it points into. A caller that wants to keep it must make its own copy.
  return p ? p->game().header.configName.c_str() : "";
}
// A constant answer for code_is_compiled; nothing about the loaded game is consulted.
double CodeIsCompiled() { return 1; }
// The number is read only when the argument is one.
BUILTIN_ROUTINE(F_PowersaveEnable) {
  // The count is tested first so that args[0] isn't touched in an empty call. An unsuitable call
  // isn't reported: whatever the count or kind, the answer is 0.
  if (argc == 1 && args[0].Kind() == KIND_REAL) (void)VXGetReal(args, 0);
  *result = MakeReal(0);
}
// The event name is accepted and ignored. What remains is a check of the extra arguments, which
// are expected as alternating names and numbers; a well-formed call has no further effect.
void AnalyticsEventExt(const char*, VarArgs<1> rest) {
  // Steps through whole pairs only. With four extra arguments k takes 0 and 2; with five it also
  // stops after 2, because 4 + 1 isn't below 5, so a lone last argument goes unchecked. With none
  // the body doesn't run.
  for (int k = 0; k + 1 < rest.size(); k += 2) {
    if (rest[k].Kind() != KIND_STRING || rest[k + 1].Kind() != KIND_REAL) {
      // Leaves at the first bad pair, so a call with several of them raises a single error. The
      // pair ("level", "3") is refused because its second value is a string, not a real.
      return Error_Show("malformed analytics parameter must be string, number pair", false);
    }
  }
}

// ---- Windows Phone live tiles ----
void TileLine(bool fits, const char* usage) {
  // The usage text is read only when fits is false, so callers that pass true may give a null
  // pointer. A caller that can pass false must supply a real text, since it goes to %s.
  if (fits) g_Console.debug->Output("Windows Phone functionality not supported on this platform\n");
  else g_Console.debug->Output("incorrect arguments to %s\n", usage);
}
// The tiles check their count and the argument's kind themselves and answer
// a wrong call with a usage line.
template <const char* Usage, char Kind>
BUILTIN_ROUTINE(F_Tile) {
  // The count test comes first and short-circuits, so args[0] is read only when it exists. Neither
  // outcome raises an error, and both give 0: winphone_tile_count("3") prints "incorrect arguments
  // to winphone_tile_count( count )" and the game goes on.
  TileLine(argc == 1 && KindFits(Kind, args[0]), Usage);
  *result = MakeReal(0);
}
double TileWideContent(Unread<2>) {
  // The wide tile has no usage text and checks nothing itself, so it prints the unsupported line
  // on each call. The null is harmless because fits is true.
  TileLine(true, nullptr);
  return 0;
}
BUILTIN_ROUTINE(F_TileCycleImages) {
  *result = MakeReal(0);
  // Accepts one to nine arguments but looks at the kind of the first alone. The lower bound must
  // be tested before args[0], because the table registers this name with kAnyArgCount and an empty
  // call can therefore get here.
  if (argc >= 1 && argc <= 9 && args[0].Kind() == KIND_STRING) return TileLine(true, nullptr);
  TileLine(false, "winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )");
  // A refused call gets the usage line on the debug console and an error report as well, while
  // F_Tile above only prints. The result is 0 in either case, having been set at the start.
  Error_Show_Action("Illegal argument count", false);
}

// F_Tile takes its usage text as a template argument, and C++ doesn't allow a string literal
// there. Each text therefore becomes a named constexpr array, whose address may be used. The macro
// is undefined after the last one, so it can't be used further down.
#define TILE_USAGE(id, text) constexpr char id[] = text;
// The text belongs to the F_Tile instance and not to the registered name. One array can serve two
// names: kTileBackground is used for both the color and the colour spelling, and a wrong call to
// either prints the color form.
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

// Names only the consoles answer; they read none of their arguments.
template <class... P>
double ConsoleOnly(P...) {
  // The pack only shapes the signature that Bind sees; the parameters have no names and can't be
  // used in the body. To change what a console name accepts, change the types in its table row and
  // not this function. One answer of -1 thus covers names with no arguments, with Unread ones and
  // with VarArgs.
  return -1;
}

// A fixed status, unaffected by facebook_init or facebook_login, which are stubs in the table
// above their own fixed results. The literal has static storage, so the pointer stays valid after
// the return.
const char* FacebookStatus() { return "IDLE"; }

// ---- the table, in registration order ----
// The routines of digests.cpp, system_queries.cpp and device_builtins.cpp
// read their own arguments (several serve names with different counts).
const binder::BuiltinEntry kServiceGroup[] = {
    // virtual keys
    Raw("Vexo_AddVirtualKey", F_VirtualKeyAdd, 5),
    Raw("Vexo_DeleteVirtualKey", F_VirtualKeyDelete, 1),
    Raw("Vexo_ShowVirtualKey", F_VirtualKeyShow, 1),
    Raw("Vexo_HideVirtualKey", F_VirtualKeyHide, 1),
    Raw("virtual_key_add", F_VirtualKeyAdd, 5),
    Raw("virtual_key_delete", F_VirtualKeyDelete, 1),
    Raw("virtual_key_show", F_VirtualKeyShow, 1),
    Raw("virtual_key_hide", F_VirtualKeyHide, 1),
    // achievements
    Raw("achievement_login", Enforced<>, 0),
    Raw("Vexo_LoginAchievements", Enforced<>, 0),
    Raw("achievement_logout", Enforced<>, 0),
    Raw("Vexo_LogoutAchievements", Enforced<>, 0),
    Raw("achievement_available", F_AchievementAvailable, 0),
    Raw("Vexo_AchievementsAvailable", F_AchievementAvailable, 0),
    Raw("achievement_post", Enforced<'s', 'r'>, 2),
    Raw("Vexo_PostAchievement", Enforced<'s', 'r'>, 2),
    Raw("achievement_increment", Enforced<'s', 'r'>, 2),
    Raw("achievement_post_score", Enforced<'s', 'r'>, 2),
    Raw("Vexo_PostScore", Enforced<'s', 'r'>, 2),
    Bind<AchievementEvent>("achievement_event"),
    Bind<Stub<Out::Zero>>("achievement_reset"),
    Bind<Stub<Out::Zero>>("achievement_show_achievements"),
    Bind<Stub<Out::Zero>>("achievement_show_leaderboards"),
    Bind<Stub<Out::Zero>>("achievement_load_friends"),
    Bind<Stub<Out::Zero>>("achievement_load_progress"),
    Bind<Stub<Out::Zero>>("achievement_get_challenges"),
    Bind<Stub<Out::Zero, I, S>>("achievement_show"),
    Bind<Stub<Out::Zero, S, I, I, I>>("achievement_load_leaderboard"),
    Bind<Stub<Out::Zero, S>>("achievement_get_pic"),
    Bind<Stub<Out::Zero, S>>("achievement_get_info"),
    Bind<Stub<Out::Zero, S, S, I, I, S>>("achievement_send_challenge"),
    Bind<Stub<Out::Zero, I, I, I>>("achievement_show_challenge_notifications"),
    Bind<Stub<Out::Zero>>("achievement_login_status"),
    Bind<Stub<Out::Zero>>("Vexo_OF_IsOnline"),
    // cloud saves
    Raw("cloud_file_save", F_CloudFileSave, 2, true),
    Raw("cloud_string_save", F_CloudStringSave, 2, true),
    Bind<CloudSynchronise>("cloud_synchronise", true),
    // web addresses
    Raw("Vexo_OpenURL", F_UrlOpen, 1),
    Raw("Vexo_OpenURL_ext", F_UrlOpenExt, 2),
    Raw("Vexo_OpenURL_full", F_UrlOpenExt, 3),
    Raw("url_open", F_UrlOpen, 1),
    Raw("url_open_ext", F_UrlOpenExt, 2),
    Raw("url_open_full", F_UrlOpenExt, 3),
    Bind<UrlGetDomain>("url_get_domain"),
    // advertising
    Raw("Vexo_EnableAds", Enforced<'r', 'r', 'r', 'r', 'r'>, 5),
    Bind<Stub<Out::Undefined, I, I, I>>("ads_enable"),
    Bind<AdsDisable>("ads_disable"),
    Bind<Stub<Out::Undefined>>("Vexo_DisableAds"),
    Bind<AdsMove>("ads_move"),
    Bind<Stub<Out::Undefined, S>>("ads_event"),
    Bind<Stub<Out::Undefined, S>>("ads_event_preload"),
    Bind<AdsDisplaySize>("ads_get_display_width"),
    Bind<AdsDisplaySize>("ads_get_display_height"),
    Bind<Stub<Out::Zero>>("ads_interstitial_available"),
    Bind<Stub<Out::Zero>>("ads_interstitial_display"),
    Bind<Stub<Out::Zero, Unread<>>>("ads_engagement_available"),
    Bind<Stub<Out::Zero, Unread<>>>("ads_engagement_active"),
    Bind<Stub<Out::Undefined, Unread<>>>("ads_engagement_launch"),
    Bind<Stub<Out::Undefined, S, Unread<>>>("ads_setup"),
    Bind<Stub<Out::Undefined, I>>("ads_set_reward_callback"),
    Bind<Stub<Out::Zero, I, I, I, I, S>>("playhaven_add_notification_badge"),
    Bind<Stub<Out::Zero, I, I, I, I>>("playhaven_position_notification_badge"),
    Bind<Stub<Out::Zero>>("playhaven_hide_notification_badge"),
    Bind<Stub<Out::Zero>>("playhaven_update_notification_badge"),
    Bind<Stub<Out::Undefined>>("pocketchange_display_shop"),
    Bind<Stub<Out::Undefined>>("pocketchange_display_reward"),
    Bind<Stub<Out::Zero, Unread<6>>>("clickable_add"),
    Bind<Stub<Out::Zero, Unread<8>>>("clickable_add_ext"),
    Bind<Stub<Out::Zero, Unread<4>>>("clickable_change"),
    Bind<Stub<Out::Zero, Unread<5>>>("clickable_change_ext"),
    Bind<Stub<Out::Zero, Unread<>>>("clickable_delete"),
    Bind<Stub<Out::Zero, Unread<>>>("clickable_exists"),
    Bind<Stub<Out::Zero, Unread<2>>>("clickable_set_style"),
    Bind<Stub<Out::Undefined, S, S, S, S>>("shop_leave_rating"),
    Bind<Stub<Out::Undefined, S, S, S, S>>("Vexo_LeaveRating"),
    // small queries
    Bind<GetTimer>("Vexo_GetTimer"),
    Bind<Stub<Out::Zero>>("Vexo_GetPlatform"),
    Bind<Stub<Out::MinusOne>>("Vexo_GetDevice"),
    Bind<Stub<Out::Zero>>("Vexo_GetCPUDetails"),
    Bind<OsGetConfig>("Vexo_GetConfig"),
    Bind<GetTimer>("get_timer"),
    Bind<OsGetConfig>("os_get_config"),
    Bind<OS_GetVideoAdapterInfo>("os_get_info"),
    Bind<OS_GetLanguage>("os_get_language"),
    Bind<OS_GetRegion>("os_get_region"),
    Bind<CodeIsCompiled>("code_is_compiled"),
    Bind<Display_GetDPIX>("display_get_dpi_x"),
    Bind<Display_GetDPIY>("display_get_dpi_y"),
    Bind<DisplaySetGuiSize>("display_set_gui_size"),
    Bind<DisplayGetGuiWidth>("display_get_gui_width"),
    Bind<DisplayGetGuiHeight>("display_get_gui_height"),
    // Sets the mapping's defaults before it reads its arguments.
    Raw("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2),
    // Registered again with the device among the mouse-device functions; a
    // lookup by name finds these first.
    Raw("device_mouse_x_to_gui", F_DeviceMouseXToGui, 0),
    Raw("device_mouse_y_to_gui", F_DeviceMouseYToGui, 0),
    // pictures
    Bind<Stub<Out::MinusOne>>("Vexo_SelectPicture"),
    Bind<Stub<Out::MinusOne>>("Vexo_GetPictureSprite"),
    Bind<Stub<Out::MinusOne>>("device_ios_get_imagename"),
    Bind<Stub<Out::MinusOne>>("device_ios_get_image"),
    // achievement mapping
    Bind<Stub<Out::Undefined, S, S>>("achievement_map_achievement"),
    Bind<Stub<Out::Undefined, S, S>>("Vexo_OF_AddAchievement"),
    Raw("achievement_map_leaderboard", F_AchievementMapLeaderboard, 3),
    Raw("Vexo_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3),
    Bind<Stub<Out::Undefined>>("openfeint_start"),
    Bind<Stub<Out::Undefined>>("Vexo_OF_StartDashboard"),
    Bind<Stub<Out::Undefined, S, S, S>>("openfeint_send_challenge"),
    Bind<Stub<Out::Undefined, S, S, S>>("Vexo_OF_SendChallenge"),
    Bind<Stub<Out::Undefined, S, S, S>>("openfeint_send_social"),
    Bind<Stub<Out::Undefined, S, S, S>>("Vexo_OF_SendSocial"),
    Bind<Stub<Out::Undefined, S>>("openfeint_send_invite"),
    Bind<Stub<Out::Undefined, S>>("Vexo_OF_SendInvite"),
    Bind<Stub<Out::Undefined, S>>("openfeint_set_url"),
    Bind<Stub<Out::Undefined, S>>("Vexo_OF_SetURL"),
    Bind<Stub<Out::EmptyText>>("openfeint_accept_challenge"),
    Bind<Stub<Out::EmptyText>>("Vexo_OF_AcceptChallenge"),
    Bind<Stub<Out::Undefined, I, S>>("openfeint_send_result"),
    Bind<Stub<Out::Undefined, I, S>>("Vexo_OF_SendChallengeResult"),
    // mouse devices and tilt
    Raw("Vexo_MouseCheckButton", F_DeviceMouseCheckButton, 2),
    Raw("Vexo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2),
    Raw("Vexo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2),
    Raw("Vexo_MouseX", F_DeviceMouseX, 1),
    Raw("Vexo_MouseY", F_DeviceMouseY, 1),
    Raw("Vexo_MouseXRaw", F_DeviceMouseRawX, 1),
    Raw("Vexo_MouseYRaw", F_DeviceMouseRawY, 1),
    // Nothing on this platform stores a tilt or opens an on-screen keypad.
    Bind<Stub<Out::Zero>>("Vexo_GetTiltX"),
    Bind<Stub<Out::Zero>>("Vexo_GetTiltY"),
    Bind<Stub<Out::Zero>>("Vexo_GetTiltZ"),
    Bind<Stub<Out::Zero>>("Vexo_IsKeypadOpen"),
    Raw("device_mouse_check_button", F_DeviceMouseCheckButton, 2),
    Raw("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2),
    Raw("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2),
    Raw("device_mouse_x", F_DeviceMouseX, 1),
    Raw("device_mouse_y", F_DeviceMouseY, 1),
    Raw("device_mouse_raw_x", F_DeviceMouseRawX, 1),
    Raw("device_mouse_raw_y", F_DeviceMouseRawY, 1),
    Raw("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1),
    Raw("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1),
    Bind<Stub<Out::Zero>>("device_get_tilt_x"),
    Bind<Stub<Out::Zero>>("device_get_tilt_y"),
    Bind<Stub<Out::Zero>>("device_get_tilt_z"),
    Bind<Stub<Out::Zero>>("device_is_keypad_open"),
    // social
    Bind<Stub<Out::Zero>>("facebook_init"),
    Bind<Stub<Out::Zero>>("facebook_logout"),
    Bind<Stub<Out::Zero, I, I>>("facebook_login"),
    Bind<FacebookStatus>("facebook_status"),
    Bind<Stub<Out::Zero, S, S, I, I>>("facebook_graph_request"),
    Bind<Stub<Out::Zero, S, I, I>>("facebook_dialog"),
    Bind<Stub<Out::EmptyText>>("facebook_user_id"),
    Bind<Stub<Out::EmptyText>>("facebook_accesstoken"),
    Bind<Stub<Out::Zero, Unread<>>>("facebook_launch_offerwall"),
    Bind<Stub<Out::Zero, S, S, S, S, S, S, S>>("facebook_post_message"),
    Bind<Stub<Out::Zero, S, S, S, S, I>>("facebook_send_invite"),
    Bind<Stub<Out::Zero, Unread<>>>("facebook_check_permission"),
    Bind<Stub<Out::Zero, Unread<>>>("facebook_request_read_permissions"),
    Bind<Stub<Out::Zero, Unread<>>>("facebook_request_publish_permissions"),
    // pause and focus
    Bind<Services_Paused>("Vexo_OSPauseEvent"),
    // The input's paused step: the one after the window lost activation, the
    // step the services' pause event is set in too.
    Bind<IO_Paused>("os_is_paused"),
    Bind<Window_HasFocus>("window_has_focus"),
    // digests, network, analytics and tiles
    Raw("base64_encode", F_Base64Encode, 1),
    Raw("base64_decode", F_Base64Decode, 1),
    Raw("md5_string_unicode", F_Md5StringUnicode, 1),
    Raw("md5_string_utf8", F_Md5StringUtf8, 1),
    Raw("md5_file", F_Md5File, 1),
    Raw("sha1_string_unicode", F_Sha1StringUnicode, 1),
    Raw("sha1_string_utf8", F_Sha1StringUtf8, 1),
    Raw("sha1_file", F_Sha1File, 1),
    Bind<platform::NetworkConnected>("os_is_network_connected"),
    Raw("os_powersave_enable", F_PowersaveEnable, 1),
    Bind<Stub<Out::Zero, I>>("os_lock_orientation"),
    Bind<Stub<Out::Undefined, S>>("analytics_event"),
    Bind<AnalyticsEventExt>("analytics_event_ext"),
    Raw("winphone_tile_title", F_Tile<kTileTitle, 's'>, 1),
    Raw("winphone_tile_count", F_Tile<kTileCount, 'r'>, 1),
    Raw("winphone_tile_back_title", F_Tile<kTileBackTitle, 's'>, 1),
    Raw("winphone_tile_back_content", F_Tile<kTileBackContent, 's'>, 1),
    Raw("winphone_tile_back_content_wide", F_Tile<kTileBackContentWide, 's'>, 1),
    Raw("winphone_tile_front_image", F_Tile<kTileFrontImage, 's'>, 1),
    Raw("winphone_tile_front_image_small", F_Tile<kTileFrontImageSmall, 's'>, 1),
    Raw("winphone_tile_front_image_wide", F_Tile<kTileFrontImageWide, 's'>, 1),
    Raw("winphone_tile_back_image", F_Tile<kTileBackImage, 's'>, 1),
    Raw("winphone_tile_back_image_wide", F_Tile<kTileBackImageWide, 's'>, 1),
    Raw("winphone_tile_background_color", F_Tile<kTileBackground, 'r'>, 1),
    Raw("winphone_tile_background_colour", F_Tile<kTileBackground, 'r'>, 1),
    Raw("winphone_tile_icon_image", F_Tile<kTileIcon, 's'>, 1),
    Raw("winphone_tile_small_icon_image", F_Tile<kTileSmallIcon, 's'>, 1),
    Bind<TileWideContent>("winphone_tile_wide_content"),
    Raw("winphone_tile_cycle_images", F_TileCycleImages, kAnyArgCount),
    Raw("winphone_tile_small_background_image", F_Tile<kTileSmallBackground, 's'>, 1),
    // online saves
    Bind<Stub<Out::NoText, Unread<2>>>("corvaneLogin"),
    Bind<Stub<Out::NoText, Unread<2>>>("corvaneSave"),
    Bind<Stub<Out::NoText, Unread<>>>("corvaneLoad"),
    Bind<Stub<Out::NoText>>("corvaneIsLoggedIn"),
    Bind<Stub<Out::NoText>>("corvaneIsLoaded"),
    // haptics
    Bind<Stub<Out::Undefined, I>>("immersion_play_effect"),
    Bind<Stub<Out::Undefined>>("immersion_stop"),
    // application surface
    Bind<ReleaseMode>("ksc_release_mode", true),
    Bind<ApplicationSurfaceDrawEnable>("application_surface_draw_enable", true),
    // Builds its array in the result block.
    Raw("application_get_position", F_ApplicationGetPosition, 0),
    Bind<ApplicationSurfaceEnable>("application_surface_enable", true),
    Bind<ApplicationSurfaceIsEnabled>("application_surface_is_enabled", true),
    // the player
    Bind<PlayerRun>("vxg_player_run"),
    Bind<PlayerRestarted>("vxg_player_restarted"),
    Bind<PlayerLaunchArgs>("vxg_player_launch_args"),
    // extension stubs
    Bind<Stub<Out::Zero>>("extension_stubfunc_real"),
    Bind<Stub<Out::NoText>>("extension_stubfunc_string"),
    // console-only names
    Bind<ConsoleOnly<Unread<>>>("ps4_share_screenshot_enable", true),
    Bind<ConsoleOnly<Unread<>>>("ps4_share_video_enable", true),
    Bind<ConsoleOnly<>>("xboxone_get_user_count", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_get_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_get_activating_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_is_active", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_is_guest", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_is_signed_in", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_is_remote", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_gamedisplayname_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_appdisplayname_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_id_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_agegroup_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_gamerscore_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_reputation_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_user_for_pad", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_pad_count_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_pad_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_sponsor_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_show_account_picker", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxone_sprite_add_from_gamerpicture", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_show_profile_card_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_set_savedata_user", true),
    Bind<ConsoleOnly<>>("xboxone_get_savedata_user", true),
    Bind<ConsoleOnly<>>("xboxone_get_file_error", true),
    Bind<ConsoleOnly<>>("xboxone_was_terminated", true),
    Bind<ConsoleOnly<>>("xboxone_is_suspending", true),
    Bind<ConsoleOnly<>>("xboxone_is_constrained", true),
    Bind<ConsoleOnly<>>("xboxone_suspend", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_show_help", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxone_check_privilege", true),
    Bind<ConsoleOnly<VarArgs<0>>>("xboxone_fire_event", true),
    Bind<ConsoleOnly<VarArgs<0>>>("xboxone_get_stats_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_stats_setup", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxone_set_rich_presence", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxone_matchmaking_create", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxone_matchmaking_find", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_matchmaking_start", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_matchmaking_stop", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_matchmaking_session_get_users", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_matchmaking_session_leave", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxone_matchmaking_send_invites", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_matchmaking_set_joinable_session", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxone_matchmaking_join_invite", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_chat_add_user_to_channel", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxone_chat_remove_user_from_channel", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_chat_set_muted", true),
    Bind<ConsoleOnly<Unread<>>>("xboxone_set_service_configuration_id", true),
    Bind<ConsoleOnly<>>("xboxlive_get_user_count", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_get_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_get_activating_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_is_active", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_is_guest", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_is_signed_in", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_is_remote", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_gamedisplayname_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_appdisplayname_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_id_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_agegroup_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_gamerscore_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_reputation_for_user", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_user_for_pad", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_pad_count_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_pad_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_sponsor_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_show_account_picker", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxlive_sprite_add_from_gamerpicture", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_show_profile_card_for_user", true),
    Bind<ConsoleOnly<>>("xboxlive_generate_player_session_id", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_set_savedata_user", true),
    Bind<ConsoleOnly<>>("xboxlive_get_savedata_user", true),
    Bind<ConsoleOnly<>>("xboxlive_get_file_error", true),
    Bind<ConsoleOnly<>>("uwp_was_terminated", true),
    Bind<ConsoleOnly<>>("uwp_is_suspending", true),
    Bind<ConsoleOnly<>>("uwp_is_constrained", true),
    Bind<ConsoleOnly<>>("uwp_suspend", true),
    Bind<ConsoleOnly<Unread<>>>("uwp_show_help", true),
    Bind<ConsoleOnly<Unread<3>>>("uwp_check_privilege", true),
    Bind<ConsoleOnly<VarArgs<0>>>("xboxlive_fire_event", true),
    Bind<ConsoleOnly<VarArgs<0>>>("xboxlive_get_stats_for_user", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_stats_setup", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxlive_set_rich_presence", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxlive_matchmaking_create", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxlive_matchmaking_find", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_matchmaking_start", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_matchmaking_stop", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_matchmaking_session_get_users", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_matchmaking_session_leave", true),
    Bind<ConsoleOnly<Unread<3>>>("xboxlive_matchmaking_send_invites", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_matchmaking_set_joinable_session", true),
    Bind<ConsoleOnly<Unread<4>>>("xboxlive_matchmaking_join_invite", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_chat_add_user_to_channel", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_chat_remove_user_from_channel", true),
    Bind<ConsoleOnly<Unread<2>>>("xboxlive_chat_set_muted", true),
    Bind<ConsoleOnly<Unread<>>>("xboxlive_set_service_configuration_id", true),
    Bind<ConsoleOnly<Unread<4>>>("psn_get_leaderboard_score_range", true),
    Bind<ConsoleOnly<>>("psn_default_user_name", true),
    Bind<ConsoleOnly<Unread<>>>("psn_name_for_pad", true),
    Bind<ConsoleOnly<Unread<2>>>("psn_unlock_trophy", true),
    Bind<ConsoleOnly<Unread<3>>>("psn_init_np_libs", true),
    Bind<ConsoleOnly<>>("psn_exit_np_libs", true),
    Bind<ConsoleOnly<Unread<2>>>("psn_get_leaderboard_score", true),
    Bind<ConsoleOnly<Unread<3>>>("psn_post_leaderboard_score", true),
    Bind<ConsoleOnly<Unread<2>>>("psn_check_np_availability", true),
    Bind<ConsoleOnly<>>("psn_tick_error_dialog", true),
    Bind<ConsoleOnly<Unread<4>>>("psn_get_friends_scores", true),
    Bind<ConsoleOnly<Unread<>>>("psn_name_for_user", true),
    Bind<ConsoleOnly<>>("psn_default_user", true),
    Bind<ConsoleOnly<Unread<>>>("psn_user_for_pad", true),
    Bind<ConsoleOnly<>>("matchmaking_reset_create_params", true),
    Bind<ConsoleOnly<Unread<2>>>("matchmaking_add_create_param", true),
    Bind<ConsoleOnly<Unread<2>>>("matchmaking_session_create", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_get_users", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_get_owner", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_set_closed", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_set_open", true),
    Bind<ConsoleOnly<>>("matchmaking_reset_find_params", true),
    Bind<ConsoleOnly<Unread<3>>>("matchmaking_add_find_param", true),
    Bind<ConsoleOnly<>>("matchmaking_session_find", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_join", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_leave", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_session_update", true),
    Bind<ConsoleOnly<Unread<2>>>("matchmaking_start", true),
    Bind<ConsoleOnly<>>("matchmaking_stop", true),
    Bind<ConsoleOnly<Unread<3>>>("matchmaking_send_invites", true),
    Bind<ConsoleOnly<>>("matchmaking_tick_invites", true),
    Bind<ConsoleOnly<Unread<>>>("matchmaking_join_invite", true),
    Bind<ConsoleOnly<Unread<3>>>("psn_np_commerce_dialog_open", true),
    Bind<ConsoleOnly<>>("psn_np_commerce_dialog_tick", true),
    Bind<ConsoleOnly<Unread<>>>("psn_set_content_restriction", true),
    Bind<ConsoleOnly<>>("psn_load_modules", true),
    Bind<ConsoleOnly<Unread<2>>>("psn_content_restriction_add", true),
    Bind<ConsoleOnly<Unread<>>>("psn_net_check", true),
    Bind<ConsoleOnly<>>("psn_setup_trophies", true),
    Bind<ConsoleOnly<>>("psn_tick", true),
    Bind<ConsoleOnly<Unread<>>>("psn_init_trophy", true),
    Bind<ConsoleOnly<Unread<>>>("psn_np_status", true),
};

// One row of the constant table below: a script name and its number. The names are string
// literals, which live as long as the program, so the rows own nothing and need no cleanup.
struct NamedReal {
  const char* name;
  // Held as a double because it is registered as a real. The whole numbers in the table, up to
  // 65543, are exact in that type, so scripts can compare them for equality.
  double value;
};
// Numbers are unique neither across the table nor within a family: os_win32 and os_windows are
// both 0, device_ios_ipad and device_tablet both 2. A name can't be found from its number alone.
// Each os_llvm_ value is 65536 plus the value of the plain name, so os_llvm_android is 65536 + 4 =
// 65540; a new row of that family should keep the sum.
const NamedReal kConstants[] = {
    {"os_unknown", -1},
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"os_winphone", 7},
    {"os_tizen", 8},
    {"os_win8native", 9},
    {"os_wiiu", 10},
    {"os_3ds", 11},
    {"os_psvita", 12},
    {"os_bb10", 13},
    {"os_ps4", 14},
    {"os_xboxone", 15},
    {"os_ps3", 16},
    {"os_xbox360", 17},
    {"os_uwp", 18},
    {"os_amazon", 19},
    {"os_llvm_win32", 65536},
    {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2},
    {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1},
    {"asset_unknown", -1},
    {"asset_object", 0},
    {"asset_sprite", 1},
    {"asset_sound", 2},
    {"asset_room", 3},
    {"asset_background", 4},
    {"asset_path", 5},
    {"asset_script", 6},
    {"asset_font", 7},
    {"asset_timeline", 8},
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
    {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    {"fb_login_default", 0},
    {"fb_login_fallback_to_webview", 1},
    {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3},
    {"fb_login_use_system_account", 4},
    {"fb_login_forcing_safari", 5},
};

}  // namespace

// State that belongs to one run of the game. Services_ResetGame destroys and rebuilds it, so
// anything stored in it is lost at that point.
ServicesGame g_ServicesGame;
// State that outlives a run: Services_ResetGame doesn't touch it. A value that must return to its
// default for a new run belongs in g_ServicesGame instead.
ServicesProcess g_ServicesProcess;

// Returns the services to their starting state for a new run. The built-ins and constants
// registered by the Init functions below aren't registered again here, and g_ServicesProcess keeps
// its values.
void Services_ResetGame() {
  // The shutdowns and the purchase reset come before the state object is destroyed, so whatever
  // they read from or write to g_ServicesGame still reaches a live object. Placed after the
  // rebuild, their writes would end up in the fresh state.
  Vexo_Shutdown();
  Steam_Shutdown();
  // Empties the purchase tables, queues and store status, which are reset by their own module and
  // aren't covered by rebuilding g_ServicesGame.
  IAP_Reset();
  // Ends the old object's lifetime and releases what its members own. Until the next line has run
  // there is no object here, so nothing that uses g_ServicesGame may be put between the two.
  std::destroy_at(&g_ServicesGame);
  // Builds a new object in the same storage, so its address doesn't change. Members return to
  // their default initial values, and a field added to the type is reset without a line here,
  // which a hand-written list of assignments wouldn't give.
  std::construct_at(&g_ServicesGame);
}

void InitVexoFunctions() {
  // The locks are created first, so they exist before the calls below set up any service state.
  // Keep new setup steps after this line.
  ServiceLocks_Create();
  // The cache starts empty; its file is read once the save area is known.
  AchievementCache_Clear();
  // The iap_* built-ins register themselves and have no rows in kServiceGroup. They are added
  // before the group's own rows.
  InitIAPFunctions();
  // This flag is what both the script query and Vexo_AchievementsAvailable read. It is set here
  // explicitly because resetting a game leaves the process state alone.
  g_ServicesProcess.achievementsAvailable = false;  // the maker's achievement service never runs here
  // Passes the same answer on through Achievements_SetAvailable. The two settings belong together:
  // changing one alone would let scripts and the achievement code give different answers.
  Achievements_SetAvailable(false);
  // Registers the table in its written order, and that order matters where a name occurs twice.
  // device_mouse_x_to_gui stands first with 0 arguments and later with 1, and a lookup by name
  // finds the earlier row, so sorting or regrouping the table would change which one answers.
  Builtin_Register(kServiceGroup);
}

void InitVexoConstants() {
  // Each row is added separately, so two names with the same number both become constants. The
  // loop covers the whole array, and a new row needs no count adjusted.
  for (const NamedReal& c : kConstants) Code_Constant_AddReal(c.name, c.value);
}

// Keeps the naming of the two Init functions above but holds no table of its own: the variables
// are registered entirely by Services_RegisterOsVariables.
void InitVexoVariables() { Services_RegisterOsVariables(); }

// Gives C++ code the same flag that F_AchievementAvailable gives scripts, as a bool and without an
// argument count to check. After InitVexoFunctions it is false until something sets the flag.
bool Vexo_AchievementsAvailable() { return g_ServicesProcess.achievementsAvailable; }
