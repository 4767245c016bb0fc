// Storefront workshop: items made, updated, subscribed and downloaded, their
// install state, paged queries and item details. Answers become the
// storefront's asynchronous events; installed items' folders join the save
// area's whitelist so file functions can read them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/data/ds_builtins.h"
#include "runner/services/steam.h"
#include "runner/core/binder.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam_internal.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"

namespace {

// Script built-ins here either answer at once, by calling the workshop interface and writing their
// result, or start a request and return its id. A request arms a one-shot handler with Steam's
// call handle; when the answer arrives, the handler builds a map holding the same id and posts it
// as an event, so a script matches event to request by id. A separate long-lived listener turns
// subscribe, unsubscribe and install notices into events that have no request id. Item updates and
// queries are built in steps around a 64-bit handle: create it, set its fields, then submit or
// send it. Install folders reach the whitelist from three places: start-up, the install notice and
// the install info built-in.
int32_t NewEvent(int32_t id, const char* type, int32_t result) {
  const int32_t map = DsMapCreate();
  DsMapAddReal(map, "id", id);
  DsMapAddString(map, "event_type", type);
  DsMapAddReal(map, "result", result);
  return map;
}
// On an I/O failure the record's own code is ignored and 0 is reported. Steam's OK code is 1, so
// handlers that compare with kResultOk treat 0 as a failure.
int32_t ResultOf(int32_t code, bool ioFailure) { return ioFailure ? 0 : code; }

// ---- whitelisting installed items ----
void WhitelistPath(std::string path, uint32_t state) {
  // For a legacy item the install path names a file, not a folder, so its directory is what gets
  // whitelisted.
  if (state & steam::kItemLegacy) path = Path_GetDirectory(path);
  // This test must come before path.back(), which is undefined on an empty string.
  if (path.empty()) return;
  // The closing slash makes the entry match one whole folder: "/ws/42/" is no prefix of
  // "/ws/421/a.txt", while "/ws/42" would be.
  if (path.back() != '/') path += '/';
  // The same item can come through here many times, at start-up, on install and on each install
  // info call, so a path already covered is not added again.
  if (LoadSave_WhitelistFindPrefix(Whitelist::Save, path)) return;
  g_Console.debug->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
  LoadSave_WhitelistAdd(Whitelist::Save, path, true);
}

// The folder text the client wrote, bounded by its buffer.
std::string FolderText(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// Looks up where Steam put the item and whitelists that folder. It does nothing when the interface
// is missing or GetItemInstallInfo reports false. The state is fetched as well because its legacy
// bit decides how the path is read.
void WhitelistItem(steam::ItemId item) {
  steam::IUGC* ugc = SteamUGC();
  if (!ugc) return;
  const uint32_t state = ugc->GetItemState(item);
  uint64_t size = 0;
  uint32_t stamp = 0;
  char folder[1024] = {};
  if (ugc->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp)) {
    WhitelistPath(FolderText(folder, sizeof folder), state);
  }
}

// These events answer no request, so the map is built without NewEvent and has no "id" or "result"
// key.
void PostItemEvent(const char* type, steam::ItemId item) {
  const int32_t map = DsMapCreate();
  DsMapAddString(map, "event_type", type);
  Steam_MapAddUint64(map, "published_file_id", item);
  Steam_PostEvent(map);
}

}  // namespace

// Listens for workshop notices for as long as it lives. Registration hands Steam's callback
// objects a pointer to this instance, so it must stay at one address; SteamUGC_Init creates it on
// the heap and SteamUGC_Shutdown deletes it.
class CUGCCallbacks {
 public:
  CUGCCallbacks() {
    m_subscribed.Register(this, &CUGCCallbacks::OnItemSubscribed);
    m_unsubscribed.Register(this, &CUGCCallbacks::OnItemUnsubscribed);
    m_installed.Register(this, &CUGCCallbacks::OnItemInstalled);
  }

 private:
  void OnItemSubscribed(steam::ItemSubscribed* r) {
    // A notice that names another app is dropped before anything is logged or posted. The other
    // two handlers start with the same test.
    if (r->app != Steam_AppId()) return;
    g_Console.debug->Output("Steam UGC - an item was subscribed (%ld)\n",
                            static_cast<long>(static_cast<int32_t>(r->item)));
    PostItemEvent("ugc_item_subscribed", r->item);
  }
  void OnItemUnsubscribed(steam::ItemUnsubscribed* r) {
    if (r->app != Steam_AppId()) return;
    g_Console.debug->Output("Steam UGC - an item was unsubscribed (%ld)\n",
                            static_cast<long>(static_cast<int32_t>(r->item)));
    PostItemEvent("ugc_item_unsubscribed", r->item);
  }
  void OnItemInstalled(steam::ItemInstalled* r) {
    if (r->app != Steam_AppId()) return;
    g_Console.debug->Output("SteamUGC - an item was installed (%x)\n", static_cast<uint32_t>(r->item));
    // The folder is whitelisted before the event is posted, so a script that reacts to the event
    // can already read the item's files.
    WhitelistItem(r->item);
    PostItemEvent("ugc_item_installed", r->item);
  }
  CCallback<CUGCCallbacks, steam::ItemSubscribed> m_subscribed;
  CCallback<CUGCCallbacks, steam::ItemUnsubscribed> m_unsubscribed;
  CCallback<CUGCCallbacks, steam::ItemInstalled> m_installed;
};

