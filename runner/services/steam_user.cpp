// Storefront overlay, friends, screenshots, user and app queries, cloud files
// and the two-step workshop publishing of a cloud file.
#include <cstring>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/data/ds_builtins.h"
#include "runner/services/steam.h"
#include "runner/services/steam_internal.h"
#include "runner/files/paths.h"

namespace {

// ---- overlay and screenshot callbacks ----
class CSteamFriendsCallbacks {
 public:
  CSteamFriendsCallbacks() { m_overlay.Register(this, &CSteamFriendsCallbacks::OnGameOverlayActivated); }
  bool overlayActive = false;

 private:
  void OnGameOverlayActivated(steam::GameOverlayActivated* record) {
    overlayActive = record->active != 0;
    g_Console.debug->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
  }
  CCallback<CSteamFriendsCallbacks, steam::GameOverlayActivated> m_overlay;
};

class ScreenshotCallbacks {
 public:
  ScreenshotCallbacks() { m_requested.Register(this, &ScreenshotCallbacks::OnScreenshotRequested); }
  bool requested = false;

 private:
  void OnScreenshotRequested(steam::ScreenshotRequested*) { requested = true; }
  CCallback<ScreenshotCallbacks, steam::ScreenshotRequested> m_requested;
};

CSteamFriendsCallbacks* g_friends = nullptr;
ScreenshotCallbacks* g_screenshots = nullptr;

// ---- cloud shares and the workshop publish ----
void OnPublishFileShared(int32_t result, bool ioFailure);

class CFileShareResultHandler final : public OneShotHandler<CFileShareResultHandler, steam::FileShareResult> {
 public:
  explicit CFileShareResultHandler(bool forPublish) : m_forPublish(forPublish) {}

 private:
  void OnResult(steam::FileShareResult* record, bool ioFailure) override {
    if (m_forPublish) return OnPublishFileShared(record->result, ioFailure);
    if (ioFailure) g_Console.debug->Output("File share failed : IO Failure\n");
    else if (record->result != steam::kResultOk) g_Console.debug->Output("File share failed with error: %d\n", record->result);
    else g_Console.debug->Output("File share success\n");
  }
  bool m_forPublish;
};

class RemoteStorageCallbacks {
 public:
  void Arm(steam::CallHandle call) { m_publish.Set(call, this, &RemoteStorageCallbacks::OnPublishResult); }

  bool publishing = false;
  bool shareFailed = false;
  int32_t pendingShares = 0;
  std::string file, preview, title, description;

 private:
  void OnPublishResult(steam::PublishFileResult* record, bool ioFailure) {
    if (record->result == steam::kResultOk && !ioFailure) g_Console.debug->Output("workshop publish success\n");
    else g_Console.debug->Output("Error publishing to workshop - error code %d\n", record->result);
    publishing = false;
  }
  CCallResult<RemoteStorageCallbacks, steam::PublishFileResult> m_publish;
};

RemoteStorageCallbacks* g_storage = nullptr;

void OnPublishFileShared(int32_t result, bool ioFailure) {
  if (!g_storage) return;
  if (!ioFailure && result == steam::kResultOk) {
    g_Console.debug->Output("File share success\n");
  } else if (ioFailure) {
    g_Console.debug->Output("File share failed: IO Failure\n");
    g_storage->shareFailed = true;
  } else {
    g_Console.debug->Output("File share failed with error: %d\n", result);
    g_storage->shareFailed = true;
  }
  if (--g_storage->pendingShares > 0) return;
  if (g_storage->shareFailed) {
    g_storage->publishing = false;
    return;
  }
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!rs) return;
  const steam::CallHandle call =
      rs->PublishWorkshopFile(g_storage->file.c_str(), g_storage->preview.c_str(), Steam_AppId(),
                              g_storage->title.c_str(), g_storage->description.c_str(), 0, nullptr, 0);
  g_storage->Arm(call);
}

