// What the runner expects of the storefront client library (steam_api.so,
// loaded at run time): its exported entry points, the interfaces its
// accessors hand back (called through their virtual tables) and the answer
// records its callbacks and call results deliver. Only the operations the
// runner calls are declared. A library built against this header (the tests
// build a small one) speaks to the runner directly.
#pragma once

#include <cstdint>

namespace steam {

using AppId = uint32_t;
using SteamId = uint64_t;
using CallHandle = uint64_t;  // 0: the call did not start
using ItemId = uint64_t;      // a published workshop item
using UpdateHandle = uint64_t;
using QueryHandle = uint64_t;
using FileHandle = uint64_t;  // a shared cloud file
using LeaderboardHandle = uint64_t;
using ScreenshotHandle = uint32_t;

// Records carry this in their result field on success, so a test must compare with 1; 0 does not
// mean success.
inline constexpr int32_t kResultOk = 1;
inline constexpr int32_t kResultInvalidParam = 8;

using WarningHook = void (*)(int32_t severity, const char* text);

// The interfaces from here on are called by position in the virtual table, so the order of the
// declarations is part of the agreement with the library: a method put in the middle moves every
// later one to another slot. They have no virtual destructor and belong to the library; the runner
// must not delete one.
class IApps {
 public:
  virtual const char* GetCurrentGameLanguage() = 0;
  virtual const char* GetAvailableGameLanguages() = 0;
};

class IClient {
 public:
  // A plain function pointer with no user argument, so the hook can reach only global state.
  virtual void SetWarningMessageHook(WarningHook hook) = 0;
};

class IFriends {
 public:
  virtual const char* GetPersonaName() = 0;
  virtual const char* GetFriendPersonaName(SteamId user) = 0;
  // True when the client must fetch the user first (an answer follows later).
  virtual bool RequestUserInformation(SteamId user, bool nameOnly) = 0;
  virtual void ActivateGameOverlay(const char* dialog) = 0;
  virtual void ActivateGameOverlayToUser(const char* dialog, SteamId user) = 0;
  virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
  virtual void ActivateGameOverlayToStore(AppId app, int32_t flag) = 0;
};

class IRemoteStorage {
 public:
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
  virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
  virtual bool FileForget(const char* name) = 0;
  virtual bool FileDelete(const char* name) = 0;
  virtual CallHandle FileShare(const char* name) = 0;
  virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
  virtual bool FileExists(const char* name) = 0;
  virtual bool FilePersisted(const char* name) = 0;
  virtual int32_t GetFileSize(const char* name) = 0;
  virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
  virtual bool IsCloudEnabledForAccount() = 0;
  virtual bool IsCloudEnabledForApp() = 0;
  virtual CallHandle UGCDownloadToLocation(FileHandle file, const char* path, uint32_t priority) = 0;
  virtual CallHandle PublishWorkshopFile(const char* file, const char* preview, AppId app, const char* title,
                                         const char* description, int32_t visibility, const void* tags,
                                         int32_t fileType) = 0;
};

class IScreenshots {
 public:
  virtual ScreenshotHandle AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width,
                                                  int32_t height) = 0;
  // While the hook is on, the client leaves taking the picture to the game and sends
  // ScreenshotRequested instead.
  virtual void HookScreenshots(bool hook) = 0;
};

class IUser {
 public:
  virtual bool BLoggedOn() = 0;
  // The full 64-bit id. Its low 32 bits are the account number, which is what
  // CreateQueryUserUGCRequest takes as account.
  virtual SteamId GetSteamID() = 0;
};

struct LeaderboardEntry {
  SteamId user;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  FileHandle ugc;
};

