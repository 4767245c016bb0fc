// The 1024-entry socket table: every socket, accepted connection and server
// that scripts can name has an id, its index here. Also the networking
// events (Other 68) through which everything that arrives reaches the game,
// and the per-frame network poll.
#pragma once

#include <cstdint>
#include <string>

class vxSocket;
class vxServer;

inline constexpr int32_t kMaxSockets = 1024;

struct SocketSlot {
  bool inUse = false;
  bool ownedByServer = false;  // an accepted connection, polled by its server
  vxSocket* socket = nullptr;
  vxServer* server = nullptr;
};

// The entry of an id, null outside the table.
SocketSlot* Socket_Slot(int32_t id);
// The socket that sends for an id: the entry's socket, or its server's
// listening socket. Null when the id names nothing.
vxSocket* Socket_Sender(int32_t id);
// Sends one datagram on the socket of an id as it is, with the runner's
// frame or raw, never through the reliable layer: what SendTo returns, -1
// when the id names no socket.
int32_t Socket_SendUDP(int32_t id, const char* address, int32_t port, const uint8_t* bytes, int32_t size, bool framed);
// The lowest free entry, marked in use and empty; -1 when all are taken.
int32_t Socket_AllocSlot();
// Frees the in-use entry holding the socket and destroys it (and the entry's
// server); the freed index, or -1.
int32_t Socket_FreeSlot(vxSocket* socket);
// network_destroy: a server's accepted connections stay in the table as
// ordinary sockets; a socket is taken out of every server and destroyed.
void Socket_Destroy(int32_t id);
// Destroys every socket and server (program end, tests).
void Network_Shutdown();

// Once per frame after the Begin Step events: connects, receives, servers,
// then the reliable-UDP timers. Events run at once, inside the poll.
void Network_Poll();
// Only the servers (while a blocking connect waits).
void Network_PollServers();

// ---- networking events ----
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, const std::string& ip, bool connected);
void Network_PostDataEvent(int32_t id, int32_t buffer, int32_t size, const vxSocket* from);
void Network_PostNonBlockingConnectEvent(int32_t id, bool succeeded, const vxSocket* socket);
// The shared map of networking events (-1 before the first one).
int32_t Network_EventMapIndex();

// Sockets and servers are destroyed through these. While the network is
// busy (a poll, an event, a blocking connect) they are closed at once and
// freed when the outermost busy scope ends, so a script that destroys a
// socket from inside its own event never pulls it from under the poll.
void Net_DeleteSocket(vxSocket* socket);
void Net_DeleteServer(vxServer* server);

class NetBusyScope {
 public:
  NetBusyScope();
  ~NetBusyScope();
  NetBusyScope(const NetBusyScope&) = delete;
  NetBusyScope& operator=(const NetBusyScope&) = delete;
};
