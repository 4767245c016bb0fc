// The service layer's work outside any built-in: the offline achievement
// cache (posts not yet delivered, kept in the save area across runs), the
// per-frame and end hooks, the one-frame pause flag, and the script
// callbacks platform code queues for the asynchronous stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AchievementCacheEntry {
  uint32_t kind = 0;  // 1 an achievement, 2 and 3 scores (value holds a float's bits)
  std::string name;
  uint32_t value = 0;
};

inline constexpr int32_t kAchievementCacheLimit = 2048;  // adds refused while the count is above

// The cache file's name in the save area: the local user id, then
// "achievementcache.dat".
std::string AchievementCache_FileName();
void AchievementCache_Load();
// Appends a post and saves; refused while the count is above the limit.
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
void AchievementCache_Save();
// Empties the list in memory (start of a run; tests). The file is kept.
void AchievementCache_Clear();
// The pending posts, head first.
std::vector<AchievementCacheEntry> AchievementCache_Entries();
// The delivery pump, once per frame.
void AchievementCache_Update();
int32_t AchievementCache_State();

void Achievements_SetAvailable(bool available);
bool Achievements_Available();

// The platform's hand-over of posts and its service hooks: nothing here.
bool OS_PostAchievement(uint32_t kind, const char* name, uint32_t value);
bool OS_PostScore(uint32_t kind, const char* name, float value);
void OS_ServiceUpdate();
void OS_ServiceShutdown();

// The window lost the focus to another program: paused for the next frame.
void OS_RequestPauseEvent();
void OS_UpdatePauseEvent();

// The input section's service hook and the first call of the teardown.
void Vexo_Update();
void Vexo_Shutdown();

// The queue (a data-structure queue index, -1 for none) platform code fills
// with script callbacks: script index, argument count, then the arguments.
void Services_SetCallbackQueue(int32_t queue);
void ProcessQueuedCallbacks();

// Creates the two named locks of the service layer (once).
void ServiceLocks_Create();