// Setters change the client's local copy and StoreStats sends it off, so a setter that returns
// true has not stored anything yet. The leaderboard calls are asynchronous and need a
// LeaderboardHandle, which a LeaderboardFindResult delivers first.
class IUserStats {
 public:
  // The answer is the UserStatsReceived broadcast, not a call result, so a listener must be
  // registered before this is called.
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetStatInt(const char* name, int32_t* value) = 0;
  virtual bool GetStatFloat(const char* name, float* value) = 0;
  virtual bool SetStatInt(const char* name, int32_t value) = 0;
  virtual bool SetStatFloat(const char* name, float value) = 0;
  // Takes the amount gained and the time it took, and the client works out the rate, which is read
  // back with GetStatFloat.
  virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool ClearAchievement(const char* name) = 0;
  // True means that the store was started; the outcome comes as a UserStatsStored broadcast.
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievementsToo) = 0;
  virtual CallHandle FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
  virtual CallHandle FindLeaderboard(const char* name) = 0;
  virtual const char* GetLeaderboardName(LeaderboardHandle board) = 0;
  // type: 0 global ranks, 1 around the user, 2 friends.
  virtual CallHandle DownloadLeaderboardEntries(LeaderboardHandle board, int32_t type, int32_t start, int32_t end) = 0;
  // entries is the value from LeaderboardScoresDownloaded and index runs from 0 to its entryCount
  // - 1. detailsMax counts int32 values, not bytes: 64 needs a buffer of 256 bytes.
  virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry* entry, int32_t* details,
                                             int32_t detailsMax) = 0;
  // method 1: keep the best score.
  virtual CallHandle UploadLeaderboardScore(LeaderboardHandle board, int32_t method, int32_t score,
                                            const int32_t* details, int32_t detailCount) = 0;
};

class IUtils {
 public:
  virtual AppId GetAppID() = 0;
  virtual bool IsOverlayEnabled() = 0;
};

// Borrowed pointers: the strings and the array must stay alive for the call that takes them.
struct StringArray {
  const char** strings;
  int32_t count;
};

// One workshop item as a query or a details request reports it.
struct ItemDetails {
  // The library fills this whole record, so the order and size of the fields must match on both
  // sides. The fixed texts alone take 9670 bytes (129 + 8000 + 1025 + 260 + 256), which counts
  // when one is put on the stack.
  ItemId id;
  int32_t result;
  int32_t fileType;
  AppId creatorApp;
  AppId consumerApp;
  char title[129];
  char description[8000];
  SteamId owner;
  uint32_t timeCreated;
  uint32_t timeUpdated;
  uint32_t timeAddedToUserList;
  int32_t visibility;
  bool banned;
  bool acceptedForUse;
  bool tagsTruncated;
  char tags[1025];
  FileHandle file;
  FileHandle previewFile;
  char fileName[260];
  int32_t fileSize;
  int32_t previewFileSize;
  char url[256];
  uint32_t votesUp;
  uint32_t votesDown;
  float score;
  uint32_t numChildren;
};

