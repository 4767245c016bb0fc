/*
 * Turns lists of key and value entries into data-structure maps and posts them as asynchronous
 * events. Each post builds a fresh map through Audio_CreateMap, and the buffer index decides which
 * posting call takes it.
 */
#include "runner/audio/audio_events.h"

#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"

AudioMapEntry AudioMapReal(const char* key, double value) {
  AudioMapEntry e;
  e.key = key;
  e.number = value;
  return e;
}

AudioMapEntry AudioMapText(const char* key, const char* value) {
  AudioMapEntry e;
  e.key = key;
  e.text = value ? value : "";
  e.isText = true;
  return e;
}

int32_t Audio_CreateMap(const AudioMap& entries) {
  const int32_t map = DsMapCreate();
  for (const AudioMapEntry& e : entries) {
    if (e.isText) DsMapAddString(map, e.key.c_str(), e.text.c_str());
    else DsMapAddReal(map, e.key.c_str(), e.number);
  }
  return map;
}

void Audio_PostEvent(int32_t subtype, const AudioMap& entries, int32_t bufferIndex) {
  const int32_t map = Audio_CreateMap(entries);
  // The default of -1 means no buffer; index 0 counts as one.
  if (bufferIndex >= 0) PostAsyncEventWithMapAndBuffer(map, bufferIndex, subtype);
  else PostAsyncEventWithMap(map, subtype);
}
