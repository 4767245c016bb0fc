#include "runner/net/vx_server.h"

#include <algorithm>
#include <cstring>

#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/net/net_hooks.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_socket.h"

namespace pn = platform::net;

vxServer::vxServer(bool isRaw) : raw(isRaw) { Winsock_Init(); }

vxServer::~vxServer() { delete listening; }

int32_t vxServer::Listen(int32_t k, int32_t port, int32_t max, bool debugger) {
  if (k != 0 && k != 1) return -1;
  kind = k;
  listening = new vxSocket(k);
  listening->debugger = debugger;
  listening->bindAddress = bindAddress;
  listening->Create();
  if (listening->handle == pn::kInvalidHandle) {
    g_Console.debug->Output("Error: Can't open main server socket\n");
    delete listening;
    listening = nullptr;
    return -1;
  }
  int32_t r = listening->Bind(static_cast<uint16_t>(port));
  if (r != 0) {
    g_Console.debug->Output("cannot bind port ");
    delete listening;
    listening = nullptr;
    return r;
  }
  if (k == 0) {
    r = listening->Listen(5);
    if (r != 0) {
      g_Console.debug->Output("cannot listen on selected port");
      delete listening;
      listening = nullptr;
      return r;
    }
  } else {
    listening->AllocReceiveBuffer(kSocketReceiveBufferSize);
  }
  maxClients = max;
  listening->port = port;
  clients.clear();
  clients.push_back(listening);
  return 0;
}

void vxServer::SetId(int32_t newId) {
  id = newId;
  if (listening) listening->id = newId;
}

void vxServer::Process() {
  if (!listening || listening->handle == pn::kInvalidHandle) return;
  if (kind == 1) {
    ProcessUDP();
  } else {
    ProcessTCP();
  }
}

bool vxServer::HasClient(const vxSocket* socket) const {
  return socket && std::find(clients.begin(), clients.end(), socket) != clients.end();
}

bool vxServer::RemoveFromSet(vxSocket* socket) {
  auto it = socket ? std::find(clients.begin(), clients.end(), socket) : clients.end();
  if (it == clients.end()) return false;
  *it = nullptr;
  while (!clients.empty() && !clients.back()) clients.pop_back();
  return true;
}

// A connection takes the first empty slot, so it is served in that place.
void vxServer::AddToSet(vxSocket* socket) {
  auto it = std::find(clients.begin(), clients.end(), nullptr);
  if (it != clients.end()) *it = socket;
  else clients.push_back(socket);
}

int32_t vxServer::SetSize() const {
  return static_cast<int32_t>(std::count_if(clients.begin(), clients.end(), [](const vxSocket* s) { return s; }));
}

bool vxServer::RemoveClient(vxSocket* socket) {
  if (socket == listening || !RemoveFromSet(socket)) return false;
  --clientCount;
  return true;
}

void vxServer::Drop(vxSocket* socket) {
  if (socket != listening && HasClient(socket)) Disconnected(socket);
}

// The socket is read until nothing waits, with no wait for a datagram still
// on its way: the poll here waits in whole milliseconds only, and one of
// those per server would hold up every frame.
void vxServer::ProcessUDP() { listening->ProcessUDP(this); }

void vxServer::ProcessTCP() {
  NetBusyScope busy;
  DropUnfinishedLogins();
  std::vector<vxSocket*> work = clients;
  std::vector<pn::Handle> handles(work.size());
  for (size_t i = 0; i < work.size(); ++i) handles[i] = work[i] ? work[i]->handle : pn::kInvalidHandle;
  std::vector<uint8_t> ready(work.size(), 0);
  if (pn::PollReadable(handles.data(), handles.size(), ready.data(), 0) < 0) Winsock_LogError();
  // The slots in order, the listening socket's (a waiting connection) first.
  // The debugger's server, with its one place, serves its connections first
  // and accepts after them: a place a closed connection gives back is then
  // free for the debugger that waits in the same poll.
  const bool acceptLast = listening->debugger;
  bool acceptWaiting = false;
  for (size_t i = 0; i < work.size(); ++i) {
    if (!ready[i]) continue;
    // An event run while this loop works may have destroyed the server or
    // taken connections away from it.
    if (listening->handle == pn::kInvalidHandle) return;
    vxSocket* s = work[i];
    if (!s || !HasClient(s)) continue;
    if (s == listening) {
      if (acceptLast) acceptWaiting = true;
      else AcceptOne();
    } else if (!s->ProcessTCP(this) && HasClient(s)) {
      Disconnected(s);
    }
  }
  if (acceptWaiting && listening->handle != pn::kInvalidHandle) AcceptOne();
}

void vxServer::Refuse(vxSocket* s) {
  g_Console.debug->Output("Client Refused: %s\n", s->address.c_str());
  if (s->Send(kRefusal, kRefusalSize) < kRefusalSize) g_Console.debug->Output("send error");
  s->Close();
  Net_DeleteSocket(s);
}