namespace {

// ---- item details ----
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Copies one details record into a script map, for both single item answers and query rows. 64-bit
// ids and handles go through Steam_MapAddUint64 because a real is a double, exact for integers
// only up to 2^53. Texts sit in fixed arrays, so each is cut at its terminator or at the array's
// end, whichever comes first.
void DetailsToMap(const steam::ItemDetails& d, int32_t map) {
  Steam_MapAddUint64(map, "published_file_id", d.id);
  DsMapAddReal(map, "result", d.result);
  DsMapAddReal(map, "file_type", d.fileType);
  DsMapAddReal(map, "creator_app_id", d.creatorApp);
  DsMapAddReal(map, "consumer_app_id", d.consumerApp);
  DsMapAddString(map, "title", Bounded(d.title, sizeof d.title).c_str());
  DsMapAddString(map, "description", Bounded(d.description, sizeof d.description).c_str());
  Steam_MapAddUint64(map, "steam_id_owner", d.owner);
  DsMapAddReal(map, "time_created", d.timeCreated);
  DsMapAddReal(map, "time_updated", d.timeUpdated);
  DsMapAddReal(map, "time_added_to_user_list", d.timeAddedToUserList);
  DsMapAddReal(map, "visibility", d.visibility);
  DsMapAddReal(map, "banned", d.banned ? 1 : 0);
  DsMapAddReal(map, "accepted_for_use", d.acceptedForUse ? 1 : 0);
  DsMapAddReal(map, "tags_truncated", d.tagsTruncated ? 1 : 0);
  DsMapAddString(map, "tags", Bounded(d.tags, sizeof d.tags).c_str());
  Steam_MapAddUint64(map, "handle_file", d.file);
  Steam_MapAddUint64(map, "handle_preview_file", d.previewFile);
  DsMapAddString(map, "filename", Bounded(d.fileName, sizeof d.fileName).c_str());
  DsMapAddReal(map, "file_size", d.fileSize);
  DsMapAddReal(map, "preview_file_size", d.previewFileSize);
  DsMapAddString(map, "url", Bounded(d.url, sizeof d.url).c_str());
  DsMapAddReal(map, "votes_up", d.votesUp);
  DsMapAddReal(map, "votes_down", d.votesDown);
  DsMapAddReal(map, "score", d.score);
  DsMapAddReal(map, "num_children", d.numChildren);
  // The account id is the low 32 bits of the 64-bit owner id: 0x500000007 gives 7. AccountId below
  // narrows the user's id the same way.
  DsMapAddReal(map, "account_id_owner", static_cast<uint32_t>(d.owner));
}

// ---- per-request handlers ----
template <class Self, class Record>
class RequestHandler : public OneShotHandler<Self, Record> {
 public:
  explicit RequestHandler(int32_t id) : m_id(id) {}

 protected:
  // The id the built-in returned to the script; it goes into the event so the script can tell
  // which request was answered.
  int32_t m_id;
};

class CCreateItemResultHandler final : public RequestHandler<CCreateItemResultHandler, steam::CreateItemResult> {
  using RequestHandler::RequestHandler;
  // The event is posted for failures too, so the script must check "result" before it uses the
  // item id.
  void OnResult(steam::CreateItemResult* r, bool io) override {
    const int32_t map = NewEvent(m_id, "ugc_create_item", ResultOf(r->result, io));
    DsMapAddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
    Steam_MapAddUint64(map, "published_file_id", r->item);
    Steam_PostEvent(map);
  }
};
class CSubmitItemUpdateResultHandler final
    : public RequestHandler<CSubmitItemUpdateResultHandler, steam::SubmitItemUpdateResult> {
  using RequestHandler::RequestHandler;
  void OnResult(steam::SubmitItemUpdateResult* r, bool io) override {
    const int32_t map = NewEvent(m_id, "ugc_update_item", ResultOf(r->result, io));
    DsMapAddReal(map, "legal_agreement_required", r->legalAgreementRequired ? 1 : 0);
    Steam_PostEvent(map);
  }
};
template <class Record>
class SubscriptionHandler final : public RequestHandler<SubscriptionHandler<Record>, Record> {
 public:
  SubscriptionHandler(int32_t id, const char* type) : RequestHandler<SubscriptionHandler, Record>(id), m_type(type) {}

