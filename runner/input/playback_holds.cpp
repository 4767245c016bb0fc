/*
 * Makes recorded input wait for console output. Text arriving through WatchOutput is cut into
 * lines, and SeeLine moves `next` past a hold when its pattern matches, while Playback_Played
 * counts records. Playback_MayPlay compares the two under the shared lock, so output from another
 * thread can release a waiting playback.
 */
#include "runner/input/playback_holds.h"

#include <algorithm>
#include <cstdio>

#include "runner/core/output_watch.h"
#include "runner/input/input_lifetime.h"

namespace {

// The hold the next record waits behind, if any (the lock held).
const PlaybackHold* WaitingHold() {
  const PlaybackHolds& p = g_InputProcess.playback;
  // With a hold at frame 3, records play while `played` is 0, 1 or 2; at 3 the hold is returned
  // and the fourth record waits.
  if (p.next >= p.holds.size() || p.holds[p.next].frame > p.played) return nullptr;
  return &p.holds[p.next];
}

// One whole line of output (its end of line taken off): it meets the first
// hold not met yet when it matches that hold's pattern.
void SeeLine(const std::string& line) {
  PlaybackHolds& p = g_InputProcess.playback;
  if (p.next >= p.holds.size()) return;
  const PlaybackHold& hold = p.holds[p.next];
  // A hold that is not valid stops here for every line, so `next` stays on it and the holds behind
  // it are not met either.
  if (!hold.valid || !std::regex_search(line, hold.expression)) return;
  std::fprintf(stderr, "playback: hold %zu (frame %lld) met by the line '%s'\n", p.next + 1,
               static_cast<long long>(hold.frame), line.c_str());
  ++p.next;
  // The lock is not recursive, so the observer must not call functions here that take it, such as
  // IO_PlaybackFrame.
  if (p.observer) p.observer(hold.frame);
}

void WatchOutput(const char* text) {
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      // Without this a line ended by "\r\n" would keep its "\r", and a pattern anchored with $
      // could miss it.
      if (!p.partial.empty() && p.partial.back() == '\r') p.partial.pop_back();
      SeeLine(p.partial);
      p.partial.clear();
    } else if (p.partial.size() < kPlaybackLineMax) {
      p.partial.push_back(*c);
    }
  }
}

}  // namespace

bool Playback_CompilePattern(const std::string& pattern, std::regex* expression, std::string* error) {
  if (pattern.empty() || pattern.size() > kPlaybackPatternMax) {
    *error = "a pattern has 1 to " + std::to_string(kPlaybackPatternMax) + " characters";
    return false;
  }
  try {
    *expression = std::regex(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    *error = std::string("the pattern does not compile: ") + e.what();
    return false;
  }
  return true;
}

void Playback_StartHolds(const std::vector<IOPlaybackHold>& holds) {
  // Must come before the guard below, because it takes the same lock.
  Playback_StopHolds();
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  for (const IOPlaybackHold& h : holds) {
    PlaybackHold hold;
    hold.frame = std::max<int64_t>(h.frame, 0);
    hold.pattern = h.pattern;
    std::string error;
    hold.valid = Playback_CompilePattern(h.pattern, &hold.expression, &error);
    if (!hold.valid)
      std::fprintf(stderr, "playback: the hold at frame %lld is never met: '%s' (%s)\n",
                   static_cast<long long>(hold.frame), h.pattern.c_str(), error.c_str());
    p.holds.push_back(std::move(hold));
  }
  // Stable, so holds at the same frame are met in the order they were given.
  std::stable_sort(p.holds.begin(), p.holds.end(),
                   [](const PlaybackHold& a, const PlaybackHold& b) { return a.frame < b.frame; });
  if (!p.holds.empty()) Console_WatchOutput(WatchOutput);
}

void Playback_StopHolds() {
  // Another watcher installed in the meantime is left in place.
  if (Console_OutputWatcher() == WatchOutput) Console_WatchOutput(nullptr);
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  p.holds.clear();
  p.next = 0;
  p.played = 0;
  p.reported = SIZE_MAX;
  p.partial.clear();
}

void Playback_ObserveHolds(PlaybackHoldObserver observer) {
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  p.observer = observer;
}

bool Playback_MayPlay() {
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  const PlaybackHold* hold = WaitingHold();
  if (!hold) return true;
  // A waiting playback may ask many times; `reported` limits the message to one per hold, and its
  // SIZE_MAX start differs from index 0, so the first hold is told too.
  if (p.reported != p.next) {
    p.reported = p.next;
    std::fprintf(stderr, "playback: hold %zu of %zu (frame %lld) waits for a line matching '%s'\n", p.next + 1,
                 p.holds.size(), static_cast<long long>(hold->frame), hold->pattern.c_str());
  }
  return false;
}

void Playback_Played() {
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  ++p.played;
}

int64_t IO_PlaybackFrame() {
  PlaybackHolds& p = g_InputProcess.playback;
  const std::lock_guard<std::mutex> guard(p.lock);
  return p.played;
}

bool IO_PlaybackHeld() {
  const std::lock_guard<std::mutex> guard(g_InputProcess.playback.lock);
  return WaitingHold() != nullptr;
}
