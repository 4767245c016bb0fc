// Storefront statistics, achievements and leaderboards. Statistics are
// changed locally and stored once per frame; leaderboards are found by name
// and cached, and score uploads and downloads wait in a queue until their
// leaderboard is known.
#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/digest.h"
#include "runner/data/buffer.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"
#include "runner/services/steam.h"
#include "runner/core/binder.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam_internal.h"

namespace {

constexpr size_t kNameMax = 128;  // leaderboard names are compared over 128 bytes
constexpr int32_t kMaxEntries = 100;
// 64 values of 4 bytes are exactly the 256 bytes allowed below, so a score uploaded with full data
// can be read back whole.
constexpr int32_t kMaxDetails = 64;
constexpr int32_t kMaxDetailBytes = 256;

// The 32-bit app id is widened to compare with the 64-bit game id. Broadcasts can concern other
// games, and those are ignored.
bool IsThisGame(uint64_t gameId) { return gameId == Steam_AppId(); }

}  // namespace

// ---- statistics ----
class UserStatCallbacks {
 public:
  // The library keeps pointers to the three callback members, so the object must stay at one
  // address while they are registered; deleting it unregisters them.
  UserStatCallbacks() {
    m_stored.Register(this, &UserStatCallbacks::OnUserStatsStored);
    m_achievementStored.Register(this, &UserStatCallbacks::OnUserAchievementStored);
    m_received.Register(this, &UserStatCallbacks::OnUserStatsReceived);
  }

 private:
  void OnUserStatsReceived(steam::UserStatsReceived* r);
  void OnUserStatsStored(steam::UserStatsStored* r) {
    if (!IsThisGame(r->gameId)) return;
    if (r->result == steam::kResultOk) g_Console.debug->Output("StoreStats - success\n");
    else if (r->result == steam::kResultInvalidParam) g_Console.debug->Output("StoreStats - some failed to validate\n");
    else g_Console.debug->Output("Error storing stats\n");
  }
  void OnUserAchievementStored(steam::UserAchievementStored* r) {
    if (IsThisGame(r->gameId)) g_Console.debug->Output("achievement store SUCCESS\n");
  }
  CCallback<UserStatCallbacks, steam::UserStatsStored> m_stored;
  CCallback<UserStatCallbacks, steam::UserAchievementStored> m_achievementStored;
  CCallback<UserStatCallbacks, steam::UserStatsReceived> m_received;
};

void UserStatCallbacks::OnUserStatsReceived(steam::UserStatsReceived* r) {
  if (!IsThisGame(r->gameId)) return;
  if (r->result == steam::kResultOk) {
    g_Console.debug->Output("Received stats and achievements from Steam\n");
    g_ServicesGame.statsReady = true;
  } else {
    g_Console.debug->Output("RequestStats - failed: %d\n", r->result);
  }
}

namespace {

// ---- leaderboards ----
bool SameName(const std::string& a, const char* b) { return std::strncmp(a.c_str(), b, kNameMax) == 0; }
// Null gives an empty name and longer names lose their tail: of 200 characters the first 127 are
// kept. Two long names that differ only after that point share one board entry.
std::string BoundedName(const char* name) {
  return std::string(name ? name : "", strnlen(name ? name : "", kNameMax - 1));
}

// A download's result: filled by the answer, turned into the event's map by
// the request list's result routine.
struct DownloadBlock {
  bool failed = false;
  std::string name;
  struct Entry {
    steam::LeaderboardEntry entry;
    std::vector<int32_t> details;
  };
  std::vector<Entry> entries;
};


// The pointer goes into the boards vector and holds only until an entry is added or removed.
LeaderboardCacheEntry* FindBoard(const char* name) {
  for (auto& e : g_ServicesGame.boards) {
    if (SameName(e.name, name)) return &e;
  }
  return nullptr;
}
// The last entry takes the removed one's place, so the order changes and other pointers into the
// list must be looked up again.
void RemoveBoard(LeaderboardCacheEntry* entry) {
  *entry = std::move(g_ServicesGame.boards.back());
  g_ServicesGame.boards.pop_back();
}

// Handlers keep the request's id rather than its pointer, because the list may have freed the
// request before the answer comes; null then means that there is nobody left to tell.
HTTP_REQ_CONTEXT* FindRequest(int32_t id) {
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
    if (r->id == id) return r;
  }
  return nullptr;
}