void vxServer::AcceptOne() {
  pn::Address peer;
  pn::Handle h = listening->Accept(&peer);
  if (h == pn::kInvalidHandle) return;
  pn::SetNoDelay(h, true);
  vxSocket* s = new vxSocket(h, kind, true);
  s->framed = !raw;
  s->address = pn::ToDotted(peer.ip);
  if (clientCount >= maxClients || SetSize() >= kSocketSetCapacity) {
    Refuse(s);
    return;
  }
  int32_t newId = -1;
  if (!listening->debugger) {
    newId = Socket_AllocSlot();
    if (newId < 0) {
      Refuse(s);
      return;
    }
    SocketSlot* slot = Socket_Slot(newId);
    slot->socket = s;
    slot->ownedByServer = true;
  } else {
    s->debugger = true;
  }
  ++clientCount;
  AddToSet(s);
  g_Console.debug->Output("Client(%d) Connected: %s\n", newId, s->address.c_str());
  s->port = listening->port;
  s->id = newId;
  if (!raw) {
    s->loginState = 1;
    s->greetedAt = Net_Now();
    if (s->Send(kGreeting, kGreetingSize) < kGreetingSize) {
      g_Console.debug->Output("send error");
      RemoveClient(s);
      // Nothing would ever poll it again: give its id back.
      if (newId >= 0) {
        Socket_FreeSlot(s);
      } else {
        Net_DeleteSocket(s);
      }
      return;
    }
  } else {
    s->loginState = 2;
    Network_PostConnectEvent(id, newId, s->port, s->address, true);
  }
}

void vxServer::Disconnected(vxSocket* s) {
  g_Console.debug->Output("Client(%d) Disconnected: %s\n", s->id, s->address.c_str());
  int32_t port = s->port;
  std::string address = s->address;
  int32_t login = s->loginState;
  RemoveClient(s);
  s->Close();
  s->loginState = 3;
  if (s->debugger && s->id < 0) {
    // Only a debugger that logged in can have paused the game or set
    // breakpoints: a peer that never did must not resume a runner that
    // waits for its debugger.
    if (login == 2 && Net_Hooks().debugger.disconnected) Net_Hooks().debugger.disconnected(s);
    Net_DeleteSocket(s);
    return;
  }
  int32_t freed = Socket_FreeSlot(s);
  if (login == 2) Network_PostConnectEvent(id, freed, port, address, false);
}

void vxServer::HandleClientData(vxSocket* s, const uint8_t* bytes, int32_t size) {
  if (kind == 1 || s->loginState == 2) {
    if (s->debugger) {
      // A debugger request comes as the payload of a framed packet, or bare.
      const std::span<const uint8_t> request = Net_PacketPayload(bytes, size);
      ByteReader header(request);
      const uint32_t magic = header.U32(), headerSize = header.U32();
      if (!header.Failed() && magic == kDebuggerMagic && headerSize == kDebuggerHeaderSize) {
        if (Net_Hooks().debugger.packet)
          Net_Hooks().debugger.packet(s, request.data(), static_cast<int32_t>(request.size()));
        return;
      }
    }
    s->HandleReceived(bytes, size);
    return;
  }
  if (s->loginState == 1) TakeLoginAnswer(s, bytes, size);
}

// The answer is whole at its 16 bytes (the size its third word gives); the
// network may hand it over in pieces. A piece that cannot be part of a valid
// answer fails the login at once; bytes after the answer are not data.
void vxServer::TakeLoginAnswer(vxSocket* s, const uint8_t* bytes, int32_t size) {
  std::vector<uint8_t>& answer = s->loginAnswer;
  size_t take = std::min<size_t>(static_cast<size_t>(size), kAnswerSize - answer.size());
  answer.insert(answer.end(), bytes, bytes + take);
  uint8_t valid[12];
  Net_WriteU32(valid, kClientWord1);
  Net_WriteU32(valid + 4, kClientWord2);
  Net_WriteU32(valid + 8, static_cast<uint32_t>(kAnswerSize));
  if (std::memcmp(answer.data(), valid, std::min(answer.size(), sizeof valid)) != 0) {
    FailLogin(s);
    return;
  }
  if (answer.size() < static_cast<size_t>(kAnswerSize)) return;
  answer.clear();
  uint8_t confirm[kConfirmSize];
  Net_WriteU32(confirm, kServerWord1);
  Net_WriteU32(confirm + 4, kServerWord2);
  Net_WriteU32(confirm + 8, kConfirmSize);
  s->Send(confirm, kConfirmSize);
  s->loginState = 2;
  if (s->debugger && s->id < 0) {
    if (Net_Hooks().debugger.connected) Net_Hooks().debugger.connected(s);
  } else {
    Network_PostConnectEvent(id, s->id, s->port, s->address, true);
  }
}

void vxServer::FailLogin(vxSocket* s) {
  g_Console.debug->Output("ERROR: login failed\n");
  RemoveClient(s);
  if (s->debugger && s->id < 0) {
    Net_DeleteSocket(s);
  } else {
    Socket_FreeSlot(s);
  }
}

// An answer begun but not finished within the handshake's time limit fails
// the login, so a connection cannot hold its piece of the table for ever.
void vxServer::DropUnfinishedLogins() {
  const int64_t now = Net_Now();
  std::vector<vxSocket*> waiting;
  for (vxSocket* s : clients) {
    if (s && s != listening && s->loginState == 1 && !s->loginAnswer.empty() &&
        now - s->greetedAt > static_cast<int64_t>(kHandshakeWaitMs) * 1000)
      waiting.push_back(s);
  }
  for (vxSocket* s : waiting) FailLogin(s);
}