 private:
  void OnResult(Record* r, bool io) override {
    // Because the base class depends on Record, m_id is found only through this->.
    const int32_t map = NewEvent(this->m_id, m_type, ResultOf(r->result, io));
    Steam_MapAddUint64(map, "published_file_id", r->item);
    Steam_PostEvent(map);
  }
  // Just the pointer is kept, not the text, so it must point to a string that outlives the
  // request. Subscription passes static arrays.
  const char* m_type;
};
class CUGCDownloadResultHandler final : public RequestHandler<CUGCDownloadResultHandler, steam::DownloadUGCResult> {
 public:
  CUGCDownloadResultHandler(int32_t id, std::string destination)
      : RequestHandler(id), m_destination(std::move(destination)) {}

 private:
  void OnResult(steam::DownloadUGCResult* r, bool io) override {
    const int32_t map = NewEvent(m_id, "ugc_download", ResultOf(r->result, io));
    DsMapAddString(map, "original_filename", Bounded(r->fileName, sizeof r->fileName).c_str());
    DsMapAddString(map, "dest_filename", m_destination.c_str());
    Steam_MapAddUint64(map, "ugc_handle", r->file);
    Steam_PostEvent(map);
  }
  // The name as the script gave it, relative to the save folder, not the full path handed to
  // Steam. It is stored here because the answer comes long after the built-in has returned.
  std::string m_destination;
};
class CRequestUGCDetailsResultHandler final
    : public RequestHandler<CRequestUGCDetailsResultHandler, steam::RequestUGCDetailsResult> {
  using RequestHandler::RequestHandler;
  void OnResult(steam::RequestUGCDetailsResult* r, bool io) override {
    // The outcome is taken from inside the details record, which carries its own result code.
    const int32_t result = ResultOf(r->details.result, io);
    const int32_t map = NewEvent(m_id, "ugc_item_details", result);
    DsMapAddReal(map, "cached_data", r->cached ? 1 : 0);
    // On failure the map holds just the id, event type, result and cached_data, so a script must
    // test "result" before reading details. On success DetailsToMap writes "result" once more,
    // with the same value.
    if (result == steam::kResultOk) DetailsToMap(r->details, map);
    Steam_PostEvent(map);
  }
};
// Unpacks a finished query into one event: the counts, the query handle and, when there are rows,
// a list with one map for each row that could be read. It also ends the life of the query handle.
class CQueryUGCResultHandler final : public RequestHandler<CQueryUGCResultHandler, steam::QueryCompleted> {
  using RequestHandler::RequestHandler;
  void OnResult(steam::QueryCompleted* r, bool io) override {
    const int32_t result = ResultOf(r->result, io);
    const int32_t map = NewEvent(m_id, "ugc_query", result);
    DsMapAddReal(map, "num_results", r->numResults);
    DsMapAddReal(map, "total_matching", r->totalMatching);
    Steam_MapAddUint64(map, "ugc_query_handle", r->query);
    DsMapAddReal(map, "cached_data", r->cached ? 1 : 0);
    steam::IUGC* ugc = SteamUGC();
    // With no rows or a failed query the "results_list" key is absent rather than an empty list.
    if (result == steam::kResultOk && r->numResults > 0 && ugc) {
      const int32_t list = DsListCreate();
      DsMapAddList(map, "results_list", list);
      // The record carries its texts in fixed arrays, which makes it large, so a single heap copy
      // is reused for the rows. It is reset at the top of each pass so that nothing from the
      // previous row remains.
      auto details = std::make_unique<steam::ItemDetails>();
      for (uint32_t i = 0; i < r->numResults; ++i) {
        *details = steam::ItemDetails{};
        // A row that cannot be read is skipped, so the list may be shorter than "num_results": 50
        // results with 2 unreadable rows give 48 maps. Scripts should go by the list's size.
        if (!ugc->GetQueryUGCResult(r->query, i, details.get())) continue;
        const int32_t item = DsMapCreate();
        DetailsToMap(*details, item);
        DsListAddMap(list, item);
      }
    }
    // Rows are read through the query handle, so the release must follow the loop. It also happens
    // for failed queries, which means the handle in the event serves to identify the query and
    // cannot be used for further calls.
    if (ugc) ugc->ReleaseQueryUGCRequest(r->query);
    Steam_PostEvent(map);
  }
};

// ---- built-ins ----
steam::IUGC* Ugc(RValue* result, double notUp) {
  if (!Steam_Up(result, notUp)) return nullptr;
  steam::IUGC* ugc = SteamUGC();
  if (!ugc) *result = MakeReal(0);
  return ugc;
}
// Scripts hold handles as signed 64-bit values, and the cast restores the unsigned bits: -1
// becomes 18446744073709551615. The built-ins that create handles cast the other way.
uint64_t U64(RValue* args, int i) { return static_cast<uint64_t>(VXGetInt64(args, i)); }
// Null text becomes an empty string, so neither Steam nor the %s in the log lines is given a null
// pointer.
const char* Text(RValue* args, int i) {
  const char* t = VXGetString(args, i);
  return t ? t : "";
}
void Bool(RValue* result, bool b) { *result = MakeReal(b ? 1 : 0); }

// Starts a download into the save folder and returns the request id. Steam gets the full path,
// while the handler keeps the script's own name for the event.
double UgcDownload(int64_t fileId, binder::Text fileName) {
  const auto file = static_cast<uint64_t>(fileId);
  const std::string name = fileName.text;
  const std::string destination = files::GetFolders().save + name;
  const int32_t id = Steam_TakeRequestId();
  // The destination must stay inside the save area.
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  // The test is made on the path as resolved by MakeFullPath, not on the joined text, where ".."
  // parts could still hide the real target.
  const bool inside = files::PathIsInside(files::MakeFullPath(destination, "/"), files::GetFolders().save);
  if (!inside) g_Console.debug->Output("steam_ugc_download: refused destination %s\n", name.c_str());
  // A refused destination or missing storage interface gives call handle 0. The handler is armed
  // with it all the same and the script still receives an id.
  const steam::CallHandle call = rs && inside ? rs->UGCDownloadToLocation(file, destination.c_str(), 0) : 0;
  CUGCDownloadResultHandler::Arm(new CUGCDownloadResultHandler(id, name), call);
  return id;
}
// The pattern shared by the requests below: take an id, make the Steam call, or use 0 when there
// is no interface, then hand a new handler to Arm and return the id. Nothing here keeps a pointer
// to the handler afterwards.
double UgcCreateItem(int32_t appId, int32_t type) {
  const auto app = static_cast<steam::AppId>(appId);
  const int32_t id = Steam_TakeRequestId();
  steam::IUGC* ugc = SteamUGC();
  CCreateItemResultHandler::Arm(new CCreateItemResultHandler(id), ugc ? ugc->CreateItem(app, type) : 0);
  return id;
}
// Opens an update and returns its handle as a 64-bit integer, or 0 without the interface. The
// script passes that handle to the item setters and finally to UgcSubmitItemUpdate.
BUILTIN_ROUTINE(F_UgcStartItemUpdate) {
  if (!Steam_IsInitialised()) return;  // the result stays as the caller set it
  const auto app = static_cast<steam::AppId>(VXGetInt32(args, 0));
  const uint64_t item = U64(args, 1);
  steam::IUGC* ugc = SteamUGC();
  *result = MakeInt64(static_cast<int64_t>(ugc ? ugc->StartItemUpdate(app, item) : 0));
}
// Covers the setters that take a handle and one text. The handle is an update handle for the title
// and description, and a query handle for the search, tag and file name filters.
template <bool (steam::IUGC::*Op)(uint64_t, const char*)>
BUILTIN_ROUTINE(F_UgcSetText) {
  if (steam::IUGC* ugc = Ugc(result, -1)) {
    const uint64_t handle = U64(args, 0);
    Bool(result, (ugc->*Op)(handle, Text(args, 1)));
  }
}
BUILTIN_ROUTINE(F_UgcSetItemVisibility) {
  if (steam::IUGC* ugc = Ugc(result, -1)) {
    const uint64_t handle = U64(args, 0);
    Bool(result, ugc->SetItemVisibility(handle, VXGetInt32(args, 1)));
  }
}
BUILTIN_ROUTINE(F_UgcSetItemTags) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t handle = U64(args, 0);
  *result = MakeReal(0);
  // Anything but an array with at least one row leaves the result at 0. Of a two-dimensional array
  // just the first row is used.
  if (argc < 2 || args[1].Kind() != KIND_ARRAY || !args[1].arr || args[1].arr->rowCount < 1) return;
  const ArrayRow& row = args[1].arr->rows[0];
  // These are borrowed pointers into the script's own strings, so the array must stay unchanged
  // until SetItemTags has returned.
  std::vector<const char*> tags;
  for (int32_t i = 0; i < row.length; ++i) {
    // Entries that are not strings are passed over: ["map", 5, "hard"] sends two tags.
    if (row.items[i].Kind() == KIND_STRING) tags.push_back(RValue_GetText(&row.items[i]));
  }
  // With no text entries Steam is not called, so an empty array does not clear an item's tags.
  if (tags.empty()) return;
  const steam::StringArray array{tags.data(), static_cast<int32_t>(tags.size())};
  Bool(result, ugc->SetItemTags(handle, &array));
}
BUILTIN_ROUTINE(F_UgcSetItemContent) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t handle = U64(args, 0);
  const char* name = Text(args, 1);
  // A folder in the save area wins over one of the same name in the game's bundle. If neither
  // exists, path ends up empty and the built-in reports 0.
  std::string path = LoadSave_SavePath(name);
  if (path.empty() || !Directory_Exists(path)) {
    path = LoadSave_BundlePath(name);
    if (!path.empty() && !Directory_Exists(path)) path.clear();
  }
  *result = MakeReal(0);
  if (path.empty()) return g_Console.debug->Output("ERROR:failed to find content directory %s\n", name);
  g_Console.debug->Output("Found content directory: %s\n", path.c_str());
  const bool ok = ugc->SetItemContent(handle, path.c_str());
  g_Console.debug->Output("SetItemContent result=%d\n", ok ? 1 : 0);
  Bool(result, ok);
}
BUILTIN_ROUTINE(F_UgcSetItemPreview) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t handle = U64(args, 0);
  const char* name = Text(args, 1);
  // An empty path means the file was not found; Steam is then not called and the result stays 0.
  const std::string path = Steam_FindLocalFile(name);
  *result = MakeReal(0);
  if (path.empty()) return g_Console.debug->Output("ERROR:failed to find preview file %s\n", name);
  g_Console.debug->Output("found preview file: %s\n", path.c_str());
  const bool ok = ugc->SetItemPreview(handle, path.c_str());
  g_Console.debug->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
  Bool(result, ok);
}
// Sends the changes gathered under the update handle, with the script's change note. Setters must
// be called before this; the outcome arrives later as a "ugc_update_item" event.
double UgcSubmitItemUpdate(int64_t update, binder::Text note) {
  const auto handle = static_cast<uint64_t>(update);
  const int32_t id = Steam_TakeRequestId();
  steam::IUGC* ugc = SteamUGC();
  CSubmitItemUpdateResultHandler::Arm(new CSubmitItemUpdateResultHandler(id),
                                      ugc ? ugc->SubmitItemUpdate(handle, note) : 0);
  return id;
}
BUILTIN_ROUTINE(F_UgcGetItemUpdateProgress) {
  // The table registers this routine for any argument count, so the count is checked here: the
  // handle, then optionally a map.
  if (!Builtin_ArgCountIn(argc, 1, 2)) return;
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t handle = U64(args, 0);
  // Without a second argument the map is -1, and the progress is fetched but not stored anywhere.
  const int32_t map = argc > 1 ? VXGetInt32(args, 1) : -1;
  uint64_t processed = 0, total = 0;
  const int32_t status = ugc->GetItemUpdateProgress(handle, &processed, &total);
  static const char* const kNames[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                       "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
  if (map >= 0) {
    DsMapClear(map);
    DsMapAddReal(map, "status_code", status);
    // The range test keeps the index inside the six names: status 3 gives "UploadingContent",
    // status 7 gives "unknown". The raw number is in "status_code" either way.
    DsMapAddString(map, "status_string", status >= 0 && status < 6 ? kNames[status] : "unknown");
    DsMapAddReal(map, "bytes_processed", static_cast<double>(processed));
    DsMapAddReal(map, "bytes_total", static_cast<double>(total));
  }
  *result = MakeReal(1);
}
template <class Record, steam::CallHandle (steam::IUGC::*Op)(uint64_t), const char* Type>
double Subscription(int64_t itemId) {
  const auto item = static_cast<uint64_t>(itemId);
  const int32_t id = Steam_TakeRequestId();
  steam::IUGC* ugc = SteamUGC();
  SubscriptionHandler<Record>::Arm(new SubscriptionHandler<Record>(id, Type), ugc ? (ugc->*Op)(item) : 0);
  return id;
}
// Named arrays are needed because a string literal cannot be a template argument. Their static
// storage also keeps the handler's m_type pointer valid until the answer comes.
constexpr char kSubscribeEvent[] = "ugc_subscribe_item";
constexpr char kUnsubscribeEvent[] = "ugc_unsubscribe_item";
BUILTIN_ROUTINE(F_UgcNumSubscribedItems) {
  if (steam::IUGC* ugc = Ugc(result, -1)) *result = MakeReal(ugc->GetNumSubscribedItems());
}
BUILTIN_ROUTINE(F_UgcGetSubscribedItems) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const int32_t list = VXGetInt32(args, 0);
  *result = MakeReal(0);
  // A negative list id is refused with result 0 before anything is cleared.
  if (list < 0) return;
  const uint32_t n = ugc->GetNumSubscribedItems();
  // The list is cleared before the zero check, so a player with no subscriptions gets an empty
  // list and not leftovers from an earlier call.
  DsListClear(list);
  if (n == 0) return;
  std::vector<steam::ItemId> items(n);
  // The count can change between the two calls, and the vector has room for n ids. Taking the
  // smaller value keeps the loop inside it: with n = 3, a return of 5 is read as 3 and a return of
  // 2 as 2.
  const uint32_t got = std::min(ugc->GetSubscribedItems(items.data(), n), n);
  for (uint32_t i = 0; i < got; ++i) {
    // The id is handed over as its low and high halves: 0x500000007 is passed as 7 and 5.
    DsListAddInt64(list, static_cast<uint32_t>(items[i]), static_cast<uint32_t>(items[i] >> 32));
  }
  *result = MakeReal(got);
}
// Returns 1 and fills the map when Steam has install info for the item. A negative map id skips
// the filling but not the whitelisting.
BUILTIN_ROUTINE(F_UgcGetItemInstallInfo) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t item = U64(args, 0);
  const int32_t map = VXGetInt32(args, 1);
  const uint32_t state = ugc->GetItemState(item);
  uint64_t size = 0;
  uint32_t stamp = 0;
  char folder[512] = {};
  const bool ok = ugc->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp);
  const std::string text = FolderText(folder, sizeof folder);
  if (map >= 0) {
    // Clearing happens even on failure, so an item without install info leaves an empty map, never
    // data about another item.
    DsMapClear(map);
    if (ok) {
      DsMapAddReal(map, "size_on_disk", static_cast<double>(size));
      DsMapAddReal(map, "legacy_item", state & steam::kItemLegacy ? 1 : 0);
      DsMapAddString(map, "folder", text.c_str());
    }
  }
  // Asking for the info also opens the folder to the file functions, so a script need not wait for
  // an install event to read the item.
  if (ok) WhitelistPath(text, state);
  Bool(result, ok);
}
BUILTIN_ROUTINE(F_UgcGetItemUpdateInfo) {
  steam::IUGC* ugc = Ugc(result, -1);
  if (!ugc) return;
  const uint64_t item = U64(args, 0);
  const int32_t map = VXGetInt32(args, 1);
  uint64_t downloaded = 0, total = 0;
  // This call alone decides the result. If it fails, the map is left empty and the state bits are
  // not reported, although they are still fetched.
  const bool ok = ugc->GetItemDownloadInfo(item, &downloaded, &total);
  const uint32_t state = ugc->GetItemState(item);
  if (map >= 0) {
    DsMapClear(map);
    if (ok) {
      DsMapAddReal(map, "needs_update", state & steam::kItemNeedsUpdate ? 1 : 0);
      DsMapAddReal(map, "is_downloading", state & steam::kItemDownloading ? 1 : 0);
      DsMapAddReal(map, "bytes_downloaded", static_cast<double>(downloaded));
      DsMapAddReal(map, "bytes_total", static_cast<double>(total));
    }
  }
  Bool(result, ok);
}
// Asks for one item's details, with the age limit for cached data passed on to Steam. The
// "cached_data" key of the event tells whether the answer came from a cache.
double UgcRequestItemDetails(int64_t itemId, int32_t maxAgeSeconds) {
  const auto item = static_cast<uint64_t>(itemId);
  const auto maxAge = static_cast<uint32_t>(maxAgeSeconds);
  const int32_t id = Steam_TakeRequestId();
  steam::IUGC* ugc = SteamUGC();
  CRequestUGCDetailsResultHandler::Arm(new CRequestUGCDetailsResultHandler(id),
                                       ugc ? ugc->RequestUGCDetails(item, maxAge) : 0);
  return id;
}

