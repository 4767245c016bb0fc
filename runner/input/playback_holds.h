// Holds of a playback: a recording played back with -playback may wait at
// chosen positions until the game has written a line matching a pattern on
// its output console, so the recorded input never runs ahead of the state it
// was made for (a room, a player's arrival) however slowly the game runs.
//
// A hold at frame N lets N records play, then keeps the input as the last
// record left it (held keys and buttons stay down, nothing is pressed anew)
// until its line comes. Holds are met in their order: each needs a line
// written after the one that met the hold before it, whether the line comes
// before the playback reaches the hold or while it waits there.
#pragma once

#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "runner/input/io.h"

// The longest pattern a hold takes; a longer one is refused.
inline constexpr size_t kPlaybackPatternMax = 256;
// Output text kept while its line has not ended; the rest of a longer line is
// not looked at.
inline constexpr size_t kPlaybackLineMax = 4096;

struct PlaybackHold {
  int64_t frame = 0;
  std::string pattern;
  std::regex expression;
  bool valid = false;  // a pattern that does not compile is never met
};

// Told of each hold as a line meets it (on the thread that wrote the line,
// the holds' lock held): the hold's frame.
using PlaybackHoldObserver = void (*)(int64_t frame);

// The holds of the running playback (in InputProcess, started by IO_Init).
struct PlaybackHolds {
  std::vector<PlaybackHold> holds;  // in frame order
  size_t next = 0;                  // the first hold not met yet
  int64_t played = 0;               // records played so far
  size_t reported = SIZE_MAX;       // the hold whose wait was told on standard error
  std::string partial;              // output text since the last line end
  std::mutex lock;                  // the output may be written from any thread
  PlaybackHoldObserver observer = nullptr;
};

// Starts the holds of a playback (replacing any before) and watches the
// output console for their lines; none given, nothing is watched.
void Playback_StartHolds(const std::vector<IOPlaybackHold>& holds);
// Stops watching the output and forgets the holds.
void Playback_StopHolds();
// The one observer of the holds met (null: none), kept across playbacks.
void Playback_ObserveHolds(PlaybackHoldObserver observer);
// True when the next record may be played now; false while a hold keeps it.
bool Playback_MayPlay();
// One more record was played.
void Playback_Played();
// Compiles a hold's pattern; false with the reason when it cannot be a hold.
bool Playback_CompilePattern(const std::string& pattern, std::regex* expression, std::string* error);
