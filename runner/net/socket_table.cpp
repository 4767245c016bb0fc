/*
 * Hands out and recycles socket ids, drives the frame's polling and turns what arrives into script
 * events. Network_Poll walks the entries in id order; the socket and server code it calls comes
 * back here through the Network_Post functions, which fill one shared map and run the event before
 * returning. Since that event can destroy the entry being polled, Socket_Destroy and
 * Socket_FreeSlot delete through helpers that queue objects while g_NetGame.busy is above zero.
 */
#include "runner/net/socket_table.h"

#include <vector>

#include "runner/data/ds.h"
#include "runner/net/net_hooks.h"
#include "runner/net/net_lifetime.h"
#include "runner/net/rely.h"
#include "runner/net/vx_server.h"
#include "runner/net/vx_socket.h"

namespace {

void FlushDead() {
  while (!g_NetGame.deadSockets.empty() || !g_NetGame.deadServers.empty()) {
    // Swapping first keeps the loops below off the live lists: anything queued during a deletion
    // is picked up by the next pass.
    std::vector<vxSocket*> sockets;
    std::vector<vxServer*> servers;
    sockets.swap(g_NetGame.deadSockets);
    servers.swap(g_NetGame.deadServers);
    for (vxServer* s : servers) delete s;
    for (vxSocket* s : sockets) delete s;
  }
}

// The contents last only until the next networking event, which clears and refills the same map.
CDS_Map* Network_ClearEventMap() {
  CDS_Map* map = g_NetGame.eventMap >= 0 ? DsGetMap(g_NetGame.eventMap) : nullptr;
  if (map) {
    map->Clear();
  } else {
    // First event, or a script destroyed the shared map: make it again.
    map = new CDS_Map();
    g_NetGame.eventMap = DsMapNewSlot(map);
  }
  return map;
}

void RunNetworkingEvent(bool skipDuringRoomChange) {
  NetBusyScope busy;
  Async_SetLoad(g_NetGame.eventMap);
  Net_RunAsyncEvent(kAsyncEventNetworking, skipDuringRoomChange);
  Async_SetLoad(-1);
}

}  // namespace

NetBusyScope::NetBusyScope() { ++g_NetGame.busy; }
NetBusyScope::~NetBusyScope() {
  // Scopes nest: an event inside a poll takes busy from 1 to 2 and back, and nothing is freed
  // until the poll's own scope brings it to 0.
  if (--g_NetGame.busy == 0) FlushDead();
}

void Net_DeleteSocket(vxSocket* socket) {
  if (!socket) return;
  if (g_NetGame.busy > 0) {
    socket->Close();
    g_NetGame.deadSockets.push_back(socket);
  } else {
    delete socket;
  }
}

void Net_DeleteServer(vxServer* server) {
  if (!server) return;
  if (g_NetGame.busy > 0) {
    // The closed handle makes vxServer::Process return early and ends a ProcessTCP loop already
    // under way.
    if (server->listening) server->listening->Close();
    g_NetGame.deadServers.push_back(server);
  } else {
    delete server;
  }
}

SocketSlot* Socket_Slot(int32_t id) { return id >= 0 && id < kMaxSockets ? &g_NetGame.sockets[id] : nullptr; }

vxSocket* Socket_Sender(int32_t id) {
  SocketSlot* e = Socket_Slot(id);
  if (!e || !e->inUse) return nullptr;
  if (e->socket) return e->socket;
  return e->server ? e->server->listening : nullptr;
}

int32_t Socket_SendUDP(int32_t id, const char* address, int32_t port, const uint8_t* bytes, int32_t size, bool framed) {
  vxSocket* s = Socket_Sender(id);
  if (!s) return -1;
  return s->SendTo(address, port, bytes, size, framed);
}

int32_t Socket_AllocSlot() {
  for (int32_t i = 0; i < kMaxSockets; ++i) {
    if (!g_NetGame.sockets[i].inUse) {
      // Resetting the entry keeps flags and pointers of its last user from reaching the new one.
      g_NetGame.sockets[i] = SocketSlot{};
      g_NetGame.sockets[i].inUse = true;
      return i;
    }
  }
  return -1;
}

int32_t Socket_FreeSlot(vxSocket* socket) {
  for (int32_t i = 0; i < kMaxSockets; ++i) {
    SocketSlot& e = g_NetGame.sockets[i];
    if (e.inUse && e.socket == socket) {
      e.inUse = false;
      e.ownedByServer = false;
      Rely_ForgetSocket(i);
      Net_DeleteSocket(e.socket);
      Net_DeleteServer(e.server);
      e.socket = nullptr;
      e.server = nullptr;
      return i;
    }
  }
  return -1;
}

