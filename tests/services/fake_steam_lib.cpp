// A stand-in for the storefront client library, built from the runner's own
// description of it (runner/services/steam_client.h). It keeps a small
// in-memory world (user, statistics, boards, cloud files, workshop items),
// answers asynchronous calls on the next RunCallbacks, and exports FakeSteam_*
// entry points through which tests script it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runner/services/steam_client.h"

using namespace steam;

namespace {

// The result is kept as a byte copy, so the record a method built on its stack can be gone by the
// time the answer is delivered.
struct Answer {
  CallHandle call;  // 0: a broadcast
  // Picks the listeners of a broadcast by their callbackId; the answer to a call is matched by its
  // handle alone.
  int32_t id;
  std::vector<uint8_t> bytes;
  bool ioFailure;
};

// Boards are only appended within one world, so a handle of 200 plus the count at that moment
// stays unique: 200, then 201.
struct Board {
  LeaderboardHandle handle;
  std::string name;
  // Only a count: the rows themselves are computed from their index when asked for.
  int32_t entries;
};

// All changeable state lives here, so assigning a fresh World restores every default at once. That
// also drops the queued answers and the registered listeners, which must register again
// afterwards.
struct World {
  bool initResult = true;
  bool loggedOn = true;
  AppId app = 480;
  SteamId user = 0x0110000100000042ull;
  // When false, RequestUserInformation returns true, meaning the details still have to arrive.
  bool personaKnown = true;
  bool storeStatsResult = true;
  // One-shot: the next call that goes through Answer1 takes it and clears it.
  bool nextIoFailure = false;
  // Starts above 0 because a handle of 0 marks a broadcast in the queue.
  CallHandle nextCall = 100;
  std::string log;
  std::map<std::string, int32_t> intStats;
  std::map<std::string, float> floatStats;
  // A name that is present is a defined achievement, and the value tells whether it is achieved.
  // Absent names are refused by the get, set and clear methods.
  std::map<std::string, bool> achievements;
  std::map<std::string, std::string> files;
  std::map<SteamId, std::string> personas;
  std::vector<Board> boards;
  std::vector<ItemId> subscribed;
  std::map<ItemId, std::string> installFolders;
  std::map<ItemId, uint32_t> states;
  int32_t updateStatus = 0;
  uint32_t queryResults = 0;
  std::vector<Answer> pending;
  // Pointers to the caller's objects, not owned here; a listener must unregister before it is
  // destroyed.
  std::vector<CallbackBase*> callbacks;
  // One listener per call: registering a second one for the same handle replaces the first.
  std::map<CallHandle, CallbackBase*> callResults;
  WarningHook warningHook = nullptr;
};
World g_world;
World* g = &g_world;

void Log(const std::string& line) { g->log += line + "\n"; }

// Queues the raw bytes of a result under a new handle, so Record must be plain data with a kId.
// The first call in a fresh world returns 100, the next 101. A scripted failure only sets the flag
// beside the bytes; the record still holds what the method filled in.
template <class Record>
CallHandle Answer1(const Record& r) {
  const CallHandle call = g->nextCall++;
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  g->pending.push_back({call, Record::kId, std::vector<uint8_t>(p, p + sizeof r), g->nextIoFailure});
  g->nextIoFailure = false;
  return call;
}

// Returns the first board of that name or null. The pointer goes into the vector, so it must not
// be kept across an added board.
Board* FindBoard(const char* name) {
  for (Board& b : g->boards) {
    if (b.name == name) return &b;
  }
  return nullptr;
}
Board* BoardByHandle(LeaderboardHandle h) {
  for (Board& b : g->boards) {
    if (b.handle == h) return &b;
  }
  return nullptr;
}

class Apps final : public IApps {
  const char* GetCurrentGameLanguage() override { return "english"; }
  const char* GetAvailableGameLanguages() override { return "english,german"; }
};
class Client final : public IClient {
  void SetWarningMessageHook(WarningHook hook) override { g->warningHook = hook; }
};
class Friends final : public IFriends {
  const char* GetPersonaName() override { return "Tester"; }
  // An unknown user gives an empty string, not null.
  const char* GetFriendPersonaName(SteamId user) override {
    auto it = g->personas.find(user);
    return it == g->personas.end() ? "" : it->second.c_str();
  }
  // True means "not here yet", hence the negation. No answer is queued, so a test that wants the
  // details to arrive sends them with FakeSteam_Broadcast.
  bool RequestUserInformation(SteamId, bool) override { return !g->personaKnown; }
  void ActivateGameOverlay(const char* dialog) override { Log(std::string("overlay ") + dialog); }
  void ActivateGameOverlayToUser(const char* dialog, SteamId) override { Log(std::string("overlay user ") + dialog); }
  void ActivateGameOverlayToWebPage(const char* url) override { Log(std::string("overlay web ") + url); }
  void ActivateGameOverlayToStore(AppId app, int32_t) override { Log("overlay store " + std::to_string(app)); }
};
class RemoteStorage final : public IRemoteStorage {
  bool FileWrite(const char* name, const void* data, int32_t size) override {
    // The explicit size keeps zero bytes inside the data, and the old contents are replaced as a
    // whole.
    g->files[name].assign(static_cast<const char*>(data), static_cast<size_t>(size));
    Log(std::string("write ") + name);
    return true;
  }
  // Copies no more than the caller has room for: a 10-byte file read with size 4 gives 4 bytes and
  // returns 4. A missing file returns 0, just as an empty one does.
  int32_t FileRead(const char* name, void* data, int32_t size) override {
    auto it = g->files.find(name);
    if (it == g->files.end()) return 0;
    const int32_t n = std::min(size, static_cast<int32_t>(it->second.size()));
    std::memcpy(data, it->second.data(), static_cast<size_t>(n));
    return n;
  }
  // Only logged; the file stays in the world, so FileExists still finds it.
  bool FileForget(const char* name) override {
    Log(std::string("forget ") + name);
    return true;
  }
  bool FileDelete(const char* name) override { return g->files.erase(name) > 0; }
  // Succeeds for any name, whether or not such a file was written.
  CallHandle FileShare(const char* name) override {
    FileShareResult r{};
    r.result = kResultOk;
    // The last byte stays the zero set by r{}, so a name that is too long is cut but still
    // terminated.
    std::strncpy(r.fileName, name, sizeof r.fileName - 1);
    return Answer1(r);
  }
  bool SetSyncPlatforms(const char* name, uint32_t platforms) override {
    Log(std::string("sync ") + name + " " + std::to_string(platforms));
    return true;
  }
  bool FileExists(const char* name) override { return g->files.count(name) > 0; }
  bool FilePersisted(const char* name) override { return g->files.count(name) > 0; }
  int32_t GetFileSize(const char* name) override {
    auto it = g->files.find(name);
    return it == g->files.end() ? 0 : static_cast<int32_t>(it->second.size());
  }
  // Fixed numbers that do not change as files are written.
  bool GetQuota(int32_t* total, int32_t* available) override {
    *total = 1000;
    *available = 600;
    return true;
  }
  bool IsCloudEnabledForAccount() override { return true; }
  // Differs from the account's answer, so a caller has to ask both questions to get the right
  // picture.
  bool IsCloudEnabledForApp() override { return false; }
  // Nothing is written at the path; the log line and the answer are the whole effect.
  CallHandle UGCDownloadToLocation(FileHandle file, const char* path, uint32_t) override {
    Log(std::string("download to ") + path);
    DownloadUGCResult r{};
    r.result = kResultOk;
    r.file = file;
    r.app = g->app;
    std::strcpy(r.fileName, "original.dat");
    return Answer1(r);
  }
  CallHandle PublishWorkshopFile(const char* file, const char* preview, AppId, const char*, const char*, int32_t,
                                 const void*, int32_t) override {
    Log(std::string("publish ") + file + " [" + preview + "]");
    PublishFileResult r{};
    r.result = kResultOk;
    r.item = 555;
    return Answer1(r);
  }
};
class Screenshots final : public IScreenshots {
  ScreenshotHandle AddScreenshotToLibrary(const char* path, const char*, int32_t w, int32_t h) override {
    Log(std::string("screenshot ") + path + " " + std::to_string(w) + "x" + std::to_string(h));
    return 9;
  }
  void HookScreenshots(bool) override { Log("hook screenshots"); }
};
class User final : public IUser {
  bool BLoggedOn() override { return g->loggedOn; }
  SteamId GetSteamID() override { return g->user; }
};
class UserStats final : public IUserStats {
  bool RequestCurrentStats() override {
    Log("request stats");
    return true;
  }
  // An undefined statistic returns false and leaves the caller's value untouched.
  bool GetStatInt(const char* name, int32_t* value) override {
    auto it = g->intStats.find(name);
    if (it == g->intStats.end()) return false;
    *value = it->second;
    return true;
  }
  bool GetStatFloat(const char* name, float* value) override {
    auto it = g->floatStats.find(name);
    if (it == g->floatStats.end()) return false;
    *value = it->second;
    return true;
  }
  // Defines the statistic if it is new, unlike SetAchievement, which needs the name added
  // beforehand.
  bool SetStatInt(const char* name, int32_t value) override {
    g->intStats[name] = value;
    return true;
  }
  bool SetStatFloat(const char* name, float value) override {
    g->floatStats[name] = value;
    return true;
  }
  // Stores the plain rate of this one call over any earlier value: a count of 30 over a length of
  // 60 gives 0.5.
  bool UpdateAvgRateStat(const char* name, float count, double length) override {
    g->floatStats[name] = static_cast<float>(count / length);
    return true;
  }
  bool GetAchievement(const char* name, bool* achieved) override {
    auto it = g->achievements.find(name);
    if (it == g->achievements.end()) return false;
    *achieved = it->second;
    return true;
  }
  bool SetAchievement(const char* name) override {
    auto it = g->achievements.find(name);
    if (it == g->achievements.end()) return false;
    it->second = true;
    return true;
  }
  bool ClearAchievement(const char* name) override {
    auto it = g->achievements.find(name);
    if (it == g->achievements.end()) return false;
    it->second = false;
    return true;
  }
  // Returns the scripted result at once and queues nothing; a listener for the stored notice hears
  // only what a test broadcasts.
  bool StoreStats() override {
    Log("StoreStats");
    return g->storeStatsResult;
  }
  // Records which kind of reset was asked for; the stored values stay as they are.
  bool ResetAllStats(bool achievementsToo) override {
    Log(achievementsToo ? "reset all" : "reset stats");
    return true;
  }
  // Leaves an existing board and its entries alone, then lets FindLeaderboard queue the single
  // answer.
  CallHandle FindOrCreateLeaderboard(const char* name, int32_t, int32_t) override {
    if (!FindBoard(name)) g->boards.push_back({200 + g->boards.size(), name, 0});
    return FindLeaderboard(name);
  }
  // A missing board is not a failed call: the answer arrives normally with found and board both 0.
  CallHandle FindLeaderboard(const char* name) override {
    LeaderboardFindResult r{};
    if (Board* b = FindBoard(name)) {
      r.board = b->handle;
      r.found = 1;
    }
    return Answer1(r);
  }
  const char* GetLeaderboardName(LeaderboardHandle board) override {
    Board* b = BoardByHandle(board);
    return b ? b->name.c_str() : "";
  }
  // The requested type and range are only logged; entryCount is the board's full count, or 0 for
  // an unknown handle.
  CallHandle DownloadLeaderboardEntries(LeaderboardHandle board, int32_t type, int32_t start, int32_t end) override {
    Log("download " + std::to_string(type) + " " + std::to_string(start) + " " + std::to_string(end));
    Board* b = BoardByHandle(board);
    LeaderboardScoresDownloaded r{};
    r.board = board;
    // The board's handle doubles as the handle of the downloaded rows, which is how
    // GetDownloadedLeaderboardEntry finds the board again.
    r.entries = board;
    r.entryCount = b ? b->entries : 0;
    return Answer1(r);
  }
  // Builds the row from its index: index 0 is user 1000, rank 1, score 100 with two details; index
  // 3 is user 1003, rank 4, score 97 with none.
  bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry* entry, int32_t* details,
                                     int32_t max) override {
    Board* b = BoardByHandle(entries);
    if (!b || index >= b->entries) return false;
    entry->user = 1000 + static_cast<SteamId>(index);
    entry->globalRank = index + 1;
    entry->score = 100 - index;
    entry->detailCount = index == 0 ? 2 : 0;
    // Both details are written or neither, so details is not touched when max is 0.
    if (index == 0 && max >= 2) {
      details[0] = 1;
      details[1] = 2;
    }
    return true;
  }
  // Reports the score as changed without altering the board's entry count.
  CallHandle UploadLeaderboardScore(LeaderboardHandle board, int32_t, int32_t score, const int32_t*,
                                    int32_t detailCount) override {
    Log("upload " + std::to_string(score) + " details " + std::to_string(detailCount));
    LeaderboardScoreUploaded r{};
    r.success = 1;
    r.board = board;
    r.score = score;
    r.scoreChanged = 1;
    return Answer1(r);
  }
};
class Utils final : public IUtils {
  AppId GetAppID() override { return g->app; }
  bool IsOverlayEnabled() override { return true; }
};
class UGC final : public IUGC {
  QueryHandle CreateQueryUserUGCRequest(uint32_t account, int32_t, int32_t, int32_t, AppId, AppId, uint32_t) override {
    Log("query user " + std::to_string(account));
    return 77;
  }
  QueryHandle CreateQueryAllUGCRequest(int32_t, int32_t, AppId, AppId, uint32_t) override { return 77; }
  // The total is 10 above the returned count, so with 3 results it reports 13 and a caller that
  // pages sees more to fetch.
  CallHandle SendQueryUGCRequest(QueryHandle query) override {
    QueryCompleted r{};
    r.query = query;
    r.result = kResultOk;
    r.numResults = g->queryResults;
    r.totalMatching = g->queryResults + 10;
    return Answer1(r);
  }
  // Row 2 has id 5002 and the title "item 2".
  bool GetQueryUGCResult(QueryHandle, uint32_t index, ItemDetails* d) override {
    d->id = 5000 + index;
    d->result = kResultOk;
    std::snprintf(d->title, sizeof d->title, "item %u", index);
    d->owner = g->user;
    // This is 2147483648, one more than a signed 32-bit integer holds, so a caller must keep the
    // count unsigned or wider.
    d->votesUp = 0x80000000u;
    return true;
  }
  bool ReleaseQueryUGCRequest(QueryHandle query) override {
    Log("release " + std::to_string(query));
    return true;
  }
  bool AddRequiredTag(QueryHandle, const char*) override { return true; }
  bool AddExcludedTag(QueryHandle, const char*) override { return true; }
  bool SetReturnLongDescription(QueryHandle, bool) override { return true; }
  bool SetReturnTotalOnly(QueryHandle, bool) override { return true; }
  bool SetAllowCachedResponse(QueryHandle, uint32_t) override { return true; }
  bool SetCloudFileNameFilter(QueryHandle, const char*) override { return true; }
  bool SetMatchAnyTag(QueryHandle, bool) override { return true; }
  bool SetSearchText(QueryHandle, const char*) override { return true; }
  bool SetRankedByTrendDays(QueryHandle, uint32_t) override { return true; }
  CallHandle RequestUGCDetails(ItemId item, uint32_t) override {
    RequestUGCDetailsResult r{};
    r.details.id = item;
    r.details.result = kResultOk;
    std::strcpy(r.details.title, "details");
    return Answer1(r);
  }
  CallHandle CreateItem(AppId, int32_t) override {
    CreateItemResult r{};
    r.result = kResultOk;
    r.item = 4242;
    r.legalAgreementRequired = true;
    return Answer1(r);
  }
  // The handle differs from the item's id: item 4242 gives 4243.
  UpdateHandle StartItemUpdate(AppId, ItemId item) override { return item + 1; }
  bool SetItemTitle(UpdateHandle, const char*) override { return true; }
  bool SetItemDescription(UpdateHandle, const char*) override { return true; }
  bool SetItemVisibility(UpdateHandle, int32_t) override { return true; }
  // A null tag is logged as "-", so the tags "a" and null give "tags a -", and an empty list gives
  // "tags".
  bool SetItemTags(UpdateHandle, const StringArray* tags) override {
    std::string line = "tags";
    for (int32_t i = 0; i < tags->count; ++i) line += std::string(" ") + (tags->strings[i] ? tags->strings[i] : "-");
    Log(line);
    return true;
  }
  bool SetItemContent(UpdateHandle, const char*) override { return true; }
  bool SetItemPreview(UpdateHandle, const char*) override { return true; }
  CallHandle SubmitItemUpdate(UpdateHandle, const char*) override {
    SubmitItemUpdateResult r{};
    r.result = kResultOk;
    return Answer1(r);
  }
  int32_t GetItemUpdateProgress(UpdateHandle, uint64_t* processed, uint64_t* total) override {
    *processed = 10;
    *total = 20;
    return g->updateStatus;
  }
  // The answer does not change the subscribed list, which grows only through
  // FakeSteam_AddInstalledItem.
  CallHandle SubscribeItem(ItemId item) override {
    SubscribeItemResult r{};
    r.result = kResultOk;
    r.item = item;
    return Answer1(r);
  }
  CallHandle UnsubscribeItem(ItemId item) override {
    UnsubscribeItemResult r{};
    r.result = kResultOk;
    r.item = item;
    return Answer1(r);
  }
  uint32_t GetNumSubscribedItems() override { return static_cast<uint32_t>(g->subscribed.size()); }
  // Fills at most max slots, in the order the items were added, and returns how many: 3 subscribed
  // with max 2 gives 2.
  uint32_t GetSubscribedItems(ItemId* items, uint32_t max) override {
    uint32_t n = 0;
    for (; n < max && n < g->subscribed.size(); ++n) items[n] = g->subscribed[n];
    return n;
  }
  uint32_t GetItemState(ItemId item) override {
    auto it = g->states.find(item);
    return it == g->states.end() ? 0 : it->second;
  }
  bool GetItemInstallInfo(ItemId item, uint64_t* size, char* folder, uint32_t folderSize, uint32_t* stamp) override {
    auto it = g->installFolders.find(item);
    // With no room at all not even a terminator could be written, so that counts as failure too,
    // and no output is touched.
    if (it == g->installFolders.end() || folderSize == 0) return false;
    *size = 1234;
    *stamp = 1;
    std::snprintf(folder, folderSize, "%s", it->second.c_str());
    return true;
  }
  bool GetItemDownloadInfo(ItemId, uint64_t* downloaded, uint64_t* total) override {
    *downloaded = 5;
    *total = 50;
    return true;
  }
};

