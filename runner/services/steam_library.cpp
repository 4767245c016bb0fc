/*
 * Opens the client library and fills the one export table, g_ServicesProcess.api, that the
 * storefront modules and callback templates call through. SteamLibrary_Load opens the file and
 * looks up all the names; a single missing one makes it fail, yet the module and the exports that
 * were found stay in the table until SteamLibrary_Free. The interface functions at the end call
 * the looked-up accessors and give null while a slot is empty, so callers test the pointer they
 * get.
 */
#include "runner/services/steam_library.h"

#include "platform/dynlib.h"
#include "runner/core/console.h"
#include "runner/services/services_lifetime.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"

namespace {


// The slot's type fixes the signature the symbol is cast to, and nothing checks it against the
// library, so each type in steam_client.h must fit its name.
template <class Fn>
void Resolve(Fn* slot, const char* name) {
  *slot = reinterpret_cast<Fn>(platform::FindSymbol(g_ServicesProcess.api.module, name));
  if (*slot) return;
  // dlsym leaves no error number: report 0, the loader's own "no error".
  g_Console.debug->Output("ERROR: Failed to find function %s error %d\n", name, 0);
  // Only noted here, so the remaining names are still looked up and logged. The flag stays set
  // until SteamLibrary_Free resets the table.
  g_ServicesProcess.api.missingExport = true;
}

template <class T, class Fn>
T* Ask(Fn accessor) {
  return accessor ? accessor() : nullptr;
}

}  // namespace

const SteamApiTable& SteamApi() { return g_ServicesProcess.api; }

// An empty text brings back the program's folder.
void SteamLibrary_SetFolder(const std::string& folder) { g_ServicesProcess.steamLibraryFolder = folder; }

std::string SteamLibrary_Path() {
  std::string folder = g_ServicesProcess.steamLibraryFolder;
  // A program at /games/demo/runner gives /games/demo/steam_api.so; the slash is added only when
  // the directory text lacks one.
  if (folder.empty()) {
    folder = Path_GetDirectory(GetExePath());
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  return folder + "steam_api.so";
}

bool SteamLibrary_Load(const char** error) {
  std::string why;
  int code = 0;
  g_ServicesProcess.api.module = platform::OpenLibrary(SteamLibrary_Path(), &why, &code);
  if (!g_ServicesProcess.api.module) {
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
  Resolve(&g_ServicesProcess.api.init, "SteamAPI_Init");
  Resolve(&g_ServicesProcess.api.runCallbacks, "SteamAPI_RunCallbacks");
  Resolve(&g_ServicesProcess.api.shutdown, "SteamAPI_Shutdown");
  Resolve(&g_ServicesProcess.api.apps, "SteamApps");
  Resolve(&g_ServicesProcess.api.client, "SteamClient");
  Resolve(&g_ServicesProcess.api.friends, "SteamFriends");
  Resolve(&g_ServicesProcess.api.remoteStorage, "SteamRemoteStorage");
  Resolve(&g_ServicesProcess.api.screenshots, "SteamScreenshots");
  Resolve(&g_ServicesProcess.api.user, "SteamUser");
  Resolve(&g_ServicesProcess.api.userStats, "SteamUserStats");
  Resolve(&g_ServicesProcess.api.utils, "SteamUtils");
  Resolve(&g_ServicesProcess.api.ugc, "SteamUGC");
  Resolve(&g_ServicesProcess.api.registerCallback, "SteamAPI_RegisterCallback");
  Resolve(&g_ServicesProcess.api.unregisterCallback, "SteamAPI_UnregisterCallback");
  Resolve(&g_ServicesProcess.api.registerCallResult, "SteamAPI_RegisterCallResult");
  Resolve(&g_ServicesProcess.api.unregisterCallResult, "SteamAPI_UnregisterCallResult");
  return !g_ServicesProcess.api.missingExport;
}

void SteamLibrary_Free() {
  if (g_ServicesProcess.api.module) platform::CloseLibrary(g_ServicesProcess.api.module);
  // Emptying the whole table makes the interface functions give null and lets callback objects
  // destroyed later skip their unregister call, which would otherwise jump into unloaded code.
  g_ServicesProcess.api = SteamApiTable{};
}

steam::IApps* SteamApps() { return Ask<steam::IApps>(g_ServicesProcess.api.apps); }
steam::IClient* SteamClient() { return Ask<steam::IClient>(g_ServicesProcess.api.client); }
steam::IFriends* SteamFriends() { return Ask<steam::IFriends>(g_ServicesProcess.api.friends); }
steam::IRemoteStorage* SteamRemoteStorage() { return Ask<steam::IRemoteStorage>(g_ServicesProcess.api.remoteStorage); }
steam::IScreenshots* SteamScreenshots() { return Ask<steam::IScreenshots>(g_ServicesProcess.api.screenshots); }
steam::IUser* SteamUser() { return Ask<steam::IUser>(g_ServicesProcess.api.user); }
steam::IUserStats* SteamUserStats() { return Ask<steam::IUserStats>(g_ServicesProcess.api.userStats); }
steam::IUtils* SteamUtils() { return Ask<steam::IUtils>(g_ServicesProcess.api.utils); }
steam::IUGC* SteamUGC() { return Ask<steam::IUGC>(g_ServicesProcess.api.ugc); }
