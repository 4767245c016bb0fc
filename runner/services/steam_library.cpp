#include "runner/services/steam_library.h"

#include "platform/dynlib.h"
#include "runner/core/console.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"

namespace {

SteamApiTable g_api;
std::string g_folder;  // empty: the program's folder

template <class Fn>
void Resolve(Fn* slot, const char* name) {
  *slot = reinterpret_cast<Fn>(platform::FindSymbol(g_api.module, name));
  if (*slot) return;
  // dlsym leaves no error number: report 0, the loader's own "no error".
  g_Console.debug->Output("ERROR: Failed to find function %s error %d\n", name, 0);
  g_api.missingExport = true;
}

template <class T, class Fn>
T* Ask(Fn accessor) {
  return accessor ? accessor() : nullptr;
}

}  // namespace

const SteamApiTable& SteamApi() { return g_api; }

void SteamLibrary_SetFolder(const std::string& folder) { g_folder = folder; }

std::string SteamLibrary_Path() {
  std::string folder = g_folder;
  if (folder.empty()) {
    folder = Path_GetDirectory(GetExePath());
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  return folder + "steam_api.so";
}

bool SteamLibrary_Load(const char** error) {
  std::string why;
  int code = 0;
  g_api.module = platform::OpenLibrary(SteamLibrary_Path(), &why, &code);
  if (!g_api.module) {
    g_Console.debug->Output("ERROR: Failed to load steam_api.dll error %d\n", code);
    *error = "Error loading steam_api.dll";
    return false;
  }
  if (!SteamLibrary_ResolveExports()) {
    *error = "Failed to find steam api functions";
    return false;
  }
  return true;
}

bool SteamLibrary_ResolveExports() {
  Resolve(&g_api.init, "SteamAPI_Init");
  Resolve(&g_api.runCallbacks, "SteamAPI_RunCallbacks");
  Resolve(&g_api.shutdown, "SteamAPI_Shutdown");
  Resolve(&g_api.apps, "SteamApps");
  Resolve(&g_api.client, "SteamClient");
  Resolve(&g_api.friends, "SteamFriends");
  Resolve(&g_api.remoteStorage, "SteamRemoteStorage");
  Resolve(&g_api.screenshots, "SteamScreenshots");
  Resolve(&g_api.user, "SteamUser");
  Resolve(&g_api.userStats, "SteamUserStats");
  Resolve(&g_api.utils, "SteamUtils");
  Resolve(&g_api.ugc, "SteamUGC");
  Resolve(&g_api.registerCallback, "SteamAPI_RegisterCallback");
  Resolve(&g_api.unregisterCallback, "SteamAPI_UnregisterCallback");
  Resolve(&g_api.registerCallResult, "SteamAPI_RegisterCallResult");
  Resolve(&g_api.unregisterCallResult, "SteamAPI_UnregisterCallResult");
  return !g_api.missingExport;
}

void SteamLibrary_Free() {
  if (g_api.module) platform::CloseLibrary(g_api.module);
  g_api = SteamApiTable{};
}

steam::IApps* SteamApps() { return Ask<steam::IApps>(g_api.apps); }
steam::IClient* SteamClient() { return Ask<steam::IClient>(g_api.client); }
steam::IFriends* SteamFriends() { return Ask<steam::IFriends>(g_api.friends); }
steam::IRemoteStorage* SteamRemoteStorage() { return Ask<steam::IRemoteStorage>(g_api.remoteStorage); }
steam::IScreenshots* SteamScreenshots() { return Ask<steam::IScreenshots>(g_api.screenshots); }
steam::IUser* SteamUser() { return Ask<steam::IUser>(g_api.user); }
steam::IUserStats* SteamUserStats() { return Ask<steam::IUserStats>(g_api.userStats); }
steam::IUtils* SteamUtils() { return Ask<steam::IUtils>(g_api.utils); }
steam::IUGC* SteamUGC() { return Ask<steam::IUGC>(g_api.ugc); }
