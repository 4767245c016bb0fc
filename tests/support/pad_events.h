// The pad connection events a test finds waiting in the asynchronous list:
// the System event's subtype and its map's event_type and pad_index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/data/ds.h"
#include "runner/net/async_requests.h"

struct PostedPadEvent {
  int32_t subtype;
  std::string type;
  double pad;
  bool operator==(const PostedPadEvent&) const = default;
};

// Every event waiting, oldest first; the list is left as it is.
inline std::vector<PostedPadEvent> PostedPadEvents() {
  std::vector<PostedPadEvent> out;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
    int32_t map = -1;
    const int32_t subtype = r->result ? r->result(r, r->userData, &map) : -1;
    CDS_Map* m = DsGetMap(map);
    if (!m) continue;
    RValue key = MakeUndefined();
    RValue_SetString(&key, "event_type");
    const RValue* type = m->Find(&key);
    RValue_SetString(&key, "pad_index");
    const RValue* pad = m->Find(&key);
    RValue_Release(&key);
    out.push_back({subtype, type ? RValue_GetText(type) : "", pad ? pad->real : -1});
  }
  return out;
}