// Query creation: the not-up result is the 64-bit -1.
steam::IUGC* QueryUgc(RValue* result) {
  if (!Steam_IsInitialised()) {
    *result = MakeInt64(-1);
    return nullptr;
  }
  *result = MakeInt64(0);
  return SteamUGC();
}
uint32_t AccountId() {
  steam::IUser* user = SteamUser();
  return static_cast<uint32_t>(user ? user->GetSteamID() : 0);
}
// Queries the signed-in user's items, with creator app 0 and the running game as consumer app. The
// Ex form lets the script choose the account and both apps.
BUILTIN_ROUTINE(F_UgcCreateQueryUser) {
  steam::IUGC* ugc = QueryUgc(result);
  if (!ugc) return;
  const int32_t list = VXGetInt32(args, 0), match = VXGetInt32(args, 1), sort = VXGetInt32(args, 2);
  const auto page = static_cast<uint32_t>(VXGetInt32(args, 3));
  *result = MakeInt64(
      static_cast<int64_t>(ugc->CreateQueryUserUGCRequest(AccountId(), list, match, sort, 0, Steam_AppId(), page)));
}
// Script order and Steam order differ: the script gives page fourth and account fifth, while the
// Steam call takes the account first and the page last. Keep the two apart when changing either.
BUILTIN_ROUTINE(F_UgcCreateQueryUserEx) {
  steam::IUGC* ugc = QueryUgc(result);
  if (!ugc) return;
  const int32_t list = VXGetInt32(args, 0), match = VXGetInt32(args, 1), sort = VXGetInt32(args, 2);
  const auto page = static_cast<uint32_t>(VXGetInt32(args, 3));
  const auto account = static_cast<uint32_t>(VXGetInt32(args, 4));
  const auto creator = static_cast<steam::AppId>(VXGetInt32(args, 5));
  const auto consumer = static_cast<steam::AppId>(VXGetInt32(args, 6));
  *result = MakeInt64(
      static_cast<int64_t>(ugc->CreateQueryUserUGCRequest(account, list, match, sort, creator, consumer, page)));
}
// Searches across users rather than within one account, again with creator app 0 and this game as
// consumer. The handle returned takes its filters next and is then passed to UgcSendQuery.
BUILTIN_ROUTINE(F_UgcCreateQueryAll) {
  steam::IUGC* ugc = QueryUgc(result);
  if (!ugc) return;
  const int32_t type = VXGetInt32(args, 0), match = VXGetInt32(args, 1);
  const auto page = static_cast<uint32_t>(VXGetInt32(args, 2));
  *result = MakeInt64(static_cast<int64_t>(ugc->CreateQueryAllUGCRequest(type, match, 0, Steam_AppId(), page)));
}
BUILTIN_ROUTINE(F_UgcCreateQueryAllEx) {
  steam::IUGC* ugc = QueryUgc(result);
  if (!ugc) return;
  const int32_t type = VXGetInt32(args, 0), match = VXGetInt32(args, 1);
  const auto page = static_cast<uint32_t>(VXGetInt32(args, 2));
  const auto creator = static_cast<steam::AppId>(VXGetInt32(args, 3));
  const auto consumer = static_cast<steam::AppId>(VXGetInt32(args, 4));
  *result = MakeInt64(static_cast<int64_t>(ugc->CreateQueryAllUGCRequest(type, match, creator, consumer, page)));
}
// Covers the on/off query options; any nonzero number switches the option on.
template <bool (steam::IUGC::*Op)(uint64_t, bool)>
BUILTIN_ROUTINE(F_UgcQueryFlag) {
  if (steam::IUGC* ugc = Ugc(result, -1)) {
    const uint64_t query = U64(args, 0);
    Bool(result, (ugc->*Op)(query, VXGetInt32(args, 1) != 0));
  }
}
// Covers query options that take an unsigned number. The argument is read as signed and cast, so
// -1 arrives as 4294967295.
template <bool (steam::IUGC::*Op)(uint64_t, uint32_t)>
BUILTIN_ROUTINE(F_UgcQueryCount) {
  if (steam::IUGC* ugc = Ugc(result, -1)) {
    const uint64_t query = U64(args, 0);
    Bool(result, (ugc->*Op)(query, static_cast<uint32_t>(VXGetInt32(args, 1))));
  }
}
// Runs a prepared query. Filters must be set beforehand, and because CQueryUGCResultHandler
// releases the handle with the answer, another page needs a newly created query.
double UgcSendQuery(int64_t queryId) {
  const auto query = static_cast<uint64_t>(queryId);
  const int32_t id = Steam_TakeRequestId();
  steam::IUGC* ugc = SteamUGC();
  CQueryUGCResultHandler::Arm(new CQueryUGCResultHandler(id), ugc ? ugc->SendQueryUGCRequest(query) : 0);
  return id;
}

