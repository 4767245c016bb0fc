// The network library's state by lifetime, inside the library: what one
// game keeps (NetGameState: the sockets and servers, the map their events go
// into, the reliable-datagram peers and the datagrams waiting for an
// acknowledgement, the asynchronous requests and their ids; started afresh
// by Net_ResetGame once a run has ended). What lives for the process stays
// in its module: the socket settings of the command line (vx_socket.cpp),
// the HTTP transfer settings (http.cpp) and the installed routines
// (net_hooks.cpp).
//
// Each module reaches its part under the names it always used (a reference
// into the struct at the top of its file).
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "runner/net/async_requests.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"

class vxServer;
class vxSocket;

// ---- the reliable datagrams (rely.cpp) ----

struct RelyPeer {
  std::string address;
  int32_t port = 0;
  int32_t socketId = -1;
  uint32_t ring[kRelyRingSize] = {};
  int write = 0;
  // Sequences to acknowledge at the next flush, in arrival order.
  std::vector<uint32_t> unacked;
  int64_t lastFlush = 0;
  int64_t lastSeen = 0;
};

struct RelyPending {
  uint32_t sequence = 0;
  std::vector<uint8_t> datagram;
  std::string address;
  int32_t port = 0;
  int32_t socketId = -1;
  int64_t sendTime = 0;
  int resends = 0;
};

// ---- by lifetime ----

struct NetGameState {
  NetGameState() = default;
  NetGameState(const NetGameState&) = delete;
  NetGameState& operator=(const NetGameState&) = delete;

  // The socket table, the event map (a data-structure index of this game;
  // -1 until the first event) and the sockets and servers waiting to be
  // deleted once no poll is running (busy counts the polls).
  SocketSlot sockets[kMaxSockets];
  int32_t eventMap = -1;
  int busy = 0;
  std::vector<vxSocket*> deadSockets;
  std::vector<vxServer*> deadServers;
  // Reliable datagrams: the next sequence, the peers and what waits for an
  // acknowledgement.
  uint32_t nextSequence = 1;
  std::list<RelyPeer> peers;
  std::deque<RelyPending> pending;
  // The asynchronous requests (newest first) and the next request id.
  HTTP_REQ_CONTEXT* asyncHead = nullptr;
  int32_t nextAsyncId = 0;
};

extern NetGameState g_NetGame;
