// Storefront overlay, friends, screenshots, user and app queries, cloud files
// and the two-step workshop publishing of a cloud file.
#include <cstring>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/data/ds_builtins.h"
#include "runner/services/steam.h"
#include "runner/core/binder.h"
#include "runner/services/services_lifetime.h"
#include "runner/services/steam_internal.h"
#include "runner/files/paths.h"

namespace {

// ---- overlay and screenshot callbacks ----
}  // namespace

// Serves the script's Steam calls in two ways: some built-ins answer at once from a client
// interface, others start a request whose answer arrives later in a callback. The objects made by
// the Init functions hang off g_ServicesGame and link the two sides, with callbacks writing flags
// that later script calls read. Publishing takes the longest path: PublishWorkshopFile stores the
// texts and a count, one or two files are shared, and the last share answer starts the publish
// itself, whose own answer allows the next one. Shutdown sets the pointers back to null, so the
// code that reads this state tests them first.
class CSteamFriendsCallbacks {
 public:
  // Registration hands over this object's address, so the object has to stay where it was created;
  // SteamFriends_Init therefore keeps it on the heap.
  CSteamFriendsCallbacks() { m_overlay.Register(this, &CSteamFriendsCallbacks::OnGameOverlayActivated); }
  bool overlayActive = false;

 private:
  void OnGameOverlayActivated(steam::GameOverlayActivated* record) {
    overlayActive = record->active != 0;
    g_Console.debug->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
  }
  CCallback<CSteamFriendsCallbacks, steam::GameOverlayActivated> m_overlay;
};

// Remembers that a screenshot was asked for until the script polls for it. Several requests
// between two polls collapse into one, because only a flag is kept.
class ScreenshotCallbacks {
 public:
  ScreenshotCallbacks() { m_requested.Register(this, &ScreenshotCallbacks::OnScreenshotRequested); }
  bool requested = false;

 private:
  void OnScreenshotRequested(steam::ScreenshotRequested*) { requested = true; }
  CCallback<ScreenshotCallbacks, steam::ScreenshotRequested> m_requested;
};

namespace {

// ---- cloud shares and the workshop publish ----
void OnPublishFileShared(int32_t result, bool ioFailure);

// Receives the answer to one FileShare call. A plain share only logs its outcome, while a share
// made for a publish passes it on to OnPublishFileShared, which counts it.
class CFileShareResultHandler final : public OneShotHandler<CFileShareResultHandler, steam::FileShareResult> {
 public:
  explicit CFileShareResultHandler(bool forPublish) : m_forPublish(forPublish) {}

 private:
  void OnResult(steam::FileShareResult* record, bool ioFailure) override {
    // The publish path does its own logging, so returning here keeps the outcome from being
    // printed twice.
    if (m_forPublish) return OnPublishFileShared(record->result, ioFailure);
    if (ioFailure) g_Console.debug->Output("File share failed : IO Failure\n");
    else if (record->result != steam::kResultOk)
      g_Console.debug->Output("File share failed with error: %d\n", record->result);
    else g_Console.debug->Output("File share success\n");
  }
  bool m_forPublish;
};

}  // namespace

// Holds the state of the single workshop publish that may run at a time. The fields are filled by
// PublishWorkshopFile and read again when the last share answers, which is why nothing may
// overwrite them while publishing is true.
class RemoteStorageCallbacks {
 public:
  // Ties the answer of the publish call to this object; called once the shares are done, not when
  // they start.
  void Arm(steam::CallHandle call) { m_publish.Set(call, this, &RemoteStorageCallbacks::OnPublishResult); }

  // Set when the shares start, cleared when a share has failed and all have answered, or when the
  // publish answer arrives. While it is set, PublishWorkshopFile refuses a new request.
  bool publishing = false;
  // Sticky across the shares of one publish: a later success does not clear it, so one failed file
  // is enough to stop the publish.
  bool shareFailed = false;
  // Shares still waiting for an answer: 2 with a preview, 1 without, counted down in
  // OnPublishFileShared.
  int32_t pendingShares = 0;
  // Owned copies, since they are needed in a later callback, after the script call that supplied
  // the texts has returned.
  std::string file, preview, title, description;

 private:
  void OnPublishResult(steam::PublishFileResult* record, bool ioFailure) {
    if (record->result == steam::kResultOk && !ioFailure) g_Console.debug->Output("workshop publish success\n");
    else g_Console.debug->Output("Error publishing to workshop - error code %d\n", record->result);
    // Cleared on success and on failure alike, so a failed publish can be tried again.
    publishing = false;
  }
  CCallResult<RemoteStorageCallbacks, steam::PublishFileResult> m_publish;
};

