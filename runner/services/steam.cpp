// Storefront start-up, per-frame pump and shutdown, the registration of the
// steam_* built-ins and the helpers the storefront modules share.
#include "runner/services/steam.h"

#include <cstdio>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam_internal.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"
#include "runner/package/current_package.h"

namespace {


// Gives the folder named through Steam_SetProgramFolder exactly as it was passed, or else the
// executable's own folder with a closing slash added. Callers therefore can't count on a trailing
// slash.
std::string ProgramFolder() {
  if (!g_ServicesProcess.steamProgramFolder.empty()) return g_ServicesProcess.steamProgramFolder;
  std::string folder = Path_GetDirectory(GetExePath());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The client needs the app id in a file beside the program when the game
// is not started by the client itself.
void WriteAppIdFile(uint32_t appId) {
  // One trailing slash is dropped because the path below adds its own: "/opt/game/" and
  // "/opt/game" both give "/opt/game/steam_appid.txt".
  std::string folder = ProgramFolder();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string path = folder + "/steam_appid.txt";
  g_Console.debug->Output("steamfile:%s\n", path.c_str());
  // Mode "wb" replaces whatever an earlier run left there. A failure to open is only logged, and
  // the start goes on without the file.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    g_Console.debug->Output("Failed to open %s\n", path.c_str());
    return;
  }
  // The file holds just the decimal digits, with no newline. The cast suits %d, and the caller
  // lets through only ids that stay positive as int32_t.
  std::fprintf(f, "%d", static_cast<int32_t>(appId));
  std::fclose(f);
}

struct NamedReal {
  const char* name;
  double value;
};

// Each name's value is its index in the array, so the arrays' order is part of what games see:
// ugc_query_RankedByTrend, fourth in its list, becomes 3. Inserting or moving a name renumbers
// those after it.
void AddSequence(const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) Code_Constant_AddReal(names[i], static_cast<double>(i));
}

}  // namespace

// Null is stored as an empty string, which sends ProgramFolder back to the executable's folder.
// The library loader gets the same folder, so a call made after Steam_Init comes too late for that
// start.
void Steam_SetProgramFolder(const char* folder) {
  g_ServicesProcess.steamProgramFolder = folder ? folder : "";
  SteamLibrary_SetFolder(g_ServicesProcess.steamProgramFolder);
}

// Shutdown has to come first, as it acts only while steamInitialised is set. Clearing
// steamStartTried then lets the next game try again after a failed start.
void Steam_ResetRun() {
  if (g_ServicesGame.steamInitialised) Steam_Shutdown();
  g_ServicesGame.steamStartTried = false;
  g_ServicesGame.steamEnabled = false;
  g_ServicesGame.steamInitError = nullptr;
}

bool Steam_IsInitialised() { return g_ServicesGame.steamInitialised; }

const char* Steam_InitError() { return g_ServicesGame.steamInitError; }

// The text is passed as an argument to "%s" and not as the format, so percent signs in a client
// message print literally.
void Steam_WarningHook(int32_t, const char* text) { g_Console.debug->Output("%s", text ? text : ""); }

// Without a current package the id is 0, which Steam_InitWithAppId treats as a game that doesn't
// use the client.
void Steam_Init() {
  const package::Package* p = CurrentPackage();
  Steam_InitWithAppId(p ? p->game().header.steamAppId : 0);
}

// Makes one start attempt per run. Success sets steamInitialised and failure sets steamStartTried;
// either one turns later calls away until Steam_ResetRun clears them.
void Steam_InitWithAppId(uint32_t appId) {
  if (g_ServicesGame.steamInitialised || g_ServicesGame.steamStartTried) {
    g_Console.debug->Output("Steam already initialised\n");
    return;
  }
  // Leaves before any flag is set, so a later call with a real id can still start the client.
  if (appId == 0) return;
  g_ServicesGame.steamEnabled = true;
  // An id of 0x80000000 or above turns negative here and gets no file, though the start itself is
  // still attempted.
  if (static_cast<int32_t>(appId) > 0) WriteAppIdFile(appId);
  g_Console.debug->Output("Steam_Init\n");
  if (SteamLibrary_Load(&g_ServicesGame.steamInitError)) {
    if (SteamApi().init()) {
      if (steam::IClient* client = SteamClient()) client->SetWarningMessageHook(Steam_WarningHook);
      SteamUserStats_Init();
      SteamRemoteStorage_Init();
      SteamScreenshots_Init();
      SteamFriends_Init();
      SteamUGC_Init();
      // Set only after the modules are set up, so Steam_Up and Steam_IsInitialised still answer
      // false while they run.
      g_ServicesGame.steamInitialised = true;
      return;
    }
    g_ServicesGame.steamInitError = "SteamAPI_Init failed: the client is not running or the app id is not owned";
  }
  // Reached both when the library didn't load and when its init refused; steamEnabled stays true
  // in either case.
  g_ServicesGame.steamStartTried = true;
  if (g_ServicesGame.steamInitError) g_Console.debug->Output("SteamInit failed: %s\n", g_ServicesGame.steamInitError);
  SteamLibrary_Free();
}

// Callbacks run before the statistics step, so that step can work with what they delivered in the
// same frame.
void Steam_Update() {
  if (!g_ServicesGame.steamInitialised) return;
  SteamApi().runCallbacks();
  SteamUserStats_Update();
}

