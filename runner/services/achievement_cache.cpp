/*
 * Queues achievements and scores, keeps them in a save file and delivers them one at a time, and
 * also handles pause requests and queued script callbacks. Vexo_Update drives delivery and
 * pausing: each call moves the delivery state in g_ServicesGame by at most one step. State 0 posts
 * the first entry, 1 waits, 2 removes the delivered entry, 3 moves a failed one to the back, and 4
 * counts down before the next try. ProcessQueuedCallbacks is separate and runs scripts from a data
 * structure queue under its own lock.
 */
#include "runner/services/achievement_cache.h"

#include <cstring>
#include <list>

#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/core/thread.h"
#include "runner/data/ds_builtins.h"
#include "runner/services/device_builtins.h"
#include "runner/files/paths.h"
#include "runner/services/services_lifetime.h"
#include "runner/world/script_list.h"

namespace {


// Counted in AchievementCache_Update calls. After 600 calls have counted down, one more returns to
// state 0 and the next one posts.
constexpr int32_t kBackOffFrames = 600;

// On this platform the local user is always "player".
const char* UserId() { return "player"; }

// Lowest byte first, whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The erased iterator is invalid afterwards, so callers passing g_ServicesGame.current must also
// clear haveCurrent.
void Remove(std::list<AchievementCacheEntry>::iterator entry) {
  g_ServicesGame.pending.erase(entry);
  AchievementCache_Save();
}

// Holds a mutex for a scope, so every return path unlocks it. A null mutex is accepted and locks
// nothing, as before ServiceLocks_Create has run.
struct Locked {
  explicit Locked(CMutex* m) : mutex(m) {
    if (mutex) mutex->Lock();
  }
  ~Locked() {
    if (mutex) mutex->Unlock();
  }
  CMutex* mutex;
};

}  // namespace

void ServiceLocks_Create() {
  if (!g_ServicesProcess.cacheLock) g_ServicesProcess.cacheLock = new CMutex("comsachievementcache");
  if (!g_ServicesProcess.callbackLock) g_ServicesProcess.callbackLock = new CMutex("comsksccallbacks");
}

std::string AchievementCache_FileName() { return std::string(UserId()) + "achievementcache.dat"; }

void AchievementCache_Clear() {
  g_ServicesGame.pending.clear();
  // current may point into the list just emptied, so it must stop counting as valid. The save file
  // is left alone.
  g_ServicesGame.haveCurrent = false;
  g_ServicesGame.deliveryState = 0;
  g_ServicesGame.backOff = 0;
}

std::vector<AchievementCacheEntry> AchievementCache_Entries() {
  return {g_ServicesGame.pending.begin(), g_ServicesGame.pending.end()};
}
int32_t AchievementCache_State() { return g_ServicesGame.deliveryState; }

void AchievementCache_Save() {
  if (g_ServicesGame.pending.empty()) return;
  std::vector<uint8_t> bytes;
  // A record is the kind, the name with a closing zero byte, then the value: kind 1, "win", 100
  // takes 4 + 4 + 4 = 12 bytes.
  for (const AchievementCacheEntry& e : g_ServicesGame.pending) {
    PutU32(bytes, e.kind);
    bytes.insert(bytes.end(), e.name.begin(), e.name.end());
    bytes.push_back(0);
    PutU32(bytes, e.value);
  }
  LoadSave_WriteFile(AchievementCache_FileName(), bytes.data(), bytes.size());  // a failed write is not reported
}

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
  if (static_cast<int32_t>(g_ServicesGame.pending.size()) > kAchievementCacheLimit) return;
  g_ServicesGame.pending.push_back({kind, name ? name : "", value});
  AchievementCache_Save();
}

void AchievementCache_Load() {
  // Loading onto a list that has entries would duplicate them.
  if (!g_ServicesGame.pending.empty()) return;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(AchievementCache_FileName(), bytes)) return;
  // Records are read while a whole one remains; a damaged tail (no name
  // terminator or a short value) ends the walk and is dropped.
  ByteReader r(bytes.data(), bytes.size());
  size_t pos = 0;
  while (r.Left() >= 4) {
    const uint32_t kind = r.U32();
    const std::string name = r.Text();
    const uint32_t value = r.U32();
    // One check covers all three reads, so a partly read record is never added.
    if (r.Failed()) break;
    // Add can rewrite the save file while this loop runs; the walk isn't affected, as it reads the
    // copy in bytes.
    AchievementCache_Add(kind, name.c_str(), value);
    pos = r.Position();
  }
  // With one 12-byte record and 3 stray bytes, the loop stops with pos at 12 of 15 and byte 12 is
  // reported.
  if (pos != bytes.size()) {
    g_Console.debug->Output("Achievement cache %s: damaged record at byte %zu dropped\n",
                            AchievementCache_FileName().c_str(), pos);
  }
}