class CLeaderboardUploadHandler final
    : public OneShotHandler<CLeaderboardUploadHandler, steam::LeaderboardScoreUploaded> {
 public:
  explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}

 private:
  void OnResult(steam::LeaderboardScoreUploaded* r, bool ioFailure) override {
    steam::IUserStats* stats = SteamUserStats();
    const char* name = stats ? stats->GetLeaderboardName(r->board) : nullptr;
    if (!name) name = "";
    const bool success = !ioFailure && r->success;
    if (ioFailure) g_Console.debug->Output("IO Error uploading score %d to \"%s\"\n", r->score, name);
    else if (!r->success) g_Console.debug->Output("Failed to upload score %d to \"%s\"\n", r->score, name);
    else if (r->scoreChanged)
      g_Console.debug->Output("uploaded score %d to lb %s - score was updated\n", r->score, name);
    else g_Console.debug->Output("uploaded score %d to lb %s - score was not updated\n", r->score, name);
    // Success and failure both post an event: a score that is accepted but does not beat the
    // stored one gives success 1 and updated 0.
    const int32_t map = DsMapCreate();
    DsMapAddString(map, "event_type", "leaderboard_upload");
    DsMapAddString(map, "lb_name", name);
    DsMapAddReal(map, "success", success ? 1 : 0);
    DsMapAddReal(map, "updated", success && r->scoreChanged ? 1 : 0);
    DsMapAddReal(map, "post_id", m_postId);
    DsMapAddReal(map, "score", r->score);
    Steam_PostEvent(map);
  }
  // The number the game got back from the upload call; the event repeats it as post_id so the game
  // can match the two.
  int32_t m_postId;
};

class CLeaderboardDownloadHandler final
    : public OneShotHandler<CLeaderboardDownloadHandler, steam::LeaderboardScoresDownloaded> {
 public:
  explicit CLeaderboardDownloadHandler(int32_t requestId) : m_requestId(requestId) {}

 private:
  void OnResult(steam::LeaderboardScoresDownloaded* r, bool ioFailure) override {
    HTTP_REQ_CONTEXT* request = FindRequest(m_requestId);
    if (!request) return g_Console.debug->Output("ERROR: failed to identify context for leaderboard download result\n");
    // The block still belongs to the request record; this handler only fills it, and
    // OneShotHandler deletes the handler afterwards on every return path.
    auto* block = static_cast<DownloadBlock*>(request->userData);
    request->status = ASYNC_FINISHED;
    if (ioFailure) {
      g_Console.debug->Output("Download leaderboard scores: IO Failure\n");
      block->failed = true;
      return;
    }
    steam::IUserStats* stats = SteamUserStats();
    const char* name = stats ? stats->GetLeaderboardName(r->board) : nullptr;
    block->name = BoundedName(name);
    // Limits a negative or large count: 250 announced rows become 100, -1 becomes 0.
    const int32_t count = std::clamp(r->entryCount, 0, kMaxEntries);
    g_Console.debug->Output("got scores for lb:%s %d entries\n", block->name.c_str(), count);
    for (int32_t i = 0; stats && i < count; ++i) {
      DownloadBlock::Entry e{};
      // The client writes straight into this buffer, so it is made full size first and then cut to
      // the row's detailCount: 3 leaves three values, a count above 64 leaves 64. A row the client
      // refuses is skipped, so the block can hold fewer rows than count.
      e.details.assign(kMaxDetails, 0);
      if (!stats->GetDownloadedLeaderboardEntry(r->entries, i, &e.entry, e.details.data(), kMaxDetails)) continue;
      e.details.resize(static_cast<size_t>(std::clamp(e.entry.detailCount, 0, kMaxDetails)));
      block->entries.push_back(std::move(e));
    }
  }
  int32_t m_requestId;
};

