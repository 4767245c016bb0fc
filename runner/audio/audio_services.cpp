#include "runner/audio/audio_services.h"

#include "runner/audio/audio_host.h"
#include "runner/data/buffer.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"

namespace {

constexpr int32_t kBufferFast = 3;

bool Lookup(int32_t index, AudioBufferView* out) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return false;
  out->data = b->GetData();
  out->size = b->GetSize();
  out->usedSize = b->GetUsedSize();
  return true;
}

void AddUse(int32_t index, int32_t delta) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return;
  for (; delta > 0; --delta) b->AddUse();
  for (; delta < 0; ++delta) b->ReleaseUse();
}

int32_t CreateFrom(const void* bytes, int32_t size) {
  const int32_t index = Buffer_Create(size, kBufferFast, 0);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return -1;
  if (b->WriteBytes(bytes, 1, size) != size) {
    Buffer_Delete(index);
    return -1;
  }
  b->Seek(0, 0);
  return index;
}

int32_t MakeMap(const AudioMap& entries) {
  const int32_t map = DsMapCreate();
  for (const AudioMapEntry& e : entries) {
    if (e.isText)
      DsMapAddString(map, e.key.c_str(), e.text.c_str());
    else
      DsMapAddReal(map, e.key.c_str(), e.number);
  }
  return map;
}

void Post(int32_t subtype, const AudioMap& entries, int32_t buffer) {
  const int32_t map = MakeMap(entries);
  if (buffer >= 0)
    PostAsyncEventWithMapAndBuffer(map, buffer, subtype);
  else
    PostAsyncEventWithMap(map, subtype);
}

}  // namespace

AudioHost Audio_RunnerHost() {
  AudioHost host;
  host.bufferLookup = Lookup;
  host.bufferAddUse = AddUse;
  host.bufferCreateFrom = CreateFrom;
  host.createMap = MakeMap;
  host.postAsyncEvent = Post;
  return host;
}
