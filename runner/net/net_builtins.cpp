#include "runner/net/net_builtins.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/data/buffer.h"
#include "runner/net/net_hooks.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_server.h"
#include "runner/net/vx_socket.h"

namespace pn = platform::net;

namespace {

bool IsNumber(const RValue& v) {
  uint32_t k = v.Kind();
  return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

// Checks the count and kinds ('r' number, 's' text) of the arguments,
// reporting the first mismatch.
bool CheckArgs(int argc, const RValue* args, const char* kinds) {
  int expected = static_cast<int>(std::char_traits<char>::length(kinds));
  if (argc != expected) {
    Net_ReportError("Illegal argument count");
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    bool ok = kinds[i] == 's' ? args[i].Kind() == KIND_STRING : IsNumber(args[i]);
    if (!ok) {
      Net_ReportError("Illegal argument type");
      return false;
    }
  }
  return true;
}

void SetResult(RValue* result, double v) { *result = MakeReal(v); }

// The first `size` bytes of a buffer, clamped to the buffer.
bool BufferBytes(int32_t index, int32_t size, const uint8_t** bytes, int32_t* count) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return false;
  *bytes = b->GetData();
  *count = std::clamp(size, 0, b->GetSize());
  return true;
}

int32_t CreateSocket(int32_t type, bool bind, int32_t port) {
  Winsock_Init();
  if (type == 2) Net_ReportError("Error: Bluetooth not yet implemented");
  int32_t id = Socket_AllocSlot();
  if (id < 0) {
    Net_ReportError("Cannot allocate any more sockets");
    return -1;
  }
  vxSocket* s = new vxSocket(type);
  s->id = id;
  s->AllocReceiveBuffer(kSocketReceiveBufferSize);
  // A bound socket gets its handle whatever its type: one of a type that
  // never opens is a stream handle that holds the port all the same.
  if (type == 1 || bind) {
    // Reads drain until the socket would block, so it must never block.
    if (s->CreateHandle() == 0) pn::SetNonBlocking(s->handle, true);
    if (bind && s->handle != pn::kInvalidHandle) s->Bind(static_cast<uint16_t>(port));
  }
  Socket_Slot(id)->socket = s;
  return id;
}

void CreateServer(RValue* result, int argc, RValue* args, bool raw) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rrr")) return;
  Winsock_Init();
  int32_t type = VXGetInt32(args, 0);
  int32_t port = VXGetInt32(args, 1);
  int32_t max = VXGetInt32(args, 2);
  if (max > kMaxServerClients) {
    char text[128];
    std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                  kMaxServerClients);
    Net_ReportError(text);
    return;
  }
  if (max < 1) {
    Net_ReportError("Maximum number of clients for server cannot be less than 1");
    return;
  }
  if (type == 2) Net_ReportError("Error: Bluetooth not yet implemented");
  int32_t id = Socket_AllocSlot();
  if (id < 0) {
    Net_ReportError("Cannot allocate anymore sockets");
    return;
  }
  vxServer* server = new vxServer(raw);
  SocketSlot* e = Socket_Slot(id);
  e->server = server;
  if (server->Listen(type, port, max, false) == 0) {
    server->SetId(id);
    SetResult(result, id);
    return;
  }
  e->server = nullptr;
  e->inUse = false;
  Net_DeleteServer(server);
}

}  // namespace

int32_t Network_SendUDP(int32_t id, const char* address, int32_t port, const uint8_t* bytes, int32_t size,
                        bool framed) {
  SocketSlot* e = Socket_Slot(id);
  if (!e || !e->inUse) return -1;
  if (framed && e->socket && e->socket->reliable) return Rely_SendReliable(id, address, port, bytes, size);
  return Socket_SendUDP(id, address, port, bytes, size, framed);
}

void F_NetworkCreateSocket(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "r")) return;
  SetResult(result, CreateSocket(VXGetInt32(args, 0), false, 0));
}

void F_NetworkCreateSocketExt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rr")) return;
  SetResult(result, CreateSocket(VXGetInt32(args, 0), true, VXGetInt32(args, 1)));
}

void F_NetworkCreateServer(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  CreateServer(result, argc, args, false);
}

void F_NetworkCreateServerRaw(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  CreateServer(result, argc, args, true);
}

void F_NetworkConnect(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rsr")) return;
  Winsock_Init();
  SocketSlot* e = Socket_Slot(VXGetInt32(args, 0));
  if (!e || !e->inUse || !e->socket) {
    Net_ReportError("Illegal socket index");
    return;
  }
  NetBusyScope busy;
  SetResult(result, e->socket->Connect(VXGetString(args, 1), VXGetInt32(args, 2)));
}

void F_NetworkConnectRaw(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rsr")) return;
  Winsock_Init();
  SocketSlot* e = Socket_Slot(VXGetInt32(args, 0));
  if (!e || !e->inUse || !e->socket) return;
  SetResult(result, e->socket->ConnectTCP(VXGetString(args, 1), VXGetInt32(args, 2)));
}

