/*
 * Redirects audio console lines per thread: t_held names the current target, and null means the
 * debug console.
 */
#include "runner/audio/audio_log.h"

#include <cstdarg>
#include <cstdio>

namespace {

thread_local tagIConsole* t_held = nullptr;

}  // namespace

void AudioHeldLines::Output(const char* format, ...) {
  if (!format) return;
  char line[kConsoleLineMax];
  va_list args;
  va_start(args, format);
  // Longer lines are cut to kConsoleLineMax - 1 characters.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  lines_.emplace_back(line);
}

void AudioHeldLines::WriteToDebugConsole() {
  for (const std::string& line : lines_) g_Console.debug->Output("%s", line.c_str());
  lines_.clear();
}

tagIConsole& Audio_DebugConsole() { return t_held ? *t_held : *g_Console.debug; }

// Saving the earlier target lets scopes nest, provided they close in reverse order on the same
// thread.
AudioHoldLines::AudioHoldLines(AudioHeldLines* into) : previous_(t_held) { t_held = into; }

AudioHoldLines::~AudioHoldLines() { t_held = previous_; }