void Upload(steam::LeaderboardHandle board, int32_t score, int32_t postId, const std::vector<int32_t>& details) {
  steam::IUserStats* stats = SteamUserStats();
  if (!stats) return;
  const steam::CallHandle call = stats->UploadLeaderboardScore(board, 1, score, details.data(),
                                                               static_cast<int32_t>(details.size()));
  CLeaderboardUploadHandler::Arm(new CLeaderboardUploadHandler(postId), call);
}

void Download(steam::LeaderboardHandle board, const LeaderboardRequest& q) {
  steam::IUserStats* stats = SteamUserStats();
  if (!stats) return;
  const steam::CallHandle call = stats->DownloadLeaderboardEntries(board, q.type, q.start, q.end);
  CLeaderboardDownloadHandler::Arm(new CLeaderboardDownloadHandler(q.requestId), call);
}

// Ends a queued download whose board cannot be found: the request is marked finished, so its
// result routine can still report it, with status -1. Nothing happens when the request is already
// gone.
void FailDownload(int32_t requestId) {
  if (HTTP_REQ_CONTEXT* request = FindRequest(requestId)) {
    static_cast<DownloadBlock*>(request->userData)->failed = true;
    request->status = ASYNC_FINISHED;
  }
}

// Finds (or creates) a board; an unknown one is asked for and the request waits.
class CLeaderboardFindHandler final : public PendingHandler {
 public:
  CLeaderboardFindHandler(std::string name, bool create, int32_t sort, int32_t display)
      : m_name(std::move(name)), m_create(create), m_sort(sort), m_display(display) {}
  // Takes ownership of h: when no call starts it is deleted here, so the caller must not touch it
  // afterwards.
  static void Start(CLeaderboardFindHandler* h) {
    steam::IUserStats* stats = SteamUserStats();
    const steam::CallHandle call = !stats ? 0
                                   : h->m_create
                                       ? stats->FindOrCreateLeaderboard(h->m_name.c_str(), h->m_sort, h->m_display)
                                       : stats->FindLeaderboard(h->m_name.c_str());
    if (!call) {
      delete h;
      return;
    }
    h->m_result.Set(call, h, &CLeaderboardFindHandler::OnResult);
  }

 private:
  void OnResult(steam::LeaderboardFindResult* r, bool ioFailure);
  std::string m_name;
  // Chooses the client call: true creates a missing board with m_sort and m_display, false only
  // looks for it and leaves both unused.
  bool m_create;
  int32_t m_sort, m_display;
  CCallResult<CLeaderboardFindHandler, steam::LeaderboardFindResult> m_result;
};

