/*
 * Routes the audio engine's calls to the rest of the runner through one table of function
 * pointers, g_host. AudioHost_Install fills the table, and each wrapper calls its hook if there is
 * one or else gives a fallback answer. The table is plain shared state without a lock.
 */
#include "runner/audio/audio_host.h"

#include "runner/core/console.h"
#include "runner/core/hook_audit.h"

namespace {

AudioHost g_host;

}  // namespace

AudioMapEntry AudioMapReal(const char* key, double value) {
  AudioMapEntry e;
  e.key = key;
  e.number = value;
  return e;
}

AudioMapEntry AudioMapText(const char* key, const char* value) {
  AudioMapEntry e;
  e.key = key;
  // A std::string cannot be assigned a null pointer, so null text becomes empty; the key has no
  // such check and must not be null.
  e.text = value ? value : "";
  e.isText = true;
  return e;
}

RUNNER_HOOK_SETTER(AudioHost_Install)
void AudioHost_Install(const AudioHost& host) {
  RUNNER_HOOK_INSTALLED(AudioHost_Install);
// Only members that are set get copied, so a later install can add or replace hooks but not remove
// one; AudioHost_Reset does that.
#define VM_TAKE(field) \
  if (host.field) g_host.field = host.field;
  VM_TAKE(bufferLookup)
  VM_TAKE(bufferAddUse)
  VM_TAKE(bufferCreateFrom)
  VM_TAKE(createMap)
  VM_TAKE(postAsyncEvent)
  VM_TAKE(roomSpeed)
  VM_TAKE(errorShow)
  VM_TAKE(setDebugFlags)
  VM_TAKE(getDebugFlags)
#undef VM_TAKE
}

void AudioHost_Reset() { g_host = AudioHost{}; }

const AudioHost& AudioHost_Get() { return g_host; }

bool AudioHost_BufferLookup(int32_t index, AudioBufferView* out) {
  return g_host.bufferLookup ? g_host.bufferLookup(index, out) : false;
}

void AudioHost_BufferAddUse(int32_t index, int32_t delta) {
  if (g_host.bufferAddUse) g_host.bufferAddUse(index, delta);
}

int32_t AudioHost_BufferCreateFrom(const void* bytes, int32_t size) {
  return g_host.bufferCreateFrom ? g_host.bufferCreateFrom(bytes, size) : -1;
}

int32_t AudioHost_CreateMap(const AudioMap& entries) {
  return g_host.createMap ? g_host.createMap(entries) : -1;
}

void AudioHost_PostAsyncEvent(int32_t subtype, const AudioMap& entries, int32_t bufferIndex) {
  if (g_host.postAsyncEvent) {
    g_host.postAsyncEvent(subtype, entries, bufferIndex);
    return;
  }
  g_Console.debug->Output("audio: asynchronous event %d dropped (no event list)\n", subtype);
}

int32_t AudioHost_RoomSpeed() { return g_host.roomSpeed ? g_host.roomSpeed() : 0; }

void AudioHost_ErrorShow(const char* text) {
  if (g_host.errorShow) {
    g_host.errorShow(text);
    return;
  }
  g_Console.debug->Output("%s\n", text);
}

namespace {
// Holds the flag word while no hook does. Setter and getter each test their own hook, so install
// both or neither, or a value set is not the one read back.
int32_t g_localDebugFlags = 0;
}

void AudioHost_SetDebugFlags(int32_t flags) {
  if (g_host.setDebugFlags)
    g_host.setDebugFlags(flags);
  else
    g_localDebugFlags = flags;
}

int32_t AudioHost_GetDebugFlags() {
  return g_host.getDebugFlags ? g_host.getDebugFlags() : g_localDebugFlags;
}