// The requests are bound behind the client's up check; the routines that also
// need the workshop interface or a query read their arguments only when it is
// there and fill in their results themselves.
const binder::BuiltinEntry kUgc[] = {
    binder::BindWhen<UgcDownload, Steam_UpOr<-1>>("steam_ugc_download"),
    binder::BindWhen<UgcCreateItem, Steam_UpOr<-1>>("steam_ugc_create_item"),
    binder::Raw("steam_ugc_start_item_update", F_UgcStartItemUpdate, 2),
    binder::Raw("steam_ugc_set_item_title", F_UgcSetText<&steam::IUGC::SetItemTitle>, 2),
    binder::Raw("steam_ugc_set_item_description", F_UgcSetText<&steam::IUGC::SetItemDescription>, 2),
    binder::Raw("steam_ugc_set_item_visibility", F_UgcSetItemVisibility, 2),
    binder::Raw("steam_ugc_set_item_tags", F_UgcSetItemTags, 2),
    binder::Raw("steam_ugc_set_item_content", F_UgcSetItemContent, 2),
    binder::Raw("steam_ugc_set_item_preview", F_UgcSetItemPreview, 2),
    binder::BindWhen<UgcSubmitItemUpdate, Steam_UpOr<-1>>("steam_ugc_submit_item_update"),
    binder::Raw("steam_ugc_get_item_update_progress", F_UgcGetItemUpdateProgress, kAnyArgCount),
    binder::BindWhen<Subscription<steam::SubscribeItemResult, &steam::IUGC::SubscribeItem, kSubscribeEvent>,
                     Steam_UpOr<-1>>("steam_ugc_subscribe_item"),
    binder::BindWhen<Subscription<steam::UnsubscribeItemResult, &steam::IUGC::UnsubscribeItem, kUnsubscribeEvent>,
                     Steam_UpOr<-1>>("steam_ugc_unsubscribe_item"),
    binder::Raw("steam_ugc_num_subscribed_items", F_UgcNumSubscribedItems, 0),
    binder::Raw("steam_ugc_get_subscribed_items", F_UgcGetSubscribedItems, 1),
    binder::Raw("steam_ugc_get_item_install_info", F_UgcGetItemInstallInfo, 2),
    binder::Raw("steam_ugc_get_item_update_info", F_UgcGetItemUpdateInfo, 2),
    binder::BindWhen<UgcRequestItemDetails, Steam_UpOr<-1>>("steam_ugc_request_item_details"),
    binder::Raw("steam_ugc_create_query_user", F_UgcCreateQueryUser, 4),
    binder::Raw("steam_ugc_create_query_user_ex", F_UgcCreateQueryUserEx, 7),
    binder::Raw("steam_ugc_create_query_all", F_UgcCreateQueryAll, 3),
    binder::Raw("steam_ugc_create_query_all_ex", F_UgcCreateQueryAllEx, 5),
    binder::Raw("steam_ugc_query_set_cloud_filename_filter", F_UgcSetText<&steam::IUGC::SetCloudFileNameFilter>, 2),
    binder::Raw("steam_ugc_query_set_match_any_tag", F_UgcQueryFlag<&steam::IUGC::SetMatchAnyTag>, 2),
    binder::Raw("steam_ugc_query_set_search_text", F_UgcSetText<&steam::IUGC::SetSearchText>, 2),
    binder::Raw("steam_ugc_query_set_ranked_by_trend_days", F_UgcQueryCount<&steam::IUGC::SetRankedByTrendDays>, 2),
    binder::Raw("steam_ugc_query_add_required_tag", F_UgcSetText<&steam::IUGC::AddRequiredTag>, 2),
    binder::Raw("steam_ugc_query_add_excluded_tag", F_UgcSetText<&steam::IUGC::AddExcludedTag>, 2),
    binder::Raw("steam_ugc_query_set_return_long_description", F_UgcQueryFlag<&steam::IUGC::SetReturnLongDescription>,
                2),
    binder::Raw("steam_ugc_query_set_return_total_only", F_UgcQueryFlag<&steam::IUGC::SetReturnTotalOnly>, 2),
    binder::Raw("steam_ugc_query_set_allow_cached_response", F_UgcQueryCount<&steam::IUGC::SetAllowCachedResponse>, 2),
    binder::BindWhen<UgcSendQuery, Steam_UpOr<-1>>("steam_ugc_send_query"),
};

}  // namespace