void CLeaderboardFindHandler::OnResult(steam::LeaderboardFindResult* r, bool ioFailure) {
  // SteamUserStats_Shutdown empties the boards, so an answer can find no entry; the handler then
  // just ends itself.
  LeaderboardCacheEntry* entry = FindBoard(m_name.c_str());
  if (!entry) {
    g_Console.debug->Output("ERROR: failed to find entry for leaderboard: %s\n", m_name.c_str());
    delete this;
    return;
  }
  if (ioFailure) {
    g_Console.debug->Output("IO Error finding leaderboard \"%s\" - retrying\n", m_name.c_str());
    // Asks again with this same handler. CCallResult has already cleared its handle, so it can be
    // armed anew; Start may also delete this object, so nothing may use a member after it.
    Start(this);
    return;
  }
  if (!r->found) {
    g_Console.debug->Output("Failed to find leaderboard \"%s\"\n", m_name.c_str());
    // The board does not exist, so the requests waiting for it are dropped. Only downloads have a
    // request record, which has to be finished as failed first.
    for (auto it = g_ServicesGame.boardRequests.begin(); it != g_ServicesGame.boardRequests.end();) {
      if (!SameName(it->name, m_name.c_str())) {
        ++it;
        continue;
      }
      if (!it->post) FailDownload(it->requestId);
      it = g_ServicesGame.boardRequests.erase(it);
    }
    // Forgetting the entry lets a later request for this name start a new find. It comes last
    // because entry must not be used afterwards.
    RemoveBoard(entry);
    delete this;
    return;
  }
  g_Console.debug->Output("found leaderboard: %s\n", m_name.c_str());
  // The handle and the found flag must be in place before the loop, which sends whatever has a
  // found board.
  entry->handle = r->board;
  entry->found = true;
  entry->findInProgress = false;
  // Goes through the whole queue, not just this board's requests, and erases as it goes; erase
  // gives the next position. New requests are put at the front, so the newest is sent first.
  for (auto it = g_ServicesGame.boardRequests.begin(); it != g_ServicesGame.boardRequests.end();) {
    LeaderboardCacheEntry* board = FindBoard(it->name.c_str());
    if (!board || !board->found) {
      ++it;
      continue;
    }
    if (it->post) {
      g_Console.debug->Output("Sending queued LB post: %s, %d \n", it->name.c_str(), it->score);
      Upload(board->handle, it->score, it->postId, it->details);
    } else {
      g_Console.debug->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", it->name.c_str(), it->requestId, it->type,
                              it->start, it->end);
      Download(board->handle, *it);
    }
    it = g_ServicesGame.boardRequests.erase(it);
  }
  delete this;
}

// The board's handle when known; otherwise queues the request (starting a find
// for an unknown board) and gives null.
const LeaderboardCacheEntry* BoardFor(LeaderboardRequest request) {
  const LeaderboardCacheEntry* entry = FindBoard(request.name.c_str());
  if (entry && entry->found) return entry;
  if (!entry) {
    LeaderboardCacheEntry fresh;
    fresh.name = request.name;
    // The entry goes in before the find starts, because the answer looks it up by name and the
    // next score request for the same name must not start a second find.
    g_ServicesGame.boards.push_back(fresh);
    CLeaderboardFindHandler::Start(new CLeaderboardFindHandler(request.name, false, 0, 0));
  }
  g_ServicesGame.boardRequests.push_front(std::move(request));
  return nullptr;
}

// ---- the download's event ----
std::string EscapeName(const char* name) {
  std::string out;
  for (const char* c = name ? name : ""; *c; ++c) {
    // The name a"b becomes a\"b and a single backslash becomes two, so neither can end the JSON
    // string early.
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out;
}

std::string EntriesJson(const DownloadBlock& block) {
  std::string text = "{\n\"entries\": [\n";
  steam::IFriends* friends = SteamFriends();
  for (size_t i = 0; i < block.entries.size(); ++i) {
    const auto& e = block.entries[i];
    const std::string name = EscapeName(friends ? friends->GetFriendPersonaName(e.entry.user) : "");
    text += R"({ "name":")" + name + R"(" , "score":)" + std::to_string(e.entry.score) + R"( , "rank":)" +
            std::to_string(e.entry.globalRank);
    if (!e.details.empty()) {
      const size_t bytes = e.details.size() * sizeof(int32_t);
      // One byte more than the encoded length, for the closing zero that the string below is read
      // up to. Two details are 8 bytes and give 12 characters.
      std::vector<char> encoded(Base64_EncodedLength(bytes) + 1);
      Base64_Encode(e.details.data(), bytes, encoded.data(), encoded.size());
      text += R"(, "data":")" + std::string(encoded.data()) + "\"";
    }
    text += " }";
    if (i + 1 < block.entries.size()) text += ",";
    text += "\n";
  }
  return text + "]}";
}

