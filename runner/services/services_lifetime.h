// The services' state by lifetime: what one game keeps (ServicesGame: the
// achievement posts waiting for delivery and the queue their callbacks go
// into, the pause asked for, the store's products, purchases and events, the
// client library's session with its callbacks, statistics and leaderboard
// requests; Services_ResetGame saves the posts, ends the session and starts
// them afresh) and what the process keeps across games (ServicesProcess: the
// locks the workers share, the installed event runner and URL launcher, the
// client library's table and folder, the extension packages and the external
// functions the program loaded).
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/data/ds.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/extension.h"
#include "runner/services/external.h"
#include "runner/services/iap.h"
#include "runner/services/steam_client.h"
#include "runner/services/steam_library.h"
#include "runner/services/system_queries.h"

class CMutex;
// The client library's callback objects (steam_stats.cpp, steam_ugc.cpp,
// steam_user.cpp).
class UserStatCallbacks;
class CUGCCallbacks;
class CSteamFriendsCallbacks;
class ScreenshotCallbacks;
class RemoteStorageCallbacks;

// A leaderboard the game named and what the client library said of it
// (steam_stats.cpp).
struct LeaderboardCacheEntry {
  steam::LeaderboardHandle handle = 0;
  std::string name;
  bool found = false;
  bool findInProgress = false;
};

// A post or a download waiting for its leaderboard to be found.
struct LeaderboardRequest {
  std::string name;
  bool post = false;
  int32_t score = 0;
  int32_t postId = 0;
  std::vector<int32_t> details;
  int32_t type = 0, start = 0, end = 0;
  int32_t requestId = -1;  // the download's request
};

// How an extension function is called (extension.cpp).
enum class ExtensionCallType : int32_t { None = -1, Library = 0, Script = 2 };
struct ExtensionFunctionSlot {
  int32_t externalId = -1;
  ExtensionCallType callType = ExtensionCallType::None;
  CExtensionFunction* function = nullptr;
};

// A function of a native library the game loaded (external.cpp).
struct ExternalFunction {
  std::string path;        // the resolved path the library was loaded from
  void* module = nullptr;  // null once the library was freed
  std::string name;        // the exported name asked for
  void* entry = nullptr;
  int32_t argc = 0;
  uint32_t kinds[kExternalMaxArguments] = {};
  uint32_t resultKind = kExternalReal;
};

struct ServicesGame {
  ServicesGame() = default;
  ServicesGame(const ServicesGame&) = delete;
  ServicesGame& operator=(const ServicesGame&) = delete;

  // Achievement posts (achievement_cache.cpp): those not delivered yet, the
  // one on its way and the delivery's state and back-off, the data-structure
  // queue the callbacks go into (-1: none), a pause event asked for.
  std::list<AchievementCacheEntry> pending;
  std::list<AchievementCacheEntry>::iterator current;
  bool haveCurrent = false;
  int32_t deliveryState = 0;
  int32_t backOff = 0;
  int32_t callbackQueue = -1;
  bool pauseRequested = false;
  // The services' pause (device_builtins.cpp).
  bool paused = false;
  // The store (iap.cpp): products, purchases, its status, the events deferred
  // and those waiting for the main thread.
  std::vector<std::unique_ptr<IAPProduct>> products;
  std::vector<std::unique_ptr<IAPPurchase>> purchases;
  int32_t storeStatus = kIapNotActivated;
  std::deque<std::unique_ptr<CDS_Map>> deferred;
  std::deque<std::unique_ptr<CDS_Map>> storeEvents;
  // The client library's session (steam.cpp): started, tried, asked for, and
  // why the last start failed (null: it did not).
  bool steamInitialised = false;
  bool steamStartTried = false;
  bool steamEnabled = false;
  const char* steamInitError = nullptr;
  // Its statistics and leaderboards (steam_stats.cpp; the boards' requests
  // newest first) and the other callbacks.
  UserStatCallbacks* stats = nullptr;
  bool statsReady = false;
  bool storePending = false;
  std::vector<LeaderboardCacheEntry> boards;
  std::list<LeaderboardRequest> boardRequests;
  int32_t postId = 1;
  CUGCCallbacks* ugc = nullptr;
  CSteamFriendsCallbacks* friends = nullptr;
  ScreenshotCallbacks* screenshots = nullptr;
  RemoteStorageCallbacks* storage = nullptr;
};

struct ServicesProcess {
  ServicesProcess() = default;
  ServicesProcess(const ServicesProcess&) = delete;
  ServicesProcess& operator=(const ServicesProcess&) = delete;

  // The locks the service workers and the main thread share, made once.
  CMutex* cacheLock = nullptr;
  CMutex* callbackLock = nullptr;
  CMutex* eventLock = nullptr;
  // Whether the achievement service delivers (achievement_cache.cpp) and
  // whether the maker's achievement service runs (service_group.cpp).
  bool achievementsDeliver = false;
  bool achievementsAvailable = false;
  // The store's event runner (null: the purchase event of the game).
  void (*runStoreEvent)(int32_t) = nullptr;
  // The client library: the folder the program names for it and the folder
  // it is loaded from (empty: the program's own), and its routines.
  std::string steamProgramFolder;
  std::string steamLibraryFolder;
  SteamApiTable api;
  // How an address is opened (system_queries.cpp; null: the desktop's way).
  UrlLauncher launcher = nullptr;
  // The extension packages (null: an empty or dropped slot) and their
  // functions by id (extension.cpp; keyed by id, as the package's ids need
  // not be dense and a table of the highest id's size could be any size the
  // file names), the external functions (external.cpp) and whether calling
  // them is turned off.
  std::vector<std::unique_ptr<CExtensionPackage>> packages;
  std::unordered_map<int32_t, ExtensionFunctionSlot> slots;
  std::vector<std::unique_ptr<ExternalFunction>> externals;
  bool externalCallsOff = false;
};

extern ServicesGame g_ServicesGame;
extern ServicesProcess g_ServicesProcess;

// Saves the achievement posts not yet delivered, ends the client library's
// session and the store's, and starts the per-game state afresh.
void Services_ResetGame();