void Share(steam::IRemoteStorage* rs, const char* name, bool forPublish) {
  CFileShareResultHandler::Arm(new CFileShareResultHandler(forPublish), rs->FileShare(name));
}

const char* Text(RValue* args, int i) {
  const char* t = VXGetString(args, i);
  return t ? t : "";
}

void SetText(RValue* result, const char* text) { RValue_SetString(result, text); }

// ---- built-ins ----
BUILTIN_ROUTINE(F_SteamInitialised) { *result = MakeReal(Steam_IsInitialised() ? 1 : 0); }

const char* const kDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

BUILTIN_ROUTINE(F_SteamActivateOverlay) {
  const int32_t dialog = VXGetInt32(args, 0);
  if (!Steam_Up(result, -1)) return;
  steam::IFriends* friends = SteamFriends();
  const bool open = friends && dialog >= 0 && dialog < 6;
  if (open) friends->ActivateGameOverlay(kDialogs[dialog]);
  *result = MakeReal(open ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamIsOverlayEnabled) {
  if (!Steam_Up(result, -1)) return;
  steam::IUtils* utils = SteamUtils();
  *result = MakeReal(utils && utils->IsOverlayEnabled() ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamIsOverlayActivated) {
  if (!Steam_Up(result, -1)) return;
  *result = MakeReal(g_friends && g_friends->overlayActive ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamActivateOverlayBrowser) {
  if (!Steam_Up(result, 0)) return;
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToWebPage(Text(args, 0));
  *result = MakeReal(1);
}
BUILTIN_ROUTINE(F_SteamActivateOverlayUser) {
  if (!Steam_Up(result, 0)) return;
  const char* dialog = Text(args, 0);
  const auto user = static_cast<steam::SteamId>(VXGetInt64(args, 1));
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToUser(dialog, user);
  *result = MakeReal(1);
}
BUILTIN_ROUTINE(F_SteamActivateOverlayStore) {
  if (!Steam_Up(result, 0)) return;
  const auto app = static_cast<steam::AppId>(VXGetInt32(args, 0));
  if (steam::IFriends* f = SteamFriends()) f->ActivateGameOverlayToStore(app, 0);
  *result = MakeReal(1);
}
BUILTIN_ROUTINE(F_SteamGetPersonaName) {
  if (!Steam_IsInitialised()) return SetText(result, nullptr);
  steam::IFriends* f = SteamFriends();
  SetText(result, f ? f->GetPersonaName() : "Unknown");
}
BUILTIN_ROUTINE(F_SteamGetUserPersonaName) {
  if (!Steam_Up(result, 0)) return;
  const auto user = static_cast<steam::SteamId>(VXGetInt64(args, 0));
  const int32_t id = Steam_TakeRequestId();
  steam::IFriends* f = SteamFriends();
  if (f && !f->RequestUserInformation(user, true)) {
    const int32_t map = DsMapCreate();
    DsMapAddReal(map, "id", id);
    DsMapAddString(map, "event_type", "user_persona_name");
    DsMapAddString(map, "persona_name", f->GetFriendPersonaName(user));
    Steam_MapAddUint64(map, "steamid", user);
    Steam_PostEvent(map);
  }
  *result = MakeReal(id);
}
BUILTIN_ROUTINE(F_SteamIsUserLoggedOn) {
  if (!Steam_Up(result, -1)) return;
  *result = MakeReal(Steam_LoggedOn() ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamGetUserSteamId) {
  if (!Steam_IsInitialised()) {
    *result = MakeInt64(-1);
    return;
  }
  steam::IUser* user = SteamUser();
  *result = MakeInt64(static_cast<int64_t>(user ? user->GetSteamID() : 0));
}
BUILTIN_ROUTINE(F_SteamGetUserAccountId) {
  if (!Steam_Up(result, -1)) return;
  steam::IUser* user = SteamUser();
  *result = MakeReal(static_cast<uint32_t>(user ? user->GetSteamID() : 0));
}
BUILTIN_ROUTINE(F_SteamGetAppId) {
  if (!Steam_Up(result, -1)) return;
  *result = MakeReal(Steam_AppId());
}
template <bool Current>
BUILTIN_ROUTINE(F_SteamLanguage) {
  if (!Steam_IsInitialised()) return SetText(result, nullptr);
  steam::IApps* apps = SteamApps();
  if (!apps) return SetText(result, nullptr);
  SetText(result, Current ? apps->GetCurrentGameLanguage() : apps->GetAvailableGameLanguages());
}
BUILTIN_ROUTINE(F_SteamIsScreenshotRequested) {
  if (!Steam_Up(result, -1)) return;
  const bool was = g_screenshots && g_screenshots->requested;
  if (was) g_screenshots->requested = false;
  *result = MakeReal(was ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamSendScreenshot) {
  if (!Steam_Up(result, -1)) return;
  const char* name = Text(args, 0);
  const int32_t width = VXGetInt32(args, 1);
  const int32_t height = VXGetInt32(args, 2);
  const std::string path = Steam_FindLocalFile(name);
  steam::IScreenshots* shots = SteamScreenshots();
  if (path.empty() || !shots) {
    g_Console.debug->Output("steam_send_screenshot: failed to find file %s\n", name);
    *result = MakeReal(-1);
    return;
  }
  *result = MakeReal(shots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height));
}

// Cloud files: every built-in below needs the remote-storage interface.
steam::IRemoteStorage* Storage(RValue* result, double notUp) {
  if (!Steam_Up(result, notUp)) return nullptr;
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!rs) *result = MakeReal(0);
  return rs;
}

template <bool App>
BUILTIN_ROUTINE(F_SteamIsCloudEnabled) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  *result = MakeReal((App ? rs->IsCloudEnabledForApp() : rs->IsCloudEnabledForAccount()) ? 1 : 0);
}
template <bool Total>
BUILTIN_ROUTINE(F_SteamGetQuota) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  int32_t total = 0, available = 0;
  rs->GetQuota(&total, &available);
  *result = MakeReal(Total ? total : available);
}

bool CloudWrite(steam::IRemoteStorage* rs, const char* name, const void* data, int32_t size) {
  rs->FileForget(name);
  if (!rs->FileWrite(name, data, size)) return false;
  rs->SetSyncPlatforms(name, 0xFFFFFFFFu);
  return true;
}

BUILTIN_ROUTINE(F_SteamFileWrite) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  const char* name = Text(args, 0);
  const char* data = Text(args, 1);
  int32_t size = VXGetInt32(args, 2);
  // Never hand the client more bytes than the text holds.
  const size_t held = std::strlen(data);
  if (size < 0 || static_cast<size_t>(size) > held) size = static_cast<int32_t>(held);
  *result = MakeReal(CloudWrite(rs, name, data, size) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamFileWriteFile) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  const char* name = Text(args, 0);
  const char* local = Text(args, 1);
  const std::string path = Steam_FindLocalFile(local);
  *result = MakeReal(0);
  if (path.empty()) return g_Console.debug->Output("Failed to find local file %s\n", local);
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadWholeFile(path, bytes) || bytes.size() > 0x7FFFFFFF) {
    return g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
  }
  *result = MakeReal(CloudWrite(rs, name, bytes.data(), static_cast<int32_t>(bytes.size())) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamFileRead) {
  if (!Steam_IsInitialised()) return SetText(result, nullptr);
  SetText(result, nullptr);
  steam::IRemoteStorage* rs = SteamRemoteStorage();
  if (!rs) return;
  const char* name = Text(args, 0);
  if (!rs->FileExists(name)) return g_Console.debug->Output("File read failed: file does not exist\n");
  const int32_t size = rs->GetFileSize(name);
  if (size <= 0) return;
  std::vector<char> block(static_cast<size_t>(size) + 1, 0);
  if (rs->FileRead(name, block.data(), size) != size) return;
  SetText(result, block.data());
}
template <bool (steam::IRemoteStorage::*Query)(const char*)>
BUILTIN_ROUTINE(F_SteamFileQuery) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  *result = MakeReal((rs->*Query)(Text(args, 0)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SteamFileSize) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  *result = MakeReal(rs->GetFileSize(Text(args, 0)));
}
BUILTIN_ROUTINE(F_SteamFileShare) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  const char* name = Text(args, 0);
  *result = MakeReal(0);
  if (!Steam_LoggedOn()) return g_Console.debug->Output("File share failed: must be logged on\n");
  if (!rs->FileExists(name)) {
    return g_Console.debug->Output("File share failed: \"%s\" does not exist, must write first\n", name);
  }
  g_Console.debug->Output("Uploading %s to cloud...\n", name);
  Share(rs, name, false);
  *result = MakeReal(1);
}
BUILTIN_ROUTINE(F_SteamPublishWorkshopFile) {
  steam::IRemoteStorage* rs = Storage(result, -1);
  if (!rs) return;
  const char* file = Text(args, 0);
  const char* preview = Text(args, 1);
  const char* title = Text(args, 2);
  const char* description = Text(args, 3);
  *result = MakeReal(0);
  if (!g_storage) return;
  if (g_storage->publishing) return g_Console.debug->Output("Workshop publish already in progress...\n");
  if (!rs->FileExists(file)) return g_Console.debug->Output("Write file \"%s\" to remote storage first\n", file);
  const bool withPreview = preview[0] != '\0';
  if (withPreview && !rs->FileExists(preview)) {
    return g_Console.debug->Output("Write file \"%s\" to remote storage first\n", preview);
  }
  if (!Steam_LoggedOn()) return g_Console.debug->Output("Workshop publish error - user must be logged on\n");
  g_Console.debug->Output("workshop publish - uploading to cloud...\n");
  // The count is set before the shares start: an answer may only come in a
  // later pump, but never before its share is counted.
  g_storage->pendingShares = withPreview ? 2 : 1;
  g_storage->publishing = true;
  g_storage->shareFailed = false;
  g_storage->file = file;
  g_storage->preview = preview;
  g_storage->title = title;
  g_storage->description = description;
  Share(rs, file, true);
  if (withPreview) Share(rs, preview, true);
  *result = MakeReal(1);
}