void SteamUGC_Init() {
  // The listener is created before the interface is looked at, so it exists even when there are no
  // subscriptions yet. The old pointer is overwritten, so each call needs a Shutdown before the
  // next.
  g_ServicesGame.ugc = new CUGCCallbacks();
  steam::IUGC* ugc = SteamUGC();
  const uint32_t n = ugc ? ugc->GetNumSubscribedItems() : 0;
  g_Console.debug->Output("Found %d subscribed items\n", static_cast<int32_t>(n));
  // A missing interface also counts as n = 0, so this return keeps the code below from using a
  // null ugc.
  if (n == 0) return;
  std::vector<steam::ItemId> items(n);
  const uint32_t got = std::min(ugc->GetSubscribedItems(items.data(), n), n);
  // Items already on disk are whitelisted here directly, and no event is posted for them.
  for (uint32_t i = 0; i < got; ++i) WhitelistItem(items[i]);
}

// Deleting null does nothing and the pointer is cleared, so calling this without a prior Init, or
// twice, has no effect.
void SteamUGC_Shutdown() {
  delete g_ServicesGame.ugc;
  g_ServicesGame.ugc = nullptr;
}

// Adds the whole built-in table at once; a new workshop function becomes visible to scripts
// through an entry in kUgc.
void SteamUGC_Register() { Builtin_Register(kUgc); }