// Builds the map for a finished request, hands it out through mapIndex and returns the event to
// post it under. On failure name and entries are null, so a script should look at status first.
int32_t DownloadResult(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapIndex) {
  const auto* block = static_cast<DownloadBlock*>(userData);
  const int32_t map = DsMapCreate();
  DsMapAddString(map, "event_type", "leaderboard_download");
  DsMapAddReal(map, "id", record->id);
  DsMapAddReal(map, "status", block->failed ? -1 : 0);
  DsMapAddString(map, "lb_name", block->failed ? nullptr : block->name.c_str());
  DsMapAddReal(map, "num_entries", block->failed ? 0 : static_cast<double>(block->entries.size()));
  DsMapAddString(map, "entries", block->failed ? nullptr : EntriesJson(*block).c_str());
  *mapIndex = map;
  return kAsyncEventSteam;
}

// The block is freed with its request record; userData is nulled so that nothing can reach the
// freed block through it.
void DownloadCleanup(HTTP_REQ_CONTEXT* record) {
  delete static_cast<DownloadBlock*>(record->userData);
  record->userData = nullptr;
}

// ---- built-ins ----
// Statistics built-ins need the statistics to have arrived.
steam::IUserStats* ReadyStats(RValue* result) {
  // The result is set before the pointer is given: -1 while the client is down, 0 while the
  // statistics have not arrived. A caller that gets null just returns and leaves it so.
  if (!Steam_Up(result, -1)) return nullptr;
  *result = MakeReal(0);
  return g_ServicesGame.statsReady ? SteamUserStats() : nullptr;
}
// Only marks the change; SteamUserStats_Update sends all changes of a frame in one store. A
// refused change leaves an earlier mark in place.
void Changed(RValue* result, bool ok) {
  if (ok) g_ServicesGame.storePending = true;
  *result = MakeReal(ok ? 1 : 0);
}
const char* Name(RValue* args) {
  const char* n = VXGetString(args, 0);
  return n ? n : "";
}