namespace {

// Joins the share answers of one publish. Each answer is logged and counted, and only the last one
// goes on to the publish call. With a preview the count goes 2, 1, 0: the first answer returns at
// the count test, the second passes it, in whichever order the two files finish.
void OnPublishFileShared(int32_t result, bool ioFailure) {
  // An answer can still arrive after SteamRemoteStorage_Shutdown has deleted the state.
  if (!g_ServicesGame.storage) return;
  if (!ioFailure && result == steam::kResultOk) {
    g_Console.debug->Output("File share success\n");
  } else if (ioFailure) {
    g_Console.debug->Output("File share failed: IO Failure\n");
    g_ServicesGame.storage->shareFailed = true;
  } else {
    g_Console.debug->Output("File share failed with error: %d\n", result);
    g_ServicesGame.storage->shareFailed = true;
  }
  // The count drops for failed shares too; otherwise a failure would leave it above zero and the
  // publish would never end.
  if (--g_ServicesGame.storage->pendingShares > 0) return;
  // Tested only after the last answer, so publishing stays true while another share is still under
  // way and no new publish can reset the count beneath it.
  if (g_ServicesGame.storage->shareFailed) {
    g_ServicesGame.storage->publishing = false;
    return;
  }
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!rs) return;
  // The names passed are those of the cloud files just shared. Without a preview the second name
  // is the empty text stored by PublishWorkshopFile.
  const steam::CallHandle call = rs->PublishWorkshopFile(
      g_ServicesGame.storage->file.c_str(), g_ServicesGame.storage->preview.c_str(), Steam_AppId(),
      g_ServicesGame.storage->title.c_str(), g_ServicesGame.storage->description.c_str(), 0, nullptr, 0);
  g_ServicesGame.storage->Arm(call);
}

// The handler is created with new because the answer comes after this function has returned. No
// pointer to it is kept here; Arm receives both the handler and the call to wait for.
void Share(steam::IRemoteStorage* rs, const char* name, bool forPublish) {
  CFileShareResultHandler::Arm(new CFileShareResultHandler(forPublish), rs->FileShare(name));
}

// Turns a null text into an empty one, so callers can hand the result straight to functions that
// expect a C string.
const char* ArgText(RValue* args, int i) {
  const char* t = VXGetString(args, i);
  return t ? t : "";
}

void SetText(RValue* result, const char* text) { RValue_SetString(result, text); }

// ---- built-ins ----
using binder::Bind;
using binder::BindWhen;
using binder::Raw;
using binder::Text;
using binder::Unread;

// Indexed by the script's dialog number, so the order is part of the script interface: 0 opens
// "Friends", 5 "Achievements". The range test in ActivateOverlay has to match the length of this
// list.
const char* const kDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