void Socket_Destroy(int32_t id) {
  SocketSlot* e = Socket_Slot(id);
  if (!e || !e->inUse) return;
  e->inUse = false;
  e->ownedByServer = false;
  if (vxServer* server = e->server) {
    for (SocketSlot& other : g_NetGame.sockets) {
      if (other.ownedByServer && other.socket && server->HasClient(other.socket)) {
        server->RemoveClient(other.socket);
        // With its server gone, the connection must lose this flag or Network_Poll would never
        // read it again.
        other.ownedByServer = false;
      }
    }
    Net_DeleteServer(server);
  } else if (vxSocket* socket = e->socket) {
    for (SocketSlot& other : g_NetGame.sockets) {
      // Leaves no client set pointing at a socket about to be freed; RemoveClient does nothing for
      // a non-member.
      if (other.inUse && other.server) other.server->RemoveClient(socket);
    }
    socket->Close();
    // Must come before Net_DeleteSocket, which frees the socket at once when the network is not
    // busy.
    socket->loginState = 3;
    Net_DeleteSocket(socket);
  }
  Rely_ForgetSocket(id);
  e->socket = nullptr;
  e->server = nullptr;
}

void Network_Shutdown() {
  {
    NetBusyScope busy;
    for (int32_t i = 0; i < kMaxSockets; ++i) Socket_Destroy(i);
  }
  Rely_Reset();
}

void Network_Poll() {
  NetBusyScope busy;
  for (int32_t id = 0; id < kMaxSockets; ++id) {
    SocketSlot& e = g_NetGame.sockets[id];
    if (!e.inUse) continue;
    if (e.socket) e.socket->ConnectPoll();
    // ConnectPoll may have run an event whose script destroyed this id.
    if (!e.inUse) continue;
    if (!e.server) {
      vxSocket* s = e.socket;
      if (s && s->handle != platform::net::kInvalidHandle && !s->receiveBuffer.empty() && !e.ownedByServer &&
          !s->connecting && !s->handshaking) {
        if (s->kind == 0) {
          s->ProcessTCP(nullptr);
        } else if (s->kind == 1) {
          s->ProcessUDP(nullptr);
        }
      }
    } else {
      e.server->Process();
    }
  }
  Rely_Update();
}

// Ordinary sockets are left unread, so a blocking connect keeps its own handshake bytes while a
// server in the same program can answer it.
void Network_PollServers() {
  NetBusyScope busy;
  for (int32_t id = 0; id < kMaxSockets; ++id) {
    SocketSlot& e = g_NetGame.sockets[id];
    if (e.inUse && e.server) e.server->Process();
  }
}

int32_t Network_EventMapIndex() { return g_NetGame.eventMap; }

// For a disconnect (type 2) the server has already freed socketId.
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, const std::string& ip, bool connected) {
  CDS_Map* map = Network_ClearEventMap();
  map->AddText("type", connected ? 1.0 : 2.0, nullptr);
  map->AddText("id", serverId, nullptr);
  map->AddText("socket", socketId, nullptr);
  map->AddText("port", port, nullptr);
  map->AddText("ip", 0.0, ip.c_str());
  RunNetworkingEvent(true);
}

// The buffer lives only for this event, as HandleReceived deletes it on return. For UDP, ip and
// port name the datagram's sender; an accepted TCP connection carries its server's listening port.
void Network_PostDataEvent(int32_t id, int32_t buffer, int32_t size, const vxSocket* from) {
  CDS_Map* map = Network_ClearEventMap();
  map->AddText("type", 3.0, nullptr);
  map->AddText("id", id, nullptr);
  map->AddText("buffer", buffer, nullptr);
  map->AddText("size", size, nullptr);
  map->AddText("ip", 0.0, from ? from->address.c_str() : "");
  map->AddText("port", from ? from->port : 0, nullptr);
  RunNetworkingEvent(false);
}

// After a failure the handle is closed but the entry stays in use until it is destroyed.
void Network_PostNonBlockingConnectEvent(int32_t id, bool succeeded, const vxSocket* socket) {
  CDS_Map* map = Network_ClearEventMap();
  map->AddText("type", 4.0, nullptr);
  map->AddText("socket", id, nullptr);
  map->AddText("succeeded", succeeded ? 1.0 : 0.0, nullptr);
  map->AddText("ip", 0.0, socket ? socket->address.c_str() : "");
  map->AddText("port", socket ? socket->port : 0, nullptr);
  RunNetworkingEvent(true);
}