const SteamBuiltin kUser[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabled<true>, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabled<false>, 0},
    {"steam_file_persisted", F_SteamFileQuery<&steam::IRemoteStorage::FilePersisted>, 1},
    {"steam_get_quota_total", F_SteamGetQuota<true>, 0},
    {"steam_get_quota_free", F_SteamGetQuota<false>, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileQuery<&steam::IRemoteStorage::FileDelete>, 1},
    {"steam_file_exists", F_SteamFileQuery<&steam::IRemoteStorage::FileExists>, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
    {"steam_current_game_language", F_SteamLanguage<true>, 1},
    {"steam_available_languages", F_SteamLanguage<false>, 1},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1},
};
const SteamBuiltin kIds[] = {
    {"steam_get_app_id", F_SteamGetAppId, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0},
};

}  // namespace

void SteamRemoteStorage_Init() { g_storage = new RemoteStorageCallbacks(); }
void SteamRemoteStorage_Shutdown() {
  delete g_storage;
  g_storage = nullptr;
}
void SteamScreenshots_Init() {
  g_screenshots = new ScreenshotCallbacks();
  if (steam::IScreenshots* s = SteamScreenshots()) s->HookScreenshots(true);
}
void SteamScreenshots_Shutdown() {
  delete g_screenshots;
  g_screenshots = nullptr;
}
void SteamFriends_Init() { g_friends = new CSteamFriendsCallbacks(); }
void SteamFriends_Shutdown() {
  delete g_friends;
  g_friends = nullptr;
}

void SteamUser_Register() {
  for (const SteamBuiltin& b : kUser) Function_Add(b.name, b.routine, b.argc, false);
}
void SteamUser_RegisterIds() {
  for (const SteamBuiltin& b : kIds) Function_Add(b.name, b.routine, b.argc, false);
}
