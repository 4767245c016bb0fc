// Shared fixture of the networking tests: records every networking event
// with a copy of its map (and of its buffer while it exists), drives the
// clock, and talks to this machine only (127.0.0.1, 127.255.255.255).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/net/socket_os.h"
#include "runner/core/value.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/net/net_builtins.h"
#include "runner/net/net_hooks.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_socket.h"

namespace nettest {

namespace pn = platform::net;
// The address as one number with the first octet highest: 0x7F is 127 and the last byte is 1.
inline constexpr uint32_t kLoopback = 0x7F000001u;

// A field still at -1 means the event had no map; -12345, from MapReal, means the map was there
// but the key was missing or not a number.
struct NetEvent {
  int32_t subtype = 0;
  int32_t mapIndex = -1;
  double type = -1, id = -1, socket = -1, succeeded = -1, size = -1, port = -1, buffer = -1;
  std::string ip;
  std::vector<uint8_t> data;
  bool skipDuringRoomChange = false;
};

inline std::vector<NetEvent> g_events;
inline std::vector<std::string> g_errors;
inline std::function<void(const NetEvent&)> g_onEvent;
// Microseconds: the tests step over a minute by adding 61'000'000. Only NetFixture::SetUp sets it
// back, so other fixtures go on from the last value.
inline int64_t g_fakeNow = 0;
// Read once in NetFixture::SetUp, so it must be set before that runs. SetUp does not clear it.
inline bool g_useFakeClock = false;

// Returns null when the key is absent. The key is a temporary value, released here once the lookup
// is done.
inline const RValue* MapGet(CDS_Map* map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  const RValue* v = map->Find(&k);
  RValue_Release(&k);
  return v;
}

inline double MapReal(CDS_Map* map, const char* key) {
  const RValue* v = MapGet(map, key);
  return v && v->Kind() == KIND_REAL ? v->real : -12345;
}

inline void RecordEvent(int32_t subtype, bool skip) {
  NetEvent e;
  e.subtype = subtype;
  e.skipDuringRoomChange = skip;
  // The fields are copied out now because the map and its buffer can be destroyed once the event
  // is over.
  e.mapIndex = Async_GetLoad();
  if (CDS_Map* map = DsGetMap(e.mapIndex)) {
    e.type = MapReal(map, "type");
    e.id = MapReal(map, "id");
    e.socket = MapReal(map, "socket");
    e.succeeded = MapReal(map, "succeeded");
    e.size = MapReal(map, "size");
    e.port = MapReal(map, "port");
    e.buffer = MapReal(map, "buffer");
    if (const RValue* ip = MapGet(map, "ip")) e.ip = RValue_GetText(ip) ? RValue_GetText(ip) : "";
    // The lookup runs before the type test, so it also gets -12345 when the map names no buffer.
    // The copy takes the buffer's whole GetSize(), which need not equal the "size" field.
    if (IBuffer* b = Buffer_Lookup(static_cast<int32_t>(e.buffer)); b && e.type == 3)
      e.data.assign(b->GetData(), b->GetData() + b->GetSize());
  }
  g_events.push_back(e);
  // The callback gets a reference into g_events, which holds only until the next event is
  // recorded, since push_back may move the elements.
  if (g_onEvent) g_onEvent(g_events.back());
}

inline int64_t Now() { return g_fakeNow; }

class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_errors.clear();
    // A callback left by the previous test may refer to that test's dead locals.
    g_onEvent = nullptr;
    g_fakeNow = 1000000;
    NetHooks hooks;
    hooks.runAsyncEvent = RecordEvent;
    hooks.reportError = [](const char* text) { g_errors.emplace_back(text); };
    if (g_useFakeClock) hooks.now = Now;
    Net_SetHooks(hooks);
    Net_Config() = NetConfig{};
    Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255
    Rely_Reset();
  }
  // The hooks go last, so events and errors raised by the steps before still reach the recorders.
  void TearDown() override {
    Network_Shutdown();
    Rely_Reset();
    Buffer_DeleteAll();
    Ds_DestroyAll();
    Net_SetHooks(NetHooks{});
  }
};

// ---- calling built-ins ----
struct Arg {
  Arg(double d) : value(MakeReal(d)) {}
  // Without this constructor a literal 0 would be ambiguous between double and const char*.
  Arg(int i) : value(MakeReal(i)) {}
  Arg(const char* s) : value(MakeUndefined()) { RValue_SetString(&value, s); }
  RValue value;
};

using Builtin = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);

// Arg has no destructor; the argument copies are released here after the call. The result belongs
// to the caller, who must release it.
inline RValue CallRaw(Builtin fn, std::initializer_list<Arg> args) {
  std::vector<RValue> values;
  for (const Arg& a : args) values.push_back(a.value);
  RValue result = MakeUndefined();
  fn(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
  for (RValue& v : values) RValue_Release(&v);
  return result;
}

inline double Call(Builtin fn, std::initializer_list<Arg> args) {
  RValue r = CallRaw(fn, args);
  double d = r.Kind() == KIND_REAL ? r.real : -12345;
  RValue_Release(&r);
  return d;
}

// A buffer holding the bytes (fixed, alignment 1).
inline int32_t MakeBuffer(const std::vector<uint8_t>& bytes) {
  int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(Buffer_Lookup(index)->GetData(), bytes.data(), bytes.size());
  return index;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A port that was free a moment ago (bound to port 0 and released).
inline int32_t FreePort(bool udp) {
  pn::Handle h = udp ? pn::CreateUdp() : pn::CreateTcp();
  pn::Bind(h, {kLoopback, 0});
  int32_t port = pn::LocalAddress(h)->port;
  pn::Close(h);
  return port;
}

// Polls the network until `done` holds or about two seconds passed.
inline bool PollUntil(const std::function<bool()>& done) {
  // 400 rounds of 5 ms make the two seconds. This is real time: g_fakeNow stands still unless
  // `done` moves it.
  for (int i = 0; i < 400; ++i) {
    Network_Poll();
    if (done()) return true;
    pn::Poll(-1, false, false, 5);
  }
  return done();
}

// Matches the "type" entry of the event's map, not the subtype.
inline std::vector<NetEvent> EventsOfType(int type) {
  std::vector<NetEvent> out;
  for (const NetEvent& e : g_events)
    if (e.type == type) out.push_back(e);
  return out;
}

// Reads what a raw peer socket has, waiting up to a second for the first byte
// and up to `settleMs` more between pieces.
inline std::vector<uint8_t> ReadAll(pn::Handle h, size_t want, int waitMs = 1000) {
  std::vector<uint8_t> out;
  uint8_t chunk[4096];
  // Each round waits up to waitMs afresh. A quiet round, a closed peer or an error ends the loop,
  // so the result can be shorter than `want`.
  while (out.size() < want && pn::Poll(h, true, false, waitMs) == 1) {
    // Never takes more than is still wanted: for 5000 bytes, at most 4096 and then, if that came
    // full, at most 904. Anything beyond stays in the socket for the next read.
    int n = pn::Recv(h, chunk, std::min(sizeof chunk, want - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

}  // namespace nettest