// The dialog is read before the client is asked for.
RValue ActivateOverlay(int32_t dialog) {
  RValue result = MakeUndefined();
  if (!Steam_Up(&result, -1)) return result;
  steam::IFriends* friends = SteamFriends();
  // The range is checked before kDialogs is indexed. A number such as 6 or -1 opens nothing and
  // answers 0, the same as a missing friends interface.
  const bool open = friends && dialog >= 0 && dialog < 6;
  if (open) friends->ActivateGameOverlay(kDialogs[dialog]);
  return MakeReal(open ? 1 : 0);
}
bool IsOverlayEnabled() {
  steam::IUtils* utils = SteamUtils();
  return utils && utils->IsOverlayEnabled();
}
// Reports the last state the overlay callback delivered; the client is not asked, so a change
// shows only after its callback has run.
bool IsOverlayActivated() { return g_ServicesGame.friends && g_ServicesGame.friends->overlayActive; }
double ActivateOverlayBrowser(Text url) {
  // The 1 returned below says only that the call was accepted; it is the same when the friends
  // interface is absent.
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToWebPage(url);
  return 1;
}
double ActivateOverlayUser(Text dialog, int64_t user) {
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToUser(dialog, static_cast<steam::SteamId>(user));
  return 1;
}
double ActivateOverlayStore(int32_t app) {
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToStore(static_cast<steam::AppId>(app), 0);
  return 1;
}
// Has two fallbacks: null while Steam is not initialised, and "Unknown" when it is but the friends
// interface is missing.
const char* GetPersonaName() {
  if (!Steam_IsInitialised()) return nullptr;
  steam::IFriends* f = SteamFriends();
  return f ? f->GetPersonaName() : "Unknown";
}
// Answers with a request id, and the name itself travels in an event map carrying the same id, so
// the script can match the two.
double GetUserPersonaName(int64_t steamId) {
  const auto user = static_cast<steam::SteamId>(steamId);
  const int32_t id = Steam_TakeRequestId();
  steam::IFriends* f = SteamFriends();
  // RequestUserInformation returns false when the client already holds the user's data. No
  // callback follows in that case, so the event is built and posted right here.
  if (f && !f->RequestUserInformation(user, true)) {
    const int32_t map = DsMapCreate();
    DsMapAddReal(map, "id", id);
    DsMapAddString(map, "event_type", "user_persona_name");
    DsMapAddString(map, "persona_name", f->GetFriendPersonaName(user));
    // A 64-bit Steam id does not fit exactly in a double, so it is not stored with DsMapAddReal as
    // the request id is.
    Steam_MapAddUint64(map, "steamid", user);
    Steam_PostEvent(map);
  }
  return id;
}
// Returned as a 64-bit integer rather than a real, which would round the id. The answer is -1
// before Steam is initialised and 0 when there is no user interface.
RValue GetUserSteamId() {
  if (!Steam_IsInitialised()) return MakeInt64(-1);
  steam::IUser* user = SteamUser();
  return MakeInt64(static_cast<int64_t>(user ? user->GetSteamID() : 0));
}
double GetUserAccountId() {
  steam::IUser* user = SteamUser();
  // The account number is the low 32 bits of the Steam id, and the cast drops the rest:
  // 0x0110000100000001 gives 1. Every 32-bit value fits exactly in the double returned.
  return static_cast<uint32_t>(user ? user->GetSteamID() : 0);
}
template <bool Current>
const char* Language(Unread<>) {
  if (!Steam_IsInitialised()) return nullptr;
  steam::IApps* apps = SteamApps();
  if (!apps) return nullptr;
  return Current ? apps->GetCurrentGameLanguage() : apps->GetAvailableGameLanguages();
}
// Reading consumes the request: the first call after a screenshot request gives true, the next one
// false until another request comes in.
bool IsScreenshotRequested() {
  const bool was = g_ServicesGame.screenshots && g_ServicesGame.screenshots->requested;
  if (was) g_ServicesGame.screenshots->requested = false;
  return was;
}
double SendScreenshot(Text name, int32_t width, int32_t height) {
  const std::string path = Steam_FindLocalFile(name);
  steam::IScreenshots* shots = SteamScreenshots();
  // A file that was not found and a missing screenshot interface share this branch, so the message
  // about the file is also printed when only the interface is absent.
  if (path.empty() || !shots) {
    g_Console.debug->Output("steam_send_screenshot: failed to find file %s\n", name.text);
    return -1;
  }
  return shots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height);
}

// Cloud files: every built-in below needs the remote-storage interface; the
// guard answers 0 without it.
bool StorageUp(RValue* result) {
  // Steam itself is tested first, with -1 as its answer; only a running client without remote
  // storage gives 0.
  if (!Steam_Up(result, -1)) return false;
  if (SteamRemoteStorage()) return true;
  *result = MakeReal(0);
  return false;
}

template <bool App>
bool IsCloudEnabled() {
  // Used without a null test, as are the other storage built-ins bound with StorageUp: that guard
  // has to stay with them in the table.
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  return App ? rs->IsCloudEnabledForApp() : rs->IsCloudEnabledForAccount();
}
template <bool Total>
double GetQuota() {
  int32_t total = 0, available = 0;
  SteamRemoteStorage()->GetQuota(&total, &available);
  return Total ? total : available;
}

// Shared by both write built-ins. The sync platforms are set only after a successful write, as the
// setting belongs to a file that has to exist.
bool CloudWrite(steam::IRemoteStorage* rs, const char* name, const void* data, int32_t size) {
  rs->FileForget(name);
  if (!rs->FileWrite(name, data, size)) return false;
  rs->SetSyncPlatforms(name, 0xFFFFFFFFu);
  return true;
}