// These objects hold no state of their own and reach everything through g, so interface pointers
// already handed out still work after a reset.
Apps g_apps;
Client g_client;
Friends g_friends;
RemoteStorage g_storage;
Screenshots g_screenshots;
User g_user;
UserStats g_stats;
Utils g_utils;
UGC g_ugc;

}  // namespace

// C linkage keeps the names unmangled, so they can be looked up by name in the loaded library; the
// attribute exports them even under a hidden default.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT bool SteamAPI_Init() {
  Log("init");
  return g->initResult;
}
// Delivers the queue in order: a broadcast goes to each listener with its id, an answer to the one
// listener registered for its call, which is then finished.
EXPORT void SteamAPI_RunCallbacks() {
  std::vector<Answer> answers;
  // Taken out first because a listener may make new calls from Run; those land in the emptied
  // queue and wait for the next round.
  answers.swap(g->pending);
  for (Answer& a : answers) {
    if (a.call == 0) {
      // A copy, so listeners may register or unregister inside Run without upsetting the loop. One
      // removed during the loop is still called this round and must still exist.
      const std::vector<CallbackBase*> listeners = g->callbacks;
      for (CallbackBase* cb : listeners) {
        if (cb->callbackId == a.id) cb->Run(a.bytes.data());
      }
      continue;
    }
    auto it = g->callResults.find(a.call);
    // An answer nobody registered for is dropped, so a call result must be registered before the
    // next round.
    if (it == g->callResults.end()) continue;
    CallbackBase* cb = it->second;
    // The entry and the registered bit go before Run, so a listener that registers for another
    // call from inside Run keeps its new registration.
    g->callResults.erase(it);
    cb->flags &= static_cast<uint8_t>(~1u);
    cb->Run(a.bytes.data(), a.ioFailure, a.call);
  }
}
EXPORT void SteamAPI_Shutdown() { Log("shutdown"); }
EXPORT IApps* SteamApps() { return &g_apps; }
EXPORT IClient* SteamClient() { return &g_client; }
EXPORT IFriends* SteamFriends() { return &g_friends; }
EXPORT IRemoteStorage* SteamRemoteStorage() { return &g_storage; }
EXPORT IScreenshots* SteamScreenshots() { return &g_screenshots; }
EXPORT IUser* SteamUser() { return &g_user; }
EXPORT IUserStats* SteamUserStats() { return &g_stats; }
EXPORT IUtils* SteamUtils() { return &g_utils; }
EXPORT IUGC* SteamUGC() { return &g_ugc; }
// Bit 0 of flags marks a registered listener. Registering the same one twice lists it twice, and
// each broadcast then reaches it twice.
EXPORT void SteamAPI_RegisterCallback(CallbackBase* cb, int32_t id) {
  cb->flags |= 1;
  cb->callbackId = id;
  g->callbacks.push_back(cb);
}
EXPORT void SteamAPI_UnregisterCallback(CallbackBase* cb) {
  cb->flags &= static_cast<uint8_t>(~1u);
  // Removes every occurrence, so one call undoes repeated registrations.
  std::erase(g->callbacks, cb);
}
EXPORT void SteamAPI_RegisterCallResult(CallbackBase* cb, CallHandle call) {
  cb->flags |= 1;
  g->callResults[call] = cb;
}
EXPORT void SteamAPI_UnregisterCallResult(CallbackBase* cb, CallHandle call) {
  auto it = g->callResults.find(call);
  // The entry goes only if it still belongs to cb, since another listener may have taken over the
  // same call.
  if (it != g->callResults.end() && it->second == cb) g->callResults.erase(it);
  cb->flags &= static_cast<uint8_t>(~1u);
}