// Undoes the start from the top down: the modules and pending handlers go while the client still
// runs, then the client, and last the library, whose routines the calls above it need.
void Steam_Shutdown() {
  if (!g_ServicesGame.steamInitialised) return;
  g_Console.debug->Output("Steam_Shutdown\n");
  SteamUserStats_Shutdown();
  SteamRemoteStorage_Shutdown();
  SteamScreenshots_Shutdown();
  SteamFriends_Shutdown();
  SteamUGC_Shutdown();
  PendingHandler::DestroyAll();
  SteamApi().shutdown();
  g_ServicesGame.steamInitialised = false;
  SteamLibrary_Free();
}

// The built-ins are registered whether or not the client started, so a game that names them still
// finds them.
void InitSteamFunctions() {
  Steam_Init();
  Steam_RegisterFunctions();
}

void Steam_RegisterFunctions() {
  SteamUser_Register();
  SteamStats_Register();
  SteamUser_RegisterIds();
  SteamUGC_Register();
}

// Values that don't simply count up across a list are spelled out in kNamed; the lists below it
// take theirs from position.
void InitSteamConstants() {
  static const NamedReal kNamed[] = {
      {"ov_friends", 0},
      {"ov_community", 1},
      {"ov_players", 2},
      {"ov_settings", 3},
      {"ov_gamegroup", 4},
      {"ov_achievements", 5},
      {"lb_sort_none", 0},
      {"lb_sort_ascending", 1},
      {"lb_sort_descending", 2},
      {"lb_disp_none", 0},
      {"lb_disp_numeric", 1},
      {"lb_disp_time_sec", 2},
      {"lb_disp_time_ms", 3},
      {"ugc_result_success", 1},
      {"ugc_filetype_community", 0},
      {"ugc_filetype_microtrans", 1},
      {"ugc_visibility_public", 0},
      {"ugc_visibility_friends_only", 1},
      {"ugc_visibility_private", 2},
  };
  for (const NamedReal& c : kNamed) Code_Constant_AddReal(c.name, c.value);
  static const char* const kQueries[] = {"ugc_query_RankedByVote",
                                         "ugc_query_RankedByPublicationDate",
                                         "ugc_query_AcceptedForGameRankedByAcceptanceDate",
                                         "ugc_query_RankedByTrend",
                                         "ugc_query_FavoritedByFriendsRankedByPublicationDate",
                                         "ugc_query_CreatedByFriendsRankedByPublicationDate",
                                         "ugc_query_RankedByNumTimesReported",
                                         "ugc_query_CreatedByFollowedUsersRankedByPublicationDate",
                                         "ugc_query_NotYetRated",
                                         "ugc_query_RankedByTotalVotesAsc",
                                         "ugc_query_RankedByVotesUp",
                                         "ugc_query_RankedByTextSearch"};
  static const char* const kSorts[] = {
      "ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc",     "ugc_sortorder_TitleAsc",
      "ugc_sortorder_LastUpdatedDesc",   "ugc_sortorder_SubscriptionDateDesc", "ugc_sortorder_VoteScoreDesc",
      "ugc_sortorder_ForModeration"};
  static const char* const kLists[] = {"ugc_list_Published",  "ugc_list_VotedOn",       "ugc_list_VotedUp",
                                       "ugc_list_VotedDown",  "ugc_list_WillVoteLater", "ugc_list_Favorited",
                                       "ugc_list_Subscribed", "ugc_list_UsedOrPlayed",  "ugc_list_Followed"};
  static const char* const kMatches[] = {"ugc_match_Items",
                                         "ugc_match_Items_Mtx",
                                         "ugc_match_Items_ReadyToUse",
                                         "ugc_match_Collections",
                                         "ugc_match_Artwork",
                                         "ugc_match_Videos",
                                         "ugc_match_Screenshots",
                                         "ugc_match_AllGuides",
                                         "ugc_match_WebGuides",
                                         "ugc_match_IntegratedGuides",
                                         "ugc_match_UsableInGame",
                                         "ugc_match_ControllerBindings"};
  AddSequence(kQueries, std::size(kQueries));
  AddSequence(kSorts, std::size(kSorts));
  AddSequence(kLists, std::size(kLists));
  AddSequence(kMatches, std::size(kMatches));
}

// ---- shared helpers ----

int32_t Steam_TakeRequestId() { return Async_TakeId(); }

void Steam_PostEvent(int32_t map) { PostAsyncEventWithMap(map, kAsyncEventSteam); }

// Splits the value into low and high halves, low first: 0x0000000100000002 is passed as 2, then 1.
void Steam_MapAddUint64(int32_t map, const char* key, uint64_t value) {
  DsMapAddInt64(map, key, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
}

uint32_t Steam_AppId() {
  steam::IUtils* utils = SteamUtils();
  return utils ? utils->GetAppID() : 0;
}

bool Steam_LoggedOn() {
  steam::IUser* user = SteamUser();
  return user && user->BLoggedOn();
}

// The save area wins over the bundle, so a file the game has written hides a bundled one of the
// same name. An empty string means neither has it, or the name was null.
std::string Steam_FindLocalFile(const char* name) {
  if (!name) return {};
  if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(name);
  if (LoadSave_BundleFileExists(name)) return LoadSave_BundlePath(name);
  return {};
}

// Guard for built-ins: on true the result is left untouched for the caller to fill; on false it
// already holds notUp and the caller can just return.
bool Steam_Up(RValue* result, double notUp) {
  if (g_ServicesGame.steamInitialised) return true;
  *result = MakeReal(notUp);
  return false;
}