bool FileWrite(Text name, Text data, int32_t size) {
  // Never hand the client more bytes than the text holds.
  const size_t held = std::strlen(data);
  // A negative size means the whole text. For "hello", sizes -1 and 10 both become 5, while 3
  // writes "hel".
  if (size < 0 || static_cast<size_t>(size) > held) size = static_cast<int32_t>(held);
  return CloudWrite(SteamRemoteStorage(), name, data, size);
}
double FileWriteFile(Text name, Text local) {
  const std::string path = Steam_FindLocalFile(local);
  if (path.empty()) {
    g_Console.debug->Output("Failed to find local file %s\n", local.text);
    return 0;
  }
  std::vector<uint8_t> bytes;
  // The client takes the size as a signed 32-bit number, so a larger file is refused here instead
  // of being cut by the cast below.
  if (!LoadSave_ReadWholeFile(path, bytes) || bytes.size() > 0x7FFFFFFF) {
    g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return 0;
  }
  return CloudWrite(SteamRemoteStorage(), name, bytes.data(), static_cast<int32_t>(bytes.size())) ? 1 : 0;
}
// The name is read only when the client and its storage are there.
BUILTIN_ROUTINE(F_SteamFileRead) {
  if (!Steam_IsInitialised()) return SetText(result, nullptr);
  // Sets the answer for the early returns that follow, so a missing file or a short read leaves
  // this result in place.
  SetText(result, nullptr);
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!rs) return;
  const char* name = ArgText(args, 0);
  if (!rs->FileExists(name)) return g_Console.debug->Output("File read failed: file does not exist\n");
  const int32_t size = rs->GetFileSize(name);
  if (size <= 0) return;
  // One byte more than the file, all zero, so the text is terminated even though the file holds no
  // terminator. Size 5 gives 6 bytes, and the read fills the first 5.
  std::vector<char> block(static_cast<size_t>(size) + 1, 0);
  // A partial read is discarded instead of being passed to the script as if it were the full
  // content.
  if (rs->FileRead(name, block.data(), size) != size) return;
  SetText(result, block.data());
}
// Makes one built-in from each name-only query of the storage interface; the member function is
// chosen at compile time in the table, as for exists, persisted and delete.
template <bool (steam::IRemoteStorage::*Query)(const char*)>
bool FileQuery(Text name) {
  return (SteamRemoteStorage()->*Query)(name);
}
double FileSize(Text name) { return SteamRemoteStorage()->GetFileSize(name); }
double FileShare(Text name) {
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!Steam_LoggedOn()) {
    g_Console.debug->Output("File share failed: must be logged on\n");
    return 0;
  }
  if (!rs->FileExists(name)) {
    g_Console.debug->Output("File share failed: \"%s\" does not exist, must write first\n", name.text);
    return 0;
  }
  g_Console.debug->Output("Uploading %s to cloud...\n", name.text);
  // The 1 returned next means the upload was started. Its outcome is only logged, by
  // CFileShareResultHandler.
  Share(rs, name, false);
  return 1;
}
// All checks come before any state is changed, so a refused call leaves a running publish and its
// texts untouched. A result of 1 means the uploads have begun, not that the item is published.
double PublishWorkshopFile(Text file, Text preview, Text title, Text description) {
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!g_ServicesGame.storage) return 0;
  if (g_ServicesGame.storage->publishing) {
    g_Console.debug->Output("Workshop publish already in progress...\n");
    return 0;
  }
  if (!rs->FileExists(file)) {
    g_Console.debug->Output("Write file \"%s\" to remote storage first\n", file.text);
    return 0;
  }
  // An empty preview name means no preview: its existence check and its share are both skipped.
  const bool withPreview = preview.text[0] != '\0';
  if (withPreview && !rs->FileExists(preview)) {
    g_Console.debug->Output("Write file \"%s\" to remote storage first\n", preview.text);
    return 0;
  }
  if (!Steam_LoggedOn()) {
    g_Console.debug->Output("Workshop publish error - user must be logged on\n");
    return 0;
  }
  g_Console.debug->Output("workshop publish - uploading to cloud...\n");
  // The count is set before the shares start: an answer may only come in a
  // later pump, but never before its share is counted.
  g_ServicesGame.storage->pendingShares = withPreview ? 2 : 1;
  g_ServicesGame.storage->publishing = true;
  g_ServicesGame.storage->shareFailed = false;
  g_ServicesGame.storage->file = file.text;
  g_ServicesGame.storage->preview = preview.text;
  g_ServicesGame.storage->title = title.text;
  g_ServicesGame.storage->description = description.text;
  Share(rs, file, true);
  if (withPreview) Share(rs, preview, true);
  return 1;
}

