// The debug console as the audio code writes to it. A worker that must write
// to no console (an audio group's loader, which prepares sounds with the
// same routines as the main thread) holds its lines while it runs, and the
// main thread writes them once it has seen the worker end.
#pragma once

#include <string>
#include <vector>

#include "runner/core/console.h"

// Lines kept in order, one per write, for the main thread to write later.
class AudioHeldLines final : public tagIConsole {
 public:
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  // Main thread: writes the lines to the debug console and forgets them.
  void WriteToDebugConsole();

 private:
  std::vector<std::string> lines_;
};

// The calling thread's console for audio lines: the held lines of the
// AudioHoldLines scope open on it, else the debug console.
tagIConsole& Audio_DebugConsole();

// While it lives, the audio lines of the calling thread go to `into`.
class AudioHoldLines {
 public:
  explicit AudioHoldLines(AudioHeldLines* into);
  ~AudioHoldLines();
  AudioHoldLines(const AudioHoldLines&) = delete;
  AudioHoldLines& operator=(const AudioHoldLines&) = delete;

 private:
  tagIConsole* previous_;
};