// A query is created, given its tags and options, sent, and read by index once QueryCompleted has
// arrived; ReleaseQueryUGCRequest ends it and is needed on failure paths too, since the client
// holds the handle. An item change runs StartItemUpdate, the SetItem calls, then SubmitItemUpdate,
// and nothing is published before that last call.
class IUGC {
 public:
  virtual QueryHandle CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t matchType,
                                                int32_t sortOrder, AppId creatorApp, AppId consumerApp,
                                                uint32_t page) = 0;
  virtual QueryHandle CreateQueryAllUGCRequest(int32_t queryType, int32_t matchType, AppId creatorApp,
                                               AppId consumerApp, uint32_t page) = 0;
  virtual CallHandle SendQueryUGCRequest(QueryHandle query) = 0;
  virtual bool GetQueryUGCResult(QueryHandle query, uint32_t index, ItemDetails* details) = 0;
  virtual bool ReleaseQueryUGCRequest(QueryHandle query) = 0;
  virtual bool AddRequiredTag(QueryHandle query, const char* tag) = 0;
  virtual bool AddExcludedTag(QueryHandle query, const char* tag) = 0;
  virtual bool SetReturnLongDescription(QueryHandle query, bool on) = 0;
  virtual bool SetReturnTotalOnly(QueryHandle query, bool on) = 0;
  virtual bool SetAllowCachedResponse(QueryHandle query, uint32_t maxAgeSeconds) = 0;
  virtual bool SetCloudFileNameFilter(QueryHandle query, const char* name) = 0;
  virtual bool SetMatchAnyTag(QueryHandle query, bool on) = 0;
  virtual bool SetSearchText(QueryHandle query, const char* text) = 0;
  virtual bool SetRankedByTrendDays(QueryHandle query, uint32_t days) = 0;
  virtual CallHandle RequestUGCDetails(ItemId item, uint32_t maxAgeSeconds) = 0;
  virtual CallHandle CreateItem(AppId consumerApp, int32_t fileType) = 0;
  virtual UpdateHandle StartItemUpdate(AppId consumerApp, ItemId item) = 0;
  virtual bool SetItemTitle(UpdateHandle update, const char* title) = 0;
  virtual bool SetItemDescription(UpdateHandle update, const char* description) = 0;
  virtual bool SetItemVisibility(UpdateHandle update, int32_t visibility) = 0;
  virtual bool SetItemTags(UpdateHandle update, const StringArray* tags) = 0;
  virtual bool SetItemContent(UpdateHandle update, const char* folder) = 0;
  virtual bool SetItemPreview(UpdateHandle update, const char* file) = 0;
  virtual CallHandle SubmitItemUpdate(UpdateHandle update, const char* note) = 0;
  virtual int32_t GetItemUpdateProgress(UpdateHandle update, uint64_t* processed, uint64_t* total) = 0;
  virtual CallHandle SubscribeItem(ItemId item) = 0;
  virtual CallHandle UnsubscribeItem(ItemId item) = 0;
  virtual uint32_t GetNumSubscribedItems() = 0;
  // max is the number of ids that items has room for, normally taken from GetNumSubscribedItems
  // just before; the return value is how many were written and can be smaller.
  virtual uint32_t GetSubscribedItems(ItemId* items, uint32_t max) = 0;
  // A set of bits to be tested with &, not compared: 24 is 8 + 16, an item that needs an update
  // and is downloading it.
  virtual uint32_t GetItemState(ItemId item) = 0;
  virtual bool GetItemInstallInfo(ItemId item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                  uint32_t* timeStamp) = 0;
  virtual bool GetItemDownloadInfo(ItemId item, uint64_t* downloaded, uint64_t* total) = 0;
};

// Item state bits.
inline constexpr uint32_t kItemLegacy = 2;
inline constexpr uint32_t kItemNeedsUpdate = 8;
inline constexpr uint32_t kItemDownloading = 16;

// ---- the callback object the library calls back through ----
// The library sets bit 0 of `flags` while the object is registered.
class CallbackBase {
 public:
  // The call handle lets CCallResult drop an answer to a call it is no longer waiting for. The
  // library picks a form of Run by its place in the virtual table, so the two overloads must keep
  // their order.
  virtual void Run(void* data, bool ioFailure, CallHandle call) = 0;
  virtual void Run(void* data) = 0;
  virtual int32_t GetCallbackSizeBytes() = 0;

  bool Registered() const { return (flags & 1) != 0; }
  // Written by the library when the object is registered and unregistered. Both sides reach flags
  // and callbackId at fixed offsets, so no field may be put before them.
  uint8_t flags = 0;
  int32_t callbackId = 0;

 protected:
  // Protected and not virtual: an object cannot be deleted through this base, only as its own
  // concrete type.
  ~CallbackBase() = default;
};

