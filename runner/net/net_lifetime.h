// The network library's state by lifetime, inside the library: what one
// game keeps (NetGame: the sockets and servers, the map their events go into,
// the reliable-datagram peers and the datagrams waiting for an
// acknowledgement, the asynchronous requests, the HTTP workers
// and the failures they reported; started afresh by Net_ResetGame in net.cpp
// once a run has ended) and what the process keeps (NetProcess: the routines
// the program installed, the socket layer's settings of the command line and
// the game, the HTTP transfer settings and limits, the reliable datagrams'
// sequence counter, the asynchronous request ids).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http_os.h"
#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "runner/net/net_hooks.h"
#include "runner/net/rely.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_socket.h"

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

// A sent datagram kept until it is acknowledged. Its bytes are the layer's
// own, not a buffer of the script's buffer table: there a buffer index would
// be taken from the game's numbering and buffer_delete or buffer_write could
// free or change a datagram still to be resent.
struct RelyPending {
  uint32_t sequence = 0;
  std::vector<uint8_t> datagram;
  std::string address;
  int32_t port = 0;
  int32_t socketId = -1;
  int64_t sendTime = 0;
  int resends = 0;
};

// ---- the HTTP transfers (http.cpp) ----

// A transfer running on its own thread; `finished` is raised by the thread.
struct HttpWorker {
  std::thread thread;
  HTTP_REQ_CONTEXT_WIN32* record = nullptr;
  std::shared_ptr<std::atomic<bool>> finished;
};

// A kind of transfer failure (its text with the numbers left out): when it
// was last reported and how many went unreported since.
struct HttpFailureKind {
  int64_t reported = 0;  // Net_Now() of the last report
  int32_t unreported = 0;
};

// ---- by lifetime ----

struct NetGame {
  NetGame() = default;
  NetGame(const NetGame&) = delete;
  NetGame& operator=(const NetGame&) = delete;

  // The socket table, the event map (a data-structure index of this game;
  // -1 until the first event) and the sockets and servers waiting to be
  // deleted once no poll is running (busy counts the polls).
  SocketSlot sockets[kMaxSockets];
  int32_t eventMap = -1;
  int busy = 0;
  std::vector<vxSocket*> deadSockets;
  std::vector<vxServer*> deadServers;
  // Reliable datagrams: the peers and what waits for an acknowledgement.
  std::list<RelyPeer> peers;
  std::deque<RelyPending> pending;
  // The asynchronous requests (newest first).
  HTTP_REQ_CONTEXT* asyncHead = nullptr;
  // async_load: the map of the asynchronous event being run, -1 outside one.
  int32_t asyncLoad = -1;
  // The HTTP transfers running (the first workerCount of workers) and the
  // kinds of failure reported so far.
  std::array<HttpWorker, kHttpMaxWorkers> workers;
  int32_t workerCount = 0;
  std::map<std::string, HttpFailureKind> failureKinds;
};

struct NetProcess {
  // The routines the program installed (net_hooks.cpp).
  NetHooks hooks;
  // The socket layer (vx_socket.cpp): whether the platform's sockets were
  // started, the result of the last connect or lookup, and the settings of
  // the command line and the game.
  bool socketsStarted = false;
  int32_t lastResult = 0;
  NetConfig config = Net_StartingConfig();
  // The HTTP transfer settings and the limits new requests take (http.cpp),
  // and the flag teardown raises: every running transfer watches it.
  platform::http::Settings httpSettings;
  HttpLimits httpLimits;
  std::atomic<bool> httpAbandon{false};
  // The next sequence of a reliable or acknowledgement datagram (rely.cpp).
  // It runs on from one game to the next: a peer still holding the numbers
  // of an earlier game would take new datagrams that reused them for repeats.
  uint32_t relyNextSequence = 1;
  // The next asynchronous request id (async_requests.cpp), shared by every
  // kind of request. It runs on from one game to the next, so an id a game
  // was handed is never handed out again in the same process.
  int32_t nextAsyncId = 0;
};

extern NetGame g_NetGame;
extern NetProcess g_NetProcess;