// Pairs script names with functions and, through BindWhen, with the guard that answers when Steam
// or its storage is not there. Entries using plain Bind or Raw go without such a guard and do
// their own checks.
const binder::BuiltinEntry kUser[] = {
    Bind<ActivateOverlay>("steam_activate_overlay"),
    BindWhen<IsOverlayEnabled, Steam_UpOr<-1>>("steam_is_overlay_enabled"),
    BindWhen<IsOverlayActivated, Steam_UpOr<-1>>("steam_is_overlay_activated"),
    Bind<GetPersonaName>("steam_get_persona_name"),
    Bind<Steam_IsInitialised>("steam_initialised"),
    BindWhen<IsCloudEnabled<true>, StorageUp>("steam_is_cloud_enabled_for_app"),
    BindWhen<IsCloudEnabled<false>, StorageUp>("steam_is_cloud_enabled_for_account"),
    BindWhen<FileQuery<&steam::IRemoteStorage::FilePersisted>, StorageUp>("steam_file_persisted"),
    BindWhen<GetQuota<true>, StorageUp>("steam_get_quota_total"),
    BindWhen<GetQuota<false>, StorageUp>("steam_get_quota_free"),
    BindWhen<FileWrite, StorageUp>("steam_file_write"),
    BindWhen<FileWriteFile, StorageUp>("steam_file_write_file"),
    Raw("steam_file_read", F_SteamFileRead, 1),
    BindWhen<FileQuery<&steam::IRemoteStorage::FileDelete>, StorageUp>("steam_file_delete"),
    BindWhen<FileQuery<&steam::IRemoteStorage::FileExists>, StorageUp>("steam_file_exists"),
    BindWhen<FileSize, StorageUp>("steam_file_size"),
    BindWhen<FileShare, StorageUp>("steam_file_share"),
    BindWhen<PublishWorkshopFile, StorageUp>("steam_publish_workshop_file"),
    BindWhen<IsScreenshotRequested, Steam_UpOr<-1>>("steam_is_screenshot_requested"),
    BindWhen<SendScreenshot, Steam_UpOr<-1>>("steam_send_screenshot"),
    BindWhen<Steam_LoggedOn, Steam_UpOr<-1>>("steam_is_user_logged_on"),
    Bind<GetUserSteamId>("steam_get_user_steam_id"),
    Bind<Language<true>>("steam_current_game_language"),
    Bind<Language<false>>("steam_available_languages"),
    BindWhen<ActivateOverlayBrowser, Steam_UpOr<0>>("steam_activate_overlay_browser"),
    BindWhen<ActivateOverlayUser, Steam_UpOr<0>>("steam_activate_overlay_user"),
    BindWhen<ActivateOverlayStore, Steam_UpOr<0>>("steam_activate_overlay_store"),
    BindWhen<GetUserPersonaName, Steam_UpOr<0>>("steam_get_user_persona_name"),
};
const binder::BuiltinEntry kIds[] = {
    BindWhen<Steam_AppId, Steam_UpOr<-1>>("steam_get_app_id"),
    BindWhen<GetUserAccountId, Steam_UpOr<-1>>("steam_get_user_account_id"),
};

}  // namespace

void SteamRemoteStorage_Init() { g_ServicesGame.storage = new RemoteStorageCallbacks(); }
// Resetting the pointer matters as much as the delete: late share answers and PublishWorkshopFile
// test it for null.
void SteamRemoteStorage_Shutdown() {
  delete g_ServicesGame.storage;
  g_ServicesGame.storage = nullptr;
}
void SteamScreenshots_Init() {
  g_ServicesGame.screenshots = new ScreenshotCallbacks();
  // Hooking tells the client that the game takes its own screenshots: the hotkey then raises
  // ScreenshotRequested instead of capturing. The callback object is created first so that it is
  // ready for such a request.
  if (steam::IScreenshots* s = SteamScreenshots()) s->HookScreenshots(true);
}
void SteamScreenshots_Shutdown() {
  delete g_ServicesGame.screenshots;
  g_ServicesGame.screenshots = nullptr;
}
void SteamFriends_Init() { g_ServicesGame.friends = new CSteamFriendsCallbacks(); }
void SteamFriends_Shutdown() {
  delete g_ServicesGame.friends;
  g_ServicesGame.friends = nullptr;
}

void SteamUser_Register() { Builtin_Register(kUser); }
void SteamUser_RegisterIds() { Builtin_Register(kIds); }