void AchievementCache_Update() {
  // This also freezes the back-off countdown while delivery is off or the list is empty.
  if (!g_ServicesProcess.achievementsDeliver || g_ServicesGame.pending.empty()) return;
  Locked lock(g_ServicesProcess.cacheLock);
  switch (g_ServicesGame.deliveryState) {
    case 0: {
      g_ServicesGame.current = g_ServicesGame.pending.begin();
      g_ServicesGame.haveCurrent = true;
      // Set before posting, so that an outcome recorded during the post would not be overwritten
      // by 1.
      g_ServicesGame.deliveryState = 1;
      const AchievementCacheEntry& e = *g_ServicesGame.current;
      if (e.kind == 1) {
        OS_PostAchievement(e.kind, e.name.c_str(), e.value);
      } else if (e.kind == 2 || e.kind == 3) {
        float score;
        // For scores the value holds a float's bits, not a whole number: 0x3F800000 is 1.0.
        // Copying the bytes keeps them, where a cast would convert the number.
        std::memcpy(&score, &e.value, sizeof score);
        OS_PostScore(e.kind, e.name.c_str(), score);
      } else {
        Remove(g_ServicesGame.current);
        g_ServicesGame.haveCurrent = false;
        g_ServicesGame.backOff = kBackOffFrames;
        g_ServicesGame.deliveryState = 4;
      }
      break;
    }
    case 1: break;
    case 2:
      if (g_ServicesGame.haveCurrent) Remove(g_ServicesGame.current);
      g_ServicesGame.haveCurrent = false;
      g_ServicesGame.deliveryState = 0;
      break;
    case 3:
      g_ServicesGame.backOff = kBackOffFrames;
      g_ServicesGame.deliveryState = 4;
      // With A, B, C pending and A failed, the order becomes B, C, A, so one failing entry doesn't
      // block the rest. The splice relinks the node without copying it.
      if (g_ServicesGame.haveCurrent)
        g_ServicesGame.pending.splice(g_ServicesGame.pending.end(), g_ServicesGame.pending, g_ServicesGame.current);
      AchievementCache_Save();
      g_ServicesGame.haveCurrent = false;
      break;
    default:
      if (g_ServicesGame.backOff > 0) --g_ServicesGame.backOff;
      else g_ServicesGame.deliveryState = 0;
      break;
  }
}

void Achievements_SetAvailable(bool available) { g_ServicesProcess.achievementsDeliver = available; }
bool Achievements_Available() { return g_ServicesProcess.achievementsDeliver; }

bool OS_PostAchievement(uint32_t, const char*, uint32_t) { return false; }
bool OS_PostScore(uint32_t, const char*, float) { return false; }
void OS_ServiceUpdate() {}
void OS_ServiceShutdown() {}

void OS_RequestPauseEvent() { g_ServicesGame.pauseRequested = true; }

// A request lasts for one update: the first call pauses, and the next one unpauses unless a new
// request came in between.
void OS_UpdatePauseEvent() {
  if (g_ServicesGame.pauseRequested) {
    g_Console.debug->Output("Pause event has been registered for this frame\n");
    Services_SetPaused(true);
    g_ServicesGame.pauseRequested = false;
  } else if (Services_Paused()) {
    g_Console.debug->Output("Pause event has been unregistered\n");
    Services_SetPaused(false);
  }
}

void Vexo_Update() {
  OS_ServiceUpdate();
  AchievementCache_Update();
  OS_UpdatePauseEvent();
}

void Vexo_Shutdown() {
  AchievementCache_Save();
  OS_ServiceShutdown();
}

void Services_SetCallbackQueue(int32_t queue) { g_ServicesGame.callbackQueue = queue; }

// Each callback is queued as script number, argument count, then the arguments: 12, 2, "a", 5 runs
// script 12 with "a" and 5. The size is read again each round, so callbacks added by a running
// script are handled in the same call.
void ProcessQueuedCallbacks() {
  Locked lock(g_ServicesProcess.callbackLock);
  if (g_ServicesGame.callbackQueue == -1) return;
  while (DsQueueSize(g_ServicesGame.callbackQueue) > 0) {
    RValue first = MakeUndefined();
    DsQueueDequeue(g_ServicesGame.callbackQueue, &first);
    const bool isScript = first.Kind() == KIND_REAL && first.real >= 0;
    const auto script = static_cast<int32_t>(isScript ? first.real : -1);
    RValue_Release(&first);
    // Drops one value that can't be a script number and tries the next, so the walk picks up again
    // at the next real of 0 or more.
    if (!isScript) continue;
    RValue count = MakeUndefined();
    DsQueueDequeue(g_ServicesGame.callbackQueue, &count);
    // A count that is not a positive real means no arguments, but it has still been taken off the
    // queue.
    const int32_t n = count.Kind() == KIND_REAL && count.real > 0 ? static_cast<int32_t>(count.real) : 0;
    RValue_Release(&count);
    std::vector<RValue> args;
    // The size test stops a count larger than what is left: a count of 3 with one value remaining
    // passes one argument.
    for (int32_t i = 0; i < n && DsQueueSize(g_ServicesGame.callbackQueue) > 0; ++i) {
      args.push_back(MakeUndefined());
      DsQueueDequeue(g_ServicesGame.callbackQueue, &args.back());
    }
    RValue result = MakeUndefined();
    // A runtime error inside the script is reported where it happens and
    // does not stop the queue.
    Script_Perform(script, nullptr, nullptr, static_cast<int>(args.size()), args.data(), &result);
    RValue_Release(&result);
    for (RValue& a : args) RValue_Release(&a);
  }
}