bool StatsReady() { return g_ServicesGame.statsReady; }
// Op is the client method to call, so setting and clearing an achievement share this body.
// Arguments are read only after ReadyStats gives a pointer.
template <bool (steam::IUserStats::*Op)(const char*)>
BUILTIN_ROUTINE(F_SteamAchievementChange) {
  if (steam::IUserStats* s = ReadyStats(result)) Changed(result, (s->*Op)(Name(args)));
}
BUILTIN_ROUTINE(F_SteamGetAchievement) {
  steam::IUserStats* s = ReadyStats(result);
  bool achieved = false;
  // The result stays 0 for a name the client refuses as well as for a locked achievement, so the
  // two look alike to the game.
  if (s && s->GetAchievement(Name(args), &achieved)) *result = MakeReal(achieved ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamSetStatInt) {
  if (steam::IUserStats* s = ReadyStats(result)) Changed(result, s->SetStatInt(Name(args), VXGetInt32(args, 1)));
}
BUILTIN_ROUTINE(F_SteamSetStatFloat) {
  if (steam::IUserStats* s = ReadyStats(result)) {
    Changed(result, s->SetStatFloat(Name(args), static_cast<float>(VXGetReal(args, 1))));
  }
}
BUILTIN_ROUTINE(F_SteamSetStatAvgRate) {
  if (steam::IUserStats* s = ReadyStats(result)) {
    Changed(result, s->UpdateAvgRateStat(Name(args), static_cast<float>(VXGetReal(args, 1)), VXGetReal(args, 2)));
  }
}
BUILTIN_ROUTINE(F_SteamGetStatInt) {
  steam::IUserStats* s = ReadyStats(result);
  int32_t value = 0;
  if (s && s->GetStatInt(Name(args), &value)) *result = MakeReal(value);
}
BUILTIN_ROUTINE(F_SteamGetStatFloat) {
  steam::IUserStats* s = ReadyStats(result);
  float value = 0;
  if (s && s->GetStatFloat(Name(args), &value)) *result = MakeReal(value);
}
template <bool Achievements>
BUILTIN_ROUTINE(F_SteamResetAllStats) {
  if (steam::IUserStats* s = ReadyStats(result)) {
    s->ResetAllStats(Achievements);
    Changed(result, true);
  }
}

double CreateLeaderboard(binder::Text boardName, int32_t sort, int32_t display) {
  const std::string name = BoundedName(boardName);
  if (!Steam_LoggedOn()) {
    g_Console.debug->Output("Create leaderboard failed: must be logged on\n");
    return 0;
  }
  // A board that is found or being created gives 1 without a new call, so 1 means that the request
  // was accepted, not that the board exists already.
  LeaderboardCacheEntry* entry = FindBoard(name.c_str());
  if (!entry) {
    LeaderboardCacheEntry fresh;
    fresh.name = name;
    fresh.findInProgress = true;
    g_ServicesGame.boards.push_back(fresh);
    CLeaderboardFindHandler::Start(new CLeaderboardFindHandler(name, true, sort, display));
  } else if (!entry->found && !entry->findInProgress) {
    // An entry made by a score request is only looked for, never created, so this starts a find
    // that may create it.
    entry->findInProgress = true;
    CLeaderboardFindHandler::Start(new CLeaderboardFindHandler(name, true, sort, display));
  }
  return 1;
}

double UploadScore(const char* boardName, int32_t points, int32_t bufferIndex, bool withBuffer) {
  LeaderboardRequest request;
  request.post = true;
  request.name = BoundedName(boardName);
  request.score = points;
  if (!Steam_LoggedOn()) {
    g_Console.debug->Output("Upload score failed: must be logged on\n");
    return -1;
  }
  if (withBuffer) {
    IBuffer* buffer = Buffer_Lookup(bufferIndex);
    if (!buffer) {
      g_Console.debug->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
    } else {
      int32_t size = std::max(buffer->GetUsedSize(), 0);
      if (size > kMaxDetailBytes) {
        g_Console.debug->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", size);
        size = kMaxDetailBytes;
      }
      uint8_t bytes[kMaxDetailBytes] = {};
      if (size > 0 && buffer->GetData()) std::memcpy(bytes, buffer->GetData(), static_cast<size_t>(size));
      // Rounds up to whole values: 5 bytes need (5 + 3) / 4 = 2. The byte array starts as zeros,
      // so the last value is padded with zeros; 256 bytes give 64 values.
      request.details.resize(static_cast<size_t>((size + 3) / 4));
      for (size_t i = 0; i < request.details.size(); ++i) {
        const uint8_t* p = bytes + 4 * i;
        // Puts the bytes together lowest first whatever the platform's byte order: 1, 2, 3, 4 give
        // 0x04030201. The top byte is made unsigned before the shift because it can reach the sign
        // bit.
        request.details[i] = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
      }
    }
  }
  // Taken only once the login check has passed, so each accepted upload has its own number,
  // whether it is sent now or waits in the queue.
  const int32_t postId = g_ServicesGame.postId++;
  request.postId = postId;
  // BoardFor takes the request away, so what an immediate upload needs is copied first.
  const std::vector<int32_t> details = request.details;
  const int32_t score = request.score;
  if (const LeaderboardCacheEntry* board = BoardFor(std::move(request))) Upload(board->handle, score, postId, details);
  return postId;
}
double SteamUploadScore(binder::Text name, int32_t score) { return UploadScore(name, score, -1, false); }
double SteamUploadScoreBuffer(binder::Text name, int32_t score, int32_t buffer) {
  return UploadScore(name, score, buffer, true);
}

enum DownloadType : int32_t { kGlobal = 0, kAroundUser = 1, kFriends = 2 };
double DownloadScores(LeaderboardRequest request) {
  if (!Steam_LoggedOn()) {
    g_Console.debug->Output("Download scores failed: must be logged on\n");
    return -1;
  }
  // The request joins the pending list in its constructor, which frees it once done.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, DownloadResult, DownloadCleanup, new DownloadBlock(), false);
  const int32_t id = record->id;
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  request.requestId = id;
  const LeaderboardRequest copy = request;
  if (const LeaderboardCacheEntry* board = BoardFor(std::move(request))) Download(board->handle, copy);
  // The event carries the same id, so the game can match the answer to this call.
  return id;
}
template <int32_t Type>
double SteamDownloadScores(binder::Text name, int32_t start, int32_t end) {
  LeaderboardRequest request;
  request.name = BoundedName(name);
  request.type = Type;
  request.start = start;
  request.end = end;
  return DownloadScores(std::move(request));
}
double SteamDownloadFriendsScores(binder::Text name) {
  LeaderboardRequest request;
  request.name = BoundedName(name);
  request.type = kFriends;
  return DownloadScores(std::move(request));
}

// The statistics routines read their arguments only once the statistics have
// arrived, so they fill in their results themselves; the leaderboard routines
// are bound behind the client's up check.
const binder::BuiltinEntry kStats[] = {
    binder::Raw("steam_set_achievement", F_SteamAchievementChange<&steam::IUserStats::SetAchievement>, 1),
    binder::Raw("steam_get_achievement", F_SteamGetAchievement, 1),
    binder::Raw("steam_clear_achievement", F_SteamAchievementChange<&steam::IUserStats::ClearAchievement>, 1),
    binder::Raw("steam_set_stat_int", F_SteamSetStatInt, 2),
    binder::Raw("steam_set_stat_float", F_SteamSetStatFloat, 2),
    binder::Raw("steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3),
    binder::Raw("steam_get_stat_int", F_SteamGetStatInt, 1),
    binder::Raw("steam_get_stat_float", F_SteamGetStatFloat, 1),
    binder::Raw("steam_get_stat_avg_rate", F_SteamGetStatFloat, 1),
    binder::Raw("steam_reset_all_stats", F_SteamResetAllStats<false>, 0),
    binder::Raw("steam_reset_all_stats_achievements", F_SteamResetAllStats<true>, 0),
    binder::BindWhen<StatsReady, Steam_UpOr<-1>>("steam_stats_ready"),
    binder::BindWhen<CreateLeaderboard, Steam_UpOr<-1>>("steam_create_leaderboard"),
    binder::BindWhen<SteamUploadScore, Steam_UpOr<-1>>("steam_upload_score"),
    binder::BindWhen<SteamDownloadScores<kAroundUser>, Steam_UpOr<-1>>("steam_download_scores_around_user"),
    binder::BindWhen<SteamDownloadScores<kGlobal>, Steam_UpOr<-1>>("steam_download_scores"),
    binder::BindWhen<SteamDownloadFriendsScores, Steam_UpOr<-1>>("steam_download_friends_scores"),
    binder::BindWhen<SteamUploadScoreBuffer, Steam_UpOr<-1>>("steam_upload_score_buffer"),
};

}  // namespace

void SteamUserStats_Init() {
  // The callbacks are registered before the request below is sent, so its answer has a listener.
  g_ServicesGame.stats = new UserStatCallbacks();
  g_ServicesGame.boards.clear();
  g_ServicesGame.boards.reserve(64);
  g_ServicesGame.statsReady = false;
  g_ServicesGame.storePending = false;
  if (steam::IUserStats* s = SteamUserStats()) s->RequestCurrentStats();
}

void SteamUserStats_Shutdown() {
  // Must come before the library is freed: the destructors unregister through its export table.
  delete g_ServicesGame.stats;
  g_ServicesGame.stats = nullptr;
  g_ServicesGame.boards.clear();
  g_ServicesGame.boardRequests.clear();
}

void SteamUserStats_Update() {
  if (!g_ServicesGame.statsReady || !g_ServicesGame.storePending) return;
  g_Console.debug->Output("StoreStats called\n");
  steam::IUserStats* s = SteamUserStats();
  // The mark is cleared only when the client accepts the store; otherwise the next frame tries
  // again.
  g_ServicesGame.storePending = !(s && s->StoreStats());
}

void SteamStats_Register() { Builtin_Register(kStats); }
