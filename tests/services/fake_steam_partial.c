/* A client library that lacks two of the exports the runner looks up
   (SteamScreenshots and SteamUGC); nothing here is ever called. */
#define EXPORT __attribute__((visibility("default")))
EXPORT int SteamAPI_Init(void) { return 1; }
EXPORT void SteamAPI_RunCallbacks(void) {}
EXPORT void SteamAPI_Shutdown(void) {}
EXPORT void* SteamApps(void) { return 0; }
EXPORT void* SteamClient(void) { return 0; }
EXPORT void* SteamFriends(void) { return 0; }
EXPORT void* SteamRemoteStorage(void) { return 0; }
EXPORT void* SteamUser(void) { return 0; }
EXPORT void* SteamUserStats(void) { return 0; }
EXPORT void* SteamUtils(void) { return 0; }
EXPORT void SteamAPI_RegisterCallback(void* cb, int id) {
  (void)cb;
  (void)id;
}
EXPORT void SteamAPI_UnregisterCallback(void* cb) { (void)cb; }
EXPORT void SteamAPI_RegisterCallResult(void* cb, unsigned long long call) {
  (void)cb;
  (void)call;
}
EXPORT void SteamAPI_UnregisterCallResult(void* cb, unsigned long long call) {
  (void)cb;
  (void)call;
}
