// The storefront client: started while the built-in groups are registered
// (when the game names an app id), pumped once per frame and shut down at the
// end of the run. Every steam_* built-in asks Steam_IsInitialised first and
// gives its not-up result otherwise, so games run unchanged without it.
#pragma once

#include <cstdint>

// Starts the client for the current game's app id, then registers the
// steam_* built-ins.
void InitSteamFunctions();
// The registration alone, in the built-ins' fixed order.
void Steam_RegisterFunctions();
// The storefront's script constants (ov_*, lb_*, ugc_*).
void InitSteamConstants();

void Steam_Init();
// The same for a given app id (0: the game does not use the storefront).
void Steam_InitWithAppId(uint32_t appId);
bool Steam_IsInitialised();
// Why the last start failed, or null.
const char* Steam_InitError();
void Steam_Update();
void Steam_Shutdown();
void Steam_WarningHook(int32_t severity, const char* text);

// Where steam_appid.txt is written and the library is looked for: the
// program's folder unless a test names another (a folder text ending in '/').
void Steam_SetProgramFolder(const char* folder);
// Forgets a failed or finished start so a later run of the same process may
// start again (restarts, tests).
void Steam_ResetRun();