// ---- answer records, with their callback ids ----
struct DownloadUGCResult {
  // The number that CCallback and CCallResult register under. Being static, it takes no room in
  // the record the library writes.
  static constexpr int32_t kId = 1317;
  int32_t result;
  FileHandle file;
  AppId app;
  int32_t sizeInBytes;
  char fileName[260];
  SteamId owner;
};
struct CreateItemResult {
  static constexpr int32_t kId = 3403;
  int32_t result;
  ItemId item;
  bool legalAgreementRequired;
};
struct SubmitItemUpdateResult {
  static constexpr int32_t kId = 3404;
  int32_t result;
  bool legalAgreementRequired;
};
struct SubscribeItemResult {
  static constexpr int32_t kId = 1313;
  int32_t result;
  ItemId item;
};
struct UnsubscribeItemResult {
  static constexpr int32_t kId = 1315;
  int32_t result;
  ItemId item;
};
struct RequestUGCDetailsResult {
  static constexpr int32_t kId = 3402;
  ItemDetails details;
  bool cached;
};
struct QueryCompleted {
  static constexpr int32_t kId = 3401;
  QueryHandle query;
  int32_t result;
  // numResults counts the items that can be read from this answer, totalMatching the whole set:
  // 120 matches may arrive as a first answer of 50.
  uint32_t numResults;
  uint32_t totalMatching;
  bool cached;
};
struct PublishFileResult {
  static constexpr int32_t kId = 1309;
  int32_t result;
  ItemId item;
  bool legalAgreementRequired;
};
struct FileShareResult {
  static constexpr int32_t kId = 1307;
  int32_t result;
  FileHandle file;
  char fileName[260];
};
struct LeaderboardScoreUploaded {
  static constexpr int32_t kId = 1106;
  // Whether the upload was accepted. With the keep-best method, an accepted score that is not
  // better leaves scoreChanged at 0.
  uint8_t success;
  LeaderboardHandle board;
  int32_t score;
  uint8_t scoreChanged;
  int32_t globalRankNew;
  int32_t globalRankPrevious;
};
struct LeaderboardScoresDownloaded {
  static constexpr int32_t kId = 1105;
  LeaderboardHandle board;
  // Not the rows but a handle to them, given back to GetDownloadedLeaderboardEntry for each row.
  uint64_t entries;
  int32_t entryCount;
};
struct LeaderboardFindResult {
  static constexpr int32_t kId = 1104;
  LeaderboardHandle board;
  // 0 means that the client answered but knows no such board, which is different from an I/O
  // failure; board is then of no use.
  uint8_t found;
};
struct ItemSubscribed {
  static constexpr int32_t kId = 1321;
  ItemId item;
  AppId app;
};
struct ItemUnsubscribed {
  static constexpr int32_t kId = 1322;
  ItemId item;
  AppId app;
};
struct ItemInstalled {
  static constexpr int32_t kId = 3405;
  AppId app;
  ItemId item;
};
struct GameOverlayActivated {
  static constexpr int32_t kId = 331;
  uint8_t active;
};
struct ScreenshotRequested {
  static constexpr int32_t kId = 2302;
  uint8_t unused;
};
struct UserStatsStored {
  static constexpr int32_t kId = 1102;
  uint64_t gameId;
  int32_t result;
};
struct UserAchievementStored {
  static constexpr int32_t kId = 1103;
  uint64_t gameId;
  bool groupAchievement;
  char name[128];
  uint32_t progress;
  uint32_t maxProgress;
};
struct UserStatsReceived {
  static constexpr int32_t kId = 1101;
  uint64_t gameId;
  int32_t result;
  SteamId user;
};

// ---- the exports, by the types the runner looks them up as ----
using InitFn = bool (*)();
using RunCallbacksFn = void (*)();
using ShutdownFn = void (*)();
using AppsFn = IApps* (*)();
using ClientFn = IClient* (*)();
using FriendsFn = IFriends* (*)();
using RemoteStorageFn = IRemoteStorage* (*)();
using ScreenshotsFn = IScreenshots* (*)();
using UserFn = IUser* (*)();
using UserStatsFn = IUserStats* (*)();
using UtilsFn = IUtils* (*)();
using UGCFn = IUGC* (*)();
using RegisterCallbackFn = void (*)(CallbackBase* callback, int32_t callbackId);
using UnregisterCallbackFn = void (*)(CallbackBase* callback);
using RegisterCallResultFn = void (*)(CallbackBase* callback, CallHandle call);
using UnregisterCallResultFn = void (*)(CallbackBase* callback, CallHandle call);

}  // namespace steam
