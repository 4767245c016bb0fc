// Shared between the storefront modules (start-up, user services, statistics
// and leaderboards, workshop).
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/function_table.h"
#include "runner/services/steam_callbacks.h"

// Module lives, in the order the start-up runs them.
void SteamUserStats_Init();
void SteamUserStats_Shutdown();
void SteamUserStats_Update();
void SteamRemoteStorage_Init();
void SteamRemoteStorage_Shutdown();
void SteamScreenshots_Init();
void SteamScreenshots_Shutdown();
void SteamFriends_Init();
void SteamFriends_Shutdown();
void SteamUGC_Init();
void SteamUGC_Shutdown();

// The built-in lists of each module, registered by InitSteamFunctions.
void SteamUser_Register();
void SteamStats_Register();
void SteamUGC_Register();
void SteamUser_RegisterIds();  // steam_get_app_id, steam_get_user_account_id

// Takes the next id of the asynchronous request counter.
int32_t Steam_TakeRequestId();
// A new event map's pairs and its posting as the storefront's event.
inline constexpr int32_t kAsyncEventSteam = 69;
void Steam_PostEvent(int32_t map);
void Steam_MapAddUint64(int32_t map, const char* key, uint64_t value);

// The app id the client reports (0 without the utils interface).
uint32_t Steam_AppId();
bool Steam_LoggedOn();

// A name resolved first in the save area, then in the game's folder; empty
// when it exists in neither.
std::string Steam_FindLocalFile(const char* name);

// Reads the arguments of a storefront built-in only when the client is up:
// gives `notUp` and false otherwise.
bool Steam_Up(RValue* result, double notUp);
// Steam_Up as a binder guard (binder::BindWhen): the call gives NotUp and
// reads nothing while the client is down.
template <int NotUp>
bool Steam_UpOr(RValue* result) {
  return Steam_Up(result, NotUp);
}
