// The storefront client library, loaded by name at run time: one table of
// its exports, filled by SteamLibrary_Load and emptied by SteamLibrary_Free.
// The runner starts and runs normally when the library or an export is absent.
#pragma once

#include <string>

#include "runner/services/steam_client.h"

struct SteamApiTable {
  void* module = nullptr;
  steam::InitFn init = nullptr;
  steam::RunCallbacksFn runCallbacks = nullptr;
  steam::ShutdownFn shutdown = nullptr;
  steam::AppsFn apps = nullptr;
  steam::ClientFn client = nullptr;
  steam::FriendsFn friends = nullptr;
  steam::RemoteStorageFn remoteStorage = nullptr;
  steam::ScreenshotsFn screenshots = nullptr;
  steam::UserFn user = nullptr;
  steam::UserStatsFn userStats = nullptr;
  steam::UtilsFn utils = nullptr;
  steam::UGCFn ugc = nullptr;
  steam::RegisterCallbackFn registerCallback = nullptr;
  steam::UnregisterCallbackFn unregisterCallback = nullptr;
  steam::RegisterCallResultFn registerCallResult = nullptr;
  steam::UnregisterCallResultFn unregisterCallResult = nullptr;
  bool missingExport = false;
};

const SteamApiTable& SteamApi();

// The library's file: "steam_api.so" in the program's folder (a folder text
// ending with '/'). Tests point it at a library of their own.
void SteamLibrary_SetFolder(const std::string& folder);
std::string SteamLibrary_Path();

// Loads the library and looks up every export; false (with the reason in
// *error) when the library or any export is missing.
bool SteamLibrary_Load(const char** error);
// Looks up every export, logging each missing one; true when none is missing.
bool SteamLibrary_ResolveExports();
// Frees the library when one is loaded and empties the table.
void SteamLibrary_Free();

// The interfaces, asked for afresh at every use (null when not loaded).
steam::IApps* SteamApps();
steam::IClient* SteamClient();
steam::IFriends* SteamFriends();
steam::IRemoteStorage* SteamRemoteStorage();
steam::IScreenshots* SteamScreenshots();
steam::IUser* SteamUser();
steam::IUserStats* SteamUserStats();
steam::IUtils* SteamUtils();
steam::IUGC* SteamUGC();