void F_NetworkSendPacket(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rrr")) return;
  vxSocket* s = Socket_Sender(VXGetInt32(args, 0));
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  if (!s || !BufferBytes(VXGetInt32(args, 1), VXGetInt32(args, 2), &bytes, &count)) return;
  SetResult(result, s->SendPacket(bytes, count));
}

void F_NetworkSendRaw(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rrr")) return;
  vxSocket* s = Socket_Sender(VXGetInt32(args, 0));
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  if (!s || !BufferBytes(VXGetInt32(args, 1), VXGetInt32(args, 2), &bytes, &count)) return;
  SetResult(result, s->Send(bytes, count));
}

void F_NetworkSendBroadcast(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rrrr")) return;
  // An id that names no socket ends the send before its buffer is looked at.
  vxSocket* s = Socket_Sender(VXGetInt32(args, 0));
  if (!s) return;
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  if (!BufferBytes(VXGetInt32(args, 2), VXGetInt32(args, 3), &bytes, &count)) {
    Net_ReportError("Illegal Buffer ID");
    return;
  }
  int32_t r = s->SendBroadcast(VXGetInt32(args, 1), bytes, count);
  SetResult(result, r >= 0 ? count : r);
}

static void SendUDP(RValue* result, int argc, RValue* args, bool framed) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rsrrr")) return;
  const uint8_t* bytes = nullptr;
  int32_t count = 0;
  if (!BufferBytes(VXGetInt32(args, 3), VXGetInt32(args, 4), &bytes, &count)) return;
  SetResult(result,
            Network_SendUDP(VXGetInt32(args, 0), VXGetString(args, 1), VXGetInt32(args, 2), bytes, count, framed));
}

void F_NetworkSendUDP(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SendUDP(result, argc, args, true);
}

void F_NetworkSendUDPRaw(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SendUDP(result, argc, args, false);
}

void F_NetworkResolve(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "s")) return;
  Winsock_Init();
  std::string text;
  *result = MakeUndefined();
  if (ResolveToText(VXGetString(args, 0), &text)) {
    RValue_SetString(result, text.c_str());
  } else {
    RValue_SetString(result, nullptr);
  }
}

void F_NetworkReceivePacket(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, 0);
  if (!CheckArgs(argc, args, "rrr")) return;
  if (!Buffer_Lookup(VXGetInt32(args, 1))) Net_ReportError("Illegal Buffer ID");
}

void F_NetworkDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "r")) return;
  Socket_Destroy(VXGetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, -1);
  if (!CheckArgs(argc, args, "rrr")) return;
  vxSocket* s = Socket_Sender(VXGetInt32(args, 0));
  if (!s) return;
  SetResult(result, s->SetTimeouts(VXGetInt32(args, 1), VXGetInt32(args, 2)));
}

void F_NetworkSetConfig(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  SetResult(result, 0);
  if (!CheckArgs(argc, args, "rr")) return;
  int32_t parameter = VXGetInt32(args, 0);
  double value = VXGetReal(args, 1);
  switch (parameter) {
    case 0: Net_Config().connectTimeoutMs = VXGetInt32(args, 1); break;
    case 1: Net_Config().nonBlockingConnect = value > 0.5; break;
    case 2:
    case 3: {
      SocketSlot* e = Socket_Slot(VXGetInt32(args, 1));
      if (e && e->inUse && e->socket) e->socket->reliable = parameter == 2;
      break;
    }
    default:
      Net_ReportError("network_set_config : unknown parameter");
      SetResult(result, -1);
      break;
  }
}

// Every routine checks its count and the kinds of its arguments itself (a
// number or a string, reported through the network's error hook) before it
// reads anything, so the group registers them as they are.
void InitNetworkFunctions() {
  using binder::Raw;
  static constexpr binder::BuiltinEntry kGroup[] = {
      Raw("network_create_socket", F_NetworkCreateSocket, 1),
      Raw("network_create_socket_ext", F_NetworkCreateSocketExt, 2),
      Raw("network_create_server", F_NetworkCreateServer, 3),
      Raw("network_create_server_raw", F_NetworkCreateServerRaw, 3),
      Raw("network_connect", F_NetworkConnect, 3),
      Raw("network_connect_raw", F_NetworkConnectRaw, 3),
      Raw("network_send_packet", F_NetworkSendPacket, 3),
      Raw("network_send_raw", F_NetworkSendRaw, 3),
      Raw("network_send_broadcast", F_NetworkSendBroadcast, 4),
      Raw("network_send_udp", F_NetworkSendUDP, 5),
      Raw("network_send_udp_raw", F_NetworkSendUDPRaw, 5),
      Raw("network_resolve", F_NetworkResolve, 1),
      Raw("network_receive_packet", F_NetworkReceivePacket, 3),
      Raw("network_destroy", F_NetworkDestroy, 1),
      Raw("network_set_timeout", F_NetworkSetTimeout, 3),
      Raw("network_set_config", F_NetworkSetConfig, 2),
  };
  Network_Shutdown();
  Builtin_Register(kGroup);
}