// ---- scripting ----
EXPORT void FakeSteam_Reset() { *g = World(); }
EXPORT void FakeSteam_SetInitResult(bool ok) { g->initResult = ok; }
EXPORT void FakeSteam_SetLoggedOn(bool on) { g->loggedOn = on; }
EXPORT void FakeSteam_SetPersonaKnown(bool known) { g->personaKnown = known; }
EXPORT void FakeSteam_SetPersona(SteamId user, const char* name) { g->personas[user] = name; }
EXPORT void FakeSteam_SetStoreStatsResult(bool ok) { g->storeStatsResult = ok; }
EXPORT void FakeSteam_FailNextCall() { g->nextIoFailure = true; }
EXPORT void FakeSteam_AddAchievement(const char* name) { g->achievements[name] = false; }
// Adds without looking for an existing name; a lookup by name finds the board added first.
EXPORT void FakeSteam_AddBoard(const char* name, int32_t entries) {
  g->boards.push_back({200 + g->boards.size(), name, entries});
}
EXPORT void FakeSteam_AddInstalledItem(ItemId item, const char* folder, uint32_t state, bool subscribed) {
  g->installFolders[item] = folder;
  g->states[item] = state;
  if (subscribed) g->subscribed.push_back(item);
}
EXPORT void FakeSteam_SetUpdateStatus(int32_t status) { g->updateStatus = status; }
EXPORT void FakeSteam_SetQueryResults(uint32_t n) { g->queryResults = n; }
// Copies the bytes, so data may be freed on return. Who hears it is decided at delivery, so a
// listener registered in between gets it too.
EXPORT void FakeSteam_Broadcast(int32_t id, const void* data, int32_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  g->pending.push_back({0, id, std::vector<uint8_t>(p, p + size), false});
}
// Reaches the hook at once, not through the queue, and does nothing when no hook is set.
EXPORT void FakeSteam_Warn(const char* text) {
  if (g->warningHook) g->warningHook(0, text);
}
// Two callbacks and one call still waiting give 3; a call result leaves the count once it is
// delivered.
EXPORT int32_t FakeSteam_Registered() { return static_cast<int32_t>(g->callbacks.size() + g->callResults.size()); }
// The pointer goes into the live log, so copy the text before anything else is logged or the world
// is reset.
EXPORT const char* FakeSteam_Log() { return g->log.c_str(); }
